// Accounts, verification codes, watch-list and catalog groups and pop-up
// notices of the demo server, kept in an SQLite database. The protocol's
// password digest is never stored: only a slow salted hash of it (Argon2id),
// checked in constant time. Every statement binds its values.
//
// Guessing is limited: a verification code is cancelled after a few wrong
// tries, and failed logins and resets are counted per account and per peer
// address; over the limit the account or address is refused for a while.
#pragma once

#include "Limits.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace demo {

struct AccountLimits {
    int codeTries = 5;                               // wrong tries that cancel a code
    FailureLimit loginPerAccount{10, 15 * 60 * 1000, 15 * 60 * 1000};
    FailureLimit loginPerPeer{30, 15 * 60 * 1000, 15 * 60 * 1000};
    FailureLimit resetPerAccount{10, 15 * 60 * 1000, 15 * 60 * 1000};
    FailureLimit resetPerPeer{30, 15 * 60 * 1000, 15 * 60 * 1000};
};

class AccountStore {
public:
    explicit AccountStore(const AccountLimits& limits = {}, MsClock clock = wallClockMs);
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // Opens (and creates) the database. At the first start a demo account
    // is created; its name and password are returned through `createdName`
    // and `createdPassword` (empty when the account existed already).
    bool open(const QString& path, QString* error, QString* createdName = nullptr, QString* createdPassword = nullptr);

    static constexpr const char* kDemoUser = "velmora";
    static constexpr const char* kDemoPassword = "demo2468";

    // 34011: 0 free, 1 used. type 0 user name, 1 mobile, 2 e-mail.
    uint8_t accountUsed(uint8_t type, const QString& key);
    // 34012: 0 registered, 1 name (or mobile, e-mail) taken, 97 bad name,
    // 98 bad password digest, 99 bad mobile or e-mail.
    struct Registration {
        QString userName, digest, mobile, email, nick;
        uint8_t sex = 0;
        uint32_t birth = 0, refer = 0;
    };
    uint8_t registerUser(const Registration& r);
    // 34013: 0 with the rights, 2 wrong name or password (or refused while
    // the account or the peer is over its limit of failures).
    uint8_t login(const QString& userName, const QString& digest, int64_t* rights, const QString& peer = {});
    // 34017: 0 and the code (for the log), 1 when no account has the key.
    uint8_t makeCode(uint8_t type, const QString& key, uint32_t* code);
    // 34020: 0 and the account name, 6 wrong, expired or cancelled code (or
    // refused while the account or the peer is over its limit of failures).
    uint8_t resetPassword(uint8_t type, const QString& key, uint32_t code, const QString& newDigest, QString* userName,
                          const QString& peer = {});

    // Groups (kind 0 watch list, 1 catalog). Results: 0 done, 2 not
    // authorised, 32 nothing stored.
    struct Group {
        int64_t version = 0;
        QString name;
        QByteArray payload;
    };
    uint8_t uploadGroup(const QString& user, const QString& digest, uint8_t kind, uint8_t group,
                        const QString& name, const QByteArray& payload, int64_t* newVersion);
    uint8_t downloadGroup(const QString& user, const QString& digest, uint8_t kind, uint8_t group, Group* out);
    uint8_t deleteGroup(const QString& user, const QString& digest, uint8_t kind, uint8_t group);

    struct Notice {
        uint32_t id = 0;
        QString title, content, link, picture;
    };
    // The first notice newer than `lastId`.
    std::optional<Notice> noticeAfter(uint32_t lastId);
    // Stores a notice after the newest; its id (0 when it was not stored).
    uint32_t addNotice(const QString& title, const QString& content, const QString& link, const QString& picture);

    // The database connection, shared with the paper trading tables.
    QString connectionName() const { return conn_; }

    static bool validUserName(const QString& name);
    static bool validDigest(const QString& digest);

    // The stored form of a digest: an Argon2id string; empty on failure.
    static QByteArray hashDigest(const QString& digest);
    static bool verifyDigest(const QByteArray& stored, const QString& digest);

private:
    bool authorised(const QString& user, const QString& digest);
    bool migrate(QString* error);
    QString conn_;
    bool open_ = false;
    MsClock clock_;
    AccountLimits limits_;
    FailureLimiter loginAccount_, loginPeer_, resetAccount_, resetPeer_;
};

}  // namespace demo
