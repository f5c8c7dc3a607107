/*
 * Widgets of the screener page: the range dialog, the condition row, the chips with their
 * container, and the saved-strategy entry. A condition row puts a checkable button per shown
 * option into an exclusive group, optionally an overflow button whose menu lists the rest, and a
 * hidden button that is checked when nothing visible is chosen. A click decodes the button's tag,
 * asks a range for the custom option, records the choice and fires FClickEvent; restorePressed
 * then makes the pressed button match mSelectedID. Chips and strategy entries pass their clicks to
 * the page through their callbacks.
 */
#include "screener/page/ScreenerWidgets.h"

#include "shell/frames/QxFonts.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kBtnHeight = 22;
constexpr int kBtnGap = 6;
constexpr int kBtnWidth = 90;
// A button's "tag" is kind * 10000 + option tag: tag 7 gives 10007 plain or 20007 custom, the
// overflow button 30000; kind = tag / 10000 only decodes while option tags stay below 10000.
constexpr int kKindOption = 1, kKindCustom = 2, kKindMore = 3;

const char* const kOptionStyle =
    "QToolButton{color:white;background:#262626;border:1px solid #3C3C3C;}"
    "QToolButton:hover{border-color:#8C8C8C;}"
    "QToolButton:checked{background:#B5311F;border-color:#E0553F;}";

QFont songti(int pt) { return qxfont::pointFont(QStringLiteral("宋体"), pt); }

}  // namespace

// ---------------------------------------------------------------------------
// Range dialog

TQxCustomForm::TQxCustomForm(QWidget* AOwner, const QString& ACaption) : TQxBaseDialogForm(AOwner, ACaption)
{
    setClientSize(300, 130);
    pnlCenter->setStyleSheet(QStringLiteral("#pnlCenter{background:#F2F2F2;}"));
    auto* v = new QVBoxLayout(pnlCenter);
    v->setContentsMargins(16, 12, 16, 10);
    auto* row = new QHBoxLayout;
    edtMin = new QLineEdit(pnlCenter);
    edtMax = new QLineEdit(pnlCenter);
    edtMin->setObjectName(QStringLiteral("edtMin"));
    edtMax->setObjectName(QStringLiteral("edtMax"));
    lblUnit = new QLabel(pnlCenter);
    row->addWidget(new QLabel(QStringLiteral("从"), pnlCenter));
    row->addWidget(edtMin);
    row->addWidget(new QLabel(QStringLiteral("到"), pnlCenter));
    row->addWidget(edtMax);
    row->addWidget(lblUnit);
    v->addLayout(row);
    lblError = new QLabel(QStringLiteral("查询范围有误"), pnlCenter);
    lblError->setStyleSheet(QStringLiteral("color:#E00000;"));
    lblError->hide();
    v->addWidget(lblError);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    v->addLayout(qxdlg::OkCancelRow(pnlCenter, ok, cancel));
    // OK goes through mTryAccept, so a bad range does not close the dialog.
    connect(ok, &QPushButton::clicked, this, [this] { mTryAccept(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    edtMin->installEventFilter(this);
    edtMax->installEventFilter(this);
}

void TQxCustomForm::mSetUnit(const QString& AUnit) { lblUnit->setText(AUnit); }

void TQxCustomForm::mSetValues(double AMin, double AMax)
{
    edtMin->setText(screensel::FormatBound(AMin));
    edtMax->setText(screensel::FormatBound(AMax));
}

bool TQxCustomForm::mTryAccept()
{
    double mn = 0, mx = 0;
    // An empty bound takes the focus; a bad pair shows the error under the boxes; only Ok stores
    // the values and accepts.
    switch (screenrange::Check(edtMin->text(), edtMax->text(), mn, mx)) {
    case screenrange::TCheck::MinEmpty: edtMin->setFocus(); return false;
    case screenrange::TCheck::MaxEmpty: edtMax->setFocus(); return false;
    case screenrange::TCheck::Bad:
        edtMax->setFocus();
        lblError->show();
        return false;
    case screenrange::TCheck::Ok: break;
    }
    msMinValue = mn;
    msMaxValue = mx;
    accept();
    return true;
}

bool TQxCustomForm::eventFilter(QObject* AObj, QEvent* AEvent)
{
    // Any key hides the error; navigation keys, Tab, Escape and Ctrl shortcuts pass untouched.
    if ((AObj == edtMin || AObj == edtMax) && AEvent->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(AEvent);
        auto* box = static_cast<QLineEdit*>(AObj);
        lblError->hide();
        // Moving the caret and the edit shortcuts stay with the box.
        if (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Home
            || k->key() == Qt::Key_End || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Escape
            || (k->modifiers() & Qt::ControlModifier))
            return TQxBaseDialogForm::eventFilter(AObj, AEvent);
        // Keys such as Backspace carry no text, so a null character is passed.
        const QChar ch = k->text().isEmpty() ? QChar() : k->text().at(0);
        // Keys refused by KeyAccepted for the current text and caret are swallowed.
        if (!screenrange::KeyAccepted(box->text(), box->cursorPosition(), k->key(), ch)) return true;
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Return and Enter try to accept and are consumed, so the key goes no further.
            mTryAccept();
            return true;
        }
    }
    return TQxBaseDialogForm::eventFilter(AObj, AEvent);
}

// ---------------------------------------------------------------------------
// Condition row

TQxOptionalPanel::TQxOptionalPanel(QWidget* AOwner) : QFrame(AOwner)
{
    mLabel = new QLabel(this);
    mLabel->setGeometry(2, 2, 80, kBtnHeight);
    mLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mLabel->setStyleSheet(QStringLiteral("color:#C8C8C8;"));
    mLabel->setFont(songti(10));
    FGroup = new QButtonGroup(this);
    FGroup->setExclusive(true);
    connect(FGroup, &QButtonGroup::buttonClicked, this, &TQxOptionalPanel::buttonClicked);
}

void TQxOptionalPanel::mLoad(const TCssCondition& ANode, int AWidth)
{
    mXMLNode = ANode;
    mName = ANode.mstrName;
    mType = uint8_t(ANode.miType);
    mLabel->setText(ANode.mstrName + QStringLiteral("："));
    const QList<TCssOption> options = ANode.mShownOptions();
    mItemCount = int(options.size());
    const TCssOption* custom = ANode.mCustom();
    mstrUnit = custom ? custom->mstrUnit : QString();
    // A custom option wins; otherwise overflow is used only when the node asks for it and has more
    // than mMoreCount options. If mMoreCount were 5 with 8 options: 5 buttons, the overflow button
    // and 3 menu actions.
    mBtnsType = custom ? pbtHasCustom
                       : (ANode.mbFromRequire && ANode.mbIsMore && mItemCount > mMoreCount ? pbtHasMore : pbtHasNone);
    const int shown = mBtnsType == pbtHasMore ? mMoreCount : mItemCount;
    const QFont font = songti(10);
    const QFontMetrics fm(font);
    int x = mLeft, y = 2;
    auto place = [&](QToolButton* b) {
        const int w = std::max(kBtnWidth, fm.horizontalAdvance(b->text()) + 8);
        if (x > mLeft && x + w > AWidth - 2) {
            x = mLeft;
            y += kBtnHeight + kBtnGap;
        }
        b->setGeometry(x, y, w, kBtnHeight);
        x += w + kBtnGap;
    };
    auto makeButton = [&](const QString& text, int tag) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(text);
        b->setCheckable(true);
        b->setFont(font);
        b->setStyleSheet(QString::fromLatin1(kOptionStyle));
        b->setProperty("tag", tag);
        FGroup->addButton(b);
        place(b);
        return b;
    };
    for (int i = 0; i < shown; ++i) {
        const TCssOption& o = options[i];
        mButtons.append(makeButton(o.mstrName, (o.mbCustom ? kKindCustom : kKindOption) * 10000 + o.miTag));
    }
    if (mBtnsType == pbtHasMore) {
        mMoreBtn = makeButton(QStringLiteral("更多"), kKindMore * 10000);
        mMoreMenu = new QMenu(this);
        auto* group = new QActionGroup(mMoreMenu);
        group->setExclusive(true);
        for (int i = mMoreCount; i < mItemCount; ++i) {
            QAction* a = mMoreMenu->addAction(options[i].mstrName);
            a->setCheckable(true);
            // Menu actions carry 30000 + option tag in their data.
            a->setData(30000 + options[i].miTag);
            group->addAction(a);
            mAlList.append(a);
        }
        connect(mMoreMenu, &QMenu::triggered, this, &TQxOptionalPanel::menuChosen);
        connect(mMoreMenu, &QMenu::aboutToHide, this, [this] {
            // Closed without a choice: the pressed button shows the selection again.
            if (!FMenuChose) restorePressed();
        });
    }
    mNotVisibleBtn = new QToolButton(this);
    mNotVisibleBtn->setCheckable(true);
    mNotVisibleBtn->hide();
    FGroup->addButton(mNotVisibleBtn);
    // With the group exclusive, checking the hidden button leaves no visible button pressed.
    mNotVisibleBtn->setChecked(true);
    // Height covers the last line: 22 px buttons plus 4.
    resize(AWidth, y + 26);
}

bool TQxOptionalPanel::mIsCustomSelected() const
{
    const TCssOption* c = mXMLNode.mCustom();
    // True only when the row has a custom option and that option's tag is selected.
    return mBtnsType == pbtHasCustom && c && mSelectedID == c->miTag;
}

TScreenCondition TQxOptionalPanel::mCondition() const
{
    TScreenCondition r;
    r.mType = mType;
    r.mSelectedID = mSelectedID;
    r.msCustomMinValue = msCustomMinValue;
    r.msCustomMaxValue = msCustomMaxValue;
    r.mContent = mXMLNode.mContent;
    return r;
}

void TQxOptionalPanel::restorePressed()
{
    for (QToolButton* b : mButtons) {
        // Visible buttons are matched by tag % 10000; then the overflow button when mSelectedID is
        // at least mMoreCount; otherwise, as for -1, the hidden button.
        if (b->property("tag").toInt() % 10000 == mSelectedID) {
            b->setChecked(true);
            return;
        }
    }
    if (mMoreBtn && mSelectedID >= mMoreCount) {
        mMoreBtn->setChecked(true);
        return;
    }
    mNotVisibleBtn->setChecked(true);
}

void TQxOptionalPanel::mSetSelectedID(int AIndex, double AMinValue, double AMaxValue)
{
    mSelectedID = AIndex;
    // Negative indexes become -1. No FClickEvent fires, so the page can set rows without starting
    // runs.
    if (AIndex < 0) mSelectedID = -1;
    msCustomMinValue = AMinValue;
    msCustomMaxValue = AMaxValue;
    for (QAction* a : mAlList) a->setChecked(a->data().toInt() - 30000 == mSelectedID);
    restorePressed();
}

void TQxOptionalPanel::select(int AIndex)
{
    // Must be read before mSelectedID is overwritten: true only when the row had no selection.
    mbAddSearch = mSelectedID == -1;
    mSelectedID = AIndex;
    if (FClickEvent) FClickEvent(this);
}

bool TQxOptionalPanel::askRange(double& AMin, double& AMax)
{
    // FAskRange, when set, replaces the dialog; a cancel returns false and leaves AMin and AMax
    // untouched.
    if (FAskRange) return FAskRange(this, AMin, AMax);
    TQxCustomForm form(this, mName);
    form.mSetUnit(mstrUnit);
    // Pre-filled only when the custom option is already chosen; placed under the last visible
    // button.
    if (mIsCustomSelected()) form.mSetValues(msCustomMinValue, msCustomMaxValue);
    if (!mButtons.isEmpty()) form.move(mButtons.last()->mapToGlobal(QPoint(0, kBtnHeight)));
    if (form.exec() != QDialog::Accepted) return false;
    AMin = form.msMinValue;
    AMax = form.msMaxValue;
    return true;
}

void TQxOptionalPanel::mChoose(int AIndex)
{
    const TCssOption* custom = mXMLNode.mCustom();
    // For the custom option the range is asked first; a cancel restores the pressed button and
    // changes nothing.
    if (custom && custom->miTag == AIndex) {
        double mn = msCustomMinValue, mx = msCustomMaxValue;
        if (!askRange(mn, mx)) {
            restorePressed();
            return;
        }
        // Stored before select so FClickEvent sees the new range.
        msCustomMinValue = mn;
        msCustomMaxValue = mx;
    }
    for (QAction* a : mAlList) a->setChecked(a->data().toInt() - 30000 == AIndex);
    select(AIndex);
    restorePressed();
}

void TQxOptionalPanel::buttonClicked(QAbstractButton* ABtn)
{
    const int tag = ABtn->property("tag").toInt();
    const int kind = tag / 10000;
    if (kind == kKindMore) {
        // The overflow button chooses nothing; FMenuChose is cleared so the aboutToHide handler
        // can tell a dismissal.
        FMenuChose = false;
        mMoreMenu->popup(mMoreBtn->mapToGlobal(QPoint(0, kBtnHeight)));
        return;
    }
    mChoose(tag % 10000);
}

void TQxOptionalPanel::menuChosen(QAction* AAction)
{
    FMenuChose = true;
    const int index = AAction->data().toInt() - 30000;
    // Choosing the option already selected only restores the pressed button.
    if (index == mSelectedID) {
        restorePressed();
        return;
    }
    mChoose(index);
}

// ---------------------------------------------------------------------------
// Chips

TQxCanDeltePanel::TQxCanDeltePanel(QWidget* AOwner) : QFrame(AOwner)
{
    setStyleSheet(QStringLiteral("TQxCanDeltePanel{background:#3A3A3A;border:1px solid #5A5A5A;}"));
    lblText = new QLabel(this);
    lblText->setStyleSheet(QStringLiteral("color:white;"));
    lblText->setFont(songti(9));
    btnDelete = new QToolButton(this);
    btnDelete->setText(QStringLiteral("X"));
    btnDelete->setAutoRaise(true);
    btnDelete->setStyleSheet(QStringLiteral("QToolButton{color:#E0553F;border:none;}"));
    connect(btnDelete, &QToolButton::clicked, this, [this] {
        if (FDeleteClickEvent) FDeleteClickEvent(this);
    });
}

void TQxCanDeltePanel::mSetText(const QString& AText)
{
    lblText->setText(AText);
    // The chip is text width + 24 wide: text from x 3, a 16 px X at w + 6. Text 60 px gives an 84
    // px chip, X at x 66.
    const int w = QFontMetrics(lblText->font()).horizontalAdvance(AText);
    resize(w + 24, 20);
    lblText->setGeometry(3, 0, w + 2, 20);
    btnDelete->setGeometry(w + 6, 2, 16, 16);
}

QString TQxCanDeltePanel::mText() const { return lblText->text(); }

TQxCtlgSelectedListView::TQxCtlgSelectedListView(QWidget* AOwner) : QFrame(AOwner) {}

void TQxCtlgSelectedListView::mReset()
{
    qDeleteAll(FChips);
    FChips.clear();
}

void TQxCtlgSelectedListView::mLoad(const TCssCatalog& ANode, const QJsonObject& AJson)
{
    mReset();
    // Chips are rebuilt from scratch, one per entry of Chips, each tagged with its condition type.
    for (const screensel::TChip& c : screensel::Chips(ANode, AJson)) {
        auto* chip = new TQxCanDeltePanel(this);
        chip->miTag = c.miType;
        chip->mSetText(c.mstrText);
        chip->FDeleteClickEvent = [this](TQxCanDeltePanel* p) {
            // The type is copied first; the chip leaves FChips before mDraw, is deleted later
            // because its own button signal is running, and the callback comes last.
            const int type = p->miTag;
            FChips.removeOne(p);
            p->deleteLater();
            p->hide();
            mDraw();
            if (FSelectedLabelDeleteEvent) FSelectedLabelDeleteEvent(type);
        };
        chip->show();
        FChips.append(chip);
    }
}

void TQxCtlgSelectedListView::mDraw()
{
    int x = 1, y = 4;
    bool first = true;
    for (TQxCanDeltePanel* c : std::as_const(FChips)) {
        // A chip that would pass the edge starts a new line; the chip after
        // it keeps a wider gap.
        bool wrapped = false;
        // In a 300 px view with 100 px chips: x 1, then 105, then 209 + 100 > 298 wraps to x 1, y
        // 29, and the next chip goes to x 106.
        if (!first && x + c->width() > width() - 2) {
            x = 1;
            y += c->height() + 5;
            wrapped = true;
        }
        c->move(x, y);
        x += c->width() + (wrapped ? 5 : 4);
        first = false;
    }
}

QStringList TQxCtlgSelectedListView::mTexts() const
{
    QStringList out;
    for (const TQxCanDeltePanel* c : FChips) out.append(c->mText());
    return out;
}

void TQxCtlgSelectedListView::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    // Chips re-flow to the new width.
    mDraw();
}

// ---------------------------------------------------------------------------
// Strategy entry

TQxCatalogPanel::TQxCatalogPanel(QWidget* AOwner) : QFrame(AOwner)
{
    setFixedHeight(30);
    lblName = new QToolButton(this);
    lblName->setAutoRaise(true);
    lblName->setFont(songti(10));
    lblName->setStyleSheet(QStringLiteral("QToolButton{color:#A0A0A0;border:none;text-align:left;}"
                                          "QToolButton:hover{color:#F0A030;}"));
    btnEdit = new QToolButton(this);
    btnEdit->setText(QStringLiteral("编辑"));
    btnDelete = new QToolButton(this);
    btnDelete->setText(QStringLiteral("删除"));
    for (QToolButton* b : {btnEdit, btnDelete}) {
        b->setFixedSize(40, 20);
        b->setStyleSheet(QString::fromLatin1(kOptionStyle));
    }
    connect(lblName, &QToolButton::clicked, this, [this] { if (FClickEvent) FClickEvent(this); });
    connect(btnEdit, &QToolButton::clicked, this, [this] { if (FEditClickEvent) FEditClickEvent(this); });
    connect(btnDelete, &QToolButton::clicked, this, [this] { if (FDeleteClickEvent) FDeleteClickEvent(this); });
}

void TQxCatalogPanel::mLoad(const TCtlgMember& AMember)
{
    mbyGroupID = AMember.mbyGroupID;
    mUpdateCaption(AMember.mstrName);
}

void TQxCatalogPanel::mUpdateCaption(const QString& AText) { lblName->setText(AText); }

void TQxCatalogPanel::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    // Delete sits 50 px from the right edge, edit 50 px left of it, the name fills the rest: width
    // 496 puts delete at 446, edit at 396, name width 384.
    btnDelete->move(width() - 10 - 40, 5);
    btnEdit->move(btnDelete->x() - 10 - 40, 5);
    lblName->setGeometry(6, 5, std::max(0, btnEdit->x() - 12), 20);
}
