// What the browser pages read from web servers: the forum's JSON answer, a
// page's HTML (title, third-party login markers), addresses from pages (new
// windows, the token's origin check, "local" paths), a suggested download
// name and a code a page asks to open; the news feeds' XML and the
// information-mine files.
#include "FuzzSupport.h"

#include "web/logic/NewsRules.h"
#include "web/logic/WebRules.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApp();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    (void)web::ParseStockBarTitles(bytes);
    (void)web::PageTitle(text);
    (void)web::ThirdPartyLogin(text);
    const QUrl url(text);
    (void)web::MayOpenWindow(url);
    (void)web::IsTrustedPage(url, {QStringLiteral("http://127.0.0.1:18680/home")});
    (void)web::WithAuth(text, QStringLiteral("t"));
    (void)web::EcmaEscape(text);
    (void)web::DownloadFileName(text);
    (void)web::IsSecurityCode(text);
    (void)news::ParseFeed(bytes);
    (void)news::SaysNoContent(text);
    (void)news::ParseMines(bytes, QStringLiteral("SH"), QStringLiteral("20151212"), QStringLiteral("http://w"));
    // Inside an empty folder nothing is ever found.
    static const QString root = QDir::tempPath() + QStringLiteral("/velmora-fuzz-web-root");
    static const bool made = QDir().mkpath(root);
    if (made && !web::LocalFile(root, text).isEmpty()) __builtin_trap();
    return 0;
}
