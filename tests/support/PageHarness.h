// Pages end to end without the main window: the demo server in this process
// on an ephemeral loopback port, a data service with the real transport that
// has finished its start-up as a guest, and the main window's notification
// router handing the page notifications to the page under test.
//
// Needs NETDLL_PATH and VELMORA_DIST_FILES_DIR defined by the test target and
// a QApplication (tests/support/GuiTestMain.cpp).
#pragma once

#include "demo/Market.h"
#include "net/DataService.h"
#include "net/LoginSession.h"
#include "shell/frames/NotifyRouter.h"
#include "shell/frames/QxBaseFrame.h"
#include "support/DemoHarness.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace harness {

// What the main window does with the notifications that are not a page's:
// the login session's answers; it also records the navigations pages ask.
struct TerminalDisplay : TDataDisplay {
    TLoginSession* session = nullptr;
    int afterInit = 0;
    QList<TGotoRequest> navigations;   // what pages asked the main window for

    void mDispLogin(int r) override { if (session) session->mDispLogin(r); }
    void mAfterInit() override
    {
        ++afterInit;
        if (session) session->mAfterInit();
    }
    void mDispInitFailed(const QString& h) override { if (session) session->mDispInitFailed(h); }
};

// The services of a terminal without a main window: the data service, and
// navigations recorded in ANavigations.
inline TShellServices pageServices(TDataService& ADs, QList<TGotoRequest>& ANavigations)
{
    TShellServices s;
    s.mDataService = &ADs;
    s.mNavigate = [&ANavigations](const TGotoRequest& r) { ANavigations.append(r); };
    return s;
}

// A data service logged in as a guest against the server, start-up done;
// every page reaches it through TQxBaseFrame::DataService().
struct GuestTerminal {
    explicit GuestTerminal(quint16 port, quint16 webPort = 0)
        : ds((writeConfig(dir.path(), port, webPort), dir.path()), QStringLiteral(NETDLL_PATH)),
                                           session(ds), services(pageServices(ds, display.navigations))
    {
        display.session = &session;
        ds.setDisplay(&router);
        TLoginSession::Timings t;
        t.connectTimeoutMs = 5000;
        t.loginTimeoutMs = 5000;
        session.setTimings(t);
    }
    ~GuestTerminal() { ds.setDisplay(nullptr); }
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
    void show(TQxBaseFrame* page) { router.mSetPage(page); }
    TCommodity* comm(const char* fullCode) { return ds.mRegistry().mGetCommByCode(QString::fromLatin1(fullCode)); }

    QTemporaryDir dir;
    TDataService ds;
    TLoginSession session;
    TerminalDisplay display;
    TNotifyRouter router{&display};
    TShellServicesScope services;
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
