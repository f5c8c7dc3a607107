// One client's conversation with the demo server: parses each request,
// builds its answers (header + body, expand echoed) and keeps the client's
// subscriptions, whose answers are pushed again when their data change.
// It knows nothing of sockets, so tests drive it directly.
#pragma once

#include "net/protocol/WireTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <vector>

namespace demo {

class Market;
class AccountStore;
class SortCache;


class Session {
public:
    Session(Market& market, AccountStore* accounts, SortCache* sortCache);

    // Handles one request; appends its answers (possibly several packets).
    void handle(const TCMDHEAD& head, QByteArrayView body, QList<QByteArray>& out);
    // Appends the pushed answers of subscriptions whose data changed since
    // they were last sent.
    void collectPushes(QList<QByteArray>& out);
    int subscriptionCount() const { return int(subs_.size()); }

    // K-line and trade-detail answers are split into packets of at most
    // this many records (attribute 8 on every packet but the last).
    static constexpr int kBarsPerPacket = 800;
    static constexpr int kTicksPerPacket = 2000;
    static constexpr int kMaxSubscriptions = 64;

private:
    struct Sub {
        TCMDHEAD head;
        QByteArray request;
        uint64_t generation = 0;
        QByteArray lastBody;
        size_t noticePos = 0;
    };

    // Builds the answer body of a list or quote request; false when the
    // request cannot be served.
    bool answerBody(const TCMDHEAD& head, QByteArrayView body, QByteArray& answer);
    void subscribe(const TCMDHEAD& head, QByteArrayView body, const QByteArray& answer);
    void error(const TCMDHEAD& head, QList<QByteArray>& out);

    bool typeList(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool plateMembers(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);
    bool commTypeList(QByteArrayView body, QByteArray& out);
    bool dynaInfo(QByteArrayView body, QByteArray& out);
    bool shortNotices(QByteArrayView body, QByteArray& out, size_t* endPos);
    void kLine(const TCMDHEAD& head, QByteArrayView body, QList<QByteArray>& out);
    void tradeDetails(const TCMDHEAD& head, QByteArrayView body, QList<QByteArray>& out);
    bool account(const TCMDHEAD& head, QByteArrayView body, QByteArray& out);

    Market& m_;
    AccountStore* accounts_;
    SortCache* sort_;
    std::vector<Sub> subs_;
};

}  // namespace demo
