/*
 * Builds and drives the screener page. mInitDefaults creates the two tabs, one condition row per
 * option set of the catalogue read from the data service, the chip view, the name box, the buttons
 * and the result list frame on the right. Showing the page starts mReqTimer; its tick waits until
 * the SH000001 entry is no longer initial, then asks both markets' data behind a progress dialog,
 * and mDispMktDyna turns the reply into mWholeCmdtList. Each condition choice updates
 * mSelecteJson, rebuilds the chips and filters either the current result or all candidates, and
 * every result reaches the list frame through showResult. Saved strategies live in the data
 * service catalogue; loading, editing, deleting and saving rebuild the strategy entries and ask
 * uploads when logged in.
 */
#include "screener/page/ConditionSelectStkFrame.h"

#include "model/Commodity.h"
#include "net/DataService.h"
#include "protocol/WireCodec.h"
#include "screener/page/ConSelListFrame.h"
#include "shell/frames/QxFonts.h"
#include "watchlists/WatchMember.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QValidator>

#include <algorithm>

namespace {

// Shown by rebuildChips when the loaded catalogue has no categories.
const char* const kCorrupt = "配置文件损坏，请重新安装Velmora！";
// Shown after an edited strategy and after a new strategy is saved.
const char* const kSaved = "保存成功，可在我的策略中查看！";

// The name box takes only what the strategy name field carries whole.
class TNameValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Returning Invalid rather than Intermediate makes the line edit refuse any keystroke or paste
    // whose result fails NameFits, so the box never holds a name that does not fit.
    State validate(QString& AInput, int&) const override
    {
        return screenstrategy::NameFits(AInput) ? Acceptable : Invalid;
    }
};

QString text(const char* s) { return QString::fromUtf8(s); }

void hint(QWidget* owner, const char* s) { qxdlg::ShowHint(owner, text(s)); }

}  // namespace

// The timer repeats, but mRequestTick stops it on entry and restarts it only when it has to retry.
TConditionSelectStkFrame::TConditionSelectStkFrame(QWidget* AOwner) : TQxBaseFrame(AOwner)
{
    mReqTimer.setSingleShot(false);
    connect(&mReqTimer, &QTimer::timeout, this, &TConditionSelectStkFrame::mRequestTick);
}

void TConditionSelectStkFrame::mInitDefaults()
{
    TQxBaseFrame::mInitDefaults();
    meType = ctTJXG;
    setStyleSheet(QStringLiteral("TConditionSelectStkFrame{background:black;}"));
    mSelecteJson = QJsonObject();
    // Without a data service the catalogue is left as it is; when it has no categories, no rows or
    // labels are built and a warning is logged below.
    if (TDataService* ds = DataService()) mCSSNode = TCssCatalog::mLoad(ds->mDocs().GetCSSNode());

    // Left: the two tabs.
    mTabs = new QTabWidget(this);
    mTabs->setStyleSheet(QStringLiteral(
        "QTabWidget::pane{border:1px solid #414141;background:black;}"
        "QTabBar::tab{background:#1E1E1E;color:#C8C8C8;padding:4px 18px;}"
        "QTabBar::tab:selected{background:#3A3A3A;color:white;}"));
    mCondTab = new QWidget;
    mStrategyTab = new QWidget;
    mCondTab->setStyleSheet(QStringLiteral("background:black;color:#C8C8C8;"));
    mStrategyTab->setStyleSheet(QStringLiteral("background:black;"));
    mTabs->addTab(mCondTab, QStringLiteral("选股条件"));
    mTabs->addTab(mStrategyTab, QStringLiteral("我的策略"));

    mStrip = new QWidget(mCondTab);
    mStrip->setStyleSheet(QStringLiteral("background:black;"));
    mHighlight = new QWidget(mStrip);
    mHighlight->setStyleSheet(QStringLiteral("background:#B5311F;"));
    mRowsArea = new QWidget(mCondTab);
    mChosenPanel = new QWidget(mCondTab);
    mChosenPanel->setObjectName(QStringLiteral("pnlChosen"));
    mChosenPanel->setStyleSheet(QStringLiteral("#pnlChosen{border:1px solid #414141;}"));
    auto* chosenCaption = new QLabel(QStringLiteral("已选条件"), mChosenPanel);
    chosenCaption->setGeometry(6, 4, 80, 18);
    mCtlgSelectInfos = new TQxCtlgSelectedListView(mChosenPanel);
    // Deleting a chip reports the condition type that chip carried.
    mCtlgSelectInfos->FSelectedLabelDeleteEvent = [this](int type) { onChipDeleted(type); };
    auto* nameCaption = new QLabel(QStringLiteral("选股名称"), mCondTab);
    nameCaption->setObjectName(QStringLiteral("lblName"));
    edtName = new QLineEdit(mCondTab);
    edtName->setValidator(new TNameValidator(edtName));
    edtName->setStyleSheet(QStringLiteral("background:#1E1E1E;color:white;border:1px solid #5A5A5A;"));
    btnSave = new QPushButton(QStringLiteral("保存为我的策略"), mCondTab);
    btnReset = new QPushButton(QStringLiteral("重置"), mCondTab);
    for (QPushButton* b : {btnSave, btnReset})
        b->setStyleSheet(QStringLiteral("QPushButton{background:#3A3A3A;color:white;border:1px solid #5A5A5A;"
                                        "padding:3px 10px;}QPushButton:hover{border-color:#F0A030;}"));
    connect(btnSave, &QPushButton::clicked, this, &TConditionSelectStkFrame::mSave);
    connect(btnReset, &QPushButton::clicked, this, &TConditionSelectStkFrame::mReset);

    // Right: "+加入自选股" above the result list.
    mRight = new QWidget(this);
    btnAddZX = new QPushButton(QStringLiteral("+加入自选股"), mRight);
    btnAddZX->setStyleSheet(QStringLiteral("QPushButton{background:#B5311F;color:white;border:none;padding:3px 12px;}"));
    connect(btnAddZX, &QPushButton::clicked, this, &TConditionSelectStkFrame::mAddToZX);
    mListFrame = TQxBaseFrame::mMake<TConSelListFrame>(mRight);

    // Condition rows of categories 0-4 and one label per category.
    for (int k = 0; k < mCSSNode.mCategories.size(); ++k) {
        const TCssCategory& cat = mCSSNode.mCategories[k];
        if (k < TCssCatalog::kRowCategories) {
            for (const TCssCondition& c : cat.mConditions) {
                auto* row = new TQxOptionalPanel(mRowsArea);
                // Rows are laid out 20 px narrower than the left side.
                row->mLoad(c, kLeftWidth - 20);
                // Hidden until mShowCategory stacks the rows of its category.
                row->hide();
                row->FClickEvent = [this](TQxOptionalPanel* p) { onSelection(p); };
                mPanelGroup[size_t(k)].append(row);
                mPanelsList.append(row);
            }
        }
        auto* lbl = new QLabel(cat.mstrName, mStrip);
        lbl->setObjectName(QStringLiteral("lblSelected%1").arg(k));
        lbl->setGeometry(10 + 50 * k, 2, 50, 20);
        lbl->setAlignment(Qt::AlignCenter);
        lbl->setStyleSheet(QStringLiteral("background:black;color:white;"));
        lbl->setFont(qxfont::pointFont(QStringLiteral("宋体"), 11));
        lbl->setProperty("tag", k);
        lbl->setCursor(Qt::PointingHandCursor);
        lbl->installEventFilter(this);
        mCategoryLabels.append(lbl);
    }
    if (mCSSNode.mCategories.isEmpty()) qWarning("screener: the condition catalogue is missing");
    // DoResize runs before mShowCategory because the highlight is placed from mStrip's height,
    // which DoResize sets.
    DoResize();
    mShowCategory(0);
    buildStrategies();
    mTabs->setCurrentIndex(0);
    // The first market data then shows all candidates unfiltered.
    mbFirstShow = true;
}

void TConditionSelectStkFrame::mBeforeFree()
{
    // No tick may fire after this; the list frame gets a null list so it no longer points at
    // mShowCmdtList.
    mReqTimer.stop();
    if (mListFrame) mListFrame->mSetList(nullptr, fidXH, stNoSort);
    delete mShowProcess;
    mShowProcess = nullptr;
}

bool TConditionSelectStkFrame::loggedIn() const
{
    TDataService* ds = DataService();
    // True only when a data service exists and its status has the dsLoggedIn bit.
    return ds && (ds->miStatus() & dsLoggedIn);
}

TQxOptionalPanel* TConditionSelectStkFrame::mPanelOfType(int AType) const
{
    // Linear search; the first row with the type wins.
    for (TQxOptionalPanel* p : mPanelsList)
        if (p->mType == AType) return p;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Layout

void TConditionSelectStkFrame::DoResize()
{
    // Resizes can arrive before mInitDefaults has made the widgets.
    if (!mTabs) return;
    const int h = height();
    mTabs->setGeometry(0, 0, kLeftWidth, h);
    // The right pane starts 2 px past the left side; its width is clamped at 0 on narrow frames.
    mRight->setGeometry(kLeftWidth + 2, 0, std::max(0, width() - kLeftWidth - 2), h);
    btnAddZX->setGeometry(mRight->width() - 110, 3, 104, 24);
    mListFrame->setGeometry(0, 30, mRight->width(), std::max(0, h - 30));
    mListFrame->DoResize();
    const int w = kLeftWidth - 8;
    // The tab content is taken as at least 200 px tall. With h = 600: tabH 570, bottom 530, chosen
    // panel at y 420 with height 104, name row at y 536.
    const int tabH = std::max(200, h - 30);
    mStrip->setGeometry(0, 4, w, 26);
    const int bottom = tabH - 40;
    mChosenPanel->setGeometry(4, bottom - 110, w - 8, 104);
    mCtlgSelectInfos->setGeometry(4, 24, mChosenPanel->width() - 8, 76);
    mCtlgSelectInfos->mDraw();
    // Fills from under the strip down to above the chosen panel: strip bottom() is 29, so top 30;
    // with the panel at 420 the height is 420 - 26 - 8 = 386.
    mRowsArea->setGeometry(0, mStrip->geometry().bottom() + 1, w, std::max(0, mChosenPanel->y() - mStrip->height() - 8));
    // No member holds the name caption, so it is found by object name.
    if (auto* lbl = mCondTab->findChild<QLabel*>(QStringLiteral("lblName"))) lbl->setGeometry(10, bottom + 6, 60, 24);
    edtName->setGeometry(72, bottom + 6, 170, 24);
    btnSave->setGeometry(252, bottom + 6, 120, 24);
    btnReset->setGeometry(380, bottom + 6, 60, 24);
    layoutStrategies();
}

void TConditionSelectStkFrame::mShowCategory(int ACategory)
{
    // Rows of the chosen category are stacked from y 6 with 6 px gaps and all others hidden; a
    // category with no rows hides every row and only moves the highlight.
    miShownCategory = ACategory;
    for (int k = 0; k < int(mPanelGroup.size()); ++k) {
        int top = 6;
        for (TQxOptionalPanel* p : mPanelGroup[size_t(k)]) {
            if (k != ACategory) {
                p->hide();
                continue;
            }
            p->move(0, top);
            p->show();
            top += p->height() + 6;
        }
    }
    if (ACategory >= 0 && ACategory < mCategoryLabels.size()) {
        const QLabel* l = mCategoryLabels[ACategory];
        // A 3 px bar at the strip's bottom, 10 px wider on each side than the label: a label at x
        // 60, width 50, gives a bar at x 50, width 70.
        mHighlight->setGeometry(l->x() - 10, mStrip->height() - 3, l->width() + 20, 3);
    }
}

bool TConditionSelectStkFrame::eventFilter(QObject* AObj, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::MouseButtonPress) {
        // A press on a category label is consumed after switching; every other event goes to the
        // base filter.
        if (auto* l = qobject_cast<QLabel*>(AObj); l && mCategoryLabels.contains(l)) {
            mShowCategory(l->property("tag").toInt());
            return true;
        }
    }
    return TQxBaseFrame::eventFilter(AObj, AEvent);
}

// ---------------------------------------------------------------------------
// Loading the candidates

void TConditionSelectStkFrame::OnShow()
{
    // The first request comes 300 ms after showing; hiding stops the timer, so nothing is asked
    // while hidden.
    mReqTimer.setInterval(kFirstTickMs);
    mReqTimer.start();
}

void TConditionSelectStkFrame::OnHide() { mReqTimer.stop(); }

void TConditionSelectStkFrame::mRequestTick()
{
    mReqTimer.stop();
    TDataService* ds = DataService();
    if (!ds) return;
    const TCommodity* index = ds->mRegistry().mGetCommByCode(QStringLiteral("SH000001"));
    // An SH000001 entry that exists and is no longer initial is the sign the registry is ready;
    // until then the tick retries every 10 s.
    if (!index || index->IsInitial()) {
        mReqTimer.setInterval(kRetryMs);
        mReqTimer.start();
        return;
    }
    // The progress dialog is made once and reused by later shows.
    if (!mShowProcess) {
        mShowProcess = new TQxHintDialogForm(this, QStringLiteral("选股数据正在下载，请稍等!"), QStringLiteral("数据加载"));
        mShowProcess->lblConfirm->hide();
        mShowProcess->setFixedHeight(120);
    }
    ds->mAskMktDynaInfo(wire::kPrefixSH);
    ds->mAskMktDynaInfo(wire::kPrefixSZ);
    ds->mAskMktCurStat(wire::kPrefixSH);
    ds->mAskMktCurStat(wire::kPrefixSZ);
    mShowProcess->open();
}

void TConditionSelectStkFrame::mDispMktDyna()
{
    // Data is taken only while the progress dialog is open, or when none has been made yet.
    if (mShowProcess && !mShowProcess->isVisible()) return;
    TDataService* ds = DataService();
    if (!ds) return;
    mWholeCmdtList.clear();
    // The candidate list is rebuilt from scratch: stock-type entries only, Shanghai before
    // Shenzhen.
    for (uint16_t prefix : {wire::kPrefixSH, wire::kPrefixSZ}) {
        const QList<TCommodity*>* list = ds->mRegistry().mGetMktCommoditList(prefix);
        if (!list) continue;
        for (TCommodity* c : *list)
            if (c && c->mBasicInfo().meCommType == ctSTOCK) mWholeCmdtList.append(c);
    }
    // The first reply shows all candidates. Later replies re-run the conditions only when a row
    // has a selection; otherwise mShowCmdtList is left unchanged.
    if (mbFirstShow) {
        mShowCmdtList = mWholeCmdtList;
        showResult();
        mbFirstShow = false;
    } else if (std::any_of(mPanelsList.begin(), mPanelsList.end(), [](auto* p) { return p->mSelectedID != -1; })) {
        // The candidates changed: the chosen conditions again, on all of them.
        runFull();
    }
    // The dialog closes in every case once data was taken.
    if (mShowProcess) mShowProcess->close();
}

// ---------------------------------------------------------------------------
// Runs

void TConditionSelectStkFrame::showResult()
{
    // The list frame keeps a pointer to mShowCmdtList and shows it unsorted.
    mListFrame->mSetList(&mShowCmdtList, fidXH, stNoSort);
}

void TConditionSelectStkFrame::runFull()
{
    // Every row's condition is passed, selected or not, and run over a snapshot of all candidates.
    QList<TScreenCondition> rows;
    rows.reserve(mPanelsList.size());
    for (const TQxOptionalPanel* p : mPanelsList) rows.append(p->mCondition());
    TScreenList work = TQxStockSelecter::mSnapshot(mWholeCmdtList);
    TQxStockSelecter::DoExcute(work, rows);
    mShowCmdtList = TQxStockSelecter::mCommodities(work);
    showResult();
}

void TConditionSelectStkFrame::runAdd(TQxOptionalPanel* APanel)
{
    // Only this row's condition, over the current result, so it narrows on top of the earlier
    // filters.
    TScreenList work = TQxStockSelecter::mSnapshot(mShowCmdtList);
    TQxStockSelecter::DoExcute(work, APanel->mCondition());
    mShowCmdtList = TQxStockSelecter::mCommodities(work);
    showResult();
}

void TConditionSelectStkFrame::rebuildChips()
{
    if (mCSSNode.mCategories.isEmpty()) qxdlg::ShowHint(this, text(kCorrupt));
    mCtlgSelectInfos->mLoad(mCSSNode, mSelecteJson);
    mCtlgSelectInfos->mDraw();
}

void TConditionSelectStkFrame::onSelection(TQxOptionalPanel* APanel)
{
    // The row has already recorded its choice and mbAddSearch in select(); a custom choice stores
    // its range with it.
    if (APanel->mIsCustomSelected())
        screensel::SetRange(mSelecteJson, APanel->mType, APanel->mSelectedID, APanel->msCustomMinValue,
                            APanel->msCustomMaxValue);
    else
        screensel::SetPlain(mSelecteJson, APanel->mType, APanel->mSelectedID);
    rebuildChips();
    // mbAddSearch is true only when the row had no selection before: a first choice narrows the
    // current result, while a changed choice re-runs from all candidates because an earlier
    // narrowing cannot be undone.
    if (APanel->mbAddSearch)
        runAdd(APanel);
    else
        runFull();
}

void TConditionSelectStkFrame::onChipDeleted(int AType)
{
    // Removing a condition can only widen the result, so a full run follows.
    screensel::Remove(mSelecteJson, AType);
    if (TQxOptionalPanel* p = mPanelOfType(AType)) p->mSetSelectedID(-1);
    runFull();
}

void TConditionSelectStkFrame::applySelectionToRows()
{
    // Clearing every row first leaves rows missing from the selection unselected; items whose type
    // has no row are skipped.
    for (TQxOptionalPanel* p : mPanelsList) p->mSetSelectedID(-1);
    for (const TSelItem& it : screensel::Items(mSelecteJson))
        if (TQxOptionalPanel* p = mPanelOfType(it.miType)) p->mSetSelectedID(it.miIndex, it.mdMin, it.mdMax);
}

void TConditionSelectStkFrame::mReset()
{
    // Back to add mode, forgetting the strategy being edited, and showing all candidates without
    // running a filter.
    mMode = mtAdd;
    for (TQxOptionalPanel* p : mPanelsList) p->mSetSelectedID(-1);
    mSelecteJson = QJsonObject();
    mCtlgSelectInfos->mReset();
    edtName->clear();
    mEditCtlgPanel = nullptr;
    mShowCmdtList = mWholeCmdtList;
    showResult();
}

// ---------------------------------------------------------------------------
// Strategies

void TConditionSelectStkFrame::buildStrategies()
{
    qDeleteAll(mCatalogGroup);
    mCatalogGroup.clear();
    // The group of the entry being edited is kept before the entries are deleted, so after the
    // rebuild mEditCtlgPanel points at the new entry of that group; 0 means none.
    const uint8_t editGroup = mEditCtlgPanel ? mEditCtlgPanel->mbyGroupID : 0;
    mEditCtlgPanel = nullptr;
    TDataService* ds = DataService();
    if (!ds) return;
    for (const TCtlgMember* m : screenstrategy::Entries(ds->FCtlg())) {
        auto* e = new TQxCatalogPanel(mStrategyTab);
        e->mLoad(*m);
        e->FClickEvent = [this](TQxCatalogPanel* p) { mLoadStrategy(p); };
        e->FEditClickEvent = [this](TQxCatalogPanel* p) { mEditStrategy(p); };
        e->FDeleteClickEvent = [this](TQxCatalogPanel* p) { mDeleteStrategy(p); };
        e->show();
        if (editGroup != 0 && m->mbyGroupID == editGroup) mEditCtlgPanel = e;
        mCatalogGroup.append(e);
    }
    layoutStrategies();
}

void TConditionSelectStkFrame::layoutStrategies()
{
    int top = 5;
    // Entries are 30 px tall, 35 px apart from y 5, and as wide as the tab less 4 but at least
    // 100; the third entry sits at y 75.
    const int w = std::max(100, (mStrategyTab ? mStrategyTab->width() : kLeftWidth) - 4);
    for (TQxCatalogPanel* e : std::as_const(mCatalogGroup)) {
        e->setGeometry(2, top, w, 30);
        top += 35;
    }
}

void TConditionSelectStkFrame::mLoadStrategy(TQxCatalogPanel* APanel)
{
    TDataService* ds = DataService();
    if (!ds || !APanel) return;
    const QList<TCtlgMember>& members = ds->FCtlg().mMembers;
    const auto it = std::find_if(members.begin(), members.end(),
                                 [&](const TCtlgMember& m) { return m.mbyGroupID == APanel->mbyGroupID; });
    if (it == members.end()) return;
    mEditCtlgPanel = APanel;
    // Text that does not parse gives an empty selection. Chips, then rows, then a full run; the
    // mode is left as it is, so only mEditStrategy enters edit mode.
    mSelecteJson = screensel::FromText(it->mDate).value_or(QJsonObject());
    edtName->setText(it->mstrName);
    rebuildChips();
    applySelectionToRows();
    runFull();
}

void TConditionSelectStkFrame::mEditStrategy(TQxCatalogPanel* APanel)
{
    // Switches to the conditions tab so the loaded rows are seen.
    mTabs->setCurrentIndex(0);
    mMode = mtEdit;
    mLoadStrategy(APanel);
}

void TConditionSelectStkFrame::mDeleteStrategy(TQxCatalogPanel* APanel)
{
    TDataService* ds = DataService();
    if (!ds || !APanel) return;
    const QString question = APanel == mEditCtlgPanel ? QStringLiteral("正在编辑中，确定要删除？")
                                                      : QStringLiteral("确定要删除选中策略吗？");
    if (!qxdlg::AskYesNo(this, question, QStringLiteral("确认删除"))) return;
    mMode = mtAdd;
    const uint8_t group = APanel->mbyGroupID;
    // Cleared before buildStrategies, which would otherwise look for the deleted group.
    if (APanel == mEditCtlgPanel) mEditCtlgPanel = nullptr;
    TCatalog& ctlg = ds->FCtlg();
    screenstrategy::RebuildOrderWithout(ctlg, group);
    // Logged in: the server is asked to delete the group and to take the new order (group 0); the
    // local member is removed only when logged out.
    if (loggedIn()) {
        ds->mAskDeleteCtlg(group);
        ds->mAskUploadCtlg(0);
    } else {
        ctlg.mMembers.removeIf([&](const TCtlgMember& m) { return m.mbyGroupID == group; });
    }
    ds->mSaveCtlgToXML();
    buildStrategies();
}

void TConditionSelectStkFrame::mSave()
{
    TDataService* ds = DataService();
    if (!ds) return;
    const QString name = edtName->text().trimmed();
    // A blank name is refused before the catalogue is touched.
    if (name.isEmpty()) return hint(this, "请先输入需要保存的策略名称");
    TCatalog& ctlg = ds->FCtlg();
    const QString selText = screensel::ToText(mSelecteJson);
    // Edit mode overwrites that group, renames the entry in place without a rebuild, uploads only
    // that group and returns to add mode.
    if (mMode == mtEdit && mEditCtlgPanel) {
        const uint8_t group = mEditCtlgPanel->mbyGroupID;
        screenstrategy::SaveEdit(ctlg, group, name, selText);
        mEditCtlgPanel->mUpdateCaption(name);
        ds->mSaveCtlgToXML();
        if (loggedIn()) ds->mAskUploadCtlg(group);
        mMode = mtAdd;
        return hint(this, kSaved);
    }
    // Whether any row has a selection, so SaveNew can answer NoCondition; group is filled only on
    // Saved.
    const bool any = std::any_of(mPanelsList.begin(), mPanelsList.end(), [](auto* p) { return p->mSelectedID != -1; });
    uint8_t group = 0;
    switch (screenstrategy::SaveNew(ctlg, name, selText, any, group)) {
    case screenstrategy::TSaveResult::NoName: return hint(this, "请先输入需要保存的策略名称");
    case screenstrategy::TSaveResult::Exists: return hint(this, "策略已存在，请重命名后再保存！");
    case screenstrategy::TSaveResult::Full: return hint(this, "最多只支持10条策略！");
    case screenstrategy::TSaveResult::NoCondition: return hint(this, "请先选择条件后再保持！");
    case screenstrategy::TSaveResult::Saved: break;
    }
    ds->mSaveCtlgToXML();
    buildStrategies();
    if (loggedIn()) {
        // Both the order (group 0) and the new group are uploaded.
        ds->mAskUploadCtlg(0);
        ds->mAskUploadCtlg(group);
    }
    hint(this, kSaved);
}

// ---------------------------------------------------------------------------
// Watch list

void TConditionSelectStkFrame::mAddToZX()
{
    const QList<TCommodity*> checked = mListFrame->mCheckedComms();
    if (checked.isEmpty()) return hint(this, "请先选择要添加的股票。");
    TDataService* ds = DataService();
    if (!ds || ds->FZXGs().isEmpty()) return;
    // Only the first watch group receives the securities.
    const TCusPlank& g = ds->FZXGs().first();
    QSet<QString> held;
    // Codes already held, known or unknown, are skipped by full code; when every ticked code is
    // held nothing is sent and success is still shown.
    for (const QList<TZXMember>* list : {&g.mMembers, &g.mUnknownMembers})
        for (const TZXMember& m : *list) held.insert(m.mstrCode);
    QList<TZXMember> fresh;
    for (TCommodity* c : checked)
        if (!held.contains(c->mstrFullCode())) fresh.append(NewWatchMember(*c));
    // A cloud group refuses to grow past what one upload carries: the data
    // service said so, and success is not claimed.
    if (!fresh.isEmpty() && ds->mAddToZXGroup(g.miID, fresh) < fresh.size()) return;
    hint(this, "已成功加入自选股！");
}

// ---------------------------------------------------------------------------
// Passed to the result list

void TConditionSelectStkFrame::mDispConSelList() { mListFrame->mDispConSelList(); }

void TConditionSelectStkFrame::mMouseWheel(int WheelDelta) { mListFrame->mMouseWheel(WheelDelta); }

void TConditionSelectStkFrame::mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)
{
    // Keys go to the list only when its grid has focus, so typing in the name box is not taken.
    if (mListFrame->Grid()->hasFocus()) mListFrame->mFormKeyDown(Sender, Key, Shift);
}

void TConditionSelectStkFrame::mStopData() { mListFrame->mStopData(); }
