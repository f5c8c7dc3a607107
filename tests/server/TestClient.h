// A small quote-protocol client over TCP for the server tests: sends
// requests built by the wire library and collects whole answers, running the
// event loop (the server lives on the same thread) while it waits.
#pragma once

#include "protocol/Requests.h"
#include "protocol/Responses.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>

#include <functional>

struct Answer {
    TCMDHEAD head;
    QByteArray body;
    wire::Message msg() const
    {
        wire::Message m;
        m.head = head;
        m.body = reinterpret_cast<const uint8_t*>(body.constData());
        m.len = size_t(body.size());
        return m;
    }
};

class TestClient {
public:
    bool connectTo(quint16 port)
    {
        sock_.connectToHost(QStringLiteral("127.0.0.1"), port);
        return spinUntil([&] { return sock_.state() == QAbstractSocket::ConnectedState; }, 3000);
    }
    bool connected() const { return sock_.state() == QAbstractSocket::ConnectedState; }
    void send(const wire::RequestBuffer& b) { sock_.write(b.view().toByteArray()); }
    void sendRaw(const QByteArray& bytes) { sock_.write(bytes); }

    // Runs the event loop until pred() or the time is up.
    bool spinUntil(const std::function<bool()>& pred, int ms)
    {
        QDeadlineTimer dl(ms);
        while (!pred()) {
            if (dl.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            read();
        }
        return true;
    }
    // Waits for the next answer with this command (other answers are kept).
    bool next(uint16_t cmd, Answer& out, int ms = 5000)
    {
        auto find = [&] {
            for (int i = 0; i < inbox_.size(); ++i)
                if (inbox_[i].head.m_wCmdType == cmd) { out = inbox_.takeAt(i); return true; }
            return false;
        };
        return spinUntil(find, ms);
    }
    // Sends and waits for the first answer of the same command (or 32770).
    bool ask(const wire::RequestBuffer& b, Answer& out, int ms = 5000)
    {
        const uint16_t cmd = b.head().m_wCmdType;
        send(b);
        auto find = [&] {
            for (int i = 0; i < inbox_.size(); ++i)
                if (inbox_[i].head.m_wCmdType == cmd || inbox_[i].head.m_wCmdType == wire::cmdError) {
                    out = inbox_.takeAt(i);
                    return true;
                }
            return false;
        };
        return spinUntil(find, ms);
    }
    QList<Answer>& inbox() { return inbox_; }

private:
    void read()
    {
        buf_ += sock_.readAll();
        while (buf_.size() >= 12) {
            TCMDHEAD h;
            const uint8_t* p = reinterpret_cast<const uint8_t*>(buf_.constData());
            h.m_wCmdType = wire::ld16(p);
            h.m_wAttr = wire::ld16(p + 2);
            h.m_nLen = wire::ld32(p + 4);
            h.m_nExpandInfo = wire::ld32(p + 8);
            if (buf_.size() < qsizetype(12 + h.m_nLen)) return;
            inbox_.push_back({h, buf_.mid(12, qsizetype(h.m_nLen))});
            buf_.remove(0, qsizetype(12 + h.m_nLen));
        }
    }
    QTcpSocket sock_;
    QByteArray buf_;
    QList<Answer> inbox_;
};
