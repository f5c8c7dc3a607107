// The demo server's web side: the pages the terminal's browser shows (home,
// close picture list, help, hot keys, third-party login, user centre,
// information pages, F10 pages, the forum's answers and pages, the stock
// plan page) generated from the demo market, on loopback.
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>

class QHttpServer;
class QHttpServerResponder;
class QHttpServerResponse;

namespace demo {

class AccountStore;
class Market;
struct Faults;
struct Security;

class DemoWeb : public QObject {
    Q_OBJECT
public:
    // accounts may be nullptr (then no page accepts a token or a login);
    // salt: the terminal's password salt, for the login page's digest.
    DemoWeb(const Market& market, AccountStore* accounts, QString salt, QObject* parent = nullptr);
    ~DemoWeb() override;
    // port 0: any free port. False with a message when it cannot listen.
    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const { return port_; }
    QString base() const;

    // The forum's answer for a code: a JSON array (empty for some codes,
    // malformed for one, see forumJson()).
    QByteArray forumJson(const QString& code) const;
    static QString malformedForumCode() { return QStringLiteral("600004"); }
    // A security's News, Report or Notice feed.
    QByteArray feedXml(const Security& s, const QString& type) const;
    // Today's information mines of a market ("SH" or "SZ") as the
    // information service's "CurMine.ind": one line "date,code,kind,id,title"
    // per marker of the day that the quote server sends (33032).
    QByteArray curMine(const QString& market) const;

    // The user a web token (as in an address, percent-encoded) belongs to;
    // empty when it is not an account's current credential.
    QString tokenUser(const QString& token);

    // The quote server's fault switches: their feed delay holds back the
    // answers of the news feeds (to test stale answers). nullptr: none.
    void useFaults(const Faults* faults) { faults_ = faults; }
    // Feed requests received so far (answered or still held back).
    int feedRequests() const { return feedRequests_; }
    // Tests only: also serve the archives that try to escape their folder
    // and one whose answer is held back (see BrokerArchives.h).
    void serveTestArchives(bool on) { testArchives_ = on; }
    // Requests for broker program archives so far.
    int archiveRequests() const { return archiveRequests_; }

private:
    void routes();
    // Answers a feed request now, or after the feed delay when one is set.
    void answerFeed(QHttpServerResponse&& response, QHttpServerResponder&& responder);
    // Writes the answer after delayMs, if the client still waits then.
    void answerLater(QHttpServerResponse&& response, QHttpServerResponder&& responder, int delayMs);
    const Market& market_;
    AccountStore* accounts_;
    QString salt_;
    std::unique_ptr<QHttpServer> http_;
    quint16 port_ = 0;
    QHash<QString, QString> tokens_;   // checked tokens and their users
    const Faults* faults_ = nullptr;
    int feedRequests_ = 0;
    bool testArchives_ = false;
    int archiveRequests_ = 0;
};

}  // namespace demo
