/*
 * Loads the news ticker's entries from a UTF-8 text file, splits each into an identifier and a
 * caption, and scrolls one label per entry across a black strip, one pixel per timer tick. New
 * entries wait in mPMDStrs and miPMDNewCnt until none of the old labels is still showing;
 * applyNewEntries then lays the labels out again from the strip's right edge. Meanwhile a label
 * that leaves at the left wraps around behind its neighbour in the ring. The timer runs only while
 * the panel is shown, and it pauses while the pointer rests on an entry. A click on a linked entry
 * goes to the program's link opener or, when there is none, to one shared window that shows the
 * address.
 */
#include "shell/forms/PMDPanel.h"

#include "model/VelupUtils.h"
#include "net/DataService.h"
#include "shell/dialogs/QxDialogs.h"
#include "shell/frames/QxBaseFrame.h"
#include "shell/frames/QxFonts.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The ticker file is a few kilobytes; anything far bigger is not one.
constexpr qint64 kMaxRollFile = 4 * 1024 * 1024;

// The window that shows a clicked entry when the program has installed no
// reading window.
class TRollInfoWindow : public TQxBaseDialogForm {
public:
    explicit TRollInfoWindow(QWidget* owner) : TQxBaseDialogForm(owner, QStringLiteral("滚动资讯"))
    {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        // The window frees itself when closed; gRollWindow then reads null and the next click
        // builds a new one.
        setAttribute(Qt::WA_DeleteOnClose);
        setClientSize(600, 160);
        auto* v = new QVBoxLayout(pnlCenter);
        v->setContentsMargins(16, 12, 16, 12);
        address = new QLabel(pnlCenter);
        address->setWordWrap(true);
        address->setTextInteractionFlags(Qt::TextSelectableByMouse);
        address->setStyleSheet(QStringLiteral("color:white;"));
        v->addWidget(address);
    }
    QLabel* address = nullptr;
};

// Only one fallback window exists at a time; each click reuses it and changes the address it
// shows.
QPointer<TRollInfoWindow> gRollWindow;

}  // namespace

QStringList ParseRollInfo(const QByteArray& ABytes)
{
    QByteArrayView data(ABytes);
    // Skip the UTF-8 byte-order mark only when the file has one.
    if (data.startsWith("\xEF\xBB\xBF")) data = data.sliced(3);
    QStringList entries;
    qsizetype from = 0;
    for (;;) {
        const qsizetype lf = data.indexOf('\n', from);
        // "a\r\nb\nc" gives "a" and "b": the carriage return is dropped and the unterminated "c"
        // is lost. An empty line gives an empty entry.
        if (lf < 0) break;   // a last line without a line feed is not an entry
        QByteArrayView line = data.sliced(from, lf - from);
        if (line.endsWith('\r')) line.chop(1);
        entries.append(QString::fromUtf8(line));
        from = lf + 1;
    }
    return entries;
}

TRollEntry SplitRollEntry(const QString& ALine)
{
    TRollEntry e;
    // Only the first tab separates: "12\tHello\tWorld" gives identifier "12" and text "Hello
    // World".
    const qsizetype tab = ALine.indexOf(u'\t');
    if (tab < 0) {
        // No identifier: the whole line is the text, without a link.
        e.strText = ALine;
        return e;
    }
    // A line starting with a tab gets an empty identifier, and so no link.
    e.strID = ALine.left(tab);
    e.strText = ALine.mid(tab + 1);
    e.strText.replace(u'\t', QStringLiteral("  "));
    return e;
}

QString RollLink(const QString& ARollURL, const QString& AID)
{
    // No address or no identifier gives no link, and the label shows an arrow cursor.
    if (AID.isEmpty() || ARollURL.isEmpty()) return {};
    // The identifier comes from a downloaded file: it stays one path segment.
    return ARollURL + QString::fromLatin1(QUrl::toPercentEncoding(AID)) + QStringLiteral(".xml");
}

// --- TPMDLabel ---------------------------------------------------------------------

TPMDLabel::TPMDLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_Hover, true);
}

void TPMDLabel::paintEvent(QPaintEvent*)
{
    const QColor color = palette().color(foregroundRole());
    const qreal dpr = devicePixelRatioF();
    const QSize px = (QSizeF(size()) * dpr).toSize();
    // The cached picture is rebuilt only when the pixel size, text, colour or font changes. A move
    // alone reuses it, so each tick copies pixels and lays out no text.
    if (FDrawn.size() != px || FDrawnText != text() || FDrawnColor != color || FDrawnFont != font()) {
        // At a ratio of 1.5, an 80×20 label gets a 120×30 picture. A zero size is raised to 1×1 so
        // that the picture is never null.
        FDrawn = QPixmap(px.expandedTo(QSize(1, 1)));
        FDrawn.setDevicePixelRatio(dpr);
        FDrawn.fill(Qt::transparent);
        QPainter p(&FDrawn);
        p.setFont(font());
        p.setPen(color);
        p.drawText(contentsRect(), int(alignment()), text());
        FDrawnText = text();
        FDrawnColor = color;
        FDrawnFont = font();
    }
    QPainter(this).drawPixmap(0, 0, FDrawn);
}

void TPMDLabel::enterEvent(QEnterEvent* e)
{
    QLabel::enterEvent(e);
    emit hovered(true);
}

void TPMDLabel::leaveEvent(QEvent* e)
{
    QLabel::leaveEvent(e);
    emit hovered(false);
}

void TPMDLabel::mouseReleaseEvent(QMouseEvent* e)
{
    QLabel::mouseReleaseEvent(e);
    // Only a left release inside the label counts, so a press dragged off the entry opens nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked(this);
}

// --- TPMDPanel -------------------------------------------------------------------------

TPMDPanel::TPMDPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PMDPanel"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#PMDPanel{background:black;}"));
    setFixedHeight(24);
    // The timer is only configured here; showEvent starts it. The first ten labels are created
    // hidden, and more are added when needed.
    PMDTimer.setInterval(kTickMs);
    connect(&PMDTimer, &QTimer::timeout, this, &TPMDPanel::PMDTimerTimer);
    ensureLabels(kInitialLabels);
}

TPMDPanel::~TPMDPanel() = default;

void TPMDPanel::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    PMDTimer.start();
}

void TPMDPanel::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    PMDTimer.stop();
}

QString TPMDPanel::RollFilePath()
{
    // Without a data service, the file is looked up beside the running program.
    if (TDataService* ds = TQxBaseFrame::DataService()) return ds->mPath(QStringLiteral("Info/rollinfo.txt"));
    return TVelupUtils::GetExePath() + QStringLiteral("Info/rollinfo.txt");
}

QString TPMDPanel::mRollURL() const
{
    // An address set through mSetRollURL wins even when it is empty.
    if (FRollURLSet) return FRollURL;
    TDataService* ds = TQxBaseFrame::DataService();
    return ds ? ds->mWebAddresses().FRollURL : QString();
}

bool TPMDPanel::mDispRoll() { return mLoadRoll(RollFilePath()); }

bool TPMDPanel::mLoadRoll(const QString& APath)
{
    QFile f(APath);
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("Ticker file %s cannot be read: %s", qPrintable(APath), qPrintable(f.errorString()));
        return false;
    }
    // The size is checked before anything is read, so an oversized file is never loaded into
    // memory.
    if (f.size() > kMaxRollFile) {
        qWarning("Ticker file %s is too large (%lld bytes); not shown", qPrintable(APath),
                 static_cast<long long>(f.size()));
        return false;
    }
    const QStringList entries = ParseRollInfo(f.readAll());
    // A file without a single line feed yields no entries and leaves the current ticker running.
    if (entries.isEmpty()) return false;
    mSetEntries(entries);
    return true;
}

void TPMDPanel::mSetEntries(const QStringList& AEntries)
{
    if (AEntries.isEmpty()) return;
    mPMDStrs = AEntries;
    // Nothing is shown yet: PMDTimerTimer swaps the entries in later. If the panel is hidden, the
    // swap waits until it is shown.
    miPMDNewCnt = int(AEntries.size());
    ensureLabels(miPMDNewCnt);
    if (!PMDTimer.isActive() && isVisible()) PMDTimer.start();
}

void TPMDPanel::ensureLabels(int ACount)
{
    // Labels are only ever added, never removed; applyNewEntries hides any that are not in use.
    while (mPMDLabels.size() < ACount) {
        auto* l = new TPMDLabel(this);
        l->setFont(qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(2)));
        l->setStyleSheet(QStringLiteral("color:#C3C3C3;background:transparent;"));
        l->hide();
        connect(l, &TPMDLabel::hovered, this, [this](bool in) {
            // Hovering an entry freezes the ticker so that it can be clicked. Leaving restarts it
            // only while the panel is visible.
            if (in)
                PMDTimer.stop();
            else if (isVisible())
                PMDTimer.start();
        });
        connect(l, &TPMDLabel::clicked, this, [this](TPMDLabel* label) {
            if (!label->mstrLink.isEmpty()) mOpenLink(label->mstrLink);
        });
        mPMDLabels.append(l);
    }
}

void TPMDPanel::PMDTimerTimer()
{
    if (miPMDNewCnt > 0) {
        bool onScreen = false;
        // A label still counts as showing while its right edge is at or past the strip's left
        // edge. At start-up there are no labels in use, so the first entries are applied on the
        // first tick.
        for (int i = 0; i < miPMDCount && i < mPMDLabels.size(); ++i) {
            const TPMDLabel* l = mPMDLabels[i];
            if (l->isVisibleTo(this) && l->x() + l->width() >= 0) onScreen = true;
        }
        if (!onScreen) {
            applyNewEntries();
            return;
        }
        // The old entries leave the strip before the new ones come in.
        for (int i = 0; i < miPMDCount; ++i) mPMDLabels[i]->move(mPMDLabels[i]->x() - 1, mPMDLabels[i]->y());
        return;
    }
    if (miPMDCount <= 0) return;
    // Every label in use moves one pixel left per 30 ms tick, about 33 pixels a second.
    for (int i = 0; i < miPMDCount; ++i) mPMDLabels[i]->move(mPMDLabels[i]->x() - 1, mPMDLabels[i]->y());
    for (int i = 0; i < miPMDCount; ++i) {
        TPMDLabel* l = mPMDLabels[i];
        if (l->x() + l->width() < 0) {
            // A label that has fully left is put behind its predecessor in the ring, keeping the
            // order. With three labels, label 0 goes after label 2, which has already moved this
            // tick.
            const TPMDLabel* prev = mPMDLabels[(i - 1 + miPMDCount) % miPMDCount];
            l->move(prev->x() + prev->width() + miPMDInterval, l->y());
        }
    }
}

void TPMDPanel::applyNewEntries()
{
    const bool running = PMDTimer.isActive();
    PMDTimer.stop();
    for (TPMDLabel* l : mPMDLabels) {
        // Every label is cleared, including those beyond the new count, so none of the old texts
        // or links remains.
        l->clear();
        l->mstrLink.clear();
        l->hide();
    }
    const int count = std::min<int>(miPMDNewCnt, int(mPMDStrs.size()));
    const QString url = mRollURL();
    for (int i = 0; i < count; ++i) {
        TPMDLabel* l = mPMDLabels[i];
        const TRollEntry e = SplitRollEntry(mPMDStrs[i]);
        l->setText(e.strText);
        l->mstrLink = RollLink(url, e.strID);
        l->setCursor(l->mstrLink.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
        l->adjustSize();
        l->show();
    }
    // Spacing: wide enough that the loop of labels is never shorter than
    // the strip; it only grows.
    const int stripW = width();
    if (count > 0) {
        qint64 sum = 0;
        for (int i = 0; i < count; ++i) sum += mPMDLabels[i]->width() + miPMDInterval;
        qint64 m = sum;
        // m is the loop's length without its widest label. If it is longer than the strip, a label
        // that wraps always lands past the right edge.
        for (int i = 0; i < count; ++i) m = std::min<qint64>(m, sum - mPMDLabels[i]->width());
        if (m < stripW) {
            // Example: strip 800, widths 200 and 300, interval 100 gives a sum of 700 and an m of
            // 400; grown is 301, and the new m, 802, exceeds 800.
            const qint64 grown = (stripW + qint64(count) * miPMDInterval - m) / count + 1;
            miPMDInterval = std::max<int>(miPMDInterval, int(grown));
        }
        // The first label starts at the strip's last pixel column and enters from the right. Each
        // label is centred vertically.
        int x = stripW - 1;
        for (int i = 0; i < count; ++i) {
            TPMDLabel* l = mPMDLabels[i];
            l->move(x, (height() - l->height()) / 2);
            x += l->width() + miPMDInterval;
        }
    }
    miPMDCount = count;
    miPMDNewCnt = 0;
    // The timer resumes if it was running or if the panel is visible. A hidden panel's timer is
    // stopped again by nothing here, but the panel restarts it in showEvent.
    if (running || isVisible()) PMDTimer.start();
}

void TPMDPanel::mOpenLink(const QString& AURL)
{
    // The signal is emitted for every link, whichever way it is then opened.
    emit linkClicked(AURL);
    if (const auto& open = TQxBaseFrame::Services().mOpenLink) {
        open(AURL);
        return;
    }
    // The window gets the top-level window as its owner. The QPointer turns null once the window
    // has been deleted.
    if (!gRollWindow) gRollWindow = new TRollInfoWindow(window());
    gRollWindow->address->setText(AURL);
    gRollWindow->show();
    gRollWindow->raise();
}
