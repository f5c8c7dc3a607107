// The rules of the browser pages that need no browser: which pages may see
// the account's token, which new windows may open, the addresses of the
// pages (token, F10 by security), page titles, the forum's escaping and its
// answer, files of the "local" scheme and downloads.
#pragma once

#include "model/CommodityTypes.h"
#include "net/ConfigDocs.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>

namespace web {

// Scheme, host and port of an address (the port filled in from the scheme
// where the address has none); empty for an address without a host.
struct TOrigin {
    QString scheme;
    QString host;
    int port = -1;
    bool valid() const { return !scheme.isEmpty() && !host.isEmpty() && port > 0; }
    bool operator==(const TOrigin&) const = default;
};
TOrigin OriginOf(const QUrl& url);

// Every configured web address of "URLs" (the information pages too).
QStringList ConfiguredAddresses(const TWebAddresses& a);

// A page may be handed the token (in its address or through the script
// extension) only when its origin is exactly that of a configured address:
// "begins with" would also let "http://127.0.0.1:18680.evil.example/" or
// "http://127.0.0.1:18680@evil.example/" through.
bool IsTrustedPage(const QUrl& page, const QStringList& configured);

// New windows open only to http and https addresses.
bool MayOpenWindow(const QUrl& target);

// The address with the token: unchanged when it already holds "auth=",
// otherwise "?auth=" (no "?" yet) or "&auth=" appended.
QString WithAuth(const QString& url, const QString& token);

// The text of the first <title> element, trimmed; empty when there is none.
QString PageTitle(const QString& html);

// ECMAScript escape(): letters, digits and @*_+-./ stay; other characters
// below 256 become %XX, the rest %uXXXX (upper-case hexadecimal).
QString EcmaEscape(const QString& text);

// The F10 address of a security: type, the two market letters and the code.
QString F10Address(const TWebAddresses& a, TCommodityType type, const QString& market, const QString& code);

// A security code a page may ask to open: 1-12 letters and digits.
bool IsSecurityCode(const QString& code);

// The file a "local" address names inside root (its path relative to the
// root, percent-decoded): empty when it is not a regular file inside root
// once links are resolved ("..", absolute paths and links out are refused).
QString LocalFile(const QString& root, const QString& urlPath);

// A download's file name: the base name the server suggests with path
// separators, control characters and leading dots taken out; "download"
// when nothing is left.
QString DownloadFileName(const QString& suggested);

// The credential of a finished third-party login page: the page says
// "<h1>succeed!</h1>" and holds "<!-- Authorization: Basic " base64 " -->",
// whose text is "user:password".
std::optional<std::pair<QString, QString>> ThirdPartyLogin(const QString& html);

// One forum thread.
struct TStockBarTitle {
    QString strName;
    QString strViews;
    QString strReplies;
    QString strTitle;
    QString strPoster;
    QString strExLastPostTime;
    QString strExStartPostTime;
    QString strFid;
    QString strTid;
};
// The forum's answer: a JSON array of thread objects; nothing for anything
// else (the caller keeps what it shows).
std::optional<QList<TStockBarTitle>> ParseStockBarTitles(const QByteArray& json);

}  // namespace web
