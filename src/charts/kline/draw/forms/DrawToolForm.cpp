/*
 * Builds the floating palette of drawing tools and the two style dialogs that set an object's line
 * or text attributes. The palette makes one checkable button per spot, two to a row, in the order
 * of Spots(). A click goes to mPick, which changes the current tool through mSetTool and then
 * reports it through OnToolChanged. "DeleteAll" is handled apart: it resets the tool and asks
 * mConfirmDeleteAll before OnDeleteAll. The dialogs are filled from an object with mSetAttr and
 * read back through their getters, and the text getters cut their results to the file's field
 * lengths.
 */
#include "charts/kline/draw/forms/DrawToolForm.h"

#include "shell/frames/QxBaseFrame.h"
#include "shell/frames/QxFonts.h"

#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

namespace {

// Calls the frame's mouse hook only when one is registered; without one, entering or leaving the
// palette has no further effect.
void mouseHook(bool AOn)
{
    if (TQxBaseFrame::Services().mMouseHook) TQxBaseFrame::Services().mMouseHook(AOn);
}

QString swatchStyle(TColor c)
{
    // The colour's hex name from TColorToQColor becomes the button background, with a grey
    // one-pixel border.
    return QStringLiteral("background:%1; border:1px solid #808080;").arg(TColorToQColor(c).name());
}

// Packs red into the low byte, green into the next and blue into the third, the layout of
// kDefaultColor: 0x0000FFFF is red 255, green 255, blue 0. Alpha is dropped, so the top byte is
// always 0.
TColor toTColor(const QColor& c) { return TColor(c.red()) | TColor(c.green()) << 8 | TColor(c.blue()) << 16; }

}  // namespace

// --- palette ---------------------------------------------------------------------------

const std::vector<TDrawToolForm::Spot>& TDrawToolForm::Spots()
{
    // The list's order is the buttons' order: mSetTool pairs Spots()[i] with FButtons[i] by index.
    // "DeleteAll" carries tdtSelect, which no button is ever checked for.
    static const std::vector<Spot> spots = {
        {"Line", tdtLine, "直线"},         {"Text", tdtText, "文字"},        {"Segment", tdtEndLine, "线段"},
        {"Retangle", tdtRect, "矩形"},     {"HGTD", tdtHGTD, "回归通道"},    {"Parallel", tdtParelLine, "平行线"},
        {"SXTD", tdtSXTD, "回归带"},       {"Horizon", tdtHorLine, "水平线"}, {"Arc", tdtArc, "圆弧"},
        {"Fibonacci", tdtFiboLn, "斐波那契"}, {"Cycle", tdtCycleRange, "周期线"}, {"Golden", tdtFiboRange, "黄金分割"},
        {"Space", tdtEqRange, "等分线"},   {"Force", tdtSpeedFan, "速阻线"}, {"Gann", tdtGan, "江恩角度"},
        {"Up", tdtArwUp, "上箭头"},        {"Down", tdtArwDn, "下箭头"},     {"Star", tdtStar, "星形"},
        {"Eraser", tdtEraser, "橡皮擦"},   {"DeleteAll", tdtSelect, "全部删除"}};
    return spots;
}

TDrawToolForm::TDrawToolForm(QWidget* AOwner)
    : QWidget(AOwner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("DrawToolForm"));
    setWindowTitle(QStringLiteral("画线工具"));
    setStyleSheet(QStringLiteral("QWidget#DrawToolForm{background:#202020;}"
                                 "QToolButton{color:#C3C3C3; background:#303030; border:1px solid #414141;}"
                                 "QToolButton:checked{background:#5A3A00; color:#FFFFFF;}"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setSpacing(2);
    const QFont f = qxfont::pixelFont(QStringLiteral("宋体"), 12);
    int i = 0;
    for (const Spot& s : Spots()) {
        auto* b = new QToolButton(this);
        const QString name = QString::fromLatin1(s.mName);
        b->setObjectName(name);
        b->setText(QString::fromUtf8(s.mCaption));
        b->setToolTip(QString::fromUtf8(s.mCaption));
        b->setFont(f);
        b->setFixedSize(64, 22);
        // "DeleteAll" is a one-shot button, so it never stays down; mSetTool also tests
        // isCheckable before checking a button.
        b->setCheckable(name != QLatin1String("DeleteAll"));
        // The name is captured by value, because the lambda outlives this loop pass.
        connect(b, &QToolButton::clicked, this, [this, name] { mPick(name); });
        // Two columns: the sixth spot (i = 5) goes to row 2, column 1.
        grid->addWidget(b, i / 2, i % 2);
        FButtons.push_back(b);
        ++i;
    }
    // Default confirmation: a yes/no question. A "no" leaves every object in place.
    mConfirmDeleteAll = [](QWidget* owner) {
        return qxdlg::AskYesNo(owner, QStringLiteral("确定要清空所有图形吗？"), QStringLiteral("确认删除"));
    };
    adjustSize();
}

QToolButton* TDrawToolForm::mButton(const QString& ASpot) const
{
    for (QToolButton* b : FButtons)
        if (b->objectName() == ASpot) return b;
    return nullptr;
}

void TDrawToolForm::mSetTool(TDOType ATool)
{
    FTool = ATool;
    // A button is checked only when it is checkable and its spot's tool equals ATool, so tdtSelect
    // leaves every button up.
    for (size_t i = 0; i < FButtons.size(); ++i)
        FButtons[i]->setChecked(ATool != tdtSelect && Spots()[i].mTool == ATool && FButtons[i]->isCheckable());
}

void TDrawToolForm::mPick(const QString& ASpot)
{
    // The tool is reset and reported before the question, so drawing mode ends even when the
    // deletion is declined. OnDeleteAll runs only when a confirmation exists and returns true.
    if (ASpot == QLatin1String("DeleteAll")) {
        mSetTool(tdtSelect);
        if (OnToolChanged) OnToolChanged(tdtSelect);
        if (mConfirmDeleteAll && mConfirmDeleteAll(this) && OnDeleteAll) OnDeleteAll();
        return;
    }
    for (const Spot& s : Spots())
        if (ASpot == QLatin1String(s.mName)) {
            // Picking the current tool again toggles it off: "Line" twice gives tdtLine, then
            // tdtSelect. OnToolChanged receives the new FTool. A name that matches no spot changes
            // nothing.
            mSetTool(s.mTool == FTool ? tdtSelect : s.mTool);
            if (OnToolChanged) OnToolChanged(FTool);
            return;
        }
}

void TDrawToolForm::enterEvent(QEnterEvent* e)
{
    // The hook stays off while the pointer is over the palette, and leaveEvent switches it back
    // on.
    mouseHook(false);
    QWidget::enterEvent(e);
}

void TDrawToolForm::leaveEvent(QEvent* e)
{
    mouseHook(true);
    QWidget::leaveEvent(e);
}

void TDrawToolForm::hideEvent(QHideEvent* e)
{
    // Switches the hook back on only if the pointer was over the palette, the case in which
    // enterEvent had switched it off.
    if (underMouse()) mouseHook(true);
    QWidget::hideEvent(e);
}

// --- colour swatch -----------------------------------------------------------------------

TColorSwatch::TColorSwatch(QWidget* AOwner) : QPushButton(AOwner)
{
    setObjectName(QStringLiteral("swColor"));
    setFixedSize(40, 20);
    setAutoDefault(false);
    // Paints the starting colour, kDefaultColor, before any click.
    mSetColor(FColor);
    connect(this, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(TColorToQColor(FColor), this);
        // QColorDialog returns an invalid colour on cancel, so a cancelled dialog keeps the
        // current colour.
        if (c.isValid()) mSetColor(toTColor(c));
    });
}

void TColorSwatch::mSetColor(TColor AColor)
{
    // Only the three colour bytes are kept; any bits above blue are cleared before the colour is
    // stored and painted.
    FColor = AColor & 0x00FFFFFF;
    setStyleSheet(swatchStyle(FColor));
}

// --- line attributes -----------------------------------------------------------------------

namespace {
// The light client area of a style dialog with a field's caption at the top.
QLabel* fieldCaption(QWidget* centre, const QString& text, int y)
{
    // The panel's background sheet is set again each time a caption is added; every call sets the
    // same sheet.
    centre->setStyleSheet(QStringLiteral("#pnlCenter{background:#F2F2F2;}"));
    auto* l = new QLabel(text, centre);
    l->setGeometry(16, y, 40, 20);
    return l;
}

QPushButton* dialogButton(QWidget* parent, const QString& text, int x, int y)
{
    auto* b = new QPushButton(text, parent);
    b->setGeometry(x, y, 60, 26);
    // Not auto-default, so the button does not become the dialog's default button when it takes
    // focus.
    b->setAutoDefault(false);
    return b;
}
}  // namespace

TLineAttrDialog::TLineAttrDialog(QWidget* AOwner) : TQxBaseDialogForm(AOwner, QStringLiteral("线条样式设置"))
{
    setClientSize(240, 190);
    fieldCaption(pnlCenter, QStringLiteral("颜色"), 12);
    swColor = new TColorSwatch(pnlCenter);
    swColor->move(64, 12);
    fieldCaption(pnlCenter, QStringLiteral("粗细"), 42);
    rbThick = new QRadioButton(QStringLiteral("粗"), pnlCenter);
    rbMiddle = new QRadioButton(QStringLiteral("中"), pnlCenter);
    rbThin = new QRadioButton(QStringLiteral("细"), pnlCenter);
    int x = 64;
    // The radio buttons sit 52 pixels apart, at x = 64, 116 and 168.
    for (QRadioButton* r : {rbThick, rbMiddle, rbThin}) {
        r->setGeometry(x, 42, 48, 20);
        x += 52;
    }
    // Thin, weight 1, is checked until mSetAttr says otherwise.
    rbThin->setChecked(true);
    fieldCaption(pnlCenter, QStringLiteral("线型"), 72);
    cbStyle = new QComboBox(pnlCenter);
    cbStyle->addItems({QStringLiteral("实线"), QStringLiteral("虚线"), QStringLiteral("点线")});
    cbStyle->setGeometry(64, 72, 120, 22);
    btnOK = dialogButton(pnlCenter, QStringLiteral("确定"), 50, 110);
    btnCancel = dialogButton(pnlCenter, QStringLiteral("取消"), 126, 110);
    // OK accepts and Cancel rejects; the caller reads mColor, mStyle and mWeight after an accept.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TLineAttrDialog::mSetAttr(TColor AColor, uint8_t AStyle, int AWeight)
{
    swColor->mSetColor(AColor);
    // A style above 2 is shown as solid. The weight that follows maps 4 and up to thick, 2 or 3 to
    // middle and anything else to thin, so a weight of 3 comes back from mWeight as 2.
    cbStyle->setCurrentIndex(AStyle <= 2 ? AStyle : 0);
    (AWeight >= 4 ? rbThick : AWeight >= 2 ? rbMiddle : rbThin)->setChecked(true);
}

TColor TLineAttrDialog::mColor() const { return swColor->mColor(); }
// currentIndex is -1 when nothing is selected; this reads that case as solid, 0.
uint8_t TLineAttrDialog::mStyle() const { return uint8_t(std::max(0, cbStyle->currentIndex())); }
// Gives back 4, 2 or 1, the only weights the dialog offers.
int TLineAttrDialog::mWeight() const { return rbThick->isChecked() ? 4 : rbMiddle->isChecked() ? 2 : 1; }

// --- text attributes -----------------------------------------------------------------------

const QStringList& TTextAttrDialog::Families()
{
    static const QStringList f = {QStringLiteral("Arial"), QStringLiteral("宋体"), QStringLiteral("黑体"),
                                  QStringLiteral("楷体"), QStringLiteral("微软雅黑"), QStringLiteral("Tahoma"),
                                  QStringLiteral("Times")};
    return f;
}

TTextAttrDialog::TTextAttrDialog(QWidget* AOwner) : TQxBaseDialogForm(AOwner, QStringLiteral("文本样式设置"))
{
    setClientSize(300, 200);
    fieldCaption(pnlCenter, QStringLiteral("字体"), 12);
    cbFont = new QComboBox(pnlCenter);
    cbFont->addItems(Families());
    cbFont->setGeometry(64, 12, 110, 22);
    seSize = new QSpinBox(pnlCenter);
    // QSpinBox clamps any value set into 6..72, mSetAttr's included.
    seSize->setRange(6, 72);
    seSize->setValue(12);
    seSize->setGeometry(184, 12, 56, 22);
    swColor = new TColorSwatch(pnlCenter);
    swColor->move(248, 13);
    fieldCaption(pnlCenter, QStringLiteral("文本"), 46);
    edText = new QLineEdit(pnlCenter);
    edText->setObjectName(QStringLiteral("edText"));
    // The edit stops typing at kTextChars; mText still bounds the result, for text set by
    // mSetAttr.
    edText->setMaxLength(dodraw::kTextChars);
    edText->setGeometry(64, 46, 220, 22);
    btnOK = dialogButton(pnlCenter, QStringLiteral("确定"), 80, 100);
    btnCancel = dialogButton(pnlCenter, QStringLiteral("取消"), 156, 100);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TTextAttrDialog::mSetAttr(const QString& AText, const QString& AFamily, int ASize, TColor AColor)
{
    edText->setText(AText);
    // A family not in Families() gives -1 here and shows the first entry, "Arial".
    const int i = int(Families().indexOf(AFamily));
    cbFont->setCurrentIndex(i >= 0 ? i : 0);
    seSize->setValue(ASize);
    swColor->mSetColor(AColor);
}

QString TTextAttrDialog::mText() const { return dodraw::bounded(edText->text(), dodraw::kTextChars); }
QString TTextAttrDialog::mFamily() const { return dodraw::bounded(cbFont->currentText(), dodraw::kFontChars); }
int TTextAttrDialog::mSize() const { return seSize->value(); }
TColor TTextAttrDialog::mColor() const { return swColor->mColor(); }
