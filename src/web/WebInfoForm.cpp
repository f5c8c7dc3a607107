/*
 * A frameless dialog with its own caption bar (title label and buttons) over a web view, a
 * one-pixel border, and window moves by dragging the caption. TInfoBaseForm adds a maximise button
 * with its own border colour and size. TQQLoginForm loads a login page; when a page at the login
 * address finishes loading, it reads the page's HTML for a user and credential and accepts the
 * dialog.
 */
#include "web/WebInfoForm.h"

#include "shell/frames/QxBaseFrame.h"
#include "web/BaseWebFrame.h"
#include "web/WebRuntime.h"
#include "web/logic/WebRules.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWindow>

namespace {
void mouseHook(bool on)
{
    // Calls the program's mouse-hook service when one is set; otherwise nothing happens.
    if (const auto& hook = TQxBaseFrame::Services().mMouseHook) hook(on);
}
}  // namespace

TWebInfoForm::TWebInfoForm(QWidget* AOwner, const QString& ACaption)
    : QDialog(AOwner, Qt::FramelessWindowHint | Qt::Dialog), FBorderColor(0xA6, 0xA6, 0xA6)
{
    setWindowTitle(ACaption);
    auto* v = new QVBoxLayout(this);
    // The one-pixel margin leaves room for the border that paintEvent draws over the edge.
    v->setContentsMargins(1, 1, 1, 1);
    v->setSpacing(0);
    FCaptionBar = new QWidget(this);
    FCaptionBar->setFixedHeight(28);
    FCaptionBar->setAutoFillBackground(true);
    FCaptionBar->setStyleSheet(QStringLiteral("background:#2B2B2B;"));
    auto* h = new QHBoxLayout(FCaptionBar);
    h->setContentsMargins(8, 0, 2, 0);
    FCaption = new QLabel(ACaption, FCaptionBar);
    FCaption->setStyleSheet(QStringLiteral("color:#E0E0E0;"));
    h->addWidget(FCaption, 1);
    // FClose is still null during this call, so the close button goes at the end of the caption
    // bar; buttons added later go before it.
    FClose = mCaptionButton(QStringLiteral("✕"), QStringLiteral("关闭"));
    FClose->setStyleSheet(QStringLiteral("QToolButton{color:#E0E0E0;border:none;padding:2px 8px;}"
                                         "QToolButton:hover{background:#C0392B;}"));
    v->addWidget(FCaptionBar);
    FWeb = new TWebView(this);
    v->addWidget(FWeb, 1);
    FCaptionBar->installEventFilter(this);
    FCaption->installEventFilter(this);
    connect(FClose, &QToolButton::clicked, this, &QDialog::reject);
    // New windows of the page load in this dialog.
    FWeb->mPage()->FOnNewWindow = [this](const QUrl& url) { FWeb->mLoad(url.toString()); };
    connect(FWeb->mPage(), &QWebEnginePage::titleChanged, this, [this](const QString& t) {
        // The page title is used only when the dialog was given an empty caption.
        if (FCaption->text().isEmpty()) FCaption->setText(t);
    });
    resize(774, 551);
}

TWebInfoForm::~TWebInfoForm() = default;

QToolButton* TWebInfoForm::mCaptionButton(const QString& AText, const QString& ATip)
{
    auto* b = new QToolButton(FCaptionBar);
    b->setText(AText);
    b->setToolTip(ATip);
    b->setStyleSheet(QStringLiteral("QToolButton{color:#E0E0E0;border:none;padding:2px 8px;}"
                                    "QToolButton:hover{background:#4A4A4A;}"));
    auto* h = static_cast<QHBoxLayout*>(FCaptionBar->layout());
    // Before the close button once it is there.
    h->insertWidget(FClose ? h->indexOf(FClose) : h->count(), b, 0, Qt::AlignRight);
    return b;
}

void TWebInfoForm::mSetURL(const QString& strURL) { FWeb->mLoad(strURL); }

QString TWebInfoForm::mCaption() const { return FCaption->text(); }

void TWebInfoForm::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TWebInfoForm::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    QPainter p(this);
    p.setPen(FBorderColor);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool TWebInfoForm::eventFilter(QObject* o, QEvent* e)
{
    // A left press on the caption bar or its label starts a move handled by the window system; the
    // press is consumed.
    if ((o == FCaptionBar || o == FCaption) && e->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TWebInfoForm::showEvent(QShowEvent* e)
{
    // The program's mouse hook is off while the dialog is shown and back on after it is hidden.
    mouseHook(false);
    QDialog::showEvent(e);
}

void TWebInfoForm::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    mouseHook(true);
}

// ---------------------------------------------------------------------------

TInfoBaseForm::TInfoBaseForm(QWidget* AOwner, const QString& ACaption) : TWebInfoForm(AOwner, ACaption)
{
    FBorderColor = QColor(0x43, 0x54, 0x5C);   // 0x5C5443 as BGR
    FMax = mCaptionButton(QStringLiteral("□"), QStringLiteral("最大化"));
    connect(FMax, &QToolButton::clicked, this, &TInfoBaseForm::mToggleMaximised);
    mWeb()->mPage()->setBackgroundColor(Qt::black);
    resize(kWidth, kHeight);
}

void TInfoBaseForm::mToggleMaximised() { isMaximized() ? showNormal() : showMaximized(); }

void TInfoBaseForm::changeEvent(QEvent* e)
{
    TWebInfoForm::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    const bool max = isMaximized();
    // The button's glyph and tooltip follow the window state, whichever way it was maximised or
    // restored.
    FMax->setText(max ? QStringLiteral("❐") : QStringLiteral("□"));
    FMax->setToolTip(max ? QStringLiteral("还原") : QStringLiteral("最大化"));
}

// ---------------------------------------------------------------------------

TQQLoginForm::TQQLoginForm(QWidget* AOwner, const QString& loginUrl)
    : TWebInfoForm(AOwner, QStringLiteral("QQ登录")), FLoginUrl(loginUrl)
{
    // Each successful load is checked, so the login can complete on any page reached at the login
    // address.
    connect(mWeb(), &TWebView::loadEnded, this, [this](bool ok) {
        if (ok) check();
    });
    mSetURL(loginUrl);
}

void TQQLoginForm::check()
{
    // Only a page of the login address may hand over an account.
    const QUrl page = mWeb()->mPage()->url();
    // Pages that do not pass IsTrustedPage against the login address are not read.
    if (!web::IsTrustedPage(page, {FLoginUrl})) return;
    QPointer<TQQLoginForm> self = this;
    mWeb()->mPage()->toHtml([self, page](const QString& html) {
        // toHtml answers later: the dialog may be gone by then, or the view may have moved to
        // another page, and either case is ignored.
        if (!self || self->mWeb()->mPage()->url() != page) return;
        const auto got = web::ThirdPartyLogin(html);
        if (!got) return;
        self->FUser = got->first;
        self->FCredential = got->second;
        // The account is stored before accept, so it is in place when the dialog's result is
        // handled.
        self->accept();
    });
}
