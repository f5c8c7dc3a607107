// The data service end to end against the demo server on an ephemeral
// loopback port: guest and account start-up from an empty and from a warm
// program folder, code tables that move securities, a pushed
// re-initialisation, the watchdog repairing a dropped step, and the re-login
// after a lost connection. The server runs in this process on the main
// thread; the transport runs on its own thread as in the program.
#include "demo/DemoServer.h"
#include "model/VelupUtils.h"
#include "net/DataService.h"
#include "net/LoginSession.h"
#include "support/DemoHarness.h"
#include "protocol/Auth.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using harness::demoAccount;
using harness::waitFor;
using harness::writeConfig;

// Makes sure a QCoreApplication exists before any Qt object that needs an event loop is created.
void ensureApp() { harness::ensureCoreApp(); }

// Records what the data service tells the main window and plays the main
// window's part towards the login session.
class Recorder : public TDataDisplay {
public:
    // When set, every result is forwarded to the login session as the main window would do it; it
    // stays null in the tests that run without a session.
    TLoginSession* session = nullptr;
    int afterInit = 0;
    int typeXML = 0, marketInfo = 0, finance = 0, power = 0;
    // Exchange and tab indices are recorded in arrival order, so a test can slice off only the
    // displays that follow a given point.
    QList<int> logins, codeTables, plankTabs;
    // Each notification's exchange list is kept whole, so the test can check which exchanges one
    // pushed re-initialisation covered.
    QList<QList<int>> initNotified, initHandled;
    QStringList initFailed;
    int lost = 0;

    void mDispTypeXML() override { ++typeXML; }
    void mDispMarketInfo() override { ++marketInfo; }
    void mDispCodeTable(int iExc) override { codeTables.append(iExc); }
    void mDispFinance(int) override { ++finance; }
    void mDispPower(int) override { ++power; }
    void mDispPlankSubClass(int tab) override { plankTabs.append(tab); }
    void mMarketInitalNotify(const QList<int>& e) override { initNotified.append(e); }
    void mMarketInitalHandledNotify(const QList<int>& e) override { initHandled.append(e); }
    void mDispLogin(int result) override
    {
        // The result is recorded before it is forwarded, so the list is up to date even if the
        // session reacts at once.
        logins.append(result);
        if (session) session->mDispLogin(result);
    }
    void mAfterInit() override
    {
        ++afterInit;
        if (session) session->mAfterInit();
    }
    void mDispInitFailed(const QString& hint) override
    {
        initFailed.append(hint);
        if (session) session->mDispInitFailed(hint);
    }
    void mDispConnectionLost() override
    {
        ++lost;
        if (session) session->mDispConnectionLost();
    }
};

// One program run: the data service, its login session and the recorder.
struct Terminal {
    // ds is declared before session, so it is constructed first and already exists when the
    // session constructor takes a reference to it.
    explicit Terminal(const QString& dir) : ds(dir, QStringLiteral(NETDLL_PATH)), session(ds)
    {
        rec.session = &session;
        ds.setDisplay(&rec);
        TLoginSession::Timings t;
        t.connectTimeoutMs = 5000;
        t.loginTimeoutMs = 5000;
        // A reconnect delay of two seconds keeps the lost-connection test short and matches the
        // countdown text it expects.
        t.reconnectSeconds = 2;
        t.countdownStepMs = 50;
        session.setTimings(t);
        // Collected failures let runStartup and the waits stop early instead of running into their
        // timeout.
        QObject::connect(&session, &TLoginSession::failed, [this](const QString& s) { failures.append(s); });
        QObject::connect(&session, &TLoginSession::countdown,
                         [this](int n, const QString& text) { countdowns.append(qMakePair(n, text)); });
    }
    // The display is cleared first because rec is destroyed before ds, and ds must not call into a
    // destroyed recorder.
    ~Terminal() { ds.setDisplay(nullptr); }

    bool runStartup(const TUserInfo& account, int ms = 20000)
    {
        const int before = rec.afterInit;
        session.mDoLogin(account);
        // The result is true only when a new mAfterInit arrived. A failure ends the wait early but
        // yields false, as does a timeout.
        return waitFor([&] { return rec.afterInit > before || !failures.isEmpty(); }, ms) && rec.afterInit > before;
    }

    TDataService ds;
    TLoginSession session;
    Recorder rec;
    QStringList failures;
    QList<QPair<int, QString>> countdowns;
};

// Bits a complete start-up sets for any account, the guest included; the account test adds the
// logged-in, groups and catalog bits.
constexpr int kLoadedBits = dsConnected | dsTypeXML | dsMarketBase | dsCodeTables | dsPlankClasses | dsFinance
                            | dsPower | dsStkPlank;

// Cache files the first start-up must write; the warm start must leave their modification times
// alone.
const QStringList kCacheFiles = {"classdict.xml", "marketbase.dat", "CD/SH.dat", "CD/SZ.dat", "CD/B$.dat",
                                 "Finance/full.FIN", "Finance/full.PWR"};

class DataServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ensureApp();
        serverDir = new QTemporaryDir;
        demo::ServerOptions o;
        o.dbPath = serverDir->filePath(QStringLiteral("accounts.db"));
        // A fixed seed, security count and clock keep the demo market the same in every run, so
        // counts can be compared with server->market().
        o.market.seed = 11;
        o.market.securities = 600;
        o.clock = QStringLiteral("at=2025-12-12T10:31");
        server = new demo::DemoServer(o);
        QString err;
        ASSERT_TRUE(server->start(&err)) << err.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        delete serverDir;
        server = nullptr;
    }
    void SetUp() override
    {
        // The server is shared by the whole suite, so faults injected by one test are reset before
        // the next.
        server->faults() = demo::Faults{};
        ASSERT_TRUE(dir.isValid());
        // Each test gets its own program folder with a config.xml pointing at the server's
        // ephemeral port.
        writeConfig(dir.path(), server->port());
    }

    static demo::DemoServer* server;
    static QTemporaryDir* serverDir;
    QTemporaryDir dir;
};

demo::DemoServer* DataServiceTest::server = nullptr;
QTemporaryDir* DataServiceTest::serverDir = nullptr;

}  // namespace

TEST_F(DataServiceTest, GuestStartFromAnEmptyFolderThenAWarmStartWritesNothing)
{
    QList<TCommodity*> firstRunNothing;
    {
        Terminal t(dir.path());
        ASSERT_TRUE(t.runStartup(TUserInfo{})) << t.failures.join(';').toStdString();
        EXPECT_EQ(t.ds.miStatus() & kLoadedBits, kLoadedBits);
        // Transient bits for logging in, server re-initialisation and local loading must all be
        // clear once the start-up has finished.
        EXPECT_FALSE(t.ds.miStatus() & (dsLogging | dsSrvInit | dsLoadLocal));
        EXPECT_EQ(t.rec.afterInit, 1);
        EXPECT_EQ(t.ds.mRegistry().GetExcCount(), int(demo::kExcCount));
        EXPECT_EQ(t.ds.mRegistry().mCommodityCount(), int(server->market().securities().size()));
        EXPECT_GT(t.rec.finance, 0);
        EXPECT_EQ(t.rec.plankTabs.size(), t.ds.mRegistry().FPlankTabIdxes.size());
        // Plates reached the stocks, finance records the securities.
        const QList<TCommodity*>* sh = t.ds.mRegistry().mGetCommList(0);
        ASSERT_NE(sh, nullptr);
        int withPlates = 0, withFinance = 0;
        for (TCommodity* c : *sh) {
            // Counts how many stocks of exchange 0 received at least one plate and at least one
            // finance record.
            withPlates += !c->mPlanks.isEmpty();
            withFinance += !c->mpCommFin.mpFinance.empty();
        }
        EXPECT_GT(withPlates, 0);
        EXPECT_GT(withFinance, 0);
        for (const QString& f : kCacheFiles) EXPECT_TRUE(QFile::exists(dir.filePath(f))) << f.toStdString();
    }
    // The run saved its CRCs at its end.
    ASSERT_TRUE(QFile::exists(dir.filePath("custom.xml")));
    ASSERT_TRUE(QFile::exists(dir.filePath("CD/CodeCRCs.xml")));

    // Backdating by a day means any rewrite during the warm start would set a current time and
    // fail the comparison below. Whole seconds are compared so that file-system time precision
    // does not matter.
    const QDateTime old = QDateTime::currentDateTime().addDays(-1);
    for (const QString& f : kCacheFiles) {
        QFile file(dir.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    Terminal warm(dir.path());
    ASSERT_TRUE(warm.runStartup(TUserInfo{})) << warm.failures.join(';').toStdString();
    EXPECT_EQ(warm.ds.miStatus() & kLoadedBits, kLoadedBits);
    EXPECT_EQ(warm.ds.mRegistry().mCommodityCount(), int(server->market().securities().size()));
    for (const QString& f : kCacheFiles)
        EXPECT_EQ(QFileInfo(dir.filePath(f)).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch())
            << f.toStdString() << " was written again";
}

TEST_F(DataServiceTest, AccountStartDownloadsTheGroupsAndAWrongPasswordIsRefused)
{
    {
        Terminal t(dir.path());
        ASSERT_TRUE(t.runStartup(demoAccount())) << t.failures.join(';').toStdString();
        // Result 0 is the accepted login; there is exactly one, because the first attempt
        // succeeds.
        EXPECT_EQ(t.rec.logins, QList<int>{0});
        const int account = kLoadedBits | dsLoggedIn | dsZXGroups | dsCatalog;
        EXPECT_EQ(t.ds.miStatus() & account, account);
        EXPECT_EQ(t.ds.mUserInfo().strUserName, QString::fromLatin1(demo::AccountStore::kDemoUser));

        // Auth.dat: the protected token line and the user name, never the digest in the clear.
        QFile auth(dir.filePath("Auth.dat"));
        ASSERT_TRUE(auth.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = auth.readAll().split('\n');
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[1], QByteArray(demo::AccountStore::kDemoUser));
        QString token;
        ASSERT_TRUE(t.ds.mAuth(token));
        // The first line of Auth.dat holds the token in its encoded form; StrDecode must give back
        // the service's token.
        EXPECT_EQ(TVelupUtils::StrDecode(QString::fromUtf8(lines[0])), token);
        EXPECT_FALSE(lines[0].contains(t.ds.mUserInfo().strUserPass.toUtf8()));
    }
    Terminal wrong(dir.path());
    wrong.session.mDoLogin(demoAccount("not-the-password"));
    ASSERT_TRUE(waitFor([&] { return !wrong.failures.isEmpty(); }));
    // Result 2 is the refusal for a wrong password; the service stores no user name and sets no
    // status bit except possibly dsLoadLocal.
    EXPECT_EQ(wrong.rec.logins, QList<int>{2});
    EXPECT_EQ(wrong.failures, QStringList{QStringLiteral("用户名或密码不正确。")});
    EXPECT_TRUE(wrong.ds.mUserInfo().strUserName.isEmpty());
    EXPECT_EQ(wrong.ds.miStatus() & ~dsLoadLocal, 0);
}

TEST(LoginResults, TextsOfTheRefusals)
{
    struct Case { int result; const char* text; };
    // Results 2 and 98 share one refusal text; 0 and 7 have none, so resultText returns an empty
    // string for them.
    const Case cases[] = {{0, ""}, {2, "用户名或密码不正确。"}, {98, "用户名或密码不正确。"},
                          {3, "该账号临时被禁用，请稍后再试。"}, {4, "该IP临时被禁用，请稍后再试。"}, {7, ""}};
    for (const auto& c : cases) EXPECT_EQ(TLoginSession::resultText(c.result), QString::fromUtf8(c.text)) << c.result;
}

TEST_F(DataServiceTest, ACodeTableThatMovesASecurityExchangesTheTwoObjects)
{
    Terminal t(dir.path());
    ASSERT_TRUE(t.runStartup(TUserInfo{}));
    TSecurityRegistry& reg = t.ds.mRegistry();
    // A copy of the pointers of exchange 1's list taken before the update, so object identity can
    // be compared afterwards.
    const QList<TCommodity*> before = *reg.mGetCommList(1);
    ASSERT_GE(before.size(), 3);

    // The SZ table again with its first two entries exchanged and a new CRC.
    QList<TCODE_RECORD> entries;
    // Each record is rebuilt from the current object, so the new table differs only in the order
    // of its first two entries and in its CRC.
    for (TCommodity* c : before) {
        TCODE_RECORD r;
        r.m_code = c->mstrCode().toLatin1();
        r.m_name = c->mstrName().toUtf8();
        r.m_pinyin = c->mstrPY().toLatin1();
        r.m_type = uint8_t(c->meCommType());
        r.m_prec = c->mbyPrec();
        r.m_volUnit = c->mwVolUnit();
        entries.append(r);
    }
    entries.swapItemsAt(0, 1);
    // The message is a 12-byte head, a 12-byte table header and the records. For example, three
    // entries take 24 + 3 * kCodeRecordSize bytes, and the head's length field is everything after
    // the head.
    QByteArray msg(int(12 + 12 + entries.size() * wire::kCodeRecordSize), '\0');
    auto* p = reinterpret_cast<uint8_t*>(msg.data());
    wire::writeHead(p, TCMDHEAD{wire::cmdCodeTable, 0, uint32_t(msg.size() - 12), wire::makeExpand(utCodeTable, 0, 0, 1)});
    // The header holds the entry count at offset 14, the CRC at 16 and the date at 20, and the
    // records start at 24; bytes 12 and 13 stay zero.
    wire::st16(p + 14, uint16_t(entries.size()));
    wire::st32(p + 16, 0x5A5A1234);
    wire::st32(p + 20, 20251212);
    for (int i = 0; i < entries.size(); ++i) wire::encodeCode(p + 24 + size_t(i) * wire::kCodeRecordSize, entries[i]);
    // mProcessData runs synchronously on this thread, so the registry can be checked right after
    // it returns.
    t.ds.mProcessData(p, size_t(msg.size()));

    const QList<TCommodity*>& after = *reg.mGetCommList(1);
    // The objects are swapped, not recreated: the same pointers appear in swapped positions, their
    // IDs are renumbered to the new positions, and lookup by code still finds the same object.
    EXPECT_EQ(after[0], before[1]);
    EXPECT_EQ(after[1], before[0]);
    EXPECT_EQ(after[0]->mwID(), 0);
    EXPECT_EQ(after[1]->mwID(), 1);
    EXPECT_EQ(reg.mGetCommByCode(before[0]->mstrFullCode()), before[0]);
    EXPECT_EQ(t.ds.mcCodeTableCRCs.value(1), 0x5A5A1234u);
    // The cache holds the new order.
    const cache::CodeTableFile cached = cache::readCodeTable(cache::readWholeFile(dir.filePath("CD/SZ.dat")));
    ASSERT_EQ(cached.entries.size(), entries.size());
    EXPECT_EQ(cached.entries[0].m_code, entries[0].m_code);
}

// An unchanged market base answered with its CRC alone still completes its
// step: the code tables are asked again.
TEST_F(DataServiceTest, AMarketBaseAnswerOfItsCrcAloneCompletesItsStep)
{
    Terminal t(dir.path());
    ASSERT_TRUE(t.runStartup(TUserInfo{}));
    const int infos = t.rec.marketInfo;
    const int tables = int(t.rec.codeTables.size());
    // The message is the 12-byte head followed by the 2-byte CRC and nothing else; the service's
    // own current CRC means the market base is unchanged.
    uint8_t msg[14];
    wire::writeHead(msg, TCMDHEAD{wire::cmdMarketInfo, 0, 2, wire::makeExpand(utMarketBase)});
    wire::st16(msg + 12, t.ds.mwMarketBaseCRC);
    t.ds.mProcessData(msg, sizeof msg);
    EXPECT_EQ(t.rec.marketInfo, infos + 1);
    // Every exchange's cached table is shown again and its answer follows.
    ASSERT_TRUE(waitFor([&] { return t.rec.codeTables.size() >= tables + 6; }));
    EXPECT_TRUE(t.ds.FExcToInit().isEmpty());
}

TEST_F(DataServiceTest, APushedReinitialisationOfSZClearsItsBitsAndTheWatchdogAsksItsTable)
{
    Terminal t(dir.path());
    ASSERT_TRUE(t.runStartup(TUserInfo{}));
    const int loaded = t.ds.miStatus();

    // The notification list {1} shows that the SZ prefix maps to exchange index 1.
    server->pushReinit({wire::kPrefixSZ});
    ASSERT_TRUE(waitFor([&] { return !t.rec.initNotified.isEmpty(); }));
    EXPECT_EQ(t.rec.initNotified.first(), QList<int>{1});
    const int cleared = dsCodeTables | dsPlankClasses | dsFinance | dsPower | dsStkPlank;
    // Only SZ's loaded bits are cleared and dsSrvInit is set; the other bits stay as they were.
    EXPECT_EQ(t.ds.miStatus(), (loaded & ~cleared) | dsSrvInit);
    EXPECT_EQ(t.ds.FExcToInit(), QList<int>{1});
    EXPECT_TRUE(t.ds.FCodeTableTimer().isActive());

    // The watchdog asks the SZ table; the chain then completes the re-initialisation.
    const int tablesBefore = int(t.rec.codeTables.size());
    // The watchdog slot is called directly instead of waiting for the timer, which keeps the test
    // fast and deterministic.
    t.ds.CodeTableTimerTimer();
    ASSERT_TRUE(waitFor([&] { return !t.rec.initHandled.isEmpty(); }));
    EXPECT_EQ(t.rec.codeTables.mid(tablesBefore), QList<int>{1});
    EXPECT_EQ(t.rec.initHandled.first(), QList<int>{1});
    EXPECT_EQ(t.ds.miStatus() & kLoadedBits, kLoadedBits);
    EXPECT_FALSE(t.ds.miStatus() & dsSrvInit);
    // With everything loaded again, the next tick stops the watchdog timer.
    t.ds.CodeTableTimerTimer();
    EXPECT_FALSE(t.ds.FCodeTableTimer().isActive());
}

TEST_F(DataServiceTest, TheWatchdogRepairsADroppedStepAndGivesUpOnlyWithoutProgress)
{
    // Requests for files are dropped, so the start-up stalls at the finance file while the code
    // tables still arrive.
    server->faults().drop.insert(wire::cmdFile);
    Terminal t(dir.path());
    t.session.mDoLogin(TUserInfo{});
    // The chain stops at the finance file.
    ASSERT_TRUE(waitFor([&] { return (t.ds.miStatus() & dsCodeTables) != 0; }));
    // Events run for 200 ms so the chain reaches the dropped request before the state is checked.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_FALSE(t.ds.miStatus() & dsFinance);
    EXPECT_EQ(t.rec.afterInit, 0);

    // The first tick sees the progress since the watchdog started; only the
    // ticks after it without progress count. The drop ends and the next tick re-asks.
    t.ds.CodeTableTimerTimer();
    EXPECT_EQ(t.ds.mCodeTableTag(), 0);
    for (int i = 0; i < 3; ++i) t.ds.CodeTableTimerTimer();
    // After the first tick, which sees the earlier progress, three idle ticks bring the
    // no-progress count to 3, still below the give-up limit.
    EXPECT_EQ(t.ds.mCodeTableTag(), 3);
    server->faults().drop.clear();
    t.ds.CodeTableTimerTimer();
    ASSERT_TRUE(waitFor([&] { return t.rec.afterInit == 1; }));
    EXPECT_EQ(t.ds.miStatus() & kLoadedBits, kLoadedBits);
    t.ds.CodeTableTimerTimer();
    EXPECT_FALSE(t.ds.FCodeTableTimer().isActive());
    EXPECT_TRUE(t.rec.initFailed.isEmpty());
}

TEST_F(DataServiceTest, TheWatchdogGivesUpAfterTenTicksWithoutProgress)
{
    server->faults().drop.insert(wire::cmdPlankSubClass);
    Terminal t(dir.path());
    t.session.mDoLogin(TUserInfo{});
    ASSERT_TRUE(waitFor([&] { return (t.ds.miStatus() & dsPower) != 0; }));
    t.ds.CodeTableTimerTimer();   // progress since the start
    // Counting the first tick, this loop leaves the count one short of kWatchdogGiveUpTicks, so
    // the next tick is the one that gives up.
    for (int i = 1; i < TDataService::kWatchdogGiveUpTicks; ++i) t.ds.CodeTableTimerTimer();
    EXPECT_TRUE(t.rec.initFailed.isEmpty());
    t.ds.CodeTableTimerTimer();
    EXPECT_EQ(t.rec.initFailed, QStringList{QStringLiteral("未能成功获取市场品种信息")});
    // The give-up hint reaches the session through the recorder, and the session reports the same
    // text as its failure.
    EXPECT_EQ(t.failures, QStringList{QStringLiteral("未能成功获取市场品种信息")});
    EXPECT_FALSE(t.ds.FCodeTableTimer().isActive());
    // Giving up also drops the connection.
    EXPECT_FALSE(t.ds.miStatus() & dsConnected);
}

TEST_F(DataServiceTest, ALostConnectionDuringStartupReconnectsWithTheSameAccount)
{
    // The finance answer is held back long enough for the connection to drop
    // while the start-up runs.
    server->faults().delayMs.insert(wire::cmdFile, 3000);
    server->faults().disconnectAfterSecs = 1;
    Terminal t(dir.path());
    t.session.mDoLogin(demoAccount());
    ASSERT_TRUE(waitFor([&] { return t.rec.lost > 0; }));
    EXPECT_EQ(t.rec.afterInit, 0);
    EXPECT_TRUE(t.session.mCountingDown());
    ASSERT_FALSE(t.countdowns.isEmpty());
    EXPECT_EQ(t.countdowns.first().second, QStringLiteral("连接中断，2秒后自动重连"));
    // Faults are cleared so the automatic reconnect can complete the start-up.
    server->faults() = demo::Faults{};

    ASSERT_TRUE(waitFor([&] { return t.rec.afterInit == 1; }, 20000)) << t.failures.join(';').toStdString();
    // Two accepted logins: the first and the automatic re-login with the same account.
    EXPECT_EQ(t.rec.logins, (QList<int>{0, 0}));
    EXPECT_EQ(t.ds.mUserInfo().strUserName, QString::fromLatin1(demo::AccountStore::kDemoUser));
    EXPECT_TRUE(t.ds.miStatus() & dsLoggedIn);
}

// ---------------------------------------------------------------------------
// Without a server

namespace {

void writeAddresses(const QString& dir, int count)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configs><SrvAddr>";
    // Entry i gets the address 10.0.0.(i+1) and port 7000+i, so a port identifies which configured
    // entry it came from.
    for (int i = 0; i < count; ++i) xml += "<Srv ip=\"10.0.0." + QByteArray::number(i + 1) + "\" port=\"" + QByteArray::number(7000 + i) + "\"/>";
    xml += "</SrvAddr></Configs>\n";
    QFile f(dir + QStringLiteral("/config.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml);
}

QList<quint16> blockPorts(const QByteArray& block)
{
    const auto* p = reinterpret_cast<const uint8_t*>(block.constData());
    // Reads the entry count, then each 16-bit port 32 bytes into an entry, with entries 34 bytes
    // apart from m_ServAddr.
    const int n = int(wire::ld32(p + offsetof(TMULSERVADDR, m_nNum)));
    QList<quint16> ports;
    for (int i = 0; i < n; ++i) ports.append(wire::ld16(p + offsetof(TMULSERVADDR, m_ServAddr) + size_t(i) * 34 + 32));
    return ports;
}

}  // namespace

TEST(DataServiceAlone, AddressBlockRotatesAndHoldsAtMostThree)
{
    ensureApp();
    struct Case { int configured; int start; QList<quint16> ports; };
    const Case cases[] = {
        {1, 0, {7000}},
        {2, 0, {7000, 7001}},
        {2, 1, {7001, 7000}},
        {5, 3, {7003, 7004, 7000}},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        writeAddresses(dir.path(), c.configured);
        TDataService ds(dir.path(), QStringLiteral("/nonexistent/libNetDLL.so"));
        ds.mFillAddrBlock(c.start);
        // The block has a fixed size of 273 bytes whatever the number of configured addresses.
        EXPECT_EQ(ds.mAddrBlock().size(), 273);
        EXPECT_EQ(blockPorts(ds.mAddrBlock()), c.ports) << c.configured << " from " << c.start;
    }
    // A random start: one address always gives that address; two give both orders.
    QTemporaryDir dir;
    writeAddresses(dir.path(), 2);
    TDataService ds(dir.path(), QStringLiteral("/nonexistent/libNetDLL.so"));
    QSet<quint16> firsts;
    for (quint32 seed = 1; seed < 40; ++seed) {
        ds.mSeedAddressRotation(seed);
        ds.mConnect();   // no transport library: only the block is filled
        const QList<quint16> ports = blockPorts(ds.mAddrBlock());
        ASSERT_EQ(ports.size(), 2);
        EXPECT_NE(ports[0], ports[1]);
        // Each seed must give two distinct ports; over the 39 seeds both addresses must come first
        // at least once.
        firsts.insert(ports[0]);
    }
    EXPECT_EQ(firsts.size(), 2);
}

TEST(DataServiceAlone, StatusBitsAcrossConnectedLostAndShortAnswers)
{
    ensureApp();
    QTemporaryDir dir;
    TDataService ds(dir.path(), QStringLiteral("/nonexistent/libNetDLL.so"));
    Recorder rec;
    ds.setDisplay(&rec);
    // With no transport library loaded, a fresh service starts with only dsLoadLocal set.
    EXPECT_EQ(ds.miStatus(), dsLoadLocal);
    EXPECT_FALSE(ds.mTransportLoaded());

    // A lost connection before any connected event does nothing.
    ds.mHandleNetEvent(TNetEvent(TNetEvent::Lost, {}));
    EXPECT_EQ(rec.lost, 0);

    TSERVADDR addr = TNetBinding::makeAddr(QStringLiteral("127.0.0.1"), 18600);
    // The Connected event carries the raw bytes of a TSERVADDR; the service stores it as the
    // connected address.
    ds.mHandleNetEvent(TNetEvent(TNetEvent::Connected, QByteArray(reinterpret_cast<const char*>(&addr), sizeof addr)));
    EXPECT_TRUE(ds.miStatus() & dsConnected);
    EXPECT_EQ(ds.mAddrConnected().m_nPort, 18600);

    // A login answer of 34 bytes is ignored.
    QByteArray shortLogin(12 + 34, '\0');
    // The head declares exactly the 34 bytes that follow, so only the short body can be the reason
    // for ignoring the answer.
    wire::writeHead(reinterpret_cast<uint8_t*>(shortLogin.data()), TCMDHEAD{wire::cmdLogin, 0, 34, 0});
    ds.mProcessData(reinterpret_cast<const uint8_t*>(shortLogin.constData()), size_t(shortLogin.size()));
    EXPECT_TRUE(rec.logins.isEmpty());

    ds.mSetStatusBits(dsTypeXML | dsLoggedIn | dsSrvInit);
    ds.mHandleNetEvent(TNetEvent(TNetEvent::Lost, {}));
    EXPECT_EQ(rec.lost, 1);
    // A loss after a connection tells the display and clears every bit except dsLoadLocal.
    EXPECT_EQ(ds.miStatus(), dsLoadLocal);
    ds.mClearStatusBits(dsLoadLocal);
    ds.mDisconnect();
    // Once dsLoadLocal is cleared by hand and the service disconnects, no bit remains.
    EXPECT_EQ(ds.miStatus(), 0);
    ds.setDisplay(nullptr);
}

TEST(DataServiceAlone, PasswordDigestUsesTheConfiguredSalt)
{
    ensureApp();
    QTemporaryDir dir;
    TDataService plain(dir.path(), QStringLiteral("/nonexistent/libNetDLL.so"));
    // Without a config.xml the digest uses wire::passwordDigest's default salt.
    EXPECT_EQ(plain.mPasswordDigest(QStringLiteral("abc")), wire::passwordDigest(QStringLiteral("abc")));
    QFile f(dir.filePath("config.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<Configs><Login PasswordSalt=\"other\"/></Configs>");
    f.close();
    // The PasswordSalt attribute of the Login element, read when the service is constructed,
    // replaces the default salt.
    TDataService salted(dir.path(), QStringLiteral("/nonexistent/libNetDLL.so"));
    EXPECT_EQ(salted.mPasswordDigest(QStringLiteral("abc")),
              wire::passwordDigest(QStringLiteral("abc"), QStringLiteral("other")));
}
