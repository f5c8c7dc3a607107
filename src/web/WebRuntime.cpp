/*
 * Sets up the embedded browser in two steps that must come in order: mBeforeApplication registers
 * the "local" scheme and the engine's environment before the application object exists, then one
 * TWebRuntime builds the shared profile with the "local" handler, the injected bootstrap script
 * and the download handler. Each TWebPage takes that profile through the global pointer, or the
 * default profile when no runtime exists yet, plus its own channel carrying a TJsExtension. The
 * extension answers through the runtime's callbacks and hands out the token and user name only
 * when the page's current address passes mIsTrusted. Downloads get a numbered free name, may be
 * changed or refused by FOnConfirmDownload, and are announced by downloadStarted.
 */
#include "web/WebRuntime.h"

#include "net/DataService.h"
#include "web/logic/WebRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QWebChannel>
#include <QWidget>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcWeb, "velmora.web")

namespace {

// Set by each constructor and cleared only by the destructor of the runtime it still points to, so
// Get returns the last one made.
TWebRuntime* gRuntime = nullptr;

// "local:" addresses: files of the runtime's folder only.
class TLocalSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    TLocalSchemeHandler(QString root, QObject* parent) : QWebEngineUrlSchemeHandler(parent), FRoot(std::move(root)) {}
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        // The path goes to web::LocalFile still percent-encoded; an empty answer means the address
        // is refused and the job fails as denied.
        const QString path = web::LocalFile(FRoot, job->requestUrl().path(QUrl::FullyEncoded));
        if (path.isEmpty()) {
            qCWarning(lcWeb) << "local address refused:" << job->requestUrl().toString();
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        // Parented to the job, so the file is deleted with the job; a file that cannot be opened
        // fails the request as not found.
        auto* f = new QFile(path, job);
        if (!f->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The MIME type is looked up for the path by QMimeDatabase.
        job->reply(QMimeDatabase().mimeTypeForFile(path).name().toUtf8(), f);
    }

private:
    QString FRoot;
};

// The channel's script and the page side of the extension: window.Chrome
// once the channel is up (the event "chromeready" then fires), and the
// press probe in the capture phase.
QString bootstrapScript()
{
    QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString js = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    // The appended part stops in sub-frames and when the transport is absent. The press listener
    // is added only once the channel is up, in the capture phase so it runs ahead of handlers on
    // the target, and sends 1 for editable fields and -1 for anything else.
    js += QStringLiteral(R"JS(
(function () {
  if (window.top !== window || typeof qt === 'undefined' || !qt.webChannelTransport) return;
  new QWebChannel(qt.webChannelTransport, function (channel) {
    var x = channel.objects.Chrome;
    window.Chrome = {
      mGetAuth: function () { return x.auth; },
      mGetUserName: function () { return x.userName; },
      mGotoTrend: function (code) { x.mGotoTrend(String(code)); }
    };
    document.dispatchEvent(new Event('chromeready'));
    document.addEventListener('mousedown', function (e) {
      var t = e.target;
      var editable = !!t && (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName || ''));
      x.mouseDown(editable ? 1 : -1);
    }, true);
  });
})();
)JS");
    return js;
}

}  // namespace

// Everything here must run before the application object is created, because the scheme
// registration, the engine's environment and the shared-context attribute are read at that point.
void TWebRuntime::mBeforeApplication()
{
    QWebEngineUrlScheme scheme("local");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);

    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Each switch is appended only when absent, separated by a space: an existing "--foo" becomes
    // "--foo --disable-gpu --enable-media-stream".
    for (const char* f : {"--disable-gpu", "--enable-media-stream"})
        if (!flags.contains(f)) flags += QByteArray(flags.isEmpty() ? "" : " ") + f;
    // For root the sandbox is turned off through its own variable, unless the flags already carry
    // "--no-sandbox".
    if (::geteuid() == 0 && !flags.contains("--no-sandbox")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Without the sandbox the zygote processes only cost memory (about 20 MB
    // with one page open): renderers are started directly.
    const bool unsandboxed = flags.contains("--no-sandbox") || qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") == 1;
    if (unsandboxed && !flags.contains("--no-zygote")) flags += " --no-zygote";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    // Pages are drawn in software (no GPU above), so the scene graph that
    // shows them needs no OpenGL stack either: the software one saves the
    // driver and its compiler (about 45 MB on a machine without a GPU).
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    // No debugging port for every local process; a developer may open one
    // on loopback.
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("VELMORA_WEB_DEBUG_PORT", &ok);
    if (ok && port > 0 && port < 65536) qputenv("QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + QByteArray::number(port));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

TWebRuntime::TWebRuntime(const QString& localRoot, QObject* parent) : QObject(parent), FLocalRoot(localRoot)
{
    gRuntime = this;
    // The profile also fixes the user agent and language sent with each request, and keeps its
    // cache in "web" under the user's cache folder.
    FProfile = new QWebEngineProfile(QStringLiteral("Quillon"), this);
    FProfile->setHttpUserAgent(QStringLiteral("Quillon"));
    FProfile->setHttpAcceptLanguage(QStringLiteral("zh-CN"));
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/web");
    FProfile->setCachePath(cache);
    FProfile->installUrlSchemeHandler("local", new TLocalSchemeHandler(localRoot, this));

    // Injected at document creation, into the main world of top frames only, so the channel setup
    // starts before the page's own scripts; window.Chrome itself appears only later, at
    // "chromeready".
    QWebEngineScript boot;
    boot.setName(QStringLiteral("velmora-chrome"));
    boot.setSourceCode(bootstrapScript());
    boot.setInjectionPoint(QWebEngineScript::DocumentCreation);
    boot.setWorldId(QWebEngineScript::MainWorld);
    boot.setRunsOnSubFrames(false);
    FProfile->scripts()->insert(boot);

    // Every page of this profile sends its downloads here.
    connect(FProfile, &QWebEngineProfile::downloadRequested, this, &TWebRuntime::onDownload);
}

TWebRuntime::~TWebRuntime()
{
    if (gRuntime == this) gRuntime = nullptr;
}

TWebRuntime* TWebRuntime::Get() { return gRuntime; }

bool TWebRuntime::mIsTrusted(const QUrl& page) const
{
    // False while no address callback is set.
    return FOnTrustedAddresses && web::IsTrustedPage(page, FOnTrustedAddresses());
}

void TWebRuntime::mUseDataService(const TDataService* ds)
{
    // The lambdas keep the raw pointer, so the data service must outlive any call through them;
    // mAuth fills the token through its argument.
    FOnAuth = [ds] {
        QString token;
        ds->mAuth(token);
        return token;
    };
    FOnUserName = [ds] { return ds->mUserInfo().strUserName; };
    FOnTrustedAddresses = [ds] { return web::ConfiguredAddresses(ds->mWebAddresses()); };
}

void TWebRuntime::mClearCookies() { FProfile->cookieStore()->deleteAllCookies(); }

QString TWebRuntime::mDownloadFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Falls back to "Downloads" in the home folder.
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/Downloads");
    QDir().mkpath(dir);
    return dir;
}

void TWebRuntime::onDownload(QWebEngineDownloadRequest* d)
{
    const QString folder = mDownloadFolder();
    const QString name = web::DownloadFileName(d->suggestedFileName());
    QString path = folder + u'/' + name;
    // fi keeps the first name, so numbers do not pile up: if "a.tar.gz" is taken the next try is
    // "a.tar(1).gz", then "a.tar(2).gz"; numbering stops at 999, and that name is kept even if it
    // exists.
    const QFileInfo fi(path);
    for (int k = 1; QFileInfo::exists(path) && k < 1000; ++k)
        path = folder + u'/' + fi.completeBaseName() + QStringLiteral("(%1)").arg(k) +
               (fi.suffix().isEmpty() ? QString() : u'.' + fi.suffix());
    // The owner handed to the confirmation is the page's parent when that is a widget, otherwise
    // nullptr.
    QWidget* owner = d->page() ? qobject_cast<QWidget*>(d->page()->parent()) : nullptr;
    if (FOnConfirmDownload) path = FOnConfirmDownload(owner, path);
    // An empty path from the callback cancels the download; without a callback the numbered path
    // is used unchanged.
    if (path.isEmpty()) {
        d->cancel();
        return;
    }
    const QFileInfo target(path);
    d->setDownloadDirectory(target.absolutePath());
    d->setDownloadFileName(target.fileName());
    d->accept();
    emit downloadStarted(d->page(), d);
}

// ---------------------------------------------------------------------------

TWebPage::TWebPage(QObject* parent)
    : QWebEnginePage(TWebRuntime::Get() ? TWebRuntime::Get()->mProfile() : QWebEngineProfile::defaultProfile(), parent)
{
    // Each page gets its own channel and its own extension object, both parented to the page.
    FChannel = new QWebChannel(this);
    FChannel->registerObject(QStringLiteral("Chrome"), new TJsExtension(this));
    setWebChannel(FChannel);
    // Refused addresses are only logged; allowed ones open only if FOnNewWindow is set, as nothing
    // else here handles the request.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& r) {
        const QUrl url = r.requestedUrl();
        if (!web::MayOpenWindow(url)) {
            qCWarning(lcWeb) << "new window refused:" << url.toString();
            return;
        }
        if (FOnNewWindow) FOnNewWindow(url);
    });
    // A new address resets the press flag, since the probe reports presses in the current document
    // only.
    connect(this, &QWebEnginePage::urlChanged, this, [this] { FEditFocused = false; });
}

TWebPage::~TWebPage() = default;

// No page is created for a new window; such requests go to the newWindowRequested handler
// connected in the constructor.
QWebEnginePage* TWebPage::createWindow(WebWindowType) { return nullptr; }

bool TWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Scripts do not run from addresses.
    if (url.scheme().compare(u"javascript", Qt::CaseInsensitive) == 0) return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

// ---------------------------------------------------------------------------

TJsExtension::TJsExtension(TWebPage* page) : QObject(page), FPage(page) {}

bool TJsExtension::trusted() const
{
    const TWebRuntime* rt = TWebRuntime::Get();
    return rt && rt->mIsTrusted(FPage->url());
}

QString TJsExtension::mGetAuth() const
{
    const TWebRuntime* rt = TWebRuntime::Get();
    // trusted() is true only when a runtime exists, so rt is dereferenced only then; a missing
    // callback gives an empty token.
    return trusted() && rt->FOnAuth ? rt->FOnAuth() : QString();
}

QString TJsExtension::mGetUserName() const
{
    const TWebRuntime* rt = TWebRuntime::Get();
    return trusted() && rt->FOnUserName ? rt->FOnUserName() : QString();
}

void TJsExtension::mGotoTrend(const QString& code)
{
    const TWebRuntime* rt = TWebRuntime::Get();
    // Unlike the token, this needs no address check, only a well-formed code; otherwise the call
    // is dropped.
    if (!rt || !rt->FOnGotoTrend || !web::IsSecurityCode(code)) return;
    rt->FOnGotoTrend(code);
}

// Only 1 sets the flag; -1 or any other value clears it.
void TJsExtension::mouseDown(int editable) { FPage->mSetEditFocused(editable == 1); }
