/*
 * Builds the launcher's frameless window with fixed pixel geometry: a title, release-note labels,
 * a status line, a progress bar, one main button and a close button. Each show method sets mStep
 * and the texts, and the main button's click is translated through mStep into one of four signals,
 * so the caller reacts to intent and not to button text. Release-note labels are created per offer
 * and deleted by clearNews. Because the window has no frame, mouse press and move implement
 * dragging.
 */
#include "velup/app/VelupForm.h"

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

namespace {
QFont yaHei(int pixelSize)
{
    // If this family is not installed, Qt substitutes another font; the pixel size still applies.
    QFont f(QStringLiteral("微软雅黑"));
    f.setPixelSize(pixelSize);
    return f;
}
constexpr int kNewsTop = 70;   // the first release-note line, 30 px below the title
}   // namespace

TVelupForm::TVelupForm(const QString& programDir, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Window)
{
    setWindowTitle(QStringLiteral("Velmora升级程序"));
    setFixedSize(460, 310);
    // When loading fails the pixmap stays null and paintEvent fills a solid colour instead.
    mBackground.load(QDir(programDir).filePath(QStringLiteral("Img/Upgrade.bmp")));
    const QString white = QStringLiteral("color: white;");

    mTitle = new QLabel(this);
    mTitle->setFont(yaHei(16));
    mTitle->setStyleSheet(white);
    mTitle->setGeometry(30, 40, 400, 24);

    mStatus = new QLabel(this);
    mStatus->setFont(yaHei(12));
    mStatus->setStyleSheet(white);
    mStatus->setGeometry(30, 222, 400, 18);
    mStatus->hide();

    mProgress = new QProgressBar(this);
    mProgress->setRange(0, 100);
    mProgress->setTextVisible(false);
    mProgress->setGeometry(30, 244, 400, 8);
    mProgress->hide();

    mButton = new QPushButton(this);
    mButton->setFont(yaHei(13));
    mButton->setGeometry(170, 262, 120, 32);
    // Done and Failed share startClicked: both lead to starting whichever release is installed.
    connect(mButton, &QPushButton::clicked, this, [this] {
        switch (mStep) {
        case Step::Offer: emit updateClicked(); break;
        case Step::TooOld: emit downloadClicked(); break;
        case Step::Downloading: emit cancelClicked(); break;
        case Step::Done:
        case Step::Failed: emit startClicked(); break;
        }
    });

    mClose = new QPushButton(QStringLiteral("×"), this);
    mClose->setFlat(true);
    mClose->setStyleSheet(white);
    mClose->setGeometry(430, 4, 26, 26);
    // The close button emits cancelClicked in every step, so closing always takes the cancel path,
    // not only while downloading.
    connect(mClose, &QPushButton::clicked, this, &TVelupForm::cancelClicked);
}

void TVelupForm::clearNews()
{
    // The labels are children of this widget; deleting them removes them from the window, and
    // clear drops the pointers that would dangle.
    qDeleteAll(mNews);
    mNews.clear();
}

void TVelupForm::showOffer(const QString& version, const QStringList& news)
{
    mStep = Step::Offer;
    mTitle->setText(QStringLiteral("发 现 新 版 本：") + version);
    clearNews();
    for (int i = 0; i < news.size(); ++i) {
        auto* l = new QLabel(news[i], this);
        l->setFont(yaHei(13));
        l->setStyleSheet(QStringLiteral("color: white;"));
        // Each line sits 25 px below the previous one: i = 2 lands at y = 70 + 50 = 120, and the
        // 22 px height leaves a 3 px gap.
        l->setGeometry(30, kNewsTop + 25 * i, 400, 22);
        // Children added after the window has been shown stay hidden until shown explicitly.
        l->show();
        mNews.push_back(l);
    }
    mButton->setText(QStringLiteral("立即更新"));
}

void TVelupForm::showTooOld()
{
    mStep = Step::TooOld;
    clearNews();
    // Word wrap and a 60 px height let the longer notice span lines below the title.
    mTitle->setWordWrap(true);
    mTitle->setGeometry(30, 40, 400, 60);
    mTitle->setText(QStringLiteral("您的Velmora软件版本过低，请前往Velmora官网下载最新版！"));
    mButton->setText(QStringLiteral("前往下载"));
}

void TVelupForm::showDownloading()
{
    mStep = Step::Downloading;
    mButton->setText(QStringLiteral("取消"));
    mProgress->show();
    mStatus->show();
    // Resets both the bar and the status text to 0 %.
    setProgress(0);
}

void TVelupForm::setProgress(int percent)
{
    mProgress->setValue(percent);
    mStatus->setText(QStringLiteral("正在下载.....%1%").arg(percent));
}

void TVelupForm::showDone()
{
    mStep = Step::Done;
    mProgress->setValue(100);
    mStatus->setText(QStringLiteral("下载完毕"));
    mButton->setText(QStringLiteral("开始体验"));
}

void TVelupForm::showFailed(const QString& why)
{
    mStep = Step::Failed;
    mStatus->show();
    mStatus->setText(QStringLiteral("更新失败，已保留原版本"));
    // The status shows a fixed message; the detailed reason is available only as a tooltip.
    mStatus->setToolTip(why);
    mButton->setText(QStringLiteral("开始体验"));
}

void TVelupForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!mBackground.isNull())
        p.drawPixmap(rect(), mBackground);
    else
        p.fillRect(rect(), QColor(0x1d, 0x2b, 0x4a));
}

void TVelupForm::mousePressEvent(QMouseEvent* event)
{
    // Keeps the cursor's offset from the window corner: cursor at (500, 300) with the window at
    // (400, 200) gives (100, 100), so moving the cursor to (550, 320) moves the window to (450,
    // 220).
    mDragFrom = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TVelupForm::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - mDragFrom);
}
