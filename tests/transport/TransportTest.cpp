// The transport library, loaded for real through TNetBinding (or directly
// for the raw callback checks), against TCP servers on 127.0.0.1 run by the
// test itself.
#include "net/NetBinding.h"
#include "transport/NetDLL.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLibrary>
#include <QObject>

#include <netinet/in.h>
#include <linux/sockios.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Uses the steady clock, so the wait and deadline loops below are not upset by changes to the wall
// clock.
int msSince(Clock::time_point start)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The sockets of this machine connected or connecting to a loopback port, as
// the kernel lists them: their state (1 established, 2 connect sent) and the
// bytes they received that their owner has not read yet.
struct TTcpEntry {
    int state;
    long unread;
};
// Reads /proc/net/tcp, which lists IPv4 sockets only. Each row's columns are slot, local address,
// remote address, state and "tx:rx" queue sizes, all in hex.
std::vector<TTcpEntry> socketsTo(quint16 port)
{
    std::vector<TTcpEntry> out;
    std::ifstream in("/proc/net/tcp");
    std::string line;
    // The first row holds the column titles.
    std::getline(in, line);   // column titles
    while (std::getline(in, line)) {
        // simplified() trims the leading spaces and folds runs of spaces into one, so split(' ')
        // yields the columns in order.
        const QList<QByteArray> cols = QByteArray::fromStdString(line).simplified().split(' ');
        if (cols.size() < 5) continue;
        const QList<QByteArray> remote = cols[2].split(':');
        // The remote field is "ADDR:PORT" in hex. Only the port is compared, so client sockets to
        // that port are matched, and the server's accepted sockets are not.
        if (remote.size() != 2 || remote[1].toUInt(nullptr, 16) != port) continue;
        // value(1) of "tx:rx" is the receive queue, the bytes received that the socket's owner has
        // not read yet.
        out.push_back({cols[3].toInt(nullptr, 16), cols[4].split(':').value(1).toLong(nullptr, 16)});
    }
    return out;
}
int countIn(const std::vector<TTcpEntry>& sockets, int state)
{
    // Counts the listed sockets that are in the given state.
    return int(std::count_if(sockets.begin(), sockets.end(), [state](const TTcpEntry& e) { return e.state == state; }));
}

void putLE(QByteArray& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A message as it travels: Word command, Word attribute, Cardinal body
// length, Cardinal context, then the body.
QByteArray message(uint16_t cmd, uint32_t expand, const QByteArray& body, uint16_t attr = 0)
{
    QByteArray out;
    putLE(out, cmd, 2);
    putLE(out, attr, 2);
    // The length field counts the body alone, so a message with an empty body is exactly the 12
    // header bytes.
    putLE(out, uint64_t(body.size()), 4);
    putLE(out, expand, 4);
    return out + body;
}

// A header with a chosen body length but no body. The tests use it to announce more bytes than
// they send, or more than the limit allows.
QByteArray header(uint16_t cmd, uint32_t bodyLen)
{
    QByteArray out;
    putLE(out, cmd, 2);
    putLE(out, 0, 2);
    putLE(out, bodyLen, 4);
    putLE(out, 0, 4);
    return out;
}

// Fills deterministic bytes (i*7+seed), so a misplaced or lost byte changes the comparison.
// Different seeds keep the messages distinct.
QByteArray pattern(int size, int seed)
{
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 7 + seed) & 0xFF);
    return out;
}

// Raw bytes of the address struct, for comparing with the payload of Connected and Lost events.
QByteArray addrBytes(const TSERVADDR& addr)
{
    return QByteArray(reinterpret_cast<const char*>(&addr), sizeof addr);
}

// One TCP endpoint on 127.0.0.1 with at most one accepted client.
class TLoopbackServer {
public:
    // The zeroed sin_port asks the kernel for a free port, and getsockname then reads back which
    // one it chose. If any step fails, the failure is recorded and the server is left unusable
    // with port 0.
    explicit TLoopbackServer(int backlog = 4)
    {
        mListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (mListen < 0 || ::bind(mListen, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0
            || ::listen(mListen, backlog) != 0
            || ::getsockname(mListen, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
        mPort = ntohs(sa.sin_port);
    }
    ~TLoopbackServer()
    {
        closeClient();
        if (mListen >= 0)
            ::close(mListen);
    }

    quint16 port() const { return mPort; }
    TSERVADDR addr() const { return TNetBinding::makeAddr(QStringLiteral("127.0.0.1"), mPort); }

    // Waits for a pending connect and replaces any earlier client. With a timeout of 0 it only
    // checks whether one is already waiting.
    bool accept(int timeoutMs = 5000)
    {
        pollfd fd = {mListen, POLLIN, 0};
        if (::poll(&fd, 1, timeoutMs) != 1)
            return false;
        closeClient();
        mClient = ::accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
        // Disables Nagle's algorithm so that each small send leaves as its own segment, which the
        // split-message cases rely on.
        const int on = 1;
        ::setsockopt(mClient, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return mClient >= 0;
    }

    bool send(const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            // Loops over partial sends. MSG_NOSIGNAL turns a closed peer into a false return
            // instead of a SIGPIPE that would end the test run.
            const ssize_t n = ::send(mClient, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    // True once everything sent has been acknowledged by the client's end
    // (nothing left in this socket's send queue) within the time.
    bool delivered(int timeoutMs = 5000)
    {
        const auto start = Clock::now();
        for (;;) {
            int unsent = 0;
            // On Linux, SIOCOUTQ reports the bytes still in the send queue, both those not yet
            // sent and those not yet acknowledged.
            if (::ioctl(mClient, SIOCOUTQ, &unsent) != 0)
                return false;
            if (unsent == 0)
                return true;
            if (msSince(start) > timeoutMs)
                return false;
            std::this_thread::sleep_for(1ms);
        }
    }

    // Up to `size` bytes, whatever arrived before the deadline.
    QByteArray receive(qsizetype size, int timeoutMs = 5000)
    {
        QByteArray out;
        const auto start = Clock::now();
        char buf[4096];
        while (out.size() < size) {
            const int left = timeoutMs - msSince(start);
            pollfd fd = {mClient, POLLIN, 0};
            if (left <= 0 || ::poll(&fd, 1, left) != 1)
                break;
            // Each read is capped at the bytes still wanted, so nothing beyond `size` is taken off
            // the socket.
            const ssize_t n = ::recv(mClient, buf, size_t(std::min<qsizetype>(qsizetype(sizeof buf), size - out.size())), 0);
            if (n <= 0)
                break;
            out.append(buf, n);
        }
        return out;
    }

    // True when the client closed its end within the time.
    bool clientClosed(int timeoutMs = 5000)
    {
        const auto start = Clock::now();
        char buf[4096];
        for (;;) {
            const int left = timeoutMs - msSince(start);
            pollfd fd = {mClient, POLLIN, 0};
            if (left <= 0 || ::poll(&fd, 1, left) != 1)
                return false;
            // Any data still arriving is read and discarded. Only end of stream or an error counts
            // as closed.
            const ssize_t n = ::recv(mClient, buf, sizeof buf, 0);
            if (n <= 0)
                return true;
        }
    }

    void closeClient()
    {
        if (mClient >= 0)
            ::close(mClient);
        // -1 marks that no client is held, so a second close does nothing.
        mClient = -1;
    }

private:
    int mListen = -1;
    int mClient = -1;
    quint16 mPort = 0;
};

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort()
{
    // Binding to port 0 gets a free port from the kernel. Closing the socket without listening
    // leaves that port with nobody listening, so connects to it are refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

// A listener on 127.0.0.1 that never answers a new connect: its accept
// queue is full (backlog 0, never accepted), so further handshakes stall.
class TStalledListener {
public:
    // Backlog 0, and the server never accepts. Each non-blocking connect fills a place in the
    // accept queue. Once the queue is full, a new connect does not become writable within 200 ms,
    // which is the sign that it has stalled. After 8 tries without a stall, stalled() stays false.
    TStalledListener() : mServer(0)
    {
        for (int i = 0; i < 8 && !mStalled; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            sa.sin_port = htons(mServer.port());
            ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
            // The filler sockets stay open until destruction, because closing them would free the
            // queue again.
            mFillers.push_back(fd);
            pollfd p = {fd, POLLOUT, 0};
            mStalled = ::poll(&p, 1, 200) == 0;
        }
    }
    ~TStalledListener()
    {
        for (int fd : mFillers)
            ::close(fd);
    }
    bool stalled() const { return mStalled; }
    // Also usable as an address whose connect neither succeeds nor is refused.
    TSERVADDR addr() const { return mServer.addr(); }
    quint16 port() const { return mServer.port(); }

private:
    TLoopbackServer mServer;
    std::vector<int> mFillers;
    bool mStalled = false;
};

// Collects the transport events posted to it.
class TEventSink : public QObject {
public:
    struct TItem {
        int type;
        QByteArray payload;
    };
    // Events in the order they arrived.
    std::vector<TItem> items;

    int count(QEvent::Type type) const
    {
        return int(std::count_if(items.begin(), items.end(), [type](const TItem& i) { return i.type == type; }));
    }
    std::vector<QByteArray> data() const
    {
        std::vector<QByteArray> out;
        for (const TItem& i : items)
            if (i.type == TNetEvent::Data)
                out.push_back(i.payload);
        return out;
    }

protected:
    void customEvent(QEvent* event) override
    {
        // Only types from Data through NoServer are recorded; any other custom event is ignored.
        if (event->type() >= TNetEvent::Data && event->type() <= TNetEvent::NoServer)
            items.push_back({event->type(), static_cast<TNetEvent*>(event)->payload()});
    }
};

void ensureApp()
{
    if (QCoreApplication::instance())
        return;
    // Static, because QCoreApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char arg0[] = "test_transport";
    static char* argv[] = {arg0, nullptr};
    // Created once and never deleted, so every test in the program shares it.
    new QCoreApplication(argc, argv);   // lives to the end of the program
}

// Runs the event loop until `done` holds or the time is up.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto start = Clock::now();
    for (;;) {
        // Transport events are posted to the receiver, so they reach the sink only while the event
        // loop is processed here.
        QCoreApplication::processEvents();
        if (done())
            return true;
        if (msSince(start) > timeoutMs)
            return false;
        std::this_thread::sleep_for(2ms);
    }
}

// Keeps the loop running for the whole time. After a wait, it lets late or extra events show up
// before the counts are checked.
void pump(int ms)
{
    waitFor([] { return false; }, ms);
}

class Transport : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApp(); }
    void SetUp() override
    {
        // NETDLL_PATH names the library under test. Without it every test here fails at once.
        ASSERT_TRUE(mNet.isLoaded()) << NETDLL_PATH;
        TNetBinding::setReceiver(&mSink);
    }
    void TearDown() override
    {
        // Disconnects before unregistering, so no event from this test is posted to a receiver
        // after the sink is gone.
        mNet.disconnect();
        TNetBinding::setReceiver(nullptr);
    }

    bool connectTo(TLoopbackServer& server)
    {
        // Requires the server to see the connection and the sink to see exactly one Connected
        // event.
        if (!mNet.connect({server.addr()}) || !server.accept())
            return false;
        return waitFor([this] { return mSink.count(TNetEvent::Connected) == 1; });
    }

    TNetBinding mNet{QStringLiteral(NETDLL_PATH)};
    TEventSink mSink;
};

TEST_F(Transport, TriesAddressesInOrderAndReportsTheOneReached)
{
    TLoopbackServer server;
    TLoopbackServer other;
    const TSERVADDR live = server.addr();
    const TSERVADDR refused = TNetBinding::makeAddr(QStringLiteral("127.0.0.1"), closedPort());
    // Empty host and port 0 give an entry that can be neither looked up nor connected to.
    const TSERVADDR incomplete = TNetBinding::makeAddr(QString(), 0);
    // The expected payload is this address as given, with "localhost" and not the resolved number.
    const TSERVADDR byName = TNetBinding::makeAddr(QStringLiteral("localhost"), server.port());
    struct Case {
        const char* name;
        QList<TSERVADDR> addrs;
        TSERVADDR reached;
    };
    const Case cases[] = {
        {"single address", {live}, live},
        {"first refused, second reached", {refused, live}, live},
        {"incomplete entry skipped, host name looked up", {incomplete, byName}, byName},
        {"both reachable: the first is taken", {live, other.addr()}, live},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty sink, and ends by disconnecting.
        mSink.items.clear();
        ASSERT_TRUE(mNet.connect(c.addrs));
        ASSERT_TRUE(server.accept());
        ASSERT_TRUE(waitFor([this] { return !mSink.items.empty(); }));
        pump(20);
        ASSERT_EQ(mSink.items.size(), 1u);
        EXPECT_EQ(mSink.items[0].type, TNetEvent::Connected);
        EXPECT_EQ(mSink.items[0].payload, addrBytes(c.reached));
        // An accept with zero wait on the second server shows that no connect reached it.
        EXPECT_FALSE(other.accept(0)) << "a later address was tried too";
        mNet.disconnect();
        EXPECT_TRUE(server.clientClosed());
    }
}

TEST_F(Transport, NothingReachableReportsNoServer)
{
    const quint16 port = closedPort();
    const QList<QList<TSERVADDR>> lists = {
        {TNetBinding::makeAddr(QStringLiteral("127.0.0.1"), port)},
        {TNetBinding::makeAddr(QStringLiteral("127.0.0.1"), port), TNetBinding::makeAddr(QStringLiteral("127.0.0.1"), port)},
        {},
    };
    for (const auto& addrs : lists) {
        SCOPED_TRACE(addrs.size());
        mSink.items.clear();
        ASSERT_TRUE(mNet.connect(addrs));
        ASSERT_TRUE(waitFor([this] { return !mSink.items.empty(); }));
        pump(20);
        ASSERT_EQ(mSink.items.size(), 1u);
        EXPECT_EQ(mSink.items[0].type, TNetEvent::NoServer);
        EXPECT_TRUE(mSink.items[0].payload.isEmpty());
    }
}

TEST_F(Transport, TimeOutMovesOnToTheNextAddress)
{
    TStalledListener stalled;
    if (!stalled.stalled())
        GTEST_SKIP() << "could not make a loopback connect stall";
    TLoopbackServer server;
    const auto start = Clock::now();
    // The last argument is the connect timeout. The elapsed-time bounds below expect it to mean
    // about one second before the next address is tried.
    ASSERT_TRUE(mNet.connect({stalled.addr(), server.addr()}, 1));
    ASSERT_TRUE(server.accept(4000));
    ASSERT_TRUE(waitFor([this] { return !mSink.items.empty(); }));
    const int elapsed = msSince(start);
    // Reaching the second server sooner would mean the stalled address was skipped rather than
    // timed out.
    EXPECT_GE(elapsed, 900);
    EXPECT_LT(elapsed, 3000);
    ASSERT_EQ(mSink.items.size(), 1u);
    EXPECT_EQ(mSink.items[0].type, TNetEvent::Connected);
    EXPECT_EQ(mSink.items[0].payload, addrBytes(server.addr()));
}

TEST_F(Transport, DeliversWholeMessagesHoweverTcpSplitsThem)
{
    TLoopbackServer server;
    ASSERT_TRUE(connectTo(server));

    const QList<QByteArray> small = {
        message(33009, 0x05010203, pattern(40, 1), 4),
        message(33010, 7, QByteArray()),
        message(33006, 0x07000001, pattern(5, 2), 8),
    };
    const QList<QByteArray> withLarge = {
        message(33003, 0x02000000, pattern(200000, 3)),   // several reads long
        message(33004, 0x01000000, pattern(33, 4)),
    };
    struct Case {
        const char* name;
        QList<QByteArray> messages;
        // Indexes past the end reuse the last size. For example, {1} sends one byte per write
        // throughout.
        std::vector<int> writes;   // sizes of the successive writes, the last repeats
    };
    const Case cases[] = {
        {"one byte per write", small, {1}},
        {"header cut, then body joined with the next header", small, {5, 7, 30, 24, 1000}},
        {"all messages in one write", small + withLarge, {1 << 30}},
        {"large message in uneven pieces", withLarge, {7, 9000, 65537, 3, 30000}},
        {"message end and next start in one write", small, {45, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mSink.items.clear();
        QByteArray stream;
        for (const QByteArray& m : c.messages)
            stream += m;
        qsizetype pos = 0;
        for (size_t w = 0; pos < stream.size(); ++w) {
            // The write size is clamped to what is left of the stream.
            const qsizetype size = std::min<qsizetype>(c.writes[std::min(w, c.writes.size() - 1)], stream.size() - pos);
            ASSERT_TRUE(server.send(stream.mid(pos, size)));
            pos += size;
            // A single huge write such as {1 << 30} needs no pause.
            if (c.writes.size() > 1 || c.writes[0] < 100)
                std::this_thread::sleep_for(1ms);   // let the reader see each piece on its own
        }
        // Each Data payload is a whole message, header included, and is compared byte for byte
        // with what was sent.
        ASSERT_TRUE(waitFor([&] { return mSink.items.size() >= size_t(c.messages.size()); }));
        pump(20);
        const std::vector<QByteArray> got = mSink.data();
        // Counting all items, not only Data events, also catches any stray Lost or other event.
        ASSERT_EQ(mSink.items.size(), size_t(c.messages.size()));
        ASSERT_EQ(got.size(), size_t(c.messages.size()));
        for (qsizetype i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(got[size_t(i)], c.messages[i]) << "message " << i;
    }
}

TEST_F(Transport, SendsRequestsByteExactAndRefusesBadOnes)
{
    TLoopbackServer server;
    // ask() reads the request's length from its header, so the buffer only needs to hold the
    // header plus that body.
    QByteArray buf(wire::kRequestBufferSize, '\0');
    auto* raw = reinterpret_cast<uint8_t*>(buf.data());

    // The attribute 8192 must reach the server unchanged.
    const QByteArray first = message(34013, 0x18000000, pattern(77, 5), 8192);
    const QByteArray second = message(33006, 0x07010203, pattern(30, 6));
    const QByteArray third = message(33010, 0, QByteArray(), 1);

    ASSERT_TRUE(mNet.connect({server.addr()}));
    std::memcpy(raw, first.constData(), size_t(first.size()));
    mNet.ask(raw);   // possibly before the connection stands: held until then
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(waitFor([this] { return mSink.count(TNetEvent::Connected) == 1; }));

    std::memcpy(raw, second.constData(), size_t(second.size()));
    mNet.ask(raw);
    // Overwriting the buffer right after ask() would corrupt `second` if the transport had not
    // already copied it. The expected bytes below show that it had.
    buf.fill('\xEE');   // the buffer is reused at once
    const QByteArray oversized = header(33001, wire::kMaxMessageBody + 1);
    std::memcpy(raw, oversized.constData(), size_t(oversized.size()));
    // The body length exceeds the limit, and none of its bytes may reach the server.
    mNet.ask(raw);      // refused
    mNet.ask(nullptr);  // ignored
    std::memcpy(raw, third.constData(), size_t(third.size()));
    mNet.ask(raw);

    const QByteArray expected = first + second + third;
    EXPECT_EQ(server.receive(expected.size()), expected);
    // After the three good requests, nothing else arrives within 100 ms.
    EXPECT_TRUE(server.receive(1, 100).isEmpty());
}

TEST_F(Transport, RequestsAreDroppedWhenNoConnectionStands)
{
    QByteArray buf = message(33009, 1, pattern(10, 7));
    ASSERT_TRUE(mNet.connect({TNetBinding::makeAddr(QStringLiteral("127.0.0.1"), closedPort())}));
    ASSERT_TRUE(waitFor([this] { return mSink.count(TNetEvent::NoServer) == 1; }));
    // The request is discarded rather than kept for the next connection.
    mNet.ask(reinterpret_cast<const uint8_t*>(buf.constData()));   // nobody to send it to

    TLoopbackServer server;
    ASSERT_TRUE(connectTo(server));
    const QByteArray fresh = message(33002, 2, pattern(3, 8));
    mNet.ask(reinterpret_cast<const uint8_t*>(fresh.constData()));
    // Had the dropped request been kept, its bytes would come first and this comparison would
    // fail.
    EXPECT_EQ(server.receive(fresh.size()), fresh);
}

TEST_F(Transport, PeerClosingReportsLostWithTheAddress)
{
    TLoopbackServer server;
    ASSERT_TRUE(connectTo(server));
    const QByteArray last = message(33009, 9, pattern(8, 9));
    ASSERT_TRUE(server.send(last));
    server.closeClient();
    ASSERT_TRUE(waitFor([this] { return mSink.count(TNetEvent::Lost) == 1; }));
    pump(50);
    // The three events are Connected, the message's Data and then Lost, in that order.
    ASSERT_EQ(mSink.items.size(), 3u);
    EXPECT_EQ(mSink.items[1].type, TNetEvent::Data);
    EXPECT_EQ(mSink.items[1].payload, last);   // what came before the close still arrives
    EXPECT_EQ(mSink.items[2].type, TNetEvent::Lost);
    // The Lost event carries the address of the server that closed.
    EXPECT_EQ(mSink.items[2].payload, addrBytes(server.addr()));
}

TEST_F(Transport, OversizedHeaderDropsTheConnection)
{
    TLoopbackServer server;
    ASSERT_TRUE(connectTo(server));
    const QByteArray good = message(33004, 1, pattern(12, 10));
    // The good message and the bad header arrive in one write. Only the good one is delivered, and
    // the bad header closes the connection from the transport's side.
    ASSERT_TRUE(server.send(good + header(33004, wire::kMaxMessageBody + 1)));
    ASSERT_TRUE(waitFor([this] { return mSink.count(TNetEvent::Lost) == 1; }));
    EXPECT_TRUE(server.clientClosed());
    ASSERT_EQ(mSink.data().size(), 1u);
    EXPECT_EQ(mSink.data()[0], good);
}

TEST_F(Transport, HeaderAtTheSizeLimitKeepsTheConnection)
{
    TLoopbackServer server;
    ASSERT_TRUE(connectTo(server));
    // A body exactly at the limit is allowed. Only 1000 of its bytes are sent, so the message
    // stays incomplete and produces neither Data nor Lost.
    ASSERT_TRUE(server.send(header(33004, wire::kMaxMessageBody) + pattern(1000, 11)));
    pump(150);
    EXPECT_EQ(mSink.count(TNetEvent::Lost), 0);
    EXPECT_FALSE(server.clientClosed(50));
}

TEST_F(Transport, ReconnectDropsTheOldConnectionSilently)
{
    TLoopbackServer first;
    TLoopbackServer second;
    ASSERT_TRUE(connectTo(first));
    ASSERT_TRUE(first.send(message(33009, 1, pattern(4, 12))));
    // The message is on the terminal's side; whether the transport has handed
    // it on yet or not, the event loop has not seen it.
    ASSERT_TRUE(first.delivered());
    mSink.items.clear();
    // Connecting again closes the first connection without waiting for it to end.
    ASSERT_TRUE(mNet.connect({second.addr()}));
    EXPECT_TRUE(first.clientClosed());
    ASSERT_TRUE(second.accept());
    ASSERT_TRUE(waitFor([this] { return mSink.count(TNetEvent::Connected) == 1; }));
    pump(50);
    // Neither a Lost for the first server nor its late message.
    ASSERT_EQ(mSink.items.size(), 1u);
    // The only event is Connected, carrying the second server's address.
    EXPECT_EQ(mSink.items[0].payload, addrBytes(second.addr()));
}

TEST_F(Transport, EventsWithoutReceiverAreDropped)
{
    TLoopbackServer server;
    ASSERT_TRUE(connectTo(server));
    auto* gone = new TEventSink;
    TNetBinding::setReceiver(gone);
    delete gone;   // the registration must not outlive the object
    const QByteArray dropped = message(33009, 1, pattern(4, 13));
    ASSERT_TRUE(server.send(dropped));
    // The transport has read the message off its socket (and so handed it
    // on while no receiver was registered).
    ASSERT_TRUE(server.delivered());
    // Waits until the transport's socket to this server is found established with nothing left
    // unread. At that point the message has been taken off the socket while no live receiver was
    // registered.
    ASSERT_TRUE(waitFor([&] {
        const std::vector<TTcpEntry> sockets = socketsTo(server.port());
        return countIn(sockets, 1) > 0 && std::all_of(sockets.begin(), sockets.end(), [](const TTcpEntry& e) {
                   return e.state != 1 || e.unread == 0;
               });
    }));
    pump(20);
    // From here on, only what arrives after registering again may reach the sink.
    TNetBinding::setReceiver(&mSink);
    const QByteArray kept = message(33009, 2, pattern(4, 14));
    ASSERT_TRUE(server.send(kept));
    ASSERT_TRUE(waitFor([this] { return mSink.data().size() == 1; }));
    pump(20);
    EXPECT_EQ(mSink.data(), std::vector<QByteArray>{kept});
}

TEST_F(Transport, MissingLibraryOrExportsDoNothing)
{
    // The first path cannot be loaded. libm loads but lacks the transport's exports, and both must
    // leave the binding inert.
    for (const QString& path : {QStringLiteral("/nonexistent/libNetDLL.so"), QStringLiteral("libm.so.6")}) {
        SCOPED_TRACE(qPrintable(path));
        TNetBinding missing(path);
        EXPECT_FALSE(missing.isLoaded());
        TLoopbackServer server;
        EXPECT_FALSE(missing.connect({server.addr()}));
        const QByteArray req = message(33001, 0, QByteArray());
        missing.ask(reinterpret_cast<const uint8_t*>(req.constData()));
        missing.disconnect();
        // No connect may reach the server, even though connect() was called.
        EXPECT_FALSE(server.accept(100));
        pump(50);
        EXPECT_TRUE(mSink.items.empty());
    }
}

// The library itself, without the binding's filtering: once InitNet(nullptr,
// nullptr) has returned, its callback must never run again.
std::atomic<int> gRawEvents{0};
// Atomic, because the callback runs on the transport's own thread while the test thread reads
// these counters.
std::atomic<int> gRawData{0};

void rawCallback(int iType, void*, int)
{
    ++gRawEvents;
    if (iType == netData)
        ++gRawData;
}

class TransportLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset per test, since the counters are globals shared by every test in the suite.
        gRawEvents = 0;
        gRawData = 0;
        ASSERT_TRUE(mLib.load()) << qPrintable(mLib.errorString());
        mInitNet = reinterpret_cast<InitNetFunc>(mLib.resolve("InitNet"));
        ASSERT_NE(mInitNet, nullptr);
    }
    void TearDown() override
    {
        // Stops any session still running, so no callback fires after the test ends.
        if (mInitNet)
            mInitNet(nullptr, nullptr);
    }

    static std::vector<uint8_t> block(const QList<TSERVADDR>& addrs, uint8_t timeOut)
    {
        // The block is the address-list struct followed by the addresses, zero-filled. Fields are
        // placed by offsetof, so the layout matches the struct's own.
        std::vector<uint8_t> out(sizeof(TMULSERVADDR) + size_t(addrs.size()) * sizeof(TSERVADDR), 0);
        const int32_t num = int32_t(addrs.size());
        std::memcpy(out.data() + offsetof(TMULSERVADDR, m_nNum), &num, sizeof num);
        out[offsetof(TMULSERVADDR, m_ucTimeOut)] = timeOut;
        std::memcpy(out.data() + offsetof(TMULSERVADDR, m_ServAddr), addrs.constData(),
                    size_t(addrs.size()) * sizeof(TSERVADDR));
        return out;
    }

    QLibrary mLib{QStringLiteral(NETDLL_PATH)};
    InitNetFunc mInitNet = nullptr;
};

TEST_F(TransportLibrary, StopDuringConnectIsPromptAndSilent)
{
    TStalledListener stalled;
    if (!stalled.stalled())
        GTEST_SKIP() << "could not make a loopback connect stall";
    // A 30-second timeout makes sure that the stop, not a timeout, ends the connect.
    std::vector<uint8_t> addrs = block({stalled.addr()}, 30);
    // Connects already in SYN-SENT state (2) are counted first, so a new one can be told apart as
    // the transport's own.
    const int connecting = countIn(socketsTo(stalled.port()), 2);
    ASSERT_EQ(mInitNet(addrs.data(), &rawCallback), 0);
    // The transport's own connect is under way.
    const auto sent = Clock::now();
    while (countIn(socketsTo(stalled.port()), 2) <= connecting && msSince(sent) < 5000)
        std::this_thread::sleep_for(1ms);
    ASSERT_GT(countIn(socketsTo(stalled.port()), 2), connecting);
    ASSERT_EQ(gRawEvents.load(), 0);   // still connecting
    const auto start = Clock::now();
    mInitNet(nullptr, nullptr);
    // Stopping during a stalled connect must return within half a second.
    EXPECT_LT(msSince(start), 500);
    std::this_thread::sleep_for(200ms);
    // Even after the stop has returned, no callback fires, not even a NoServer.
    EXPECT_EQ(gRawEvents.load(), 0);
}

// Requests to a peer that does not read pile up in the transport: past the
// cap NetAsk refuses, and once the peer reads again requests are taken again.
TEST_F(TransportLibrary, UnsentRequestsAreCappedUntilThePeerReads)
{
    const auto netAsk = reinterpret_cast<NetAskFunc>(mLib.resolve("NetAsk"));
    ASSERT_NE(netAsk, nullptr);
    TLoopbackServer server;
    std::vector<uint8_t> addrs = block({server.addr()}, 0);
    ASSERT_EQ(mInitNet(addrs.data(), &rawCallback), 0);
    ASSERT_TRUE(server.accept());
    const auto start = Clock::now();
    while (gRawEvents.load() == 0 && msSince(start) < 5000)
        std::this_thread::sleep_for(1ms);
    // The single event is the connect.
    ASSERT_EQ(gRawEvents.load(), 1);   // connected

    constexpr qsizetype kMiB = 1024 * 1024;
    constexpr qsizetype kCap = 64 * kMiB;
    // Each request is a 1 MiB body plus the 12-byte header.
    QByteArray req = header(33003, uint32_t(kMiB)) + pattern(int(kMiB), 16);
    qsizetype accepted = 0;
    // Stops at the first refusal, or at two and a half times the cap if requests are never
    // refused.
    while (accepted < kCap * 5 / 2 && netAsk(req.data()) == 0)
        accepted += req.size();
    // Up to the cap (less at most the one request that would cross it) plus
    // what the two sockets' kernel buffers hold, never more.
    EXPECT_GE(accepted, kCap - req.size());
    // 48 MiB leaves room for the send and receive buffers of the two loopback sockets.
    EXPECT_LT(accepted, kCap + 48 * kMiB) << "the send cap did not hold";

    // The peer reads some: the transport sends on and takes requests again.
    EXPECT_EQ(server.receive(8 * kMiB).size(), 8 * kMiB);
    const auto drained = Clock::now();
    bool again = false;
    while (!(again = netAsk(req.data()) == 0) && msSince(drained) < 5000)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(again);
}

// The callback runs on the transport thread, which InitNet would have to
// join: InitNet from inside the callback is refused (not a deadlock), and the
// session it would have stopped runs on; from another thread it still works.
InitNetFunc gReentrantInit = nullptr;
// 1 marks that the callback has not called InitNet yet, since the calls here return 0 or -1.
std::atomic<int> gReentrantResult{1};

void reentrantCallback(int iType, void*, int)
{
    ++gRawEvents;
    // Only the connect event calls InitNet, so the data event later just counts.
    if (iType == netConnected && gReentrantInit)
        gReentrantResult = gReentrantInit(nullptr, nullptr);
}

TEST_F(TransportLibrary, InitNetInsideTheCallbackIsRefused)
{
    TLoopbackServer server;
    std::vector<uint8_t> addrs = block({server.addr()}, 0);
    gReentrantInit = mInitNet;
    gReentrantResult = 1;
    ASSERT_EQ(mInitNet(addrs.data(), &reentrantCallback), 0);
    ASSERT_TRUE(server.accept());
    const auto start = Clock::now();
    while (gReentrantResult.load() == 1 && msSince(start) < 5000)
        std::this_thread::sleep_for(1ms);
    gReentrantInit = nullptr;
    // -1 is the refusal returned when InitNet is called from inside the callback.
    EXPECT_EQ(gReentrantResult.load(), -1);
    // Still connected: the peer's message arrives.
    ASSERT_TRUE(server.send(message(33009, 1, pattern(20, 3))));
    const auto sent = Clock::now();
    while (gRawEvents.load() < 2 && msSince(sent) < 5000)
        std::this_thread::sleep_for(1ms);
    // Two events in all: the connect, and the message that shows the session survived the refused
    // call.
    EXPECT_EQ(gRawEvents.load(), 2);
    // Outside the callback the same call stops the session.
    EXPECT_EQ(mInitNet(nullptr, nullptr), 0);
}

TEST_F(TransportLibrary, StopWhileMessagesStreamInIsSilentAfterwards)
{
    TLoopbackServer server;
    std::vector<uint8_t> addrs = block({server.addr()}, 0);
    ASSERT_EQ(mInitNet(addrs.data(), &rawCallback), 0);
    ASSERT_TRUE(server.accept());
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // Each burst is 50 messages of 32 bytes, written as fast as the socket takes them.
        const QByteArray burst = message(33009, 1, pattern(20, 15)).repeated(50);
        while (!done.load() && server.send(burst)) {
        }
    });
    const auto start = Clock::now();
    // Waits until 500 messages have been handed to the callback, so the stop comes while data is
    // still flowing.
    while (gRawData.load() < 500 && msSince(start) < 5000)
        std::this_thread::sleep_for(1ms);
    EXPECT_GE(gRawData.load(), 500);
    mInitNet(nullptr, nullptr);
    const int after = gRawEvents.load();
    std::this_thread::sleep_for(100ms);
    // No callback may run once InitNet has returned, even with data still arriving.
    EXPECT_EQ(gRawEvents.load(), after);
    done = true;
    writer.join();   // the closed socket ends the writer's sends
}

}  // namespace
