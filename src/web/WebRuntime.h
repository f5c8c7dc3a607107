// The embedded browser of the program: one profile (user agent, language,
// cache in the user's cache folder), the "local" scheme serving the
// program's "Web" folder, the script extension "Chrome" offered to pages of
// the configured web addresses, cookie clearing and downloads.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWebEnginePage>

#include <functional>

class QWebEngineProfile;
class QWebEngineDownloadRequest;
class QWebChannel;
class QWidget;
class TDataService;

class TWebRuntime : public QObject {
    Q_OBJECT
public:
    // Before the application object: the "local" scheme, the engine's
    // switches (no GPU; the sandbox off for root, where the engine cannot
    // start it), no remote debugging unless a developer asks for it with
    // VELMORA_WEB_DEBUG_PORT (then bound to 127.0.0.1 only).
    static void mBeforeApplication();

    // localRoot: the folder "local" addresses are served from.
    explicit TWebRuntime(const QString& localRoot, QObject* parent = nullptr);
    ~TWebRuntime() override;
    // The program's runtime (the last one made), or nullptr.
    static TWebRuntime* Get();

    QWebEngineProfile* mProfile() const { return FProfile; }
    const QString& mLocalRoot() const { return FLocalRoot; }

    // What the extension answers; set by the program (the data service is
    // the one home of the account).
    std::function<QString()> FOnAuth;              // the web token, empty for a guest
    std::function<QString()> FOnUserName;
    std::function<void(const QString&)> FOnGotoTrend;
    // The web addresses whose pages may have the token.
    std::function<QStringList()> FOnTrustedAddresses;
    bool mIsTrusted(const QUrl& page) const;
    // The three above from the data service (the one home of the account
    // and the web addresses).
    void mUseDataService(const TDataService* ds);

    // Deletes every cookie of every site.
    void mClearCookies();

    // Where a download goes: the user's Downloads folder (created when
    // missing) and the sanitised name; FOnConfirmDownload may change the
    // path or refuse (empty) — the program asks with a save dialog.
    std::function<QString(QWidget* owner, const QString& proposedPath)> FOnConfirmDownload;
    static QString mDownloadFolder();

signals:
    // A download started for a page (the frames show its progress).
    void downloadStarted(QWebEnginePage* page, QWebEngineDownloadRequest* download);

private:
    void onDownload(QWebEngineDownloadRequest* d);

    QString FLocalRoot;
    QWebEngineProfile* FProfile = nullptr;
};

// The page of every browser control: the script extension on its own
// channel, the editable-element probe, and new windows handed to FOnNewWindow
// (refused unless http or https).
class TWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit TWebPage(QObject* parent = nullptr);
    ~TWebPage() override;

    std::function<void(const QUrl&)> FOnNewWindow;
    // The last press in the page hit an editable element.
    bool mEditFocused() const { return FEditFocused; }
    void mSetEditFocused(bool on) { FEditFocused = on; }

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    QWebChannel* FChannel = nullptr;
    bool FEditFocused = false;
};

// The object a page sees as "Chrome" (through the channel): the token and
// the user name only for pages of the configured web addresses, opening a
// security's intraday page for a well-formed code, and the press probe.
class TJsExtension : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString auth READ mGetAuth NOTIFY changed)
    Q_PROPERTY(QString userName READ mGetUserName NOTIFY changed)
public:
    explicit TJsExtension(TWebPage* page);
    Q_INVOKABLE QString mGetAuth() const;
    Q_INVOKABLE QString mGetUserName() const;
    Q_INVOKABLE void mGotoTrend(const QString& code);
    Q_INVOKABLE void mouseDown(int editable);
signals:
    void changed();

private:
    bool trusted() const;
    TWebPage* FPage;
};
