// Pages end to end without the main window: the demo server in this process
// on an ephemeral loopback port, a data service with the real transport that
// has finished its start-up as a guest, and a display that hands every
// notification to the page under test, as the main window does for its
// current page.
//
// Needs NETDLL_PATH and VELMORA_DIST_FILES_DIR defined by the test target and
// a QApplication (tests/support/GuiTestMain.cpp).
#pragma once

#include "demo/Market.h"
#include "net/DataService.h"
#include "net/LoginSession.h"
#include "shell/frames/QxBaseFrame.h"
#include "support/DemoHarness.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace harness {

// Forwards the notifications a page receives to the current page.
struct FrameDisplay : TDataDisplay {
    TLoginSession* session = nullptr;
    QPointer<TQxBaseFrame> frame;
    int afterInit = 0;
    QList<TGotoRequest> navigations;   // what pages asked the main window for

    void mDispLogin(int r) override { if (session) session->mDispLogin(r); }
    void mAfterInit() override
    {
        ++afterInit;
        if (session) session->mAfterInit();
    }
    void mDispInitFailed(const QString& h) override { if (session) session->mDispInitFailed(h); }
    void mMarketInitalHandledNotify(const QList<int>& e) override { if (frame) frame->mMarketInitalHandledNotify(e); }
    void mMarketCloseNotify(const QList<int>& e) override { if (frame) frame->mMarketCloseNotify(e); }
    void mDispDynaInfo(TCommodity* c) override { if (frame) frame->mDispDynaInfo(c); }
    void mDispDynaInfo(TCommodity* c, const TSavedCmdtRecord& s) override { if (frame) frame->mDispDynaInfo(c, s); }
    void mDispTrendInfo(TCommodity* c) override { if (frame) frame->mDispTrendInfo(c); }
    void mDispHistoryTrendInfo(TCommodity* c, bool has) override { if (frame) frame->mDispHistoryTrendInfo(c, has); }
    void mDispKLineInfo(TCommodity* c, TKLineReqTpye k) override { if (frame) frame->mDispKLineInfo(c, k); }
    void mDispCJMX(TCommodity* c) override { if (frame) frame->mDispCJMX(c); }
    void mDispFundInfo(TCommodity* c) override { if (frame) frame->mDispFundInfo(c); }
    void mDispZSOffer() override { if (frame) frame->mDispZSOffer(); }
    void mDispPriceList(const QList<TCommodity*>& l, uint16_t id, uint16_t total, uint16_t pos, uint8_t num,
                        int set, int tab) override
    {
        if (frame) frame->mDispPriceList(l, id, total, pos, num, set, tab);
    }
    void mDispPlankZDFB(TCommodity* c) override { if (frame) frame->mDispPlankZDFB(c); }
    void mDispZXList(int i) override { if (frame) frame->mDispZXList(i); }
    void mDispZSListInfo(const QStringList& l) override { if (frame) frame->mDispZSListInfo(l); }
    void mDispStkPlank(TCommodity* c) override { if (frame) frame->mDispStkPlank(c); }
    void mDispStkPlankList(TCommodity* c) override { if (frame) frame->mDispStkPlankList(c); }
    void mDispConSelList() override { if (frame) frame->mDispConSelList(); }
};

// A data service logged in as a guest against the server, start-up done;
// every page reaches it through TQxBaseFrame::DataService().
struct GuestTerminal {
    explicit GuestTerminal(quint16 port) : ds((writeConfig(dir.path(), port), dir.path()), QStringLiteral(NETDLL_PATH)),
                                           session(ds)
    {
        display.session = &session;
        ds.setDisplay(&display);
        TLoginSession::Timings t;
        t.connectTimeoutMs = 5000;
        t.loginTimeoutMs = 5000;
        session.setTimings(t);
        TQxBaseFrame::SetDataService(&ds);
        TQxBaseFrame::SetNavigator([this](const TGotoRequest& r) { display.navigations.append(r); });
    }
    ~GuestTerminal()
    {
        TQxBaseFrame::SetNavigator({});
        TQxBaseFrame::SetDataService(nullptr);
        ds.setDisplay(nullptr);
    }
    // Logs in as a guest and waits for the end of start-up.
    bool start()
    {
        session.mDoLogin(TUserInfo{});
        return waitFor([&] { return display.afterInit > 0; }, 20000);
    }
    // The settings file as shipped (the terminal's folder starts without one).
    bool useShippedCustomXml()
    {
        QFile f(QStringLiteral(VELMORA_DIST_FILES_DIR "/custom.xml"));
        return f.open(QIODevice::ReadOnly) && ds.mDocs().mCustomXML.setContent(f.readAll());
    }
    // Notifications now go to this page.
    void show(TQxBaseFrame* page) { display.frame = page; }
    TCommodity* comm(const char* fullCode) { return ds.mRegistry().mGetCommByCode(QString::fromLatin1(fullCode)); }

    QTemporaryDir dir;
    TDataService ds;
    TLoginSession session;
    FrameDisplay display;
};

// A test suite whose tests share one server and one started guest
// terminal. A suite that needs more calls these first and last.
class PageSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new DemoServerFixture();
        ASSERT_TRUE(server->started);
        term = new GuestTerminal(server->server->port());
        ASSERT_TRUE(term->start());
    }
    static void TearDownTestSuite()
    {
        delete term;
        term = nullptr;
        delete server;
        server = nullptr;
    }

    static inline DemoServerFixture* server = nullptr;
    static inline GuestTerminal* term = nullptr;
};

}  // namespace harness
