#include "Accounts.h"

#include "protocol/Auth.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace demo {

namespace {

constexpr int kCodeLifetimeSecs = 600;

bool exec(QSqlQuery& q, const char* what)
{
    if (q.exec()) return true;
    qWarning("accounts: %s failed: %s", what, qPrintable(q.lastError().text()));
    return false;
}

// Compares two digests without stopping at the first difference.
bool sameDigest(const QString& a, const QString& b)
{
    const QByteArray x = a.toLatin1(), y = b.toLatin1();
    if (x.size() != y.size()) return false;
    unsigned diff = 0;
    for (qsizetype i = 0; i < x.size(); ++i) diff |= unsigned(uint8_t(x[i]) ^ uint8_t(y[i]));
    return diff == 0;
}

}  // namespace

AccountStore::AccountStore() : conn_(QStringLiteral("demo-accounts-") + QUuid::createUuid().toString(QUuid::Id128)) {}

AccountStore::~AccountStore()
{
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
        "CREATE TABLE IF NOT EXISTS users (name TEXT PRIMARY KEY, digest TEXT NOT NULL, mobile TEXT, email TEXT,"
        " nick TEXT, sex INTEGER, birth INTEGER, refer INTEGER, rights INTEGER NOT NULL DEFAULT 1, created INTEGER)",
        "CREATE TABLE IF NOT EXISTS codes (key TEXT PRIMARY KEY, code INTEGER NOT NULL, created INTEGER NOT NULL)",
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
    open_ = true;

    QSqlQuery count(db);
    count.prepare(QStringLiteral("SELECT COUNT(*) FROM users WHERE name = ?"));
    count.addBindValue(QString::fromLatin1(kDemoUser));
    if (exec(count, "demo account lookup") && count.next() && count.value(0).toInt() == 0) {
        Registration r;
        r.userName = QString::fromLatin1(kDemoUser);
        r.digest = wire::passwordDigest(QString::fromLatin1(kDemoPassword));
        r.mobile = QStringLiteral("13800000000");
        r.email = QStringLiteral("demo@example.com");
        if (registerUser(r) == 0) {
            if (createdName) *createdName = r.userName;
            if (createdPassword) *createdPassword = QString::fromLatin1(kDemoPassword);
        }
        QSqlQuery n(db);
        n.prepare(QStringLiteral("INSERT OR IGNORE INTO notices (id, title, content, link, picture) VALUES (1, ?, ?, ?, ?)"));
        n.addBindValue(QStringLiteral("欢迎使用演示行情"));
        n.addBindValue(QStringLiteral("本行情由演示服务器按种子生成，仅供演示与测试。"));
        n.addBindValue(QString());
        n.addBindValue(QString());
        exec(n, "notice seed");
    }
    return true;
}

bool AccountStore::validUserName(const QString& name)
{
    const QByteArray u = name.toUtf8();
    if (u.size() < 6 || u.size() > 12) return false;
    static const QRegularExpression re(QStringLiteral("^[A-Za-z\\x{4E00}-\\x{9FA5}][A-Za-z0-9_\\x{4E00}-\\x{9FA5}]*$"));
    return re.match(name).hasMatch() && !name.endsWith(QLatin1Char('_'));
}

bool AccountStore::validDigest(const QString& digest)
{
    static const QRegularExpression re(QStringLiteral("^[0-9a-f]{32}$"));
    return re.match(digest).hasMatch();
}

uint8_t AccountStore::accountUsed(uint8_t type, const QString& key)
{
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
    static const QRegularExpression mobile(QStringLiteral("^1[3458]\\d{9}$"));
    static const QRegularExpression mail(QStringLiteral("^\\S+@\\S+\\.\\w+$"));
    if (!r.mobile.isEmpty() && !mobile.match(r.mobile).hasMatch()) return 99;
    if (!r.email.isEmpty() && !mail.match(r.email).hasMatch()) return 99;
    if (accountUsed(0, r.userName)) return 1;
    if (!r.mobile.isEmpty() && accountUsed(1, r.mobile)) return 1;
    if (!r.email.isEmpty() && accountUsed(2, r.email)) return 1;
    QSqlQuery q(QSqlDatabase::database(conn_));
    q.prepare(QStringLiteral("INSERT INTO users (name, digest, mobile, email, nick, sex, birth, refer, rights, created)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?)"));
    q.addBindValue(r.userName);
    q.addBindValue(r.digest);
    q.addBindValue(r.mobile.isEmpty() ? QVariant() : QVariant(r.mobile));
    q.addBindValue(r.email.isEmpty() ? QVariant() : QVariant(r.email));
    q.addBindValue(r.nick);
    q.addBindValue(int(r.sex));
    q.addBindValue(qint64(r.birth));
    q.addBindValue(qint64(r.refer));
    q.addBindValue(QDateTime::currentSecsSinceEpoch());
    return exec(q, "registration") ? 0 : 1;
}

uint8_t AccountStore::login(const QString& userName, const QString& digest, int64_t* rights)
{
    if (!open_) return 2;
    QSqlQuery q(QSqlDatabase::database(conn_));
    q.prepare(QStringLiteral("SELECT digest, rights FROM users WHERE name = ?"));
    q.addBindValue(userName);
    if (!exec(q, "login") || !q.next()) return 2;
    if (!sameDigest(q.value(0).toString(), digest)) return 2;
    if (rights) *rights = q.value(1).toLongLong();
    return 0;
}

bool AccountStore::authorised(const QString& user, const QString& digest)
{
    int64_t r = 0;
    return !user.isEmpty() && login(user, digest, &r) == 0;
}

uint8_t AccountStore::makeCode(uint8_t type, const QString& key, uint32_t* code)
{
    if (type != 1 && type != 2) return 1;
    if (accountUsed(type, key) != 1) return 1;
    const uint32_t c = 100000 + QRandomGenerator::global()->bounded(900000u);
    QSqlQuery q(QSqlDatabase::database(conn_));
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO codes (key, code, created) VALUES (?, ?, ?)"));
    q.addBindValue(QString::number(type) + QLatin1Char(':') + key);
    q.addBindValue(qint64(c));
    q.addBindValue(QDateTime::currentSecsSinceEpoch());
    if (!exec(q, "code")) return 1;
    if (code) *code = c;
    return 0;
}

uint8_t AccountStore::resetPassword(uint8_t type, const QString& key, uint32_t code, const QString& newDigest, QString* userName)
{
    if ((type != 1 && type != 2) || !validDigest(newDigest)) return 6;
    QSqlDatabase db = QSqlDatabase::database(conn_);
    const QString codeKey = QString::number(type) + QLatin1Char(':') + key;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT code, created FROM codes WHERE key = ?"));
    q.addBindValue(codeKey);
    if (!exec(q, "code lookup") || !q.next()) return 6;
    if (q.value(0).toLongLong() != qint64(code) || QDateTime::currentSecsSinceEpoch() - q.value(1).toLongLong() > kCodeLifetimeSecs)
        return 6;
    QSqlQuery who(db);
    who.prepare(type == 1 ? QStringLiteral("SELECT name FROM users WHERE mobile = ?") : QStringLiteral("SELECT name FROM users WHERE email = ?"));
    who.addBindValue(key);
    if (!exec(who, "account lookup") || !who.next()) return 6;
    const QString name = who.value(0).toString();
    QSqlQuery up(db);
    up.prepare(QStringLiteral("UPDATE users SET digest = ? WHERE name = ?"));
    up.addBindValue(newDigest);
    up.addBindValue(name);
    if (!exec(up, "password reset")) return 6;
    QSqlQuery del(db);
    del.prepare(QStringLiteral("DELETE FROM codes WHERE key = ?"));
    del.addBindValue(codeKey);
    exec(del, "code removal");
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
    if (exec(q, "group version") && q.next()) version = q.value(0).toLongLong();
    ++version;
    QSqlQuery w(db);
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
    return exec(q, "group delete") ? 0 : 1;
}

std::optional<AccountStore::Notice> AccountStore::noticeAfter(uint32_t lastId)
{
    if (!open_) return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(conn_));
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

}  // namespace demo
