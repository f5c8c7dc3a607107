// Browser pages: the frame they share and the pages of the program's web
// addresses (home, user centre, information and video pages, the stock
// plan page), the F10 page of a security, and the download progress dialog.
#pragma once

#include "shell/frames/QxBaseFrame.h"

#include <QDialog>
#include <QPointer>
#include <QUrl>

class QLabel;
class QPushButton;
class QWebEngineView;
class QWebEngineDownloadRequest;
class TWebPage;

// "文件下载": the progress of one download; cancelling stops it.
class TDownloadProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TDownloadProgressForm(QWidget* owner);
    void mTrack(QWebEngineDownloadRequest* d);
    QString mText() const;

private:
    void update();
    QPointer<QWebEngineDownloadRequest> FDownload;
    QLabel* FText = nullptr;
    QPushButton* FOk = nullptr;
};

// A browser control over a black background: hidden from each load until
// the load ends, no context menu, downloads with their progress dialog.
// Used by the browser pages, the F10 page and the web dialogs.
class TWebView : public QWidget {
    Q_OBJECT
public:
    explicit TWebView(QWidget* owner);
    QWebEngineView* mView() const { return Chrome; }
    TWebPage* mPage() const { return FPage; }
    void mLoad(const QString& url);
    // The address last asked for.
    const QString& mstrUrl() const { return FUrl; }
    bool mIsDownloading() const { return mIsDownloadingFlag; }
    TDownloadProgressForm* mDownloadForm() const { return FDownloadForm; }

    QWebEngineView* Chrome = nullptr;

signals:
    // The load ended (ok: the page is there); the control is shown either way.
    void loadEnded(bool ok);

private:
    void onDownload(QWebEngineDownloadRequest* d);
    TWebPage* FPage = nullptr;
    QString FUrl;
    bool mIsDownloadingFlag = false;
    QPointer<TDownloadProgressForm> FDownloadForm;
};

class TBaseWebFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    explicit TBaseWebFrame(QWidget* AOwner = nullptr);

    TWebView* mWeb() const { return FWeb; }
    QWebEngineView* Chrome() const;
    bool mHtmlIsFocused() const override;
    void OnShow() override;
    // Shows the page for a navigation (the page's set index).
    virtual void mShowFor(int ASetIndex) { Q_UNUSED(ASetIndex) }

    QString mstrUrl;
    int miURLIndex = -1;

protected:
    // Hides the control and loads the address.
    void mLoad(const QString& url);
    // A page asked for a new window: the base frame opens it in a web dialog.
    virtual void mNewWindow(const QUrl& url);
    virtual void mLoadEnded(bool ok) { Q_UNUSED(ok) }
    QString mToken() const;

private:
    TWebView* FWeb = nullptr;
};

// The home page: the home address with the token, loaded again only when
// that changes (a log-in or log-out).
class THomePageFrame : public TBaseWebFrame {
    Q_OBJECT
public:
    using TBaseWebFrame::TBaseWebFrame;
    void mSetURL();
    void OnShow() override;
    void mShowFor(int) override { mSetURL(); }

protected:
    void mNewWindow(const QUrl& url) override;
};

// The user centre: index (0), feedback (1) or messages (2).
class TUserCenterFrame : public TBaseWebFrame {
    Q_OBJECT
public:
    using TBaseWebFrame::TBaseWebFrame;
    void mSetURL(int iURLIdx);
    void mShowFor(int ASetIndex) override { mSetURL(std::max(ASetIndex, 0)); }
    bool mHtmlIsFocused() const override { return true; }
};

// An information page: entry Index of the configured pages, or (-1) the
// data service's current information address; its tab takes the page title.
class TInfoFrame : public TBaseWebFrame {
    Q_OBJECT
public:
    using TBaseWebFrame::TBaseWebFrame;
    void mSetURL(int Index);
    void mShowFor(int ASetIndex) override { mSetURL(ASetIndex); }
    bool mHtmlIsFocused() const override;
    // The tab's caption (and hint).
    QString mCaption() const;

protected:
    void mNewWindow(const QUrl& url) override;
    void mLoadEnded(bool ok) override;
    void mSetCaption(const QString& text);
};

class TVideoFrame : public TInfoFrame {
    Q_OBJECT
public:
    using TInfoFrame::TInfoFrame;
    bool mHtmlIsFocused() const override { return true; }
};

// The stock plan page of the web site.
class TStockPlanFrame : public TBaseWebFrame {
    Q_OBJECT
public:
    using TBaseWebFrame::TBaseWebFrame;
    void mSetURL();
    void mShowFor(int) override { mSetURL(); }
};

// Opens a new window's address as an information page (a video page when
// the address says pagetype=video): stored as the current information
// address, opened a moment later.
void OpenAsInfoPage(const QUrl& url);

// The F10 page: the security's information page of the web site, chosen
// by its type and market; Enter opens its K-line page in the same list.
class TF10Frame : public TCommFrame {
    Q_OBJECT
public:
    explicit TF10Frame(QWidget* AOwner = nullptr);
    void mSetComm(TCommodity* comm, int iSetIndex, uint16_t wPos, uint16_t wTotal, TFieldID eSortField,
                  TSortType eSortType, int iPeriod) override;
    void mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift) override;
    TWebView* mWeb() const { return FWeb; }
    // The address for the security shown (empty without one).
    QString mAddress() const;

private:
    TWebView* FWeb = nullptr;
};
