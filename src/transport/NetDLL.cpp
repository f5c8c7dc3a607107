// The transport behind InitNet / NetAsk: one I/O thread per InitNet, plain
// non-blocking POSIX sockets, an eventfd to wake the thread. On the wire every
// message is its 12-byte header followed by m_nLen body bytes, nothing else.
#include "transport/NetDLL.h"

#include "protocol/WireTypes.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// At most this many addresses are taken from a block.
constexpr int kMaxAddresses = 64;
// Seconds per address when the block leaves m_ucTimeOut at 0.
constexpr int kDefaultTimeOutSec = 5;
// Keep-alive: first probe after 20 s of silence, then every 5 s; four missed
// probes drop the connection, so a silent dead peer is noticed within 40 s.
// Data left unacknowledged for 60 s drops it as well.
constexpr int kKeepIdleSec = 20;
constexpr int kKeepIntervalSec = 5;
constexpr int kKeepCount = 4;
constexpr unsigned kUserTimeoutMs = 60000;
constexpr size_t kReadChunk = 64 * 1024;
// Request bytes accepted but not yet handed to the socket are capped; beyond
// this NetAsk refuses until the peer has taken some.
constexpr size_t kMaxQueuedBytes = 64u * 1024u * 1024u;
// How often a pending name lookup is checked.
constexpr int kLookupPollMs = 20;

void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "NetDLL: %s\n", text);
}

// The transport thread that is inside the program's callback, if any. A
// process-wide value rather than a thread_local: this library is loaded at
// run time, and the dynamic TLS of loaded modules trips the leak checker of
// our sanitizer builds. One session runs at a time, so one value is enough.
std::atomic<std::thread::id> gCallbackThread{};

bool inCallback()
{
    return gCallbackThread.load() == std::this_thread::get_id();
}

std::string hostText(const TSERVADDR& addr)
{
    return std::string(addr.m_szSerIp, strnlen(addr.m_szSerIp, sizeof addr.m_szSerIp));
}

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, INT_MAX));
}

// Owns one socket descriptor.
class TSocket {
public:
    TSocket() = default;
    explicit TSocket(int fd) : mFd(fd) {}
    ~TSocket() { reset(); }
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;
    TSocket(TSocket&& other) noexcept : mFd(other.mFd) { other.mFd = -1; }
    TSocket& operator=(TSocket&& other) noexcept
    {
        if (this != &other) {
            reset();
            mFd = other.mFd;
            other.mFd = -1;
        }
        return *this;
    }
    int fd() const { return mFd; }
    bool valid() const { return mFd >= 0; }
    void reset()
    {
        if (mFd >= 0)
            ::close(mFd);
        mFd = -1;
    }

private:
    int mFd = -1;
};

// One run of the transport: the addresses of one InitNet, the thread that
// works through them and the connection it keeps.
class TSession {
public:
    TSession(NetCallback callback, std::vector<TSERVADDR> addrs, int timeOutSec)
        : mCallback(callback), mAddrs(std::move(addrs)), mTimeOut(std::chrono::seconds(timeOutSec))
    {
    }
    ~TSession()
    {
        if (mWakeFd >= 0)
            ::close(mWakeFd);
    }
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    bool start()
    {
        mWakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (mWakeFd < 0) {
            logError("cannot create the wake-up descriptor: %s", std::strerror(errno));
            return false;
        }
        try {
            mThread = std::thread([this] { run(); });
        } catch (const std::exception& e) {
            logError("cannot start the transport thread: %s", e.what());
            return false;
        }
        return true;
    }

    // Ends the thread; no callback comes once this has returned.
    void stop()
    {
        mStop.store(true);
        wake();
        if (mThread.joinable())
            mThread.join();
    }

    int enqueue(const uint8_t* data, size_t size)
    {
        {
            std::lock_guard lock(mQueueLock);
            if (!mAccepting)
                return -1;
            if (mQueuedBytes + size > kMaxQueuedBytes) {
                logError("NetAsk refused: %zu bytes already wait to be sent", mQueuedBytes);
                return -1;
            }
            mQueue.emplace_back(data, data + size);
            mQueuedBytes += size;
        }
        wake();
        return 0;
    }

private:
    enum class TEnd { Lost, Stopped };

    void run()
    {
        bool connected = false;
        TSERVADDR reached{};
        try {
            TSocket sock;
            for (const TSERVADDR& addr : mAddrs) {
                if (mStop.load())
                    break;
                sock = connectAddress(addr);
                if (sock.valid()) {
                    reached = addr;
                    break;
                }
            }
            if (mStop.load()) {
                closeQueue();
                return;
            }
            if (!sock.valid()) {
                closeQueue();
                notify(netNoServer, nullptr, 0);
                return;
            }
            tuneSocket(sock.fd());
            connected = true;
            TSERVADDR report = reached;
            notify(netConnected, &report, int(sizeof report));
            const TEnd end = serve(sock.fd());
            sock.reset();
            closeQueue();
            if (end == TEnd::Lost) {
                report = reached;
                notify(netLost, &report, int(sizeof report));
            }
        } catch (const std::exception& e) {
            logError("transport thread failed: %s", e.what());
            closeQueue();
            if (connected)
                notify(netLost, &reached, int(sizeof reached));
            else
                notify(netNoServer, nullptr, 0);
        }
    }

    void notify(int type, void* data, int size)
    {
        if (mStop.load())
            return;
        gCallbackThread.store(std::this_thread::get_id());
        mCallback(type, data, size);
        gCallbackThread.store(std::thread::id{});
    }

    // Tries one configured address within the time-out: the name lookup and
    // every address it yields share the same deadline.
    TSocket connectAddress(const TSERVADDR& addr)
    {
        const std::string host = hostText(addr);
        if (host.empty() || addr.m_nPort == 0) {
            logError("skipping the incomplete address \"%s\" port %u", host.c_str(), unsigned(addr.m_nPort));
            return {};
        }
        const auto deadline = Clock::now() + mTimeOut;
        addrinfo* list = resolve(host, addr.m_nPort, deadline);
        if (!list)
            return {};
        TSocket sock;
        for (addrinfo* ai = list; ai && !sock.valid() && !mStop.load(); ai = ai->ai_next)
            sock = connectTo(*ai, deadline);
        ::freeaddrinfo(list);
        if (!sock.valid() && !mStop.load())
            logError("cannot reach %s port %u", host.c_str(), unsigned(addr.m_nPort));
        return sock;
    }

    addrinfo* resolve(const std::string& host, uint16_t port, Clock::time_point deadline)
    {
        const std::string service = std::to_string(port);
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
        addrinfo* list = nullptr;
        if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) == 0)
            return list;
        return resolveName(host, service, deadline);
    }

    // A host name is looked up in the background so that a stop or the
    // time-out does not wait for the resolver.
    addrinfo* resolveName(const std::string& host, const std::string& service, Clock::time_point deadline)
    {
        struct TLookup {
            std::string host;
            std::string service;
            addrinfo hints{};
            gaicb request{};
        };
        auto* lookup = new TLookup{host, service};
        lookup->hints.ai_family = AF_UNSPEC;
        lookup->hints.ai_socktype = SOCK_STREAM;
        lookup->hints.ai_protocol = IPPROTO_TCP;
        lookup->hints.ai_flags = AI_NUMERICSERV;
        lookup->request.ar_name = lookup->host.c_str();
        lookup->request.ar_service = lookup->service.c_str();
        lookup->request.ar_request = &lookup->hints;
        gaicb* requests[1] = {&lookup->request};
        if (const int rc = ::getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr); rc != 0) {
            logError("cannot look up \"%s\": %s", host.c_str(), ::gai_strerror(rc));
            delete lookup;
            return nullptr;
        }
        for (;;) {
            const int status = ::gai_error(&lookup->request);
            if (status != EAI_INPROGRESS) {
                addrinfo* result = status == 0 ? lookup->request.ar_result : nullptr;
                if (status != 0)
                    logError("cannot look up \"%s\": %s", host.c_str(), ::gai_strerror(status));
                delete lookup;
                return result;
            }
            const int left = remainingMs(deadline);
            if (left <= 0 || !waitForWake(std::min(left, kLookupPollMs)))
                break;
        }
        if (!mStop.load())
            logError("looking up \"%s\" timed out", host.c_str());
        const int cancelled = ::gai_cancel(&lookup->request);
        if (cancelled == EAI_ALLDONE) {
            if (lookup->request.ar_result)
                ::freeaddrinfo(lookup->request.ar_result);
            delete lookup;
        } else if (cancelled == EAI_CANCELED) {
            delete lookup;
        }
        // Otherwise the resolver still works on the record: it is left to it.
        return nullptr;
    }

    TSocket connectTo(const addrinfo& ai, Clock::time_point deadline)
    {
        TSocket sock(::socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol));
        if (!sock.valid())
            return {};
        if (::connect(sock.fd(), ai.ai_addr, ai.ai_addrlen) == 0)
            return sock;
        if (errno != EINPROGRESS && errno != EINTR)
            return {};
        for (;;) {
            const int left = remainingMs(deadline);
            if (left <= 0)
                return {};
            pollfd fds[2] = {{sock.fd(), POLLOUT, 0}, {mWakeFd, POLLIN, 0}};
            if (::poll(fds, 2, left) < 0) {
                if (errno == EINTR)
                    continue;
                return {};
            }
            if (fds[1].revents != 0) {
                drainWake();
                if (mStop.load())
                    return {};
            }
            if (fds[0].revents != 0) {
                int error = 0;
                socklen_t len = sizeof error;
                if (::getsockopt(sock.fd(), SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0)
                    return {};
                return sock;
            }
        }
    }

    static void tuneSocket(int fd)
    {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleSec, sizeof kKeepIdleSec);
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalSec, sizeof kKeepIntervalSec);
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount);
        ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUserTimeoutMs, sizeof kUserTimeoutMs);
    }

    // Moves data both ways until the connection ends or the session stops.
    TEnd serve(int fd)
    {
        std::deque<std::vector<uint8_t>> out;
        size_t outPos = 0;
        std::vector<uint8_t> pending;   // the start of a message not yet complete
        std::vector<uint8_t> chunk(kReadChunk);
        for (;;) {
            takeQueued(out);
            const short events = short(POLLIN | (out.empty() ? 0 : POLLOUT));
            pollfd fds[2] = {{fd, events, 0}, {mWakeFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                logError("waiting on the connection failed: %s", std::strerror(errno));
                return TEnd::Lost;
            }
            if (fds[1].revents != 0) {
                drainWake();
                if (mStop.load())
                    return TEnd::Stopped;
            }
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
                if (n == 0)
                    return TEnd::Lost;   // the server closed the connection
                if (n < 0) {
                    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                        logError("connection lost: %s", std::strerror(errno));
                        return TEnd::Lost;
                    }
                } else {
                    if (!consume(pending, chunk.data(), size_t(n)))
                        return TEnd::Lost;
                    if (mStop.load())
                        return TEnd::Stopped;
                }
            }
            if (fds[0].revents & POLLOUT) {
                size_t sent = 0;
                const bool ok = flush(fd, out, outPos, sent);
                markSent(sent);
                if (!ok)
                    return TEnd::Lost;
            }
        }
    }

    // Adds received bytes and delivers every message they complete.
    bool consume(std::vector<uint8_t>& pending, const uint8_t* data, size_t size)
    {
        size_t used = 0;
        bool ok = true;
        if (pending.empty()) {
            ok = deliver(data, size, used);
            if (ok)
                pending.assign(data + used, data + size);
        } else {
            pending.insert(pending.end(), data, data + size);
            ok = deliver(pending.data(), pending.size(), used);
            pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(used));
        }
        if (ok && pending.size() >= wire::kHeadSize) {
            TCMDHEAD head;
            std::memcpy(&head, pending.data(), sizeof head);
            pending.reserve(wire::kHeadSize + head.m_nLen);
        }
        return ok;
    }

    // Hands each whole message in the bytes to the callback; `used` is the
    // number of bytes taken. False on a header no peer may send.
    bool deliver(const uint8_t* data, size_t size, size_t& used)
    {
        used = 0;
        while (size - used >= wire::kHeadSize && !mStop.load()) {
            TCMDHEAD head;
            std::memcpy(&head, data + used, sizeof head);
            if (head.m_nLen > wire::kMaxMessageBody) {
                logError("message %u announces a body of %u bytes (limit %u): dropping the connection",
                         unsigned(head.m_wCmdType), unsigned(head.m_nLen), unsigned(wire::kMaxMessageBody));
                return false;
            }
            const size_t total = wire::kHeadSize + head.m_nLen;
            if (size - used < total)
                break;
            notify(netData, const_cast<uint8_t*>(data + used), int(total));
            used += total;
        }
        return true;
    }

    // Sends what the socket takes; `sent` counts the bytes handed over.
    bool flush(int fd, std::deque<std::vector<uint8_t>>& out, size_t& outPos, size_t& sent)
    {
        while (!out.empty()) {
            const std::vector<uint8_t>& msg = out.front();
            const ssize_t n = ::send(fd, msg.data() + outPos, msg.size() - outPos, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return true;
                if (errno == EINTR)
                    continue;
                logError("sending failed: %s", std::strerror(errno));
                return false;
            }
            outPos += size_t(n);
            sent += size_t(n);
            if (outPos == msg.size()) {
                out.pop_front();
                outPos = 0;
            }
        }
        return true;
    }

    void takeQueued(std::deque<std::vector<uint8_t>>& out)
    {
        std::lock_guard lock(mQueueLock);
        while (!mQueue.empty()) {
            out.push_back(std::move(mQueue.front()));
            mQueue.pop_front();
        }
    }

    // Bytes taken over by the socket no longer count against the cap; what the
    // I/O thread holds but has not sent still does.
    void markSent(size_t sent)
    {
        if (sent == 0)
            return;
        std::lock_guard lock(mQueueLock);
        mQueuedBytes -= std::min(sent, mQueuedBytes);
    }

    // The connection is over: what waits is dropped and nothing more is taken.
    void closeQueue()
    {
        std::lock_guard lock(mQueueLock);
        mAccepting = false;
        mQueue.clear();
        mQueuedBytes = 0;
    }

    void wake()
    {
        const uint64_t one = 1;
        if (mWakeFd >= 0)
            (void)!::write(mWakeFd, &one, sizeof one);
    }

    void drainWake()
    {
        uint64_t count = 0;
        (void)!::read(mWakeFd, &count, sizeof count);
    }

    // Sleeps up to `ms` or until woken; false once the session is stopping.
    bool waitForWake(int ms)
    {
        pollfd fd = {mWakeFd, POLLIN, 0};
        if (::poll(&fd, 1, ms) > 0)
            drainWake();
        return !mStop.load();
    }

    const NetCallback mCallback;
    const std::vector<TSERVADDR> mAddrs;
    const Clock::duration mTimeOut;
    int mWakeFd = -1;
    std::atomic<bool> mStop{false};
    std::thread mThread;

    std::mutex mQueueLock;
    std::deque<std::vector<uint8_t>> mQueue;
    size_t mQueuedBytes = 0;   // accepted by NetAsk and not yet sent, queued or taken
    bool mAccepting = true;
};

// The process-wide transport behind the two exports.
class TTransport {
public:
    ~TTransport()
    {
        std::lock_guard control(mControl);
        stopSession();
    }

    int init(const void* pAddr, NetCallback callback)
    {
        if (inCallback()) {
            logError("InitNet refused inside the transport callback");
            return -1;
        }
        std::lock_guard control(mControl);
        stopSession();
        if (!pAddr)
            return 0;
        if (!callback) {
            logError("InitNet refused: no callback given");
            return -1;
        }
        const auto* block = static_cast<const uint8_t*>(pAddr);
        int32_t count = 0;
        int32_t proxyType = 0;
        std::memcpy(&count, block + offsetof(TMULSERVADDR, m_nNum), sizeof count);
        std::memcpy(&proxyType, block + offsetof(TMULSERVADDR, m_nProxyType), sizeof proxyType);
        const uint8_t timeOut = block[offsetof(TMULSERVADDR, m_ucTimeOut)];
        if (count < 0 || count > kMaxAddresses) {
            logError("address block holds %d addresses, using at most %d", int(count), kMaxAddresses);
            count = std::clamp<int32_t>(count, 0, kMaxAddresses);
        }
        if (proxyType != 0)
            logError("proxy type %d is not supported, connecting directly", int(proxyType));
        std::vector<TSERVADDR> addrs(static_cast<size_t>(count));
        if (count > 0)
            std::memcpy(addrs.data(), block + offsetof(TMULSERVADDR, m_ServAddr), addrs.size() * sizeof(TSERVADDR));
        auto session = std::make_shared<TSession>(callback, std::move(addrs),
                                                  timeOut != 0 ? int(timeOut) : kDefaultTimeOutSec);
        if (!session->start())
            return -1;
        std::lock_guard lock(mSessionLock);
        mSession = std::move(session);
        return 0;
    }

    int ask(const void* pBuf)
    {
        if (!pBuf) {
            logError("NetAsk refused: no buffer given");
            return -1;
        }
        TCMDHEAD head;
        std::memcpy(&head, pBuf, sizeof head);
        if (head.m_nLen > wire::kMaxMessageBody) {
            logError("NetAsk refused: command %u announces a body of %u bytes (limit %u)",
                     unsigned(head.m_wCmdType), unsigned(head.m_nLen), unsigned(wire::kMaxMessageBody));
            return -1;
        }
        std::shared_ptr<TSession> session;
        {
            std::lock_guard lock(mSessionLock);
            session = mSession;
        }
        if (!session)
            return -1;
        return session->enqueue(static_cast<const uint8_t*>(pBuf), wire::kHeadSize + head.m_nLen);
    }

private:
    // Caller holds mControl.
    void stopSession()
    {
        std::shared_ptr<TSession> old;
        {
            std::lock_guard lock(mSessionLock);
            old.swap(mSession);
        }
        if (old)
            old->stop();
    }

    std::mutex mControl;       // one InitNet at a time
    std::mutex mSessionLock;   // guards mSession for NetAsk
    std::shared_ptr<TSession> mSession;
};

TTransport gTransport;

}  // namespace

extern "C" int InitNet(void* pAddr, NetCallback cb)
{
    try {
        return gTransport.init(pAddr, cb);
    } catch (const std::exception& e) {
        logError("InitNet failed: %s", e.what());
        return -1;
    }
}

extern "C" int NetAsk(void* pBuf)
{
    try {
        return gTransport.ask(pBuf);
    } catch (const std::exception& e) {
        logError("NetAsk failed: %s", e.what());
        return -1;
    }
}
