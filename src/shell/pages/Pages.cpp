/*
 * Wires the shell's pages and services to the main window. RegisterPages maps each page type to a
 * factory, and some factories attach the market information strip. ComposeServices fills a
 * TShellServices with callbacks that capture the main window by raw pointer, so the window must
 * outlive them. Its mPageSetup hook tries web frames, then the overview pages, then price lists,
 * and returns false for any other page. Small adapter classes put the information strip under the
 * watch-list page and paper trading into a strip tab.
 */
#include "shell/pages/Pages.h"

#include "brokers/forms/TradeForm.h"
#include "charts/kline/view/ASFrame.h"
#include "charts/trend/view/ZSFrame.h"
#include "lists/pages/PriceListFrame.h"
#include "lists/pages/ZXListFrame.h"
#include "lists/variants/ListVariants.h"
#include "panels/CJMXFrame.h"
#include "screener/page/ConditionSelectStkFrame.h"
#include "shell/MainFrm.h"
#include "shell/forms/CommSelForm.h"
#include "shell/frames/PageFactory.h"
#include "shell/overview/OverviewPages.h"
#include "trading/widgets/EMUTradeFrame.h"
#include "web/BaseWebFrame.h"
#include "web/FunTrendsFrame.h"
#include "web/MarketInfoFrame.h"
#include "web/MinesAsk.h"
#include "web/WebInfoForm.h"
#include "watchlists/forms/EditZXForm.h"
#include "watchlists/forms/ImportZXForm.h"

#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The security picker of both charts' overlays: one security, or none when
// cancelled.
TCommodity* pickSecurity(QWidget* owner, const QString& caption)
{
    // The third argument is the only difference from pickSecurities: false asks for one security
    // and true for several. The form is modal and lives on the stack, so its result is read before
    // it is destroyed.
    TCommSelForm form(owner, caption, false);
    if (form.exec() != QDialog::Accepted) return nullptr;
    return form.mSelComm();
}

// Several securities from the picker; empty when cancelled.
QList<TCommodity*> pickSecurities(QWidget* owner, const QString& caption)
{
    TCommSelForm form(owner, caption, true);
    if (form.exec() != QDialog::Accepted) return {};
    return form.mSelComms();
}

// The watch-list page's dialogs. The edit dialog (FOnEditGroups: iMode 1
// opens its new-group step) and the import (FOnImport) are connected here;
// after either changed the groups the page is told with mGroupsChanged().
void connectWatchListDialogs(TZXListFrame& APage, TMainFrm& AMainFrm)
{
    TZXListFrame* page = &APage;
    TDataService* ds = &AMainFrm.mDataService();
    // The page and the data service are captured as raw pointers in callbacks stored on the page,
    // so the data service must outlive the page.
    page->FOnPickSecurities = [page](const QString& caption) { return pickSecurities(page, caption); };
    page->FOnEditGroups = [page, ds](int mode, int group) {
        if (EditZXGroups(page, *ds, mode, group) == QDialog::Accepted) page->mGroupsChanged();
    };
    page->FOnImport = [page, ds] {
        // miZXIndex is clamped to 0, so a page showing no group imports into the first one. Only a
        // positive count of added entries refreshes the groups.
        if (ImportZXGroups(page, *ds, false, std::max(page->miZXIndex, 0)) > 0) page->mGroupsChanged();
    };
}

// The lists of other programs are offered once, on the account's first
// visit of the watch-list page, into the group it shows.
void importOnFirstVisit(TZXListFrame& APage, TMainFrm& AMainFrm)
{
    // The callback checks a QPointer, so a page destroyed before the callback runs is skipped
    // rather than touched.
    QPointer<TZXListFrame> page = &APage;
    ImportZXOnFirstVisit(&APage, AMainFrm.mDataService(), std::max(APage.miZXIndex, 0), [page](int added) {
        if (page && added > 0) page->mGroupsChanged();
    });
}

// The simulated trading panel: one window beside the main window, made on
// first use; the engine's notifications reach it wherever the user is.
void ShowMockTrade(TMainFrm& AMainFrm, TCommodity* AComm)
{
    // A function-static QPointer keeps one panel for the whole program. When that window is
    // destroyed the pointer becomes null, and the next call builds a new panel.
    static QPointer<TEMUTradeFrame> panel;
    TMainFrm* frm = &AMainFrm;
    if (!panel) {
        panel = new TEMUTradeFrame(frm->mMockTrade(), &frm->mDataService(), frm);
        // The panel is parented to the main window for ownership, but Qt::Window makes it a
        // separate top-level window.
        panel->setWindowFlag(Qt::Window);
        panel->setWindowTitle(QStringLiteral("模拟炒股"));
        panel->resize(1180, 430);
        // When reg is true the link calls mLogout(true); when it is false it shows the login form.
        panel->mOnLoginLink = [frm](bool reg) { reg ? frm->mLogout(true) : frm->mShowLogin(); };
    }
    panel->show();
    panel->raise();
    panel->activateWindow();
    // Init runs on every call, so reopening an existing panel switches it to AComm.
    panel->Init(AComm);
}

// The information strip inside its place on a page (the intraday and
// K-line pages' strip, the watch-list page's bottom area).
TMarketInfoFrame* attachMarketInfo(QWidget* APlace)
{
    auto* info = TQxBaseFrame::mMake<TMarketInfoFrame>(APlace);
    // A layout with no margins makes the strip fill its place and follow that place's size.
    auto* lay = new QVBoxLayout(APlace);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(info);
    return info;
}

void attachMarketInfo(TZSInfoStrip& AStrip) { AStrip.mMarketInfoFrame = attachMarketInfo(AStrip.pnlContent); }

// The paper-trading panel as a panel of the information strip: shown for
// the strip's security, stopped when another tab is chosen.
class TEMUTradePanel : public TQxBaseFrame {
public:
    TEMUTradePanel(TMainFrm& AMainFrm, QWidget* AOwner) : TQxBaseFrame(AOwner)
    {
        TMainFrm* frm = &AMainFrm;
        // Unlike ShowMockTrade, each strip tab gets its own embedded paper-trading frame, owned by
        // this panel.
        FPanel = new TEMUTradeFrame(frm->mMockTrade(), &frm->mDataService(), this);
        FPanel->mOnLoginLink = [frm](bool reg) { reg ? frm->mLogout(true) : frm->mShowLogin(); };
        auto* lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(FPanel);
    }
    void mAssignCommodity(TCommodity* Value) override
    {
        TQxBaseFrame::mAssignCommodity(Value);
        // The base assignment runs first, then the inner frame is re-initialised for the new
        // security.
        FPanel->Init(Value);
    }
    void mStopData() override { FPanel->mStopData(); }
    TEMUTradeFrame* mPanel() const { return FPanel; }

private:
    TEMUTradeFrame* FPanel;
};

// The watch-list page with the information strip in its bottom area: the
// strip follows the selected row.
class TZXInfoListFrame : public TZXListFrame {
public:
    // The strip is built inside the bottom place that the base watch-list page provides, and is
    // kept in FInfo.
    explicit TZXInfoListFrame(QWidget* AOwner) : TZXListFrame(AOwner) { FInfo = attachMarketInfo(mMarketInfoFrame); }
    void mAssignCommodity(TCommodity* Value) override
    {
        TZXListFrame::mAssignCommodity(Value);
        // The strip is reassigned only when it shows a different security, so selecting the same
        // row again leaves it as it is.
        if (FInfo->mCommodity != Value) FInfo->mAssignCommodity(Value);
    }
    void mDispFundInfo(TCommodity* ACommodity) override
    {
        TZXListFrame::mDispFundInfo(ACommodity);
        FInfo->mDispFundInfo(ACommodity);
    }
    // Plate notifications go only to the strip, while price-list, fund and market-initialisation
    // notifications reach both the list and the strip.
    void mDispStkPlank(TCommodity* comm) override { FInfo->mDispStkPlank(comm); }
    void mDispStkPlankList(TCommodity* StockComm) override { FInfo->mDispStkPlankList(StockComm); }
    void mDispPriceList(const QList<TCommodity*>& CommList, uint16_t wReqID, uint16_t wTotalCnt, uint16_t wPos,
                        uint8_t byNum, int iSetIndex, int iTabIndex) override
    {
        TZXListFrame::mDispPriceList(CommList, wReqID, wTotalCnt, wPos, byNum, iSetIndex, iTabIndex);
        FInfo->mDispPriceList(CommList, wReqID, wTotalCnt, wPos, byNum, iSetIndex, iTabIndex);
    }
    void mMarketInitalHandledNotify(const QList<int>& AExchangers) override
    {
        TZXListFrame::mMarketInitalHandledNotify(AExchangers);
        FInfo->mMarketInitalHandledNotify(AExchangers);
    }
    void mStopData() override
    {
        TZXListFrame::mStopData();
        // Stopping the page also unselects the strip, so the strip is not left selected after the
        // list stops.
        FInfo->mUnSelect();
    }

private:
    TMarketInfoFrame* FInfo;
};

// The panels of the strip's hosting tabs: the stock's plates over the chosen
// plate's members, the fund flow and paper trading.
TQxBaseFrame* makeInfoPanel(TMainFrm& AMainFrm, int ATab, QWidget* AParent)
{
    // Tabs other than the plate, fund-flow and paper-trading ones get no panel, and nullptr is
    // returned.
    switch (ATab) {
    case news::mitPlate: return TQxBaseFrame::mMake<TAssoListFrame>(AParent);
    case news::mitZJ: return TQxBaseFrame::mMake<TFunTrendsFrame>(AParent);
    case news::mitMNCG: return TQxBaseFrame::mMake<TEMUTradePanel>(AMainFrm, AParent);
    default: return nullptr;
    }
}

// The overview pages start their panels' requests on every navigation to
// them; the watch-list panel's "编辑自选" opens the editor.
bool setUpOverviewPage(TQxBaseFrame* APage, const TGotoRequest& r, TMainFrm& AMainFrm)
{
    if (auto* f = qobject_cast<TIntegrateFrame*>(APage)) {
        TDataService* ds = &AMainFrm.mDataService();
        TZiXuanFrame* zx = f->mZiXuan;
        // The editor opens with mode 0 and group 0. Unlike on the watch-list page, its result is
        // not checked here.
        zx->FOnEditGroups = [zx, ds] { EditZXGroups(zx, *ds, 0, 0); };
        // mSetRequest runs on every navigation to the page.
        f->mSetRequest();
        return true;
    }
    if (auto* f = qobject_cast<THotPlateFrame*>(APage)) {
        f->mSetList(r.miSetIdx, r.meSortField, r.meSortType);
        return true;
    }
    if (auto* f = qobject_cast<TIntergrateFrame2*>(APage)) {
        // Every set the user picks on this page is stored on the main window.
        f->FOnSetChosen = [frm = &AMainFrm](int set) { frm->FXQSetIndex = set; };
        f->mSetRequest(r.miSetIdx);
        return true;
    }
    if (auto* f = qobject_cast<TMultiListFrame*>(APage)) {
        f->mSetList();
        return true;
    }
    // Returning false tells the page-setup hook to try the price-list case next.
    return false;
}

}  // namespace

void RegisterPages()
{
    // Each page type maps to a factory that takes the parent widget. ctBaseCaptical reuses the
    // price list, with its current type switched by SetCurCt.
    pagefactory::RegisterPage(ctPriceList, [](QWidget* o) { return TQxBaseFrame::mMake<TPriceListFrame>(o); });
    pagefactory::RegisterPage(ctBaseCaptical, [](QWidget* o) {
        TPriceListFrame* f = TQxBaseFrame::mMake<TPriceListFrame>(o);
        f->SetCurCt(ctBaseCaptical);
        return f;
    });
    pagefactory::RegisterPage(ctTrend, [](QWidget* o) {
        TZSFrame* f = TQxBaseFrame::mMake<TZSFrame>(o);
        // The intraday and K-line pages get the market information strip inside their strip's
        // content area when they are created.
        attachMarketInfo(*f->InfoStrip());
        return f;
    });
    pagefactory::RegisterPage(ctKLine, [](QWidget* o) {
        TASFrame* f = TQxBaseFrame::mMake<TASFrame>(o);
        attachMarketInfo(*f->InfoStrip());
        return f;
    });
    // The watch-list page is built as the subclass that carries the information strip.
    pagefactory::RegisterPage(ctZXG, [](QWidget* o) { return TQxBaseFrame::mMake<TZXInfoListFrame>(o); });
    pagefactory::RegisterPage(ctCJMX, [](QWidget* o) { return TQxBaseFrame::mMake<TCJMXFrame>(o); });
    pagefactory::RegisterPage(ctHomePage, [](QWidget* o) { return TQxBaseFrame::mMake<THomePageFrame>(o); });
    pagefactory::RegisterPage(ctUserCenter, [](QWidget* o) { return TQxBaseFrame::mMake<TUserCenterFrame>(o); });
    pagefactory::RegisterPage(ctInfo, [](QWidget* o) { return TQxBaseFrame::mMake<TInfoFrame>(o); });
    pagefactory::RegisterPage(ctVideo, [](QWidget* o) { return TQxBaseFrame::mMake<TVideoFrame>(o); });
    pagefactory::RegisterPage(ctStockPlan, [](QWidget* o) { return TQxBaseFrame::mMake<TStockPlanFrame>(o); });
    pagefactory::RegisterPage(ctF10, [](QWidget* o) { return TQxBaseFrame::mMake<TF10Frame>(o); });
    pagefactory::RegisterPage(ctTJXG, [](QWidget* o) { return TQxBaseFrame::mMake<TConditionSelectStkFrame>(o); });
    pagefactory::RegisterPage(ctIntegrate, [](QWidget* o) { return TQxBaseFrame::mMake<TIntegrateFrame>(o); });
    pagefactory::RegisterPage(ctHotPlate, [](QWidget* o) { return TQxBaseFrame::mMake<THotPlateFrame>(o); });
    pagefactory::RegisterPage(ctCompositeSort, [](QWidget* o) { return TQxBaseFrame::mMake<TIntergrateFrame2>(o); });
    pagefactory::RegisterPage(ctMultiOil, [](QWidget* o) { return TQxBaseFrame::mMake<TMultiListFrame>(o); });
}

namespace {

// The main window's "委托交易" menu: the default program's entry (disabled
// with "默认委托" when there is none, else named after it) starts it, "委托设置"
// opens the dialog "交易"; F12 starts the default program, or the paper
// trading panel when there is none.
void connectTradeMenu(TMainFrm& AMainFrm, TTradeManager& AManager)
{
    TMainFrm* frm = &AMainFrm;
    TTradeManager* tm = &AManager;
    // The menu entry's data holds the default program index, and the entry is enabled only when
    // that index is 0 or more.
    auto update = [frm, tm] {
        frm->mnuDefaultTrade->setText(tm->mDefaultCaption());
        frm->mnuDefaultTrade->setData(tm->miDefaultTS());
        frm->mnuDefaultTrade->setEnabled(tm->miDefaultTS() >= 0);
    };
    // update is called once now, so the menu is correct before any trade dialog opens.
    update();
    frm->mOnTrade = [frm, tm, update](bool defaultProgram) {
        if (!defaultProgram) {
            TTradeForm form(frm, *tm);
            // Connecting update to tradeListChanged refreshes the menu entry as soon as the list
            // changes, while the dialog is still open.
            QObject::connect(&form, &TTradeForm::tradeListChanged, frm, update);
            form.exec();
            return;
        }
        const int def = tm->miDefaultTS();
        // An index that is negative or past the end of the custom programs falls back to paper
        // trading.
        if (def >= 0 && def < tm->mCustomTS().size())
            RunTradeProgram(frm, *tm, tm->mCustomTS()[def]);
        else
            frm->mShowMockTrade();
    };
}

}  // namespace

TShellServices ComposeServices(TMainFrm& AMainFrm, TZBInterface* AIndEngine, TTradeManager* ATradeManager)
{
    TMainFrm* frm = &AMainFrm;
    TShellServices s;
    s.mDataService = &frm->mDataService();
    s.mNavigate = [frm](const TGotoRequest& r) { frm->mGoTo(r); };
    s.mbInputRouted = true;
    s.mKeyHook = [frm](bool on) { frm->mActiveKeyHook(on); };
    s.mMouseHook = [frm](bool on) { frm->mActiveMouseHook(on); };
    s.mCommandManager = &frm->mCommandManager();
    s.mIndEngine = AIndEngine;
    s.mTradeManager = ATradeManager;
    // Without a trade manager, the trade menu is left unconnected and mOnTrade stays unset.
    if (ATradeManager) connectTradeMenu(*frm, *ATradeManager);
    s.mPickSecurity = &pickSecurity;
    s.mShowWebDialog = [](QWidget* owner, const QString& caption, const QString& url, QSize size) {
        TWebInfoForm form(owner, caption);
        // An invalid size, such as a default-constructed QSize, keeps the form's own size.
        if (size.isValid()) form.resize(size);
        form.mSetURL(url);
        form.exec();
    };
    s.mShowReadingWindow = [](QWidget* owner, const QString& caption, const QString& url) {
        TInfoBaseForm form(owner, caption);
        form.mSetURL(url);
        form.exec();
    };
    s.mThirdPartyLogin = [frm](QWidget* owner, QString& user, QString& credential) {
        const QString url = frm->mDataService().mWebAddresses().FQQLogURL;
        // If no login address is configured, the login fails at once with no dialog. The outputs
        // are written only after the form is accepted.
        if (url.isEmpty()) return false;
        TQQLoginForm form(owner, url);
        if (form.exec() != QDialog::Accepted) return false;
        user = form.mUserName();
        credential = form.mCredential();
        return true;
    };
    frm->mOnShowMockTrade = [frm](TCommodity* comm) { ShowMockTrade(*frm, comm); };
    // Today's information mines, once after the first start-up completes.
    QObject::connect(frm, &TMainFrm::afterInitDone, frm, [frm] {
        // The findChild check keeps one TMinesAsk per main window even if afterInitDone is emitted
        // again.
        if (frm->findChild<TMinesAsk*>()) return;
        auto* mines = new TMinesAsk(frm->mDataService(), frm);
        mines->FOnAdded = [frm](TCommodity* c) {
            // The K-line notification is passed only to the current page, and only when that page
            // shows the security just added.
            if (frm->mCurrChild && frm->mCurrChild->mCommodity == c) frm->mCurrChild->mDispKLineInfo(c, krtDynaOver);
        };
        mines->mStart();
    });
    s.mMakeInfoPanel = [frm](int tab, QWidget* parent) { return makeInfoPanel(*frm, tab, parent); };
    s.mPageSetup = [frm](TQxBaseFrame* page, const TGotoRequest& r, TCommodity*) {
        // Web frames take the set index both as a field and through mShowFor, and need no other
        // setup.
        if (auto* web = qobject_cast<TBaseWebFrame*>(page)) {
            web->miSetIndex = r.miSetIdx;
            web->mShowFor(r.miSetIdx);
            return true;
        }
        if (setUpOverviewPage(page, r, *frm)) return true;
        auto* list = dynamic_cast<TPriceListFrame*>(page);
        if (!list) return false;
        // Commands and the mark and pre-alert dialogs of any price list are routed to the main
        // window.
        list->mOnCmdExec = [frm](int cmd) { frm->mCmdExec(uint32_t(cmd)); };
        list->mOnMarkDialog = [frm](TCommodity* c) { return frm->mShowMarkForm(c); };
        list->mOnPreAlert = [frm](TCommodity* c) { frm->mShowPreAlertForm(c, false); };
        // Watch-list pages get their dialog callbacks before mSetList and the first-visit import
        // after it, so the import reads the group index as the list setup left it.
        auto* zx = qobject_cast<TZXListFrame*>(list);
        if (zx) connectWatchListDialogs(*zx, *frm);
        list->mSetList(r.miSetIdx, r.meSortField, r.meSortType, r.mwPos, r.miExc, r.mwID, true);
        if (zx) importOnFirstVisit(*zx, *frm);
        return true;
    };
    return s;
}
