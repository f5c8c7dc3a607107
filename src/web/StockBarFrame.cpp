/*
 * Lists the forum threads of one security, fetched from the forum server at the origin of the
 * program's web home. mSetCode sets the code and calls mAskList; onReply keeps at most kMaxRows
 * rows, tagged with the code they belong to. Clicking a row or the new-topic header label opens a
 * web dialog, after which the list is fetched again. The "进入论坛" label instead sends the program to
 * its information page at the forum's home.
 */
#include "web/StockBarFrame.h"

#include "net/DataService.h"

#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>

namespace {
// Header labels: caption and share of the width in percent.
struct Label {
    const char* text;
    int percent;
};
// Header widths add up to 100 percent. The row's title cell (55) spans the header's title, "进入论坛"
// and "发布帖子" columns (40 + 8 + 7).
constexpr Label kLabels[] = {{"发布时间", 15}, {"点击", 4},     {"评论", 4}, {"标题", 40},
                             {"进入论坛", 8},  {"发布帖子", 7}, {"作者", 10}, {"最新回复时间", 12}};
// Row cells: share of the width in percent.
constexpr int kCells[] = {15, 4, 4, 55, 10, 12};
const QColor kText(0xC3, 0xC3, 0xC3);
}  // namespace

TStockBarFrame::TStockBarFrame(QWidget* AOwner) : TQxBaseFrame(AOwner)
{
    FNet = new QNetworkAccessManager(this);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setMouseTracking(true);
}

QString TStockBarFrame::forumRoot() const
{
    const TDataService* ds = DataService();
    const QUrl home(ds ? ds->mWebAddresses().FWebHome : QString());
    if (!home.isValid() || home.host().isEmpty()) return {};
    // Only scheme and authority are kept, so every forum address is built on the server's origin;
    // with no host the root is empty, and mAskList then does not fetch.
    return home.scheme() + QStringLiteral("://") + home.authority();
}

QString TStockBarFrame::escapedUser() const
{
    const TDataService* ds = DataService();
    return web::EcmaEscape(ds ? ds->mUserInfo().strUserName : QString());
}

QString TStockBarFrame::mListUrl() const
{
    return forumRoot() + QStringLiteral("/qlmbbsiface/GetThemesByStockCode.aspx?code=") + mstrCode804 +
           QStringLiteral("&pagetop=100&daydiff=0");
}

QString TStockBarFrame::mThreadUrl(const web::TStockBarTitle& t) const
{
    return forumRoot() + QStringLiteral("/softbackpost.html?code=") + mstrCode804 + QStringLiteral("&userno=") +
           escapedUser() + QStringLiteral("&tid=") + QString::fromLatin1(QUrl::toPercentEncoding(t.strTid));
}

QString TStockBarFrame::mNewTopicUrl() const
{
    return forumRoot() + QStringLiteral("/softpubthemem2.html?code=") + mstrCode804 + QStringLiteral("&userno=") +
           escapedUser();
}

QString TStockBarFrame::mForumHome() const { return forumRoot() + QStringLiteral("/index.aspx?source=rj"); }

void TStockBarFrame::mSetCode(const QString& code)
{
    QString c = code;
    // Two leading letters before a digit are market letters and are dropped, so "SZ000001" becomes
    // "000001". A code that IsSecurityCode rejects leaves the code empty, and no list is fetched.
    if (c.size() > 2 && c.at(0).isLetter() && c.at(1).isLetter() && c.at(2).isDigit()) c = c.mid(2);
    mstrCode804 = web::IsSecurityCode(c) ? c : QString();
    miSelected = -1;
    mAskList();
}

void TStockBarFrame::mAskList()
{
    if (FPending) FPending->abort();
    // The pending request is aborted before the check, so with no code or no root the old request
    // is gone and nothing replaces it.
    if (mstrCode804.isEmpty() || forumRoot().isEmpty()) return;
    const QString code = mstrCode804;
    QNetworkReply* r = FNet->get(QNetworkRequest(QUrl(mListUrl())));
    FPending = r;
    connect(r, &QNetworkReply::finished, this, [this, r, code] { onReply(r, code); });
}

void TStockBarFrame::onReply(QNetworkReply* r, const QString& code)
{
    r->deleteLater();
    // Aborted replies are ones replaced by a newer request, or made while another code was set;
    // they change nothing.
    if (r->error() == QNetworkReply::OperationCanceledError) return;
    // A late answer for a security no longer shown is dropped.
    if (code != mstrCode804) return;
    const auto rows = r->error() == QNetworkReply::NoError ? web::ParseStockBarTitles(r->readAll())
                                                           : std::optional<QList<web::TStockBarTitle>>();
    if (!rows) {
        // The rows of another security must not stay under this one.
        if (FRowsCode != code) {
            mStockBarTitles.clear();
            FRowsCode = code;
            FLoaded = true;
        }
        update();
        emit listChanged();
        return;
    }
    // Selection is limited to the new row count; with no rows, min gives −1, i.e. nothing
    // selected.
    mStockBarTitles = rows->mid(0, kMaxRows);
    FRowsCode = code;
    FLoaded = true;
    miSelected = std::min(miSelected, int(mStockBarTitles.size()) - 1);
    update();
    emit listChanged();
}

QRect TStockBarFrame::mHeaderLabelRect(int label) const
{
    int x = 0;
    // A label's x is the sum of the widths before it. At width 1000, label 4 starts at 150 + 40 +
    // 40 + 400 = 630 and is 80 wide.
    for (int i = 0; i < label; ++i) x += width() * kLabels[i].percent / 100;
    return QRect(x, 0, width() * kLabels[label].percent / 100, kHeaderHeight);
}

QRect TStockBarFrame::mRowRect(int row) const { return QRect(0, kHeaderHeight + row * kRowHeight, width(), kRowHeight); }

void TStockBarFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.fillRect(QRect(0, 0, width(), kHeaderHeight), QColor(0x1E, 0x1E, 0x1E));
    for (int i = 0; i < 8; ++i) {
        const QRect r = mHeaderLabelRect(i);
        const bool link = i == 4 || i == 5;
        p.setPen(link ? QColor(0x2F, 0xB4, 0xED) : kText);
        p.drawText(r.adjusted(4, 0, -4, 0), Qt::AlignVCenter | (i == 3 ? Qt::AlignLeft : Qt::AlignCenter),
                   QString::fromUtf8(kLabels[i].text));
        // One-pixel separators left of "进入论坛" and right of it and of "发布帖子".
        p.setPen(QColor(0x50, 0x50, 0x50));
        // Label 4 gets a line at both edges and label 5 at its right edge, framing the two link
        // labels.
        if (i == 4) p.drawLine(r.left(), 3, r.left(), kHeaderHeight - 4);
        if (link) p.drawLine(r.right(), 3, r.right(), kHeaderHeight - 4);
    }
    // The hint shows only after a reply has arrived and left no rows, not while the first list is
    // still loading.
    if (mShowsEmptyHint()) {
        p.setPen(kText);
        p.drawText(rect().adjusted(0, kHeaderHeight, 0, 0), Qt::AlignCenter, QStringLiteral("暂时没有获取到相关内容"));
        return;
    }
    for (int row = 0; row < mStockBarTitles.size(); ++row) {
        const QRect rr = mRowRect(row);
        if (rr.top() > height()) break;
        if (row == miSelected) p.fillRect(rr, QColor(0x30, 0x30, 0x30));
        const web::TStockBarTitle& t = mStockBarTitles[row];
        const QString cells[] = {t.strExStartPostTime, t.strViews, t.strReplies, t.strTitle, t.strPoster, t.strExLastPostTime};
        int x = 0;
        for (int c = 0; c < 6; ++c) {
            const int w = width() * kCells[c] / 100;
            const QRect cr(x + 4, rr.top(), w - 8, rr.height());
            const Qt::Alignment a = c == 4 ? Qt::AlignCenter : c == 5 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter;
            QFont f = font();
            f.setUnderline(c == 3);
            p.setFont(f);
            p.setPen(kText);
            p.drawText(cr, a, p.fontMetrics().elidedText(cells[c], Qt::ElideRight, cr.width()));
            x += w;
        }
        p.setFont(font());
    }
}

void TStockBarFrame::openDialog(const QString& caption, const QString& url, QSize size)
{
    // Without FOnWebDialog, the program's web dialog service is used with no parent; when that
    // service is not set, nothing is shown, but the list is still fetched again.
    const auto& dialog = FOnWebDialog ? FOnWebDialog : [](const QString& c, const QString& u, QSize s) {
        if (const auto& show = Services().mShowWebDialog) show(nullptr, c, u, s);
    };
    dialog(caption, url, size);
    mAskList();
}

void TStockBarFrame::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (p.y() < kHeaderHeight) {
        // The forum-home address is stored in the data service before the program navigates to its
        // information page, which is expected to open it.
        if (mHeaderLabelRect(4).contains(p)) {
            if (TDataService* ds = DataService()) ds->mSetCurrInfoURL(mForumHome());
            TGotoRequest r;
            r.meNextType = ctInfo;
            Navigate(r);
        } else if (mHeaderLabelRect(5).contains(p) && !mstrCode804.isEmpty()) {
            openDialog(QStringLiteral("股吧发表新主题"), mNewTopicUrl(), QSize(800, 589));
        }
        return;
    }
    const int row = (p.y() - kHeaderHeight) / kRowHeight;
    // With the empty hint shown there are no rows to click.
    if (row < 0 || row >= mStockBarTitles.size() || mShowsEmptyHint()) return;
    miSelected = row;
    update();
    // The row is copied: the caption is passed by reference, and a reply arriving while the dialog
    // runs may replace the list.
    const web::TStockBarTitle t = mStockBarTitles[row];
    openDialog(t.strTitle, mThreadUrl(t), QSize(774, 580));
}

void TStockBarFrame::wheelEvent(QWheelEvent* e)
{
    if (mStockBarTitles.isEmpty()) return;
    // Any upward wheel step moves up one row and any downward step down one, whatever the delta.
    // From no selection both give row 0 after clamping.
    const int step = e->angleDelta().y() > 0 ? -1 : 1;
    miSelected = std::clamp(miSelected + step, 0, int(mStockBarTitles.size()) - 1);
    update();
}
