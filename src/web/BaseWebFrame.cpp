/*
 * Builds browser widgets around one TWebView each. The view hides its QWebEngineView from each
 * load until loadFinished, takes the downloads the web runtime reports for its own page, and shows
 * their progress in a TDownloadProgressForm. TBaseWebFrame routes the page's new-window callback
 * to the virtual mNewWindow and the view's loadEnded to mLoadEnded. Its subclasses build an
 * address from the data service's web addresses, adding the token from mToken where they use one,
 * and load it; the home, user-centre and stock-plan frames clear the runtime's cookies first.
 * OpenAsInfoPage stores an address as the data service's current information address, which
 * TInfoFrame::mSetURL loads for a negative index.
 */
#include "web/BaseWebFrame.h"

#include "model/Commodity.h"
#include "net/DataService.h"
#include "panels/info/StockInfoFrame.h"
#include "web/WebRuntime.h"
#include "web/WebInfoForm.h"
#include "web/logic/WebRules.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>

// ---------------------------------------------------------------------------

TDownloadProgressForm::TDownloadProgressForm(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("文件下载"));
    setModal(false);
    auto* v = new QVBoxLayout(this);
    FText = new QLabel(this);
    v->addWidget(FText);
    auto* h = new QHBoxLayout;
    h->addStretch();
    FOk = new QPushButton(QStringLiteral("确定"), this);
    FOk->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    h->addWidget(FOk);
    h->addWidget(cancel);
    v->addLayout(h);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // FDownload is a QPointer, so a download already destroyed is not touched; cancelling
        // closes the dialog whether or not one was running.
        if (FDownload) FDownload->cancel();
        close();
    });
    resize(320, 110);
}

void TDownloadProgressForm::mTrack(QWebEngineDownloadRequest* d)
{
    FDownload = d;
    connect(d, &QWebEngineDownloadRequest::receivedBytesChanged, this, &TDownloadProgressForm::update);
    connect(d, &QWebEngineDownloadRequest::isFinishedChanged, this, &TDownloadProgressForm::update);
    update();
}

QString TDownloadProgressForm::mText() const { return FText->text(); }

void TDownloadProgressForm::update()
{
    // A finished or destroyed download closes the dialog; the same check runs on every progress
    // signal.
    if (!FDownload || FDownload->isFinished()) {
        close();
        return;
    }
    const qint64 total = FDownload->totalBytes();
    // Percent of the known size, clamped to 0–100: 500,000 of 2,000,000 bytes gives 25. An unknown
    // size (totalBytes 0 or below) stays at 0.
    const int percent = total > 0 ? int(std::clamp<qint64>(FDownload->receivedBytes() * 100 / total, 0, 100)) : 0;
    FText->setText(QStringLiteral("文件正在努力下载中…") + QString::number(percent) + u'%');
    // The dialog is shown only once progress is above 0%, centred over the parent in global
    // coordinates; a download that finishes before that never appears.
    if (percent > 0 && !isVisible()) {
        if (QWidget* o = parentWidget()) move(o->mapToGlobal(o->rect().center()) - rect().center());
        show();
    }
}

// ---------------------------------------------------------------------------

TWebView::TWebView(QWidget* owner) : QWidget(owner)
{
    // A black window and a black page background keep the area black while the browser control is
    // hidden during a load.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    Chrome = new QWebEngineView(this);
    FPage = new TWebPage(Chrome);
    FPage->setBackgroundColor(Qt::black);
    Chrome->setPage(FPage);
    Chrome->setContextMenuPolicy(Qt::NoContextMenu);
    l->addWidget(Chrome);
    connect(FPage, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        Chrome->show();
        emit loadEnded(ok);
    });
    // The runtime's signal names the page; downloads of other pages are ignored here.
    if (TWebRuntime* rt = TWebRuntime::Get())
        connect(rt, &TWebRuntime::downloadStarted, this, [this](QWebEnginePage* page, QWebEngineDownloadRequest* d) {
            if (page == FPage) onDownload(d);
        });
    // A local black page beside the executable is loaded first when present, so the control starts
    // black; without it nothing is loaded.
    const QString black = QCoreApplication::applicationDirPath() + QStringLiteral("/Web/black.htm");
    if (QFileInfo::exists(black)) FPage->load(QUrl::fromLocalFile(black));
}

void TWebView::mLoad(const QString& url)
{
    // FUrl keeps the address as given; the control stays hidden until loadFinished shows it again.
    FUrl = url;
    Chrome->hide();
    FPage->load(QUrl(url));
}

void TWebView::onDownload(QWebEngineDownloadRequest* d)
{
    mIsDownloadingFlag = true;
    // One progress dialog per view, parented to the top-level window; the QPointer lets it be made
    // again if it was destroyed.
    if (!FDownloadForm) FDownloadForm = new TDownloadProgressForm(window());
    FDownloadForm->mTrack(d);
    // The flag drops when this download's finished state changes.
    connect(d, &QWebEngineDownloadRequest::isFinishedChanged, this, [this] { mIsDownloadingFlag = false; });
}

// ---------------------------------------------------------------------------

TBaseWebFrame::TBaseWebFrame(QWidget* AOwner) : TQxBaseFrame(AOwner)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    FWeb = new TWebView(this);
    l->addWidget(FWeb);
    // The callback calls the virtual mNewWindow through this, so the override of the frame
    // actually built decides how a new window opens.
    FWeb->mPage()->FOnNewWindow = [this](const QUrl& url) { mNewWindow(url); };
    connect(FWeb, &TWebView::loadEnded, this, [this](bool ok) { mLoadEnded(ok); });
}

QWebEngineView* TBaseWebFrame::Chrome() const { return FWeb->Chrome; }

bool TBaseWebFrame::mHtmlIsFocused() const { return FWeb->mPage()->mEditFocused(); }

void TBaseWebFrame::OnShow()
{
    // mActiveMouseHook is optional; when set, it is told the frame is shown.
    if (mActiveMouseHook) mActiveMouseHook(true);
}

void TBaseWebFrame::mLoad(const QString& url) { FWeb->mLoad(url); }

namespace {
// A page's new window of its own: a web dialog that goes when closed.
void openWebWindow(QWidget* owner, const QUrl& url)
{
    auto* form = new TWebInfoForm(owner, QString());
    // Each web dialog frees itself when closed; its caption starts empty.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->mSetURL(url.toString());
    form->show();
}
}  // namespace

void TBaseWebFrame::mNewWindow(const QUrl& url) { openWebWindow(window(), url); }

QString TBaseWebFrame::mToken() const
{
    QString token;
    // mAuth fills token in place; without a data service the token is empty.
    if (const TDataService* ds = DataService()) ds->mAuth(token);
    return token;
}

// ---------------------------------------------------------------------------

void OpenAsInfoPage(const QUrl& url)
{
    TDataService* ds = TQxBaseFrame::DataService();
    if (!ds) return;
    const QString address = url.toString();
    ds->mSetCurrInfoURL(address);
    // A case-sensitive substring test chooses between the video and the information page.
    const bool video = address.contains(u"pagetype=video");
    // The navigation is queued on the application object to run about a millisecond later, not
    // inside this call.
    QTimer::singleShot(1, qApp, [video] {
        TGotoRequest r;
        r.meGoto = gtNormal;
        r.meNextType = video ? ctVideo : ctInfo;
        TQxBaseFrame::Navigate(r);
    });
}

void THomePageFrame::mSetURL()
{
    const TDataService* ds = DataService();
    if (!ds) return;
    // Home address H and token T give H?auth=T. The same address, compared ignoring case, is not
    // loaded again, so the page reloads only when the token or home address changes.
    const QString url = ds->mWebAddresses().FWebHome + QStringLiteral("?auth=") + mToken();
    if (url.compare(mstrUrl, Qt::CaseInsensitive) == 0) return;
    mstrUrl = url;
    // Cookies are cleared before each new load of this page.
    if (TWebRuntime* rt = TWebRuntime::Get()) rt->mClearCookies();
    mLoad(url);
}

void THomePageFrame::OnShow()
{
    TBaseWebFrame::OnShow();
    mSetURL();
}

void THomePageFrame::mNewWindow(const QUrl& url) { OpenAsInfoPage(url); }

void TUserCenterFrame::mSetURL(int iURLIdx)
{
    const TDataService* ds = DataService();
    if (!ds) return;
    static const char* const pages[] = {"index.php", "feedback.php", "message.php"};
    // Out-of-range indices clamp: -3 loads index.php, 7 loads message.php. Unlike the home page,
    // this frame reloads on every call.
    miURLIndex = std::clamp(iURLIdx, 0, 2);
    QString root = ds->mWebAddresses().FUserHome;
    // A root without a trailing slash gets one, so root R and index 1 give R/feedback.php?auth=T.
    if (!root.endsWith(u'/')) root += u'/';
    mstrUrl = root + QLatin1String(pages[miURLIndex]) + QStringLiteral("?auth=") + mToken();
    if (TWebRuntime* rt = TWebRuntime::Get()) rt->mClearCookies();
    mLoad(mstrUrl);
}

void TStockPlanFrame::mSetURL()
{
    const TDataService* ds = DataService();
    if (!ds) return;
    const QUrl home(ds->mWebAddresses().FWebHome);
    // The absolute path replaces the home address's path but keeps its scheme and host; no token
    // is added.
    mstrUrl = home.resolved(QUrl(QStringLiteral("/soft/predict.html"))).toString();
    if (TWebRuntime* rt = TWebRuntime::Get()) rt->mClearCookies();
    mLoad(mstrUrl);
}

// ---------------------------------------------------------------------------

QString TInfoFrame::mCaption() const { return windowTitle(); }

void TInfoFrame::mSetCaption(const QString& text)
{
    setWindowTitle(text);
    if (mVTabBtn) {
        // A long title ends in an ellipsis on the tab; the hint has it whole.
        const int room = std::max(mVTabBtn->width() - 18, 24);
        mVTabBtn->setText(mVTabBtn->fontMetrics().elidedText(text, Qt::ElideRight, room));
        mVTabBtn->setToolTip(text);
    }
}

bool TInfoFrame::mHtmlIsFocused() const
{
    // The page captioned 石油直播 always counts as focused, whatever the page's edit focus.
    return mCaption() == QStringLiteral("石油直播") || TBaseWebFrame::mHtmlIsFocused();
}

void TInfoFrame::mSetURL(int Index)
{
    TDataService* ds = DataService();
    if (!ds) return;
    // miURLIndex is set even when no page is found below.
    miURLIndex = Index;
    QString url;
    if (Index >= 0) {
        const QList<TUrlRec>& pages = ds->mWebAddresses().FInfoURLs;
        const TUrlRec* rec = nullptr;
        // A position in range wins; otherwise the first entry whose iID equals Index is used, e.g.
        // Index 10 with three entries picks the entry with iID 10. No match returns with caption
        // and address unchanged.
        if (Index < pages.size()) rec = &pages[Index];
        // The help and product pages are named by their "id".
        for (const TUrlRec& r : pages)
            if (!rec && r.iID == Index) rec = &r;
        if (!rec) return;
        mSetCaption(rec->strName);
        url = rec->strURL;
    } else {
        // A negative index loads the data service's current information address, set by
        // OpenAsInfoPage; an existing caption is kept.
        if (mCaption().isEmpty()) mSetCaption(QStringLiteral("新闻资讯"));
        url = ds->FCurrInfoURL();
    }
    // mstrUrl holds the address without the token, so this case-insensitive comparison skips
    // reloading the page already shown.
    if (url.isEmpty() || url.compare(mstrUrl, Qt::CaseInsensitive) == 0) return;
    mstrUrl = url;
    // The token only goes to the program's own web addresses.
    const TWebRuntime* rt = TWebRuntime::Get();
    const QString token = mToken();
    if (rt && rt->mIsTrusted(QUrl(url)) && !token.isEmpty()) url = web::WithAuth(url, token);
    mLoad(url);
}

void TInfoFrame::mNewWindow(const QUrl& url) { OpenAsInfoPage(url); }

void TInfoFrame::mLoadEnded(bool ok)
{
    // Only the frame with index exactly -1 takes its caption from the page, and only after a good
    // load.
    if (!ok || miURLIndex != -1) return;
    // toHtml answers later; the QPointer drops the answer if the frame is gone by then, and an
    // empty title keeps the caption.
    QPointer<TInfoFrame> self = this;
    mWeb()->mPage()->toHtml([self](const QString& html) {
        if (!self) return;
        const QString title = web::PageTitle(html);
        if (!title.isEmpty()) self->mSetCaption(title);
    });
}

// ---------------------------------------------------------------------------

TF10Frame::TF10Frame(QWidget* AOwner) : TCommFrame(AOwner)
{
    // The stock information panel goes in the frame's panel place and the web view fills the
    // created area.
    QWidget* area = mCreatePanelLayout();
    mStockInfoFrame = TStockInfoFrame::mCreateIn(this, PanelPlace());
    auto* l = new QVBoxLayout(area);
    l->setContentsMargins(0, 0, 0, 0);
    FWeb = new TWebView(area);
    l->addWidget(FWeb);
    // This frame is no TBaseWebFrame, so new windows open straight in a web dialog.
    FWeb->mPage()->FOnNewWindow = [this](const QUrl& url) { openWebWindow(window(), url); };
}

QString TF10Frame::mAddress() const
{
    const TDataService* ds = DataService();
    // Without a security or data service the address is empty; the market passed is the first two
    // characters of the full code.
    if (!mCommodity || !ds) return {};
    return web::F10Address(ds->mWebAddresses(), mCommodity->meCommType(), mCommodity->mstrFullCode().left(2),
                           mCommodity->mstrCode());
}

void TF10Frame::mSetComm(TCommodity* comm, int iSetIndex, uint16_t wPos, uint16_t wTotal, TFieldID eSortField,
                         TSortType eSortType, int iPeriod)
{
    // The base call comes first so mCommodity is the new security when the address is built; an
    // empty address leaves the previous page shown.
    TCommFrame::mSetComm(comm, iSetIndex, wPos, wTotal, eSortField, eSortType, iPeriod);
    const QString url = mAddress();
    if (!url.isEmpty()) FWeb->mLoad(url);
}

void TF10Frame::mFormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)
{
    TCommFrame::mFormKeyDown(Sender, Key, Shift);
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && mCommodity) {
        TGotoRequest r = mGotoRequest(ctKLine);
        // Position and total are copied so the K-line page keeps the place in the same list.
        r.mwPos = mwPos;
        r.mwTotal = mwTotal;
        // The K-line page takes this page's tab (this frame is freed), so
        // the navigation runs after the key has been handled.
        QMetaObject::invokeMethod(qApp, [r] { Navigate(r); }, Qt::QueuedConnection);
    }
}
