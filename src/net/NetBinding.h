// Program side of the transport: loads libNetDLL.so by name at run time,
// fills the address block, and turns the transport's callbacks into Qt events
// posted to one receiver on the main thread.
#pragma once

#include "protocol/WireTypes.h"
#include "transport/NetDLL.h"

#include <QByteArray>
#include <QEvent>
#include <QLibrary>
#include <QList>
#include <QString>

class QObject;

// One transport event as the receiver gets it.
class TNetEvent : public QEvent {
public:
    static constexpr QEvent::Type Data = QEvent::Type(1124);       // payload: the whole message
    static constexpr QEvent::Type Connected = QEvent::Type(1125);  // payload: the TSERVADDR reached
    static constexpr QEvent::Type Lost = QEvent::Type(1126);       // payload: the TSERVADDR that was connected
    static constexpr QEvent::Type NoServer = QEvent::Type(1127);   // no address answered; empty payload

    TNetEvent(QEvent::Type type, QByteArray payload);

    const QByteArray& payload() const { return mPayload; }
    // The address of a Connected or Lost event; all zero when the payload is short.
    TSERVADDR servAddr() const;

private:
    QByteArray mPayload;
};

// The transport as seen by a program. There is one transport per process,
// so connect/disconnect act on it whichever binding calls them, and the
// receiver is process-wide too. Without the library (or one of its exports)
// every operation does nothing.
class TNetBinding {
public:
    // Loads libNetDLL.so from the program folder.
    TNetBinding();
    // Loads the library at `libraryPath`.
    explicit TNetBinding(const QString& libraryPath);
    // Stops the transport when the library was loaded.
    ~TNetBinding();

    TNetBinding(const TNetBinding&) = delete;
    TNetBinding& operator=(const TNetBinding&) = delete;

    static QString defaultLibraryPath();

    bool isLoaded() const { return mInitNet != nullptr && mNetAsk != nullptr; }

    // Starts connecting to the addresses in order (at most the three the block
    // holds), `timeOutSec` seconds each (0 = the transport's default). Any
    // earlier connection is dropped first, and events still on their way
    // from it are discarded. False when the library is missing.
    bool connect(const QList<TSERVADDR>& addrs, uint8_t timeOutSec = 0);
    // Stops the transport; no event of it reaches the receiver afterwards.
    void disconnect();
    // Hands one request (header plus m_nLen body bytes) to the transport,
    // which has copied it when this returns.
    void ask(const uint8_t* buf);

    // The object that gets the TNetEvents; it must live on the main thread.
    // Events arriving while none is set are dropped.
    static void setReceiver(QObject* receiver);

    // An address entry: the host text (at most 31 bytes kept) and port.
    static TSERVADDR makeAddr(const QString& host, quint16 port);

private:
    void load(const QString& path);

    QLibrary mLib;
    InitNetFunc mInitNet = nullptr;
    NetAskFunc mNetAsk = nullptr;
};
