/*
 * Loads a transport shared library at run time and turns its callbacks into Qt events for one
 * registered receiver. load resolves InitNet and NetAsk; connect packs as many server addresses as
 * the wire block has room for and restarts the transport with netCallback. Callbacks arrive on the
 * transport thread, are copied and queued onto the application object's thread, and are posted as
 * TNetEvent only if no stop came in between, which the shared generation counter detects. The
 * receiver slot is mutex-guarded because both threads read it.
 */
#include "net/NetBinding.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

namespace {

// The registered receiver. Kept on the heap for the life of the process so
// that a transport callback during shutdown never meets a destroyed mutex.
struct TReceiverSlot {
    QMutex lock;
    QPointer<QObject> receiver;
};

TReceiverSlot& receiverSlot()
{
    static auto* slot = new TReceiverSlot;
    return *slot;
}

QPointer<QObject> currentReceiver()
{
    TReceiverSlot& slot = receiverSlot();
    QMutexLocker lock(&slot.lock);
    return slot.receiver;
}

// Bumped whenever the transport is stopped: events posted before carry the
// old value and are discarded on the main thread.
std::atomic<quint32> gGeneration{0};

void postToReceiver(QEvent::Type type, const QByteArray& payload, quint32 generation)
{
    // Runs on the main thread after the queue; if the callback captured 3 and a disconnect has
    // since made it 4, the event is dropped.
    if (generation != gGeneration.load())
        return;
    // Looked up again because the receiver may have changed or been destroyed while the call was
    // queued.
    const QPointer<QObject> receiver = currentReceiver();
    if (!receiver)
        return;
    QCoreApplication::postEvent(receiver.data(), new TNetEvent(type, payload));
}

// Runs on the transport thread: copy what the event carries and hand it to
// the main thread, where the receiver is looked up again.
void netCallback(int iType, void* pData, int nLen)
{
    QEvent::Type type;
    switch (iType) {
    case netData: type = TNetEvent::Data; break;
    case netConnected: type = TNetEvent::Connected; break;
    case netLost: type = TNetEvent::Lost; break;
    case netNoServer: type = TNetEvent::NoServer; break;
    default: return;
    }
    // An early check that skips the copy and the queueing when nobody is registered.
    if (currentReceiver().isNull())
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QByteArray payload;
    if (pData && nLen > 0)
        payload = QByteArray(static_cast<const char*>(pData), nLen);
    const quint32 generation = gGeneration.load();
    QMetaObject::invokeMethod(
        app, [type, payload, generation] { postToReceiver(type, payload, generation); },
        Qt::QueuedConnection);
}

}  // namespace

TNetEvent::TNetEvent(QEvent::Type type, QByteArray payload)
    : QEvent(type), mPayload(std::move(payload))
{
}

TSERVADDR TNetEvent::servAddr() const
{
    TSERVADDR addr{};
    // A payload shorter than one address yields an all-zero address.
    if (mPayload.size() >= qsizetype(sizeof addr))
        std::memcpy(&addr, mPayload.constData(), sizeof addr);
    return addr;
}

TNetBinding::TNetBinding()
{
    load(defaultLibraryPath());
}

TNetBinding::TNetBinding(const QString& libraryPath)
{
    load(libraryPath);
}

TNetBinding::~TNetBinding()
{
    disconnect();
}

QString TNetBinding::defaultLibraryPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libNetDLL.so");
}

void TNetBinding::load(const QString& path)
{
    mLib.setFileName(path);
    if (!mLib.load()) {
        qWarning("Transport library not loaded: %s", qPrintable(mLib.errorString()));
        return;
    }
    auto initNet = reinterpret_cast<InitNetFunc>(mLib.resolve("InitNet"));
    auto netAsk = reinterpret_cast<NetAskFunc>(mLib.resolve("NetAsk"));
    if (!initNet || !netAsk) {
        qWarning("Transport library %s lacks InitNet or NetAsk", qPrintable(path));
        // On a missing symbol the function pointers stay unset and the library is released.
        mLib.unload();
        return;
    }
    mInitNet = initNet;
    mNetAsk = netAsk;
}

bool TNetBinding::connect(const QList<TSERVADDR>& addrs, uint8_t timeOutSec)
{
    if (!isLoaded())
        return false;
    constexpr qsizetype kRoom = qsizetype((wire::kMulServAddrSize - offsetof(TMULSERVADDR, m_ServAddr)) / sizeof(TSERVADDR));
    // Extra addresses are cut off: with room for 3 and 5 given, only the first 3 are sent.
    const qsizetype count = std::min(addrs.size(), kRoom);
    if (addrs.size() > kRoom)
        qWarning("Only the first %d of %d server addresses are used", int(kRoom), int(addrs.size()));

    // Zero-filled so unused address slots and padding reach the transport as zeros.
    uint8_t block[wire::kMulServAddrSize] = {};
    const int32_t num = int32_t(count);
    // Written by memcpy at the layout offsets, so the block needs no alignment.
    std::memcpy(block + offsetof(TMULSERVADDR, m_nNum), &num, sizeof num);
    block[offsetof(TMULSERVADDR, m_ucTimeOut)] = timeOutSec;
    if (count > 0)
        std::memcpy(block + offsetof(TMULSERVADDR, m_ServAddr), addrs.constData(), size_t(count) * sizeof(TSERVADDR));

    // Stop the old run first so that nothing of it outlives the new generation.
    mInitNet(nullptr, nullptr);
    ++gGeneration;
    // The generation is bumped between stop and start, so events of the old run are dropped; true
    // only when InitNet returns 0.
    return mInitNet(block, &netCallback) == 0;
}

void TNetBinding::disconnect()
{
    if (!isLoaded())
        return;
    mInitNet(nullptr, nullptr);
    ++gGeneration;
}

void TNetBinding::ask(const uint8_t* buf)
{
    if (!isLoaded() || !buf)
        return;
    // NetAsk takes a non-const pointer, hence the cast.
    mNetAsk(const_cast<uint8_t*>(buf));
}

void TNetBinding::setReceiver(QObject* receiver)
{
    TReceiverSlot& slot = receiverSlot();
    QMutexLocker lock(&slot.lock);
    // The QPointer turns null by itself when the receiver is destroyed.
    slot.receiver = receiver;
}

TSERVADDR TNetBinding::makeAddr(const QString& host, quint16 port)
{
    TSERVADDR addr{};
    const QByteArray text = host.toLocal8Bit();
    // At most one byte less than the field is copied, so the zeroed last byte stays a terminator
    // and longer hosts are truncated.
    std::memcpy(addr.m_szSerIp, text.constData(), std::min<size_t>(size_t(text.size()), sizeof addr.m_szSerIp - 1));
    addr.m_nPort = port;
    return addr;
}
