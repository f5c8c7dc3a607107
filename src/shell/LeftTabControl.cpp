/*
 * Maps a page type to a left-strip state and shows it as a column of up to eight clickable
 * vertical labels. LeftTabFor is a pure function that picks the strip kind, the label texts and
 * the selected index. mSetTab applies that state to the label and fill widgets, which the
 * constructor builds once, and rewrites the texts only when the strip kind changes. paintSelection
 * then recolours every slot. eventFilter turns a button release on a label or its fill into
 * clicked(i). The strip stays hidden until a page that has a strip is set.
 */
#include "shell/LeftTabControl.h"

#include "model/Commodity.h"
#include "shell/frames/QxFonts.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

// The selected index follows the label order (ctTrend 0, ctKLine 1, ctF10 2, ctCJMX 3; ctZXG 0,
// every other screener-like page 1). Types not listed keep the defaults: ltNormal, no labels and
// -1.
TLeftTabState LeftTabFor(TChildType t, bool isStock)
{
    TLeftTabState s;
    switch (t) {
    case ctTrend:
    case ctKLine:
    case ctF10:
    case ctCJMX:
        s.meType = ltComm;
        s.mLabels = {QStringLiteral("分时图"), QStringLiteral("Ｋ线图"),
                     isStock ? QStringLiteral("个股资料") : QStringLiteral("基本资料"), QStringLiteral("成交明细")};
        s.miSelected = t == ctTrend ? 0 : t == ctKLine ? 1 : t == ctF10 ? 2 : 3;
        break;
    case ctZXG:
    case ctHold:
    case ctMaster:
    case ctTJXG:
    case ctPool:
    case ctSJXG:
    case ctNewBrow:
        s.meType = ltZXG;
        s.mLabels = {QStringLiteral("自选股"), QStringLiteral("条件选股")};
        s.miSelected = t == ctZXG ? 0 : 1;
        break;
    default: break;
    }
    return s;
}

namespace {
constexpr int kLabelWidth = 20;
constexpr int kLabelHeight = 79;
constexpr int kFillWidth = 5;

// Puts each character on its own line so a 20-pixel-wide label reads top to bottom; "分时图" becomes
// three one-character lines.
QString vertical(const QString& s)
{
    QStringList chars;
    for (QChar c : s) chars << QString(c);
    return chars.join(QLatin1Char('\n'));
}
}  // namespace

TLeftTabControl::TLeftTabControl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LeftTab"));
    setFixedWidth(kLabelWidth + kFillWidth);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(33, 33, 33));
    setPalette(p);
    const QFont font = qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(1));
    // Each slot is 80 pixels tall: a 79-pixel fill and label side by side, then a 1-pixel divider
    // at i*80+79. Slot 2, for example, spans y 160 to 239 with its divider at 239.
    for (int i = 0; i < kLabels; ++i) {
        auto* fill = new QWidget(this);
        fill->setGeometry(0, i * 80, kFillWidth, kLabelHeight);
        fill->setAutoFillBackground(true);
        // Both the fill and the label route their clicks through this control's eventFilter, so
        // the whole slot is clickable.
        fill->installEventFilter(this);
        auto* l = new QLabel(this);
        l->setGeometry(kFillWidth, i * 80, kLabelWidth, kLabelHeight);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(font);
        l->setAutoFillBackground(true);
        l->installEventFilter(this);
        auto* line = new QWidget(this);
        line->setGeometry(0, i * 80 + kLabelHeight, kLabelWidth + kFillWidth, 1);
        line->setStyleSheet(QStringLiteral("background:#101010;"));
        FFills << fill;
        FLabels << l;
    }
    hide();
}

QString TLeftTabControl::mLabelText(int i) const { return FTexts.value(i); }

void TLeftTabControl::mSetTab(TChildType t, const TCommodity* comm)
{
    // A null commodity counts as not a stock. This flag only chooses the third label of the
    // security strip.
    const bool isStock = comm && (comm->meCommType() == ctSTOCK || comm->meCommType() == ctOTHER_STOCK);
    const TLeftTabState s = LeftTabFor(t, isStock);
    // The labels are only rewritten when the kind of strip changes.
    if (s.meType != FType || FTexts.isEmpty()) {
        FType = s.meType;
        FTexts = s.mLabels;
        // Slots beyond the label count are hidden; ltZXG shows two slots and hides the other six.
        for (int i = 0; i < kLabels; ++i) {
            const bool used = i < FTexts.size();
            FLabels[i]->setText(used ? vertical(FTexts[i]) : QString());
            FLabels[i]->setVisible(used);
            FFills[i]->setVisible(used);
        }
    }
    FSelected = s.miSelected;
    // For ltNormal FTexts comes back empty, so the labels are rewritten on every call and the
    // whole strip is hidden.
    setVisible(FType != ltNormal);
    paintSelection();
}

void TLeftTabControl::paintSelection()
{
    for (int i = 0; i < kLabels; ++i) {
        // With FSelected at -1 every slot is painted unselected. The selected slot gets a lighter
        // grey on both its fill and its label, and gold text.
        const bool sel = i == FSelected;
        QPalette lp = FLabels[i]->palette();
        lp.setColor(QPalette::Window, sel ? QColor(64, 64, 64) : QColor(33, 33, 33));
        lp.setColor(QPalette::WindowText, sel ? QColor(237, 180, 47) : QColor(195, 195, 195));
        FLabels[i]->setPalette(lp);
        QPalette fp = FFills[i]->palette();
        fp.setColor(QPalette::Window, sel ? QColor(64, 64, 64) : QColor(33, 33, 33));
        FFills[i]->setPalette(fp);
    }
}

bool TLeftTabControl::eventFilter(QObject* o, QEvent* e)
{
    // Acts on release rather than press. Returning true keeps the label from handling the event
    // itself; all other events go to the base filter.
    if (e->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < kLabels; ++i)
            if (o == FLabels[i] || o == FFills[i]) {
                emit clicked(i);
                return true;
            }
    }
    return QWidget::eventFilter(o, e);
}
