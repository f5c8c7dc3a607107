// The browser pages on the real engine (offscreen) against the demo
// server's web side: the home page with the account's token, the script
// extension by origin, the press probe, new windows, the "local" scheme,
// information page titles, F10 and downloads.
#include "support/PageHarness.h"
#include "support/DemoWebHarness.h"

#include "model/Commodity.h"
#include "protocol/Auth.h"
#include "web/BaseWebFrame.h"
#include "web/FunTrendsFrame.h"
#include "web/MarketInfoFrame.h"
#include "web/MinesAsk.h"
#include "web/WebInfoForm.h"
#include "web/StockBarFrame.h"
#include "web/DemoWeb.h"
#include "demo/DemoServer.h"
#include "model/ExcInfo.h"
#include "web/WebRuntime.h"
#include "web/logic/WebRules.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QToolButton>
#include <QTest>
#include <QUrlQuery>
#include <QWebEngineView>

#include <gtest/gtest.h>

// Forwards to TWebRuntime::mBeforeApplication; it sits outside the anonymous namespace, so it has
// external linkage and can be called from another translation unit.
void webTestBeforeApp() { TWebRuntime::mBeforeApplication(); }

namespace {

using harness::waitFor;

// One demo server, its web site, a logged-in terminal and a web runtime are built once for the
// whole suite and shared by every test. Tests that change the user info or the feed delay
// therefore put them back before they end.
class WebPagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new harness::DemoServerFixture();
        ASSERT_TRUE(server->started);
        site = harness::startDemoWeb(*server);
        ASSERT_NE(site, nullptr);
        // The terminal is pointed at both the quote server's port and the web site's port.
        term = new harness::GuestTerminal(server->server->port(), site->port());
        term->session.mDoLogin(harness::demoAccount());
        // Login is asynchronous; the suite waits up to 20 seconds for display.afterInit to count a
        // finished initialisation.
        ASSERT_TRUE(waitFor([] { return term->display.afterInit > 0; }, 20000));

        // A page inside the Web folder and a file one level above it. The runtime serves the Web
        // folder, so the outer file lets the local-scheme test see whether a path can climb out.
        localRoot = new QTemporaryDir;
        QDir().mkpath(localRoot->filePath("Web"));
        QFile page(localRoot->filePath("Web/page.htm"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>local</title></head><body>from the program folder</body></html>");
        page.close();
        QFile secret(localRoot->filePath("secret.txt"));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("not for pages");
        secret.close();

        // The runtime serves the "local" scheme from the Web folder and is tied to the terminal's
        // data service.
        runtime = new TWebRuntime(localRoot->filePath("Web"));
        runtime->mUseDataService(&term->ds);
        // The callbacks capture nothing, so they write to static lists. The download callback
        // records the proposed path and answers with a fixed path under the temporary root, so the
        // download test can read the saved bytes.
        runtime->FOnGotoTrend = [](const QString& code) { gotoCodes.append(code); };
        runtime->FOnConfirmDownload = [](QWidget*, const QString& proposed) {
            proposedDownloads.append(proposed);
            return localRoot->filePath(QStringLiteral("saved.txt"));
        };
    }
    static void TearDownTestSuite()
    {
        // Deleted in reverse order of creation: the runtime goes before the terminal whose data
        // service it uses, and the terminal before the servers it is connected to.
        delete runtime;
        delete localRoot;
        delete term;
        delete site;
        delete server;
    }
    // Clears the navigation requests recorded by the terminal's display, so each test sees only
    // its own.
    void SetUp() override { term->display.navigations.clear(); }

    static QString token()
    {
        QString t;
        term->ds.mAuth(t);
        return t;
    }
    // Loads into the view and waits for the load to end; its result.
    static bool load(TWebView& v, const QString& url)
    {
        // The spy is made before mLoad so that a load ending at once is still seen. A timeout
        // returns false; otherwise the result is the first argument of the last loadEnded, the
        // success flag.
        QSignalSpy ended(&v, &TWebView::loadEnded);
        v.mLoad(url);
        if (!waitFor([&] { return !ended.isEmpty(); }, 20000)) return false;
        return ended.last().at(0).toBool();
    }
    static QString js(TWebView& v, const QString& script)
    {
        QVariant out;
        bool done = false;
        // runJavaScript answers through a callback. The helper spins the event loop for up to 10
        // seconds and returns the result as a string, empty when none came.
        v.mPage()->runJavaScript(script, [&](const QVariant& r) {
            out = r;
            done = true;
        });
        waitFor([&] { return done; }, 10000);
        return out.toString();
    }
    static QString html(TWebView& v)
    {
        QString out;
        bool done = false;
        // toHtml is asynchronous like runJavaScript, so the same wait is used.
        v.mPage()->toHtml([&](const QString& h) {
            out = h;
            done = true;
        });
        waitFor([&] { return done; }, 10000);
        return out;
    }
    // Reaches the same web site as localhost on its port, which the tests treat as a different
    // origin from site->base().
    static QString other(const QString& path) { return QStringLiteral("http://localhost:%1%2").arg(site->port()).arg(path); }

    static inline harness::DemoServerFixture* server = nullptr;
    static inline demo::DemoWeb* site = nullptr;
    static inline harness::GuestTerminal* term = nullptr;
    static inline QTemporaryDir* localRoot = nullptr;
    static inline TWebRuntime* runtime = nullptr;
    // Filled by the runtime's callbacks; tests clear them before use.
    static inline QStringList gotoCodes;
    static inline QStringList proposedDownloads;
};

TEST_F(WebPagesTest, HomeLoadsWithTheTokenOnceAndAgainWhenTheTokenChanges)
{
    auto* home = TQxBaseFrame::mMake<THomePageFrame>();
    home->resize(900, 600);
    // loadStarted on the page counts every load that begins, to show later that a repeated call
    // starts none.
    QSignalSpy started(home->mWeb()->mPage(), &QWebEnginePage::loadStarted);
    QSignalSpy ended(home->mWeb(), &TWebView::loadEnded);
    home->mSetURL();
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 20000));
    EXPECT_TRUE(ended.last().at(0).toBool());
    // The address is FWebHome with the current token in the auth query.
    EXPECT_EQ(home->mstrUrl, term->ds.mWebAddresses().FWebHome + "?auth=" + token());
    EXPECT_TRUE(html(*home->mWeb()).contains(QStringLiteral("欢迎您，velmora")));
    // With the same token, the second mSetURL must not start another load; processEvents gives a
    // queued load the chance to start before counting.
    const int loads = started.size();
    home->mSetURL();
    QCoreApplication::processEvents();
    EXPECT_EQ(started.size(), loads);

    // Logged out: another token, another load, a guest's page.
    const TUserInfo account = term->ds.mUserInfo();
    // An empty TUserInfo changes the token, so mSetURL loads again and the server greets a guest.
    term->ds.SetmUserInfo(TUserInfo{});
    home->mSetURL();
    ASSERT_TRUE(waitFor([&] { return ended.size() >= 2; }, 20000));
    EXPECT_TRUE(html(*home->mWeb()).contains(QStringLiteral("游客您好")));
    // Restoring the account keeps the token for the tests that follow.
    term->ds.SetmUserInfo(account);
    TQxBaseFrame::mFree(home);
}

TEST_F(WebPagesTest, TheExtensionGivesTheTokenOnlyToConfiguredOrigins)
{
    TWebView v(nullptr);
    ASSERT_TRUE(load(v, site->base() + QStringLiteral("/test/chrome")));
    // The page shows "?" in the auth element until the extension has filled it, so the wait ends
    // once its script has run.
    ASSERT_TRUE(waitFor([&] { return js(v, "document.getElementById('auth').textContent") != "?"; }));
    EXPECT_EQ(js(v, "document.getElementById('auth').textContent"), token());
    EXPECT_EQ(js(v, "document.getElementById('user').textContent"), "velmora");

    // The same server under another host name is another origin.
    ASSERT_TRUE(load(v, other(QStringLiteral("/test/chrome"))));
    ASSERT_TRUE(waitFor([&] { return js(v, "document.getElementById('auth').textContent") != "?"; }));
    // On the other origin both fields come back empty.
    EXPECT_EQ(js(v, "document.getElementById('auth').textContent"), "");
    EXPECT_EQ(js(v, "document.getElementById('user').textContent"), "");

    // A page may open a security by a well-formed code only.
    gotoCodes.clear();
    // Of the two codes, only the six-digit one reaches FOnGotoTrend. The trailing 'x' gives the
    // script a result to wait on.
    js(v, "Chrome.mGotoTrend('600000'); Chrome.mGotoTrend('60;rm -rf'); 'x'");
    EXPECT_TRUE(waitFor([] { return !gotoCodes.isEmpty(); }, 5000));
    // Lets a late second call land too before the list is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(gotoCodes, QStringList{"600000"});
}

TEST_F(WebPagesTest, APressInATextBoxKeepsTheKeysForThePage)
{
    auto* info = TQxBaseFrame::mMake<TInfoFrame>();
    TWebView& v = *info->mWeb();
    ASSERT_TRUE(load(v, site->base() + QStringLiteral("/test/chrome")));
    ASSERT_TRUE(waitFor([&] { return js(v, "typeof window.Chrome") == "object"; }));
    // A mousedown in the text box sets mHtmlIsFocused, and one on the body clears it. The trailing
    // 1 gives runJavaScript a value.
    js(v, "document.getElementById('box').dispatchEvent(new MouseEvent('mousedown', {bubbles: true})); 1");
    EXPECT_TRUE(waitFor([&] { return info->mHtmlIsFocused(); }, 5000));
    js(v, "document.body.dispatchEvent(new MouseEvent('mousedown', {bubbles: true})); 1");
    EXPECT_TRUE(waitFor([&] { return !info->mHtmlIsFocused(); }, 5000));
    TQxBaseFrame::mFree(info);
}

TEST_F(WebPagesTest, NewWindowsOfTheHomePageOpenAsInformationOrVideoPages)
{
    auto* home = TQxBaseFrame::mMake<THomePageFrame>();
    QSignalSpy ended(home->mWeb(), &TWebView::loadEnded);
    home->mSetURL();
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 20000));
    TWebView& v = *home->mWeb();
    // window.open from the home page becomes a navigation request on the display. pagetype=video
    // selects ctVideo, and FCurrInfoURL takes the opened address.
    js(v, "window.open('/info/video?id=1&pagetype=video'); 1");
    ASSERT_TRUE(waitFor([] { return !term->display.navigations.isEmpty(); }, 10000));
    EXPECT_EQ(term->display.navigations.last().meNextType, ctVideo);
    EXPECT_TRUE(term->ds.FCurrInfoURL().endsWith(QStringLiteral("/info/video?id=1&pagetype=video")));
    term->display.navigations.clear();
    js(v, "window.open('/info/article?id=2'); 1");
    ASSERT_TRUE(waitFor([] { return !term->display.navigations.isEmpty(); }, 10000));
    // Without pagetype, the request is for ctInfo.
    EXPECT_EQ(term->display.navigations.last().meNextType, ctInfo);

    // Other schemes never open.
    term->display.navigations.clear();
    // A file: and a local: address: after 300 ms no request must have been recorded.
    js(v, "window.open('file:///etc/passwd'); window.open('local:page.htm'); 1");
    QTest::qWait(300);
    for (const TGotoRequest& n : term->display.navigations) ADD_FAILURE() << "asked at once: page " << int(n.meNextType);
    TQxBaseFrame::mFree(home);
}

TEST_F(WebPagesTest, TheLocalSchemeServesOnlyItsFolder)
{
    TWebView v(nullptr);
    // The local scheme serves page.htm from the Web folder.
    ASSERT_TRUE(load(v, QStringLiteral("local:page.htm")));
    EXPECT_TRUE(html(v).contains(QStringLiteral("from the program folder")));
    // A parent path, its percent-encoded form and an absolute path are tried. The load result is
    // ignored; only the shown HTML is checked, for neither the outer file's text nor a passwd
    // line.
    for (const char* bad : {"local:../secret.txt", "local:%2E%2E/secret.txt", "local:/etc/passwd"}) {
        load(v, QString::fromLatin1(bad));
        EXPECT_FALSE(html(v).contains(QStringLiteral("not for pages"))) << bad;
        EXPECT_FALSE(html(v).contains(QStringLiteral("root:"))) << bad;
    }
}

TEST_F(WebPagesTest, InformationPagesTakeTheTitleAndTheTokenOnlyOnTrustedAddresses)
{
    auto* info = TQxBaseFrame::mMake<TInfoFrame>();
    QSignalSpy ended(info->mWeb(), &TWebView::loadEnded);
    term->ds.mSetCurrInfoURL(site->base() + QStringLiteral("/info/report"));
    // mSetURL(-1) loads FCurrInfoURL; on the site's own address the token is appended as auth.
    info->mSetURL(-1);
    EXPECT_TRUE(info->mWeb()->mstrUrl().contains(QStringLiteral("?auth=") + token()));
    // The caption comes from the loaded page's title, so it is awaited.
    ASSERT_TRUE(waitFor([&] { return info->mCaption() == QStringLiteral("研究报告"); }, 20000)) << info->mCaption().toStdString();

    term->ds.mSetCurrInfoURL(other(QStringLiteral("/info/notice?id=1")));
    info->mSetURL(-1);
    // The same kind of page on the other origin gets no auth query.
    EXPECT_FALSE(info->mWeb()->mstrUrl().contains(QStringLiteral("auth=")));
    ASSERT_TRUE(waitFor([&] { return info->mCaption() == QStringLiteral("公司公告"); }, 20000));

    // The configured page of an index; the help page by its id.
    info->mSetURL(1);
    EXPECT_EQ(info->mCaption(), QStringLiteral("公司公告"));
    // Checked without waiting, so this caption is set by mSetURL itself rather than by a loaded
    // title.
    info->mSetURL(64);
    EXPECT_EQ(info->mCaption(), QStringLiteral("帮助说明"));
    EXPECT_TRUE(info->mWeb()->mstrUrl().contains(QStringLiteral("/help/index")));
    TQxBaseFrame::mFree(info);
}

TEST_F(WebPagesTest, F10ShowsTheSecurityAndEnterOpensItsKLine)
{
    // Takes the first stock of exchange list 0.
    TCommodity* c = nullptr;
    const QList<TCommodity*>* list = term->ds.mRegistry().mGetCommList(0);
    ASSERT_NE(list, nullptr);
    for (TCommodity* x : *list)
        if (x->meCommType() == ctSTOCK) {
            c = x;
            break;
        }
    ASSERT_NE(c, nullptr);
    auto* f10 = TQxBaseFrame::mMake<TF10Frame>();
    QSignalSpy ended(f10->mWeb(), &TWebView::loadEnded);
    // The set index 2, position 5 and total 100 given here come back unchanged in the navigation
    // request that Enter makes.
    f10->mSetComm(c, 2, 5, 100, TFieldID(0), stNoSort, -1);
    // The address is FF10Home, then the code, then ".html".
    EXPECT_EQ(f10->mAddress(), term->ds.mWebAddresses().FF10Home + c->mstrCode() + ".html");
    ASSERT_TRUE(waitFor([&] { return !ended.isEmpty(); }, 20000));
    EXPECT_TRUE(html(*f10->mWeb()).contains(c->mstrName()));
    term->display.navigations.clear();
    int key = Qt::Key_Return;
    f10->mFormKeyDown(nullptr, key, Qt::NoModifier);
    // Asked once the key is handled (the K-line page takes the F10 page's tab).
    for (const TGotoRequest& n : term->display.navigations) ADD_FAILURE() << "asked at once: page " << int(n.meNextType);
    // The request arrives within two seconds, after the key handling has returned.
    ASSERT_TRUE(waitFor([] { return !term->display.navigations.isEmpty(); }, 2000));
    const TGotoRequest& r = term->display.navigations.last();
    EXPECT_EQ(r.meNextType, ctKLine);
    EXPECT_EQ(r.mwID, c->mwID());
    EXPECT_EQ(r.miSetIdx, 2);
    EXPECT_EQ(r.mwPos, 5);
    EXPECT_EQ(r.mwTotal, 100);
    TQxBaseFrame::mFree(f10);
}

TEST_F(WebPagesTest, DownloadsAreOfferedUnderASafeNameInTheDownloadsFolder)
{
    TWebView v(nullptr);
    proposedDownloads.clear();
    // The site answers /download/report with a download. The runtime proposes report.txt in
    // mDownloadFolder, and the fixture's callback redirects it to saved.txt.
    v.mLoad(site->base() + QStringLiteral("/download/report"));
    ASSERT_TRUE(waitFor([] { return !proposedDownloads.isEmpty(); }, 20000));
    const QFileInfo proposed(proposedDownloads.first());
    EXPECT_EQ(proposed.fileName(), QStringLiteral("report.txt"));
    EXPECT_EQ(proposed.absolutePath(), QFileInfo(TWebRuntime::mDownloadFolder()).absoluteFilePath());
    const QString saved = localRoot->filePath(QStringLiteral("saved.txt"));
    // Waits for bytes on disk before reading the file.
    ASSERT_TRUE(waitFor([&] { return QFileInfo(saved).size() > 0; }, 20000));
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Velmora demo report\n"));
}

TEST_F(WebPagesTest, TheForumListFillsAndSurvivesAMalformedAnswer)
{
    const demo::Market& m = server->server->market();
    const demo::Security* withRows = nullptr;
    // Picks the first stock whose forum JSON parses to at least one title, so the list has a row
    // to click.
    for (const demo::Security& s : m.securities())
        if (s.type == ctSTOCK && web::ParseStockBarTitles(site->forumJson(QString::fromLatin1(s.code)))->size() > 0) {
            withRows = &s;
            break;
        }
    ASSERT_NE(withRows, nullptr);
    TStockBarFrame bar;
    bar.resize(900, 400);
    QSignalSpy changed(&bar, &TStockBarFrame::listChanged);
    bar.mSetCode(QString::fromLatin1(withRows->fullCode()));
    // mSetCode takes the full code but keeps the bare code in mstrCode804.
    EXPECT_EQ(bar.mstrCode804, QString::fromLatin1(withRows->code));
    ASSERT_TRUE(waitFor([&] { return !changed.isEmpty(); }, 10000));
    ASSERT_FALSE(bar.mStockBarTitles.isEmpty());
    EXPECT_TRUE(bar.mStockBarTitles[0].strTitle.startsWith(withRows->name));

    // A row opens its thread in a web dialog; the list is asked again after.
    QStringList dialogs;
    // The row click calls FOnWebDialog with the title as caption and the thread address, at a
    // fixed size of 774 by 580.
    bar.FOnWebDialog = [&](const QString& caption, const QString& url, QSize size) {
        dialogs << caption << url;
        EXPECT_EQ(size, QSize(774, 580));
    };
    changed.clear();
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, bar.mRowRect(0).center());
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_EQ(dialogs[0], bar.mStockBarTitles[0].strTitle);
    // The thread address carries the bare code, the account name velmora as userno and the row's
    // tid.
    EXPECT_TRUE(dialogs[1].endsWith(QStringLiteral("/softbackpost.html?code=%1&userno=velmora&tid=%2")
                                        .arg(bar.mstrCode804, bar.mStockBarTitles[0].strTid)));
    // After the dialog the list is asked for again, which a new listChanged shows.
    ASSERT_TRUE(waitFor([&] { return !changed.isEmpty(); }, 10000));

    // A malformed answer for another security leaves none of the first one's rows.
    changed.clear();
    // An unreadable answer leaves an empty list and the empty hint, not the previous security's
    // rows. Grabbing checks that the empty state still paints.
    bar.mSetCode(demo::DemoWeb::malformedForumCode());
    ASSERT_TRUE(waitFor([&] { return !changed.isEmpty(); }, 10000));
    EXPECT_TRUE(bar.mStockBarTitles.isEmpty());
    EXPECT_TRUE(bar.mShowsEmptyHint());
    const QImage shot = bar.grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

TEST_F(WebPagesTest, TheInformationStripFetchesTheSecuritysFeedsAndDropsStaleAnswers)
{
    const QList<TCommodity*>* list = term->ds.mRegistry().mGetCommList(0);
    ASSERT_NE(list, nullptr);
    // Maps a commodity to the demo security's gid, or -1 if the market does not know it.
    auto gidOf = [](TCommodity* c) {
        const demo::Security* s = server->server->market().find(c->mwExcPre(), c->mstrCode().toLatin1());
        return s ? s->gid : -1;
    };
    TCommodity *plain = nullptr, *many = nullptr, *none = nullptr;
    for (TCommodity* c : *list) {
        if (c->meCommType() != ctSTOCK) continue;
        const int g = gidOf(c);
        // The demo feeds are chosen by gid: gid % 11 == 4 gives an empty feed, and gid % 13 == 0
        // gives more reports than fit. Each slot keeps the first stock that matches.
        if (g % 11 == 4) none = none ? none : c;
        else if (g % 13 == 0) many = many ? many : c;
        else plain = plain ? plain : c;
    }
    ASSERT_TRUE(plain && many && none);
    auto* strip = TQxBaseFrame::mMake<TMarketInfoFrame>();
    strip->resize(1200, 210);
    QSignalSpy fetched(strip, &TMarketInfoFrame::fetched);
    // fetched carries the tab and whether the answer was shown; a tab counts as shown once some
    // emission has both.
    auto waitShown = [&](int tab) {
        return waitFor([&] {
            for (const QList<QVariant>& f : fetched)
                if (f.at(0).toInt() == tab && f.at(1).toBool()) return true;
            return false;
        }, 10000);
    };

    strip->mAssignCommodity(plain);
    ASSERT_TRUE(waitShown(news::mitInfo));
    ASSERT_GT(strip->mRowCount(), 0);
    EXPECT_TRUE(strip->mNewsTitles[news::mitInfo][0].strTitle.startsWith(plain->mstrName()));
    // The row link carries ntype=News and the encoded address of the item with the full code.
    const QUrlQuery link{QUrl(strip->mRowLink(0))};
    EXPECT_EQ(link.queryItemValue("ntype"), "News");
    EXPECT_TRUE(link.queryItemValue("url", QUrl::FullyDecoded).contains("/news/item?code=" + plain->mstrFullCode()));

    // Switching tabs while the news is under way: the news answer is dropped.
    fetched.clear();
    strip->mAssignCommodity(many);
    // The report tab is chosen before the info answer for many arrives. That answer is then not
    // shown, and mbInfoLoadeds stays false for info.
    strip->mChooseTab(news::mitReport);
    ASSERT_TRUE(waitShown(news::mitReport));
    EXPECT_EQ(strip->meTab, news::mitReport);
    // Rows are capped at kMaxNewsRows.
    EXPECT_EQ(strip->mRowCount(), news::kMaxNewsRows);   // 55 reports, 40 rows
    EXPECT_TRUE(strip->mNewsTitles[news::mitReport][0].strTitle.startsWith(many->mstrName()));
    EXPECT_FALSE(strip->mbInfoLoadeds[news::mitInfo]);

    fetched.clear();
    // A new security refreshes the current tab, here reports; with no items, the centre text takes
    // over.
    strip->mAssignCommodity(none);
    ASSERT_TRUE(waitShown(news::mitReport));
    EXPECT_EQ(strip->mRowCount(), 0);
    EXPECT_EQ(strip->mCentreText(), QStringLiteral("暂时没有获取到相关内容"));

    // The forum tab hosts the forum panel for the security.
    strip->mChooseTab(news::mitGB);
    // The forum tab passes the bare code to the hosted stock bar and shows it.
    EXPECT_EQ(strip->mStockBarFrame()->mstrCode804, none->mstrCode());
    EXPECT_TRUE(strip->mStockBarFrame()->isVisibleTo(strip));
    TQxBaseFrame::mFree(strip);
}

// The example of the fund-flow panel: sums, bars on the right side of the
// baseline, the pie's halves in their colours.
TEST_F(WebPagesTest, FundFlowDrawsBarsBySignAndThePie)
{
    // The sixth commodity of list 0, with a day statistic set by hand.
    TCommodity* c = term->ds.mRegistry().mGetCommList(0)->value(5);
    ASSERT_NE(c, nullptr);
    c->mSetDayStat(0, TSTKDayStat{1000000, {600, 400, 100}, {500, 300, 50}});
    TFunTrendsFrame f;
    f.resize(1000, 190);
    f.mAssignCommodity(c);
    f.mStopData();
    // From these totals the panel's flow gives mainIn 40 and buy shares 10, 30, 20 and 40.
    EXPECT_NEAR(f.mFlow().mainIn, 40, 1e-9);
    EXPECT_EQ(f.mFlow().buyShares, (std::array<int, 4>{10, 30, 20, 40}));
    const QImage& left = f.mInOutBitmap();
    // Row 70 of the left bitmap is the baseline. Samples 10 pixels above and below it tell which
    // side a bar is drawn on.
    const int base = 70;
    // Near the bar's left edge, clear of its centred texts.
    auto column = [&](int bar, int dy) { return left.pixelColor(TFunTrendsFrame::barColumn(bar).left() + 3, base + dy); };
    // Super-large (+5) stands above the baseline, small (-10) hangs below it.
    EXPECT_GT(column(0, -10).red(), 100);
    EXPECT_EQ(column(0, 10), QColor(Qt::black));
    EXPECT_GT(column(3, 10).green(), 100);
    EXPECT_EQ(column(3, -10), QColor(Qt::black));
    // Medium (0) has no bar.
    EXPECT_EQ(column(2, -10), QColor(Qt::black));
    EXPECT_EQ(column(2, 10), QColor(Qt::black));
    // The pie: buys (red) to the left of the top, sells (green) to the right.
    const QImage& right = f.mStraddleBitmap();
    // The pie's centre is at (315, 75) of the right bitmap, that is 230+20+65 by 10+65; the
    // samples lie 30 pixels left and right of it.
    const QColor l = right.pixelColor(230 + 20 + 65 - 30, 10 + 65);
    const QColor r = right.pixelColor(230 + 20 + 65 + 30, 10 + 65);
    EXPECT_GT(l.red(), l.green());
    EXPECT_GT(r.green(), r.red());
    // Without statistics: zeros, no bars, no pie.
    c->mSetDayStat(0, TSTKDayStat{});
    // An empty statistic, pushed through mDispFundInfo, resets the sums and leaves the pie's
    // centre black.
    f.mDispFundInfo(c);
    EXPECT_EQ(f.mFlow().mainIn, 0);
    EXPECT_EQ(f.mStraddleBitmap().pixelColor(230 + 20 + 65, 10 + 65), QColor(Qt::black));
}

TEST_F(WebPagesTest, WithTheFeedsDelayedASecuritySwitchedMidFetchNeverShowsTheOldAnswer)
{
    const QList<TCommodity*>* list = term->ds.mRegistry().mGetCommList(0);
    ASSERT_NE(list, nullptr);
    TCommodity *first = nullptr, *second = nullptr;
    for (TCommodity* c : *list) {
        const demo::Security* s = server->server->market().find(c->mwExcPre(), c->mstrCode().toLatin1());
        // Skips stocks with gid % 11 == 4, an empty feed, and keeps the first two left: the
        // conditional assigns first, then second.
        if (c->meCommType() != ctSTOCK || !s || s->gid % 11 == 4) continue;
        (first ? second : first) = c;
        if (second) break;
    }
    ASSERT_TRUE(first && second);
    demo::Faults& faults = server->server->faults();
    site->useFaults(&faults);
    // A feed delay makes the server hold its answers, so the first request is still open when the
    // strip moves on; the site uses the server's delay only while useFaults is set.
    ASSERT_EQ(faults.apply(QStringLiteral("feed-delay 700"), *server->server), QStringLiteral("ok"));
    auto* strip = TQxBaseFrame::mMake<TMarketInfoFrame>();
    strip->resize(1200, 210);
    QSignalSpy fetched(strip, &TMarketInfoFrame::fetched);

    // The first security's request is held by the server when the user
    // moves on to the second.
    const int before = site->feedRequests();
    strip->mAssignCommodity(first);
    // Switching only after the server counts a new request makes sure the first fetch is in
    // flight.
    ASSERT_TRUE(waitFor([&] { return site->feedRequests() > before; }, 10000));
    strip->mAssignCommodity(second);
    ASSERT_TRUE(waitFor([&] {
        for (const QList<QVariant>& f : fetched)
            if (f.at(1).toBool()) return true;
        return false;
    }, 10000));
    // The first answer ended unshown; the rows are the second security's.
    ASSERT_GE(fetched.size(), 2);
    // The first fetched emission reports its answer unshown, and the rows all start with the
    // second security's name.
    EXPECT_FALSE(fetched.first().at(1).toBool());
    ASSERT_GT(strip->mRowCount(), 0);
    for (const news::TNewsTitle& t : strip->mNewsTitles[news::mitInfo]) EXPECT_TRUE(t.strTitle.startsWith(second->mstrName()));
    // The delay is reset and the site detached from it, so later tests get prompt answers.
    EXPECT_EQ(faults.apply(QStringLiteral("feed-delay 0"), *server->server), QStringLiteral("ok"));
    site->useFaults(nullptr);
    TQxBaseFrame::mFree(strip);
}

// The hosting tabs take their panels from the program's services; the
// plate tab has none yet and says so.
TEST_F(WebPagesTest, HostingTabsTakeThePanelsOfTheServicesAndThePlateTabShowsItsHint)
{
    TShellServices s = TShellServices::Get();
    QList<int> asked;
    // The factory records each tab asked and makes a fund-flow panel only for mitZJ.
    s.mMakeInfoPanel = [&asked](int tab, QWidget* parent) -> TQxBaseFrame* {
        asked << tab;
        return tab == news::mitZJ ? TQxBaseFrame::mMake<TFunTrendsFrame>(parent) : nullptr;
    };
    TShellServicesScope scope(s);
    TCommodity* c = term->ds.mRegistry().mGetCommList(0)->value(3);
    auto* strip = TQxBaseFrame::mMake<TMarketInfoFrame>();
    strip->resize(1200, 210);
    strip->show();
    strip->mAssignCommodity(c);
    strip->mChooseTab(news::mitZJ);
    // The fund panel is shown with the strip's commodity and its AskTimer running.
    auto* fund = qobject_cast<TFunTrendsFrame*>(strip->mPanel(news::mitZJ));
    ASSERT_NE(fund, nullptr);
    EXPECT_TRUE(fund->isVisible());
    EXPECT_EQ(fund->mCommodity, c);
    EXPECT_TRUE(fund->AskTimer.isActive());
    // The plate tab gets no panel and shows the hint; it also hides the fund panel, which stops
    // its timer.
    strip->mChooseTab(news::mitPlate);
    EXPECT_EQ(strip->mPanel(news::mitPlate), nullptr);
    EXPECT_EQ(strip->mCentreText(), QStringLiteral("暂时没有相关内容"));
    EXPECT_FALSE(fund->isVisible());
    EXPECT_FALSE(fund->AskTimer.isActive());   // another tab stops its timer
    // Made once per tab.
    strip->mChooseTab(news::mitZJ);
    strip->mChooseTab(news::mitPlate);
    // The fund panel is made once and kept. A tab whose factory gave nullptr is asked again on
    // each visit, hence two mitPlate entries.
    EXPECT_EQ(asked, (QList<int>{news::mitZJ, news::mitPlate, news::mitPlate}));
    TQxBaseFrame::mFree(strip);
}

// A new trading day of the security's exchange asks the earlier days'
// statistics again (the timer's tick and a re-initialised exchange);
// otherwise the tick asks today's only.
TEST_F(WebPagesTest, TheFundFlowPanelAsksTheEarlierDaysAgainWhenTheTradingDateMoves)
{
    TCommodity* c = nullptr;
    for (TCommodity* x : *term->ds.mRegistry().mGetCommList(0))
        if (x->meCommType() == ctSTOCK) {
            c = x;
            break;
        }
    ASSERT_NE(c, nullptr);
    TExcInfo* exc = c->ExcInfo();
    ASSERT_NE(exc, nullptr);
    // Asks the server for this security's fund statistics.
    term->ds.mAskDynaInfo(utStkFund, QStringList{c->mstrFullCode()}, false);
    // A marker statistic with total 1: a day whose answer arrived no longer shows 1, which proves
    // that day was asked.
    const TSTKDayStat marker{1, {1, 1, 1}, {1, 1, 1}};
    TFunTrendsFrame f;
    f.resize(1000, 190);
    c->mSetDayStat(1, marker);
    f.mAssignCommodity(c);
    // Assigning the commodity asks for the earlier days, so day 1's marker is replaced.
    ASSERT_TRUE(waitFor([&] { return c->DayStat(1) && c->DayStat(1)->mi64TotalAmt != 1; }, 10000));

    // Same day: today's statistic only.
    c->mSetDayStat(1, marker);
    c->mSetDayStat(0, marker);
    // With the date unchanged, the tick replaces day 0 only; day 1 keeps the marker.
    f.mAskTimerTimer();
    ASSERT_TRUE(waitFor([&] { return c->DayStat(0) && c->DayStat(0)->mi64TotalAmt != 1; }, 10000));
    EXPECT_EQ(c->DayStat(1)->mi64TotalAmt, 1);

    // The exchange moved on: everything again, by the tick and by the
    // exchange's re-initialisation.
    const uint32_t day = exc->mcDate;
    // Adding one to the exchange's mcDate makes the tick ask for the earlier days again.
    exc->mcDate = day + 1;
    f.mAskTimerTimer();
    ASSERT_TRUE(waitFor([&] { return c->DayStat(1)->mi64TotalAmt != 1; }, 10000));
    c->mSetDayStat(1, marker);
    // The date is put back first; the re-initialisation notice for the exchange then asks for the
    // earlier days by itself.
    exc->mcDate = day;
    f.mMarketInitalHandledNotify({c->miExc()});
    ASSERT_TRUE(waitFor([&] { return c->DayStat(1)->mi64TotalAmt != 1; }, 10000));
    f.mStopData();
}

TEST_F(WebPagesTest, TheReadingWindowIsFramelessOfItsSizeAndColourAndMaximises)
{
    QWidget owner;
    TNewInfoForm form(&owner, QStringLiteral("新闻"));
    // The window opens at 900 by 530 without a system frame; the left edge pixel at mid height is
    // checked for its drawn colour.
    EXPECT_EQ(form.size(), QSize(900, 530));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QImage shot = form.grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, shot.height() / 2), QColor(0x43, 0x54, 0x5C));
    form.mMaximiseButton()->click();
    ASSERT_TRUE(waitFor([&] { return form.isMaximized(); }, 5000));
    // A second click restores the earlier 900 by 530 size.
    form.mMaximiseButton()->click();
    ASSERT_TRUE(waitFor([&] { return !form.isMaximized(); }, 5000));
    EXPECT_EQ(form.size(), QSize(900, 530));
}

// The strip's news window is not modal, yet the main window's mouse routing
// stays off while it is open, whichever way it is closed, and comes back on
// when it is shown again.
TEST_F(WebPagesTest, TheReadingWindowSwitchesTheMouseRoutingOffWhileItIsOpen)
{
    QList<bool> hook;
    TShellServices s = TShellServices::Get();
    // The hook records each switch: false when the window shows, true when it closes.
    s.mMouseHook = [&](bool on) { hook.append(on); };
    TShellServicesScope services(s);
    QWidget owner;
    TNewInfoForm form(&owner, QStringLiteral("新闻"));
    EXPECT_FALSE(form.isModal());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(hook, QList<bool>{false});
    // Escape closes the window and switches the routing back on.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(hook, (QList<bool>{false, true}));
    form.show();
    // The title strip's close button is found by its tooltip. Closing by it records true after the
    // false of the second show.
    for (QToolButton* b : form.findChildren<QToolButton*>())
        if (b->toolTip() == QStringLiteral("关闭")) b->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(hook, (QList<bool>{false, true, false, true}));
}

// Today's mines of the information service: the same items as the quote
// server's markers, merged once into the securities' current markers.
TEST_F(WebPagesTest, TodaysMinesAreFetchedAndMergedWithTheServersMarkersOnce)
{
    const demo::Market& m = server->server->market();
    TCommodity* c = nullptr;
    // Looks for a stock with at least two demo markers whose first two titles differ.
    std::vector<TMINE_RECORD> markers;
    for (TCommodity* x : *term->ds.mRegistry().mGetCommList(0)) {
        const demo::Security* s = m.find(x->mwExcPre(), x->mstrCode().toLatin1());
        if (!s || x->meCommType() != ctSTOCK) continue;
        markers = m.markers(s->gid, true);
        if (markers.size() >= 2 && markers[0].m_title != markers[1].m_title) {
            c = x;
            break;
        }
    }
    ASSERT_NE(c, nullptr);
    // The quote server's marker of the first item is held already.
    c->mCurrentMines = TInfoMines{};
    // The first marker is put into the current mines by hand, as if the quote server had sent it
    // already.
    c->mCurrentMines.mMines.push_back(TSingalInfoMine{markers[0].m_type, markers[0].m_id, markers[0].m_title});

    TMinesAsk ask(term->ds);
    QSignalSpy done(&ask, &TMinesAsk::finished);
    QList<TCommodity*> added;
    ask.FOnAdded = [&](TCommodity* x) { added << x; };
    ask.mStart();
    ASSERT_TRUE(waitFor([&] { return !done.isEmpty(); }, 20000));
    // finished carries a count, above zero on this first run, and FOnAdded names each commodity
    // that gained mines.
    EXPECT_GT(done.first().at(0).toInt(), 0);
    EXPECT_TRUE(added.contains(c));
    // The count equals the number of markers, so the held first item is not added twice.
    ASSERT_EQ(c->mCurrentMines.mMines.size(), markers.size());
    for (size_t i = 1; i < markers.size(); ++i) {
        const TSingalInfoMine& x = c->mCurrentMines.mMines[i];
        EXPECT_EQ(x.mTitle, markers[i].m_title);
        EXPECT_EQ(x.mType, uint8_t(mtSimple));
        // Each added mine has the simple type and an ID built from the site's address and the
        // marker's id.
        EXPECT_TRUE(x.mID.endsWith(QStringLiteral("\\details\\") + markers[i].m_id + QStringLiteral(".xml")));
        EXPECT_TRUE(x.mID.startsWith(site->base() + QStringLiteral("/PopNewsForClient.html?url=HDRoot\\xxdlNews\\Current\\")));
    }
    // Again: nothing new.
    ask.mStart();
    // A second run adds nothing: finished reports 0 and the list keeps its size.
    ASSERT_TRUE(waitFor([&] { return done.size() == 2; }, 20000));
    EXPECT_EQ(done.last().at(0).toInt(), 0);
    EXPECT_EQ(c->mCurrentMines.mMines.size(), markers.size());
}

}  // namespace
