// One client's conversation with the demo server: parses each request,
// builds its answers (header + body, expand echoed) and keeps the client's
// subscriptions, whose answers are pushed again when their data change.
// It knows nothing of sockets, so tests drive it directly.
#pragma once

#include "protocol/WireTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <vector>

namespace demo {

class Market;
class AccountStore;
class SortCache;
class PaperTrade;
class UpdateRelease;

class Session {
public:
    Session(Market& market, AccountStore* accounts, SortCache* sortCache);

    // Handles one request; appends its answers (possibly several packets).
    void handle(const TCMDHEAD& head, QByteArrayView body, QList<QByteArray>& out);
    // Appends the pushed answers of subscriptions whose data changed since
    // they were last sent.
    void collectPushes(QList<QByteArray>& out);
    int subscriptionCount() const { return int(subs_.size()); }
    // The peer address, by which failed logins and resets are also counted.
    void setPeer(const QString& peer) { peer_ = peer; }
    // True once a login on this connection succeeded.
    bool loggedIn() const { return loggedIn_; }
    // Paper trading (39001-39005); without it those requests get 32770.
    void setPaperTrade(PaperTrade* p) { paper_ = p; }
    // The updater's release (33013 "UFileList.xml" and the listed files).
    void setUpdateRelease(const UpdateRelease* r) { release_ = r; }
    static constexpr uint32_t kUpdateFileContext = 0x01000000;

    // K-line and trade-detail answers are split into packets of at most
    // this many records (attribute 8 on every packet but the last).
    static constexpr int kBarsPerPacket = 800;
    static constexpr int kTicksPerPacket = 2000;
    static constexpr int kMaxSubscriptions = 64;
    // Requests are built in an 8192-byte buffer; a client announcing a body
    // far larger than that is dropped.
    static constexpr uint32_t kMaxRequestBody = 64 * 1024;

private:
    // A pushed answer: one per command and request context (expand field),
    // so that several lists of the same command and kind on one page each
    // keep their own. A cancel (33010) names commands; with a context in
    // its header it ends only the subscriptions of that context, without
    // (as the terminal sends it) every subscription of those commands.
    struct Sub {
        TCMDHEAD head;
        QByteArray request;
        uint64_t generation = 0;
        QByteArray lastBody;
        size_t noticePos = 0;
    };

    // One command: a handler that builds the single answer body (false when
    // the request cannot be served), or one that appends several packets.
    using BodyHandler = bool (Session::*)(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    using PacketHandler = void (Session::*)(const TCMDHEAD& head, QByteArrayView body, QList<QByteArray>& out);
    struct Command {
        uint16_t code;
        BodyHandler body;
        PacketHandler packets;
        bool pushable;          // answers again when the data change
    };
    static const Command* commandOf(uint16_t code);

    bool answerBody(const TCMDHEAD& head, QByteArrayView body, QByteArray& answer);
    void subscribe(const TCMDHEAD& head, QByteArrayView body, const QByteArray& answer);
    void cancel(const TCMDHEAD& head, QByteArrayView body);
    void error(const TCMDHEAD& head, QList<QByteArray>& out);

    // Start-up files and snapshots.
    bool classification(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool marketBase(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool codeTable(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool marketQuotes(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool file(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool plateClass(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool marketStockPlates(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool marketDayStats(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    // Quotes, lists and series of securities.
    bool trend(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool typeList(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool plateMembers(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool commTypeList(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool dynaInfo(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool shortNotices(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool noticesFrom(size_t pos, uint16_t num, QByteArray& out);
    bool stockPlates(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool dayStat(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool recentDayStats(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool indexContributors(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool historyMarkers(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool todayMarkers(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    void kLine(const TCMDHEAD& head, QByteArrayView body, QList<QByteArray>& out);
    void tradeDetails(const TCMDHEAD& head, QByteArrayView body, QList<QByteArray>& out);
    // Accounts, groups and notices.
    bool notice(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool accountUsed(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool registerUser(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool login(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool verificationCode(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool resetPassword(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool group(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool trade(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);

    Market& market_;
    AccountStore* accounts_;
    SortCache* sort_;
    PaperTrade* paper_ = nullptr;
    const UpdateRelease* release_ = nullptr;
    std::vector<Sub> subs_;
    QString peer_;
    bool loggedIn_ = false;
};

}  // namespace demo
