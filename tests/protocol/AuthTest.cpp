#include "protocol/Auth.h"

#include <gtest/gtest.h>

using namespace wire;

// Expected digests computed outside the code, e.g.
//   printf '%s' 'abcpepr:7391' | md5sum
TEST(PasswordDigest, IsMd5OfPasswordAndSaltInLowercaseHex)
{
    EXPECT_EQ(QString::fromLatin1(kDefaultPasswordSalt), QStringLiteral("pepr:7391"));
    EXPECT_EQ(passwordDigest(QStringLiteral("abc")), QStringLiteral("f0f8362469cb8742462d50e436534ab9"));
    EXPECT_EQ(passwordDigest(QString()), QStringLiteral("5cc48fab0372284de270475d44268a08"));
    // Non-ASCII passwords are hashed as UTF-8.
    EXPECT_EQ(passwordDigest(QStringLiteral("密码1")), QStringLiteral("da87d55ab42ab23bbd8c21c0aaabf7d9"));
    // The salt is a setting.
    EXPECT_EQ(passwordDigest(QStringLiteral("abc"), QStringLiteral("mysalt")),
              QStringLiteral("7979fff4f937298027657cb1801cf557"));
}

// Expected tokens from the shell: printf '%s' "$user:$digest" | base64 -w 76,
// lines joined by CR LF, then URL-encoded by hand.
TEST(WebAuthToken, Base64WrappedAt76AndUrlEncoded)
{
    const QString digest = QStringLiteral("f0f8362469cb8742462d50e436534ab9");
    struct Case { QString user; QString token; };
    const Case cases[] = {
        // 93 bytes: one full line, CR LF, the rest.
        {QString(60, QLatin1Char('x')),
         QStringLiteral("eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4"
                        "%0D%0AeHh4OmYwZjgzNjI0NjljYjg3NDI0NjJkNTBlNDM2NTM0YWI5")},
        // 57 bytes: exactly one line, no line break after it.
        {QString(24, QLatin1Char('x')),
         QStringLiteral("eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4OmYwZjgzNjI0NjljYjg3NDI0NjJkNTBlNDM2NTM0YWI5")},
        // UTF-8 user name.
        {QStringLiteral("张三"), QStringLiteral("5byg5LiJOmYwZjgzNjI0NjljYjg3NDI0NjJkNTBlNDM2NTM0YWI5")},
        // "+", "/" and "=" of the Base64 alphabet are escaped.
        {QStringLiteral("!¾>>?~üx"),
         QStringLiteral("IcK%2BPj4%2FfsO8eDpmMGY4MzYyNDY5Y2I4NzQyNDYyZDUwZTQzNjUzNGFiOQ%3D%3D")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        EXPECT_EQ(webAuthToken(c.user, digest).toStdString(), c.token.toStdString());
    }

    // A long name wraps every 76 characters: 150 + 1 + 32 bytes give 244
    // Base64 characters, three line breaks, none after the last line.
    const QStringList lines = webAuthToken(QString(150, QLatin1Char('y')), digest).split(QStringLiteral("%0D%0A"));
    const QStringList want = {
        QStringLiteral("eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5"),
        QStringLiteral("eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5"),
        QStringLiteral("eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5OmYwZjgzNjI0NjljYjg3NDI0NjJk"),
        QStringLiteral("NTBlNDM2NTM0YWI5"),
    };
    EXPECT_EQ(lines.join(u'|').toStdString(), want.join(u'|').toStdString());
}

TEST(UrlEncode, KeepsUnreservedAndEscapesEveryOtherCodeUnit)
{
    struct Case { QString in; bool plus; QString out; };
    const Case cases[] = {
        {QStringLiteral("a b"), true, QStringLiteral("a+b")},
        {QStringLiteral("a b"), false, QStringLiteral("a%20b")},
        {QStringLiteral("-._09AZaz"), false, QStringLiteral("-._09AZaz")},
        {QStringLiteral("~+%/&="), true, QStringLiteral("%7E%2B%25%2F%26%3D")},
        {QStringLiteral("\n\x01"), true, QStringLiteral("%0A%01")},
        {QStringLiteral("ü"), true, QStringLiteral("%FC")},
        {QString(QChar(0x100)), true, QStringLiteral("%100")},
        {QStringLiteral("浦"), true, QStringLiteral("%6D66")},
        // A character outside the basic plane is two code units.
        {QString::fromUcs4(U"\U0001F600", 1), true, QStringLiteral("%D83D%DE00")},
        {QString(), true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out.toStdString());
        EXPECT_EQ(urlEncode(c.in, c.plus).toStdString(), c.out.toStdString());
    }
}
