/*
 * Keeps user accounts, reset codes, per-user groups and notices in one named SQLite connection,
 * with passwords stored only as libsodium Argon2id strings. The caller must run open first: it
 * creates the tables, runs migrate, sets open_ and seeds the demo account and first notice, and
 * most methods refuse or report "used" until then. Login and reset failures are counted in four
 * FailureLimiters that read the shared clock_. The group methods re-run login through authorised,
 * so a bad digest there also counts as a failed login.
 */
#include "Accounts.h"

#include "protocol/Auth.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <sodium.h>

namespace demo {

namespace {

// A code is rejected and deleted by resetPassword once more than this many seconds have passed
// since makeCode stored it.
constexpr int kCodeLifetimeSecs = 600;

// Argon2id at two passes over 19 MiB: about 20-40 ms a check here, slow
// enough to make guessing from a leaked file costly, quick enough for logins.
constexpr unsigned long long kHashOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kHashMem = 19u * 1024 * 1024;

// Logs the failing step under the given label and reports false, so callers can treat an SQL error
// the same as "no row".
bool exec(QSqlQuery& q, const char* what)
{
    if (q.exec()) return true;
    qWarning("accounts: %s failed: %s", what, qPrintable(q.lastError().text()));
    return false;
}

// A stored value without this prefix, such as a digest that was never hashed, never verifies.
bool isHash(const QByteArray& stored) { return stored.startsWith("$argon2"); }

}  // namespace

// The UUID makes each store's connection name unique in Qt's global connection registry. The four
// limiters keep the address of this object's clock_, which is why clock_ is declared before them
// and why the class cannot be copied.
AccountStore::AccountStore(const AccountLimits& limits, MsClock clock)
    : conn_(QStringLiteral("demo-accounts-") + QUuid::createUuid().toString(QUuid::Id128)),
      clock_(std::move(clock)),
      limits_(limits),
      loginAccount_(limits.loginPerAccount, &clock_),
      loginPeer_(limits.loginPerPeer, &clock_),
      resetAccount_(limits.resetPerAccount, &clock_),
      resetPeer_(limits.resetPerPeer, &clock_)
{
}

QByteArray AccountStore::hashDigest(const QString& digest)
{
    // sodium_init returns 0, or 1 when libsodium is already initialised, so only a negative result
    // is a failure.
    if (sodium_init() < 0) return {};
    const QByteArray pw = digest.toLatin1();
    char out[crypto_pwhash_STRBYTES];
    // crypto_pwhash_str adds a random salt and writes a NUL-terminated string, so the same digest
    // hashes to a different string on each call.
    if (crypto_pwhash_str(out, pw.constData(), size_t(pw.size()), kHashOps, kHashMem) != 0) return {};
    return QByteArray(out);
}

bool AccountStore::verifyDigest(const QByteArray& stored, const QString& digest)
{
    if (sodium_init() < 0 || !isHash(stored)) return false;
    const QByteArray pw = digest.toLatin1();
    // The limits and salt are read back from the stored string, so hashes made with other limits
    // still verify.
    return crypto_pwhash_str_verify(stored.constData(), pw.constData(), size_t(pw.size())) == 0;
}

AccountStore::~AccountStore()
{
    // The inner scope destroys the QSqlDatabase handle before removeDatabase runs; otherwise Qt
    // warns that the connection is still in use.
    if (QSqlDatabase::contains(conn_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(conn_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(conn_);
    }
}

bool AccountStore::open(const QString& path, QString* error, QString* createdName, QString* createdPassword)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn_);
    db.setDatabaseName(path);
    if (!db.open()) {
        if (error) *error = db.lastError().text();
        return false;
    }
    static const char* schema[] = {
        "PRAGMA secure_delete = ON",
        "CREATE TABLE IF NOT EXISTS users (name TEXT PRIMARY KEY, pwhash TEXT NOT NULL, mobile TEXT, email TEXT,"
        " nick TEXT, sex INTEGER, birth INTEGER, refer INTEGER, rights INTEGER NOT NULL DEFAULT 1, created INTEGER)",
        "CREATE TABLE IF NOT EXISTS codes (key TEXT PRIMARY KEY, code INTEGER NOT NULL, created INTEGER NOT NULL,"
        " tries INTEGER NOT NULL DEFAULT 0)",
        "CREATE TABLE IF NOT EXISTS groups (user TEXT NOT NULL, kind INTEGER NOT NULL, grp INTEGER NOT NULL,"
        " name TEXT, version INTEGER NOT NULL, payload BLOB, PRIMARY KEY (user, kind, grp))",
        "CREATE TABLE IF NOT EXISTS notices (id INTEGER PRIMARY KEY, title TEXT, content TEXT, link TEXT, picture TEXT)",
    };
    for (const char* sql : schema) {
        QSqlQuery q(db);
        if (!q.exec(QString::fromLatin1(sql))) {
            if (error) *error = q.lastError().text();
            return false;
        }
    }
    // open_ must be set before seeding: registerUser calls accountUsed, which answers "used" while
    // open_ is false, and the demo registration would then fail.
    if (!migrate(error)) return false;
    open_ = true;

    QSqlQuery count(db);
    count.prepare(QStringLiteral("SELECT COUNT(*) FROM users WHERE name = ?"));
    count.addBindValue(QString::fromLatin1(kDemoUser));
    // Seeding runs only when the demo name is absent. If the lookup fails, nothing is seeded.
    if (exec(count, "demo account lookup") && count.next() && count.value(0).toInt() == 0) {
        Registration r;
        r.userName = QString::fromLatin1(kDemoUser);
        r.digest = wire::passwordDigest(QString::fromLatin1(kDemoPassword));
        r.mobile = QStringLiteral("13800000000");
        r.email = QStringLiteral("demo@example.com");
        // The name and password are reported only when this call actually created the account.
        if (registerUser(r) == 0) {
            if (createdName) *createdName = r.userName;
            if (createdPassword) *createdPassword = QString::fromLatin1(kDemoPassword);
        }
        QSqlQuery n(db);
        // With INSERT OR IGNORE, an existing notice with id 1 is kept unchanged.
        n.prepare(QStringLiteral("INSERT OR IGNORE INTO notices (id, title, content, link, picture) VALUES (1, ?, ?, ?, ?)"));
        n.addBindValue(QStringLiteral("欢迎使用演示行情"));
        n.addBindValue(QStringLiteral("本行情由演示服务器按种子生成，仅供演示与测试。"));
        n.addBindValue(QString());
        n.addBindValue(QString());
        exec(n, "notice seed");
    }
    return true;
}

// Databases of earlier versions kept the digest itself (column "digest")
// and codes without a count of tries: the digests are replaced by their
// hashes in one transaction, the freed bytes overwritten (secure_delete).
bool AccountStore::migrate(QString* error)
{
    QSqlDatabase db = QSqlDatabase::database(conn_);
    auto columns = [&](const char* table) {
        QSet<QString> names;
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table))))
            while (q.next()) names.insert(q.value(1).toString());
        return names;
    };
    auto fail = [&](const QSqlQuery& q) {
        if (error) *error = q.lastError().text();
        db.rollback();
        return false;
    };
    // The tries column is added outside the transaction below, so an error later on does not undo
    // it.
    if (!columns("codes").contains(QStringLiteral("tries"))) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("ALTER TABLE codes ADD COLUMN tries INTEGER NOT NULL DEFAULT 0"))) return fail(q);
    }
    const bool old = columns("users").contains(QStringLiteral("digest"));
    if (!db.transaction()) {
        if (error) *error = db.lastError().text();
        return false;
    }
    if (old) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("ALTER TABLE users RENAME COLUMN digest TO pwhash"))) return fail(q);
    }
    QSqlQuery plain(db);
    // Rows already hashed are skipped, so a second run finds nothing and commits an empty
    // transaction.
    if (!plain.exec(QStringLiteral("SELECT name, pwhash FROM users WHERE pwhash NOT LIKE '$argon2%'"))) return fail(plain);
    int migrated = 0;
    while (plain.next()) {
        const QByteArray hash = hashDigest(plain.value(1).toString());
        // One row that cannot be hashed rolls back the rename and every update, so stored
        // passwords are never left half plain and half hashed.
        if (hash.isEmpty()) {
            if (error) *error = QStringLiteral("cannot hash a stored password");
            db.rollback();
            return false;
        }
        QSqlQuery up(db);
        up.prepare(QStringLiteral("UPDATE users SET pwhash = ? WHERE name = ?"));
        up.addBindValue(QString::fromLatin1(hash));
        up.addBindValue(plain.value(0).toString());
        if (!up.exec()) return fail(up);
        ++migrated;
    }
    if (!db.commit()) {
        if (error) *error = db.lastError().text();
        db.rollback();
        return false;
    }
    if (migrated) qInfo("accounts: %d stored passwords replaced by their hashes", migrated);
    return true;
}

bool AccountStore::validUserName(const QString& name)
{
    const QByteArray u = name.toUtf8();
    // The length is counted in UTF-8 bytes. An ASCII name needs 6 to 12 letters. A CJK character
    // takes 3 bytes, so 2 to 4 of them fit and 5 (15 bytes) do not.
    if (u.size() < 6 || u.size() > 12) return false;
    static const QRegularExpression re(QStringLiteral("^[A-Za-z\\x{4E00}-\\x{9FA5}][A-Za-z0-9_\\x{4E00}-\\x{9FA5}]*$"));
    // The first character must be a letter or CJK and the last must not be an underscore: "abc_12"
    // passes, while "abc12_" and "1abcde" fail.
    return re.match(name).hasMatch() && !name.endsWith(QLatin1Char('_'));
}

bool AccountStore::validDigest(const QString& digest)
{
    // Only lowercase hexadecimal is accepted, so an uppercase digest is rejected.
    static const QRegularExpression re(QStringLiteral("^[0-9a-f]{32}$"));
    return re.match(digest).hasMatch();
}

uint8_t AccountStore::accountUsed(uint8_t type, const QString& key)
{
    // A closed store, an unknown type, a blank key or a failed query all report "used" (1), so
    // every error blocks registration and code requests.
    if (!open_ || type > 2 || key.trimmed().isEmpty()) return 1;
    static const char* sql[3] = {"SELECT COUNT(*) FROM users WHERE name = ?", "SELECT COUNT(*) FROM users WHERE mobile = ?",
                                 "SELECT COUNT(*) FROM users WHERE email = ?"};
    QSqlQuery q(QSqlDatabase::database(conn_));
    q.prepare(QString::fromLatin1(sql[type]));
    q.addBindValue(key);
    if (!exec(q, "availability") || !q.next()) return 1;
    return q.value(0).toInt() > 0 ? 1 : 0;
}

uint8_t AccountStore::registerUser(const Registration& r)
{
    if (!validUserName(r.userName)) return 97;
    if (!validDigest(r.digest)) return 98;
    // A mobile number is 11 digits: a 1, then 3, 4, 5 or 8, then nine more digits.
    static const QRegularExpression mobile(QStringLiteral("^1[3458]\\d{9}$"));
    static const QRegularExpression mail(QStringLiteral("^\\S+@\\S+\\.\\w+$"));
    // Empty mobile and e-mail values skip both the format check and the uniqueness check.
    if (!r.mobile.isEmpty() && !mobile.match(r.mobile).hasMatch()) return 99;
    if (!r.email.isEmpty() && !mail.match(r.email).hasMatch()) return 99;
    if (accountUsed(0, r.userName)) return 1;
    if (!r.mobile.isEmpty() && accountUsed(1, r.mobile)) return 1;
    if (!r.email.isEmpty() && accountUsed(2, r.email)) return 1;
    const QByteArray hash = hashDigest(r.digest);
    // A hashing failure is reported as 1, the same code as a taken name.
    if (hash.isEmpty()) return 1;
    QSqlQuery q(QSqlDatabase::database(conn_));
    q.prepare(QStringLiteral("INSERT INTO users (name, pwhash, mobile, email, nick, sex, birth, refer, rights, created)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?)"));
    q.addBindValue(r.userName);
    q.addBindValue(QString::fromLatin1(hash));
    // Empty values are stored as NULL, and an equality lookup never matches NULL.
    q.addBindValue(r.mobile.isEmpty() ? QVariant() : QVariant(r.mobile));
    q.addBindValue(r.email.isEmpty() ? QVariant() : QVariant(r.email));
    q.addBindValue(r.nick);
    q.addBindValue(int(r.sex));
    q.addBindValue(qint64(r.birth));
    q.addBindValue(qint64(r.refer));
    // clock_ gives milliseconds, and created is stored in seconds.
    q.addBindValue(clock_() / 1000);
    return exec(q, "registration") ? 0 : 1;
}

uint8_t AccountStore::login(const QString& userName, const QString& digest, int64_t* rights, const QString& peer)
{
    if (!open_) return 2;
    // A blocked account or peer is refused before any database work, with the same result as a
    // wrong password.
    if (loginAccount_.blocked(userName) || loginPeer_.blocked(peer)) return 2;
    QSqlQuery q(QSqlDatabase::database(conn_));
    q.prepare(QStringLiteral("SELECT pwhash, rights FROM users WHERE name = ?"));
    q.addBindValue(userName);
    const bool found = exec(q, "login") && q.next();
    // An unknown name costs the same as a wrong password.
    static const QByteArray unknown = hashDigest(QStringLiteral("0123456789abcdef0123456789abcdef"));
    // "&& found" keeps an unknown name failing even if the client sent the exact dummy digest.
    const bool ok = verifyDigest(found ? q.value(0).toString().toLatin1() : unknown, digest) && found;
    if (!ok) {
        loginAccount_.fail(userName);
        loginPeer_.fail(peer);
        return 2;
    }
    // Success clears only the account's counter; the peer's failures stay counted.
    loginAccount_.clear(userName);
    if (rights) *rights = q.value(1).toLongLong();
    return 0;
}

bool AccountStore::authorised(const QString& user, const QString& digest)
{
    int64_t r = 0;
    // The empty peer and this login call mean that a bad digest in any group call is counted as a
    // failed login for the account, and a blocked account cannot use groups.
    return !user.isEmpty() && login(user, digest, &r) == 0;
}

uint8_t AccountStore::makeCode(uint8_t type, const QString& key, uint32_t* code)
{
    if (type != 1 && type != 2) return 1;
    if (accountUsed(type, key) != 1) return 1;
    // bounded(900000) yields 0 to 899999, so the code always has six digits, from 100000 to
    // 999999.
    const uint32_t c = 100000 + QRandomGenerator::global()->bounded(900000u);
    QSqlQuery q(QSqlDatabase::database(conn_));
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO codes (key, code, created) VALUES (?, ?, ?)"));
    q.addBindValue(QString::number(type) + QLatin1Char(':') + key);
    q.addBindValue(qint64(c));
    q.addBindValue(clock_() / 1000);
    if (!exec(q, "code")) return 1;
    if (code) *code = c;
    return 0;
}

uint8_t AccountStore::resetPassword(uint8_t type, const QString& key, uint32_t code, const QString& newDigest, QString* userName,
                                   const QString& peer)
{
    // Every failure returns 6, so a caller cannot tell an unknown key from a wrong, expired or
    // cancelled code.
    if ((type != 1 && type != 2) || !validDigest(newDigest)) return 6;
    QSqlDatabase db = QSqlDatabase::database(conn_);
    const QString codeKey = QString::number(type) + QLatin1Char(':') + key;
    if (resetAccount_.blocked(codeKey) || resetPeer_.blocked(peer)) return 6;
    auto failed = [&] {
        resetAccount_.fail(codeKey);
        resetPeer_.fail(peer);
        return uint8_t(6);
    };
    auto dropCode = [&] {
        QSqlQuery del(db);
        del.prepare(QStringLiteral("DELETE FROM codes WHERE key = ?"));
        del.addBindValue(codeKey);
        exec(del, "code removal");
    };
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT code, created, tries FROM codes WHERE key = ?"));
    q.addBindValue(codeKey);
    if (!exec(q, "code lookup") || !q.next()) return failed();
    // For example, a code created at second 1000 is still valid at 1600 and expired at 1601.
    if (clock_() / 1000 - q.value(1).toLongLong() > kCodeLifetimeSecs) {
        dropCode();
        return failed();
    }
    if (q.value(0).toLongLong() != qint64(code)) {
        // A wrong guess uses up one of the code's tries; the last one cancels it.
        const int tries = q.value(2).toInt() + 1;
        // With the default limit of 5, the fifth wrong guess deletes the code. A correct guess
        // before that still works.
        if (tries >= limits_.codeTries) {
            dropCode();
        } else {
            QSqlQuery t(db);
            t.prepare(QStringLiteral("UPDATE codes SET tries = ? WHERE key = ?"));
            t.addBindValue(tries);
            t.addBindValue(codeKey);
            exec(t, "code tries");
        }
        return failed();
    }
    QSqlQuery who(db);
    who.prepare(type == 1 ? QStringLiteral("SELECT name FROM users WHERE mobile = ?") : QStringLiteral("SELECT name FROM users WHERE email = ?"));
    who.addBindValue(key);
    // A valid code whose account has since disappeared returns 6 without counting a failure, and
    // the code is kept.
    if (!exec(who, "account lookup") || !who.next()) return 6;
    const QString name = who.value(0).toString();
    const QByteArray hash = hashDigest(newDigest);
    if (hash.isEmpty()) return 6;
    QSqlQuery up(db);
    up.prepare(QStringLiteral("UPDATE users SET pwhash = ? WHERE name = ?"));
    up.addBindValue(QString::fromLatin1(hash));
    up.addBindValue(name);
    if (!exec(up, "password reset")) return 6;
    // The code is deleted only after the new hash is stored, so it cannot be used twice. The
    // peer's counter is not cleared.
    dropCode();
    resetAccount_.clear(codeKey);
    if (userName) *userName = name;
    return 0;
}

uint8_t AccountStore::uploadGroup(const QString& user, const QString& digest, uint8_t kind, uint8_t group,
                                  const QString& name, const QByteArray& payload, int64_t* newVersion)
{
    if (!authorised(user, digest)) return 2;
    QSqlDatabase db = QSqlDatabase::database(conn_);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT version FROM groups WHERE user = ? AND kind = ? AND grp = ?"));
    q.addBindValue(user);
    q.addBindValue(int(kind));
    q.addBindValue(int(group));
    int64_t version = 0;
    // A missing row or a failed read both leave the version at 0, so a new group starts at 1. A
    // stored version 3 is rewritten as 4.
    if (exec(q, "group version") && q.next()) version = q.value(0).toLongLong();
    ++version;
    QSqlQuery w(db);
    // REPLACE on the key (user, kind, grp) overwrites the whole row, including the name and
    // payload.
    w.prepare(QStringLiteral("INSERT OR REPLACE INTO groups (user, kind, grp, name, version, payload) VALUES (?, ?, ?, ?, ?, ?)"));
    w.addBindValue(user);
    w.addBindValue(int(kind));
    w.addBindValue(int(group));
    w.addBindValue(name);
    w.addBindValue(qint64(version));
    w.addBindValue(payload);
    if (!exec(w, "group upload")) return 1;
    if (newVersion) *newVersion = version;
    return 0;
}

uint8_t AccountStore::downloadGroup(const QString& user, const QString& digest, uint8_t kind, uint8_t group, Group* out)
{
    if (!authorised(user, digest)) return 2;
    QSqlQuery q(QSqlDatabase::database(conn_));
    q.prepare(QStringLiteral("SELECT version, name, payload FROM groups WHERE user = ? AND kind = ? AND grp = ?"));
    q.addBindValue(user);
    q.addBindValue(int(kind));
    q.addBindValue(int(group));
    // A failed query also reports 32, the same as an empty slot.
    if (!exec(q, "group download") || !q.next()) return 32;
    if (out) {
        out->version = q.value(0).toLongLong();
        out->name = q.value(1).toString();
        out->payload = q.value(2).toByteArray();
    }
    return 0;
}

uint8_t AccountStore::deleteGroup(const QString& user, const QString& digest, uint8_t kind, uint8_t group)
{
    if (!authorised(user, digest)) return 2;
    QSqlQuery q(QSqlDatabase::database(conn_));
    q.prepare(QStringLiteral("DELETE FROM groups WHERE user = ? AND kind = ? AND grp = ?"));
    q.addBindValue(user);
    q.addBindValue(int(kind));
    q.addBindValue(int(group));
    // Deleting a group that does not exist still returns 0.
    return exec(q, "group delete") ? 0 : 1;
}

std::optional<AccountStore::Notice> AccountStore::noticeAfter(uint32_t lastId)
{
    if (!open_) return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(conn_));
    // Returns only the lowest id above lastId. A caller starting at 0 and passing back each
    // returned id walks every notice in id order.
    q.prepare(QStringLiteral("SELECT id, title, content, link, picture FROM notices WHERE id > ? ORDER BY id LIMIT 1"));
    q.addBindValue(qint64(lastId));
    if (!exec(q, "notice") || !q.next()) return std::nullopt;
    Notice n;
    n.id = uint32_t(q.value(0).toLongLong());
    n.title = q.value(1).toString();
    n.content = q.value(2).toString();
    n.link = q.value(3).toString();
    n.picture = q.value(4).toString();
    return n;
}

uint32_t AccountStore::addNotice(const QString& title, const QString& content, const QString& link, const QString& picture)
{
    if (!open_) return 0;
    QSqlQuery q(QSqlDatabase::database(conn_));
    q.prepare(QStringLiteral("INSERT INTO notices (id, title, content, link, picture) "
                             "VALUES ((SELECT IFNULL(MAX(id), 0) + 1 FROM notices), ?, ?, ?, ?)"));
    q.addBindValue(title);
    q.addBindValue(content);
    q.addBindValue(link);
    q.addBindValue(picture);
    if (!exec(q, "notice add")) return 0;
    return uint32_t(q.lastInsertId().toLongLong());
}

}  // namespace demo
