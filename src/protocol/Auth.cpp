/*
 * Builds the login password digest as hex MD5 over the UTF-8 password followed by the salt. It
 * also builds the web token, which is Base64 of "name:digest" wrapped into 76-character lines and
 * then URL-encoded, and it percent-encodes text one UTF-16 code unit at a time.
 */
#include "protocol/Auth.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace wire {

QString passwordDigest(const QString& password, const QString& salt)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(password.toUtf8());
    md5.addData(salt.toUtf8());
    return QString::fromLatin1(md5.result().toHex());
}

QString webAuthToken(const QString& userName, const QString& digest)
{
    const QByteArray b64 = (userName + QLatin1Char(':') + digest).toUtf8().toBase64();
    constexpr qsizetype kLine = 76;
    QByteArray wrapped;
    wrapped.reserve(b64.size() + (b64.size() / kLine) * 2);
    for (qsizetype i = 0; i < b64.size(); i += kLine) {
        // The break goes before every chunk but the first, so a 152-character Base64 text gives
        // two lines joined by one CR LF and no break at the end.
        if (i > 0) wrapped.append("\r\n");
        wrapped.append(b64.mid(i, kLine));
    }
    // CR, LF and the Base64 characters "+", "/" and "=" are outside the kept set, so they become
    // %0D, %0A, %2B, %2F and %3D.
    return urlEncode(QString::fromLatin1(wrapped), true);
}

QString urlEncode(const QString& text, bool spaceAsPlus)
{
    QString out;
    out.reserve(text.size() * 3);
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '-' || u == '.'
            || u == '_') {
            out.append(ch);
        } else if (u == ' ') {
            out.append(spaceAsPlus ? QStringLiteral("+") : QStringLiteral("%20"));
        } else {
            out.append(QLatin1Char('%'));
            // The unit is formatted in base 16 with a width of two, zero-filled, and then
            // upper-cased, so "/" (0x2F) gives "%2F" and a unit of 0x4E2D gives "%4E2D".
            out.append(QStringLiteral("%1").arg(uint(u), 2, 16, QLatin1Char('0')).toUpper());
        }
    }
    return out;
}

}  // namespace wire
