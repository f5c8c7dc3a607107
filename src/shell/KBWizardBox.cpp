/*
 * Drives the keyboard wizard box: a line edit over a painted list of matches with a scroll track
 * beside it. TKBWizPager holds the paging state, FPos the first match shown and FRow the selected
 * row on that page (-1: none), and the box turns keys, wheel turns, clicks and slider drags into
 * pager calls followed by refresh. The list paints whatever mRowTexts and the pager's row give at
 * paint time, reading the command manager and registry passed to mSetMatches.
 */
#include "shell/KBWizardBox.h"

#include "model/CommandManager.h"
#include "model/SecurityRegistry.h"
#include "shell/frames/QxFonts.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

// ---------------------------------------------------------------------------
// Pager

void TKBWizPager::mReset(int count)
{
    // A negative count is taken as zero; with no matches there is no selected row.
    FCount = std::max(0, count);
    FPos = 0;
    FRow = FCount > 0 ? 0 : -1;
}

// Rows on the current page: 45 matches at FPos 40 show 5, and never more than kRows.
int TKBWizPager::mRowsShown() const { return std::clamp(FCount - FPos, 0, kRows); }

void TKBWizPager::mUp()
{
    if (FCount == 0) return;
    // Up from the top row moves to the previous page's last row; on the first page it stays put.
    if (FRow > 0) {
        --FRow;
        return;
    }
    if (FRow < 0) {
        FRow = 0;
        return;
    }
    if (FPos > 0) {   // the previous ten, their last row
        // FPos need not be a multiple of kRows after a drag, so the step back stops at zero: FPos
        // 5 goes to 0.
        FPos = std::max(0, FPos - kRows);
        FRow = mRowsShown() - 1;
    }
}

void TKBWizPager::mDown()
{
    if (FCount == 0) return;
    if (FRow < 0) {
        FRow = 0;
        return;
    }
    if (FRow < mRowsShown() - 1) {
        ++FRow;
        return;
    }
    // Down from the last row moves on only while matches remain past this page; on the last page
    // it stays put.
    if (FPos + kRows < FCount) {   // the next ten, their first row
        FPos += kRows;
        FRow = 0;
    }
}

void TKBWizPager::mPageUp()
{
    if (FCount == 0) return;
    FPos = std::max(0, FPos - kRows);
    FRow = 0;
}

void TKBWizPager::mPageDown()
{
    if (FCount == 0) return;
    // The first row is selected even when no further page exists.
    if (FPos + kRows < FCount) FPos += kRows;
    FRow = 0;
}

void TKBWizPager::mHome()
{
    if (FCount > 0) FRow = 0;
}

void TKBWizPager::mEnd()
{
    // The last row shown, which is below kRows - 1 on a short final page.
    if (FCount > 0) FRow = mRowsShown() - 1;
}

void TKBWizPager::mWheel(int delta)
{
    if (delta > 0)
        mUp();
    else if (delta < 0)
        mDown();
}

void TKBWizPager::mSelectRow(int row)
{
    // A row outside the current page, such as a click below a short last page, is ignored.
    if (row >= 0 && row < mRowsShown()) FRow = row;
}

int TKBWizPager::mSliderHeight(int track) const
{
    if (!mSliderVisible()) return 0;
    // Pages are rounded up: with a track of 200 and 45 matches, pages is 5 and the slider is
    // (200-35)/5+35 = 68 high, never taller than the track.
    const int pages = (FCount + kRows - 1) / kRows;
    return std::min(track, (track - 35) / pages + 35);
}

int TKBWizPager::mSliderTop(int track) const
{
    // The first page keeps the slider at the top; otherwise it moves with FPos over its last value
    // FCount-kRows: free 132 and FPos 20 of 35 give top 75.
    if (!mSliderVisible() || FPos < kRows) return 0;
    const int free = track - mSliderHeight(track);
    return std::clamp(int(int64_t(free) * FPos / (FCount - kRows)), 0, std::max(0, free));
}

void TKBWizPager::mDragTo(int top, int track)
{
    if (!mSliderVisible()) return;
    const int free = track - mSliderHeight(track);
    if (free <= 0) return;
    // Maps a slider top back on a different scale: top 75 of free 132 with 45 matches gives FPos
    // 25, clamped to 0..FCount-kRows, and the drag clears the selected row.
    FPos = std::clamp(int(int64_t(std::max(0, top)) * FCount / free), 0, FCount - kRows);
    FRow = -1;
}

// ---------------------------------------------------------------------------
// Row texts

QString KBWizMatchLabel(const TCmdItem& item, const TSecurityRegistry* registry)
{
    switch (item.meCmdType) {
    case cdtHotKey: return QStringLiteral("功能");
    case cdtPlank: return QStringLiteral("板块");
    case cdtFormula: return QStringLiteral("指标");
    case cdtCommodity: {
        QString text;
        // A security's label comes from the registry; with no registry it is empty.
        if (registry) registry->GetCommKBType(item.mstrCode, text);
        return text;
    }
    }
    return {};
}

QString KBWizMatchRow(const TCmdIndex& index, const TSecurityRegistry* registry)
{
    // The index must point at an item, as it is dereferenced here.
    const TCmdItem& item = *index.mpCmdItem;
    // A security shows its code without its first two characters; other commands show the index's
    // command text.
    const QString code = item.meCmdType == cdtCommodity ? item.mstrCode.mid(2) : index.mstrCmd;
    return KBWizRowText(KBWizMatchLabel(item, registry), code, item.mstrName);
}

// ---------------------------------------------------------------------------
// The box

namespace {

constexpr int kEditTop = 4;
constexpr int kEditHeight = 24;
constexpr int kListTop = kEditTop + kEditHeight + 4;
constexpr int kTrackWidth = 10;

// The ten rows, painted.
class TKBWizList : public QWidget {
public:
    TKBWizList(TKBWizardBox* box, std::function<QStringList()> rows, std::function<int()> selected)
        : QWidget(box), FBox(box), FRows(std::move(rows)), FSelected(std::move(selected))
    {
        setFont(qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(1)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // Rows and selection are asked for at every paint, so the list keeps no copy of the box's
        // state.
        const QStringList rows = FRows();
        // With no rows the first line shows mEmptyText, which may be empty.
        if (rows.isEmpty()) {
            p.setPen(QColor(68, 67, 67));
            p.drawText(QRect(0, 0, width(), TKBWizardBox::kRowHeight).adjusted(10, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                       FBox->mEmptyText());
            return;
        }
        const int sel = FSelected();
        for (int r = 0; r < rows.size(); ++r) {
            const QRect line(0, r * TKBWizardBox::kRowHeight, width(), TKBWizardBox::kRowHeight);
            // The selected row gets a filled background and white text.
            if (r == sel) {
                p.fillRect(line, QColor(208, 163, 36));
                p.setPen(Qt::white);
            } else {
                p.setPen(QColor(68, 67, 67));
            }
            p.drawText(line.adjusted(10, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop, rows[r]);
        }
    }

private:
    TKBWizardBox* FBox;
    std::function<QStringList()> FRows;
    std::function<int()> FSelected;
};

}  // namespace

TKBWizardBox::TKBWizardBox(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("KBWizPanel"));
    setFixedSize(kWidth, kHeight);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    setPalette(pal);

    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("KBWizBoxEdit"));
    FEdit->setGeometry(4, kEditTop, kWidth - 8, kEditHeight);

    // The list is exactly kRows rows high and the track beside it has the same height, which is
    // the track length the pager scales against.
    const int listHeight = TKBWizPager::kRows * kRowHeight;
    FList = new TKBWizList(this, [this] { return mRowTexts(); }, [this] { return FPager.mRow(); });
    FList->setGeometry(2, kListTop, kWidth - 4 - kTrackWidth, listHeight);
    // The box filters its own list and slider to turn clicks and drags into pager calls.
    FList->installEventFilter(this);
    FTrack = new QWidget(this);
    FTrack->setGeometry(kWidth - 2 - kTrackWidth, kListTop, kTrackWidth, listHeight);
    FTrack->setAutoFillBackground(true);
    QPalette tp = FTrack->palette();
    tp.setColor(QPalette::Window, QColor(225, 225, 225));
    FTrack->setPalette(tp);
    FSlider = new QWidget(FTrack);
    FSlider->setObjectName(QStringLiteral("KBWizSlider"));
    FSlider->setAutoFillBackground(true);
    QPalette sp = FSlider->palette();
    sp.setColor(QPalette::Window, QColor(160, 160, 160));
    FSlider->setPalette(sp);
    FSlider->installEventFilter(this);
    // Track and slider start hidden; refresh shows them when the pager reports a visible slider.
    FSlider->hide();
    FTrack->hide();
}

QRect TKBWizardBox::trackRect() const { return FTrack->rect(); }

void TKBWizardBox::mSetMatches(const TCommandManager* cm, const TSecurityRegistry* registry)
{
    FCm = cm;
    FRegistry = registry;
    // A null manager counts as no matches; both pointers are read again at every paint, so they
    // must stay valid while the box shows.
    FPager.mReset(cm ? cm->miMatchNum() : 0);
    refresh();
}

QStringList TKBWizardBox::mRowTexts() const
{
    QStringList rows;
    if (!FCm) return rows;
    // A position for which the manager returns no entry is skipped, so fewer rows than the page
    // holds can appear.
    for (int r = 0; r < FPager.mRowsShown(); ++r)
        if (const TCmdIndex* x = FCm->mMatch(FPager.miCmdPos() + r)) rows << KBWizMatchRow(*x, FRegistry);
    return rows;
}

QString TKBWizardBox::mEmptyText() const
{
    const bool nothing = !FCm || FCm->miMatchNum() == 0;
    // 无匹配 shows only when nothing matched and the edit holds non-blank text.
    return nothing && !FEdit->text().trimmed().isEmpty() ? QStringLiteral("无匹配") : QString();
}

bool TKBWizardBox::mKey(int key)
{
    switch (key) {
    case Qt::Key_Up: FPager.mUp(); break;
    case Qt::Key_Down: FPager.mDown(); break;
    case Qt::Key_PageUp: FPager.mPageUp(); break;
    case Qt::Key_PageDown: FPager.mPageDown(); break;
    case Qt::Key_Home: FPager.mHome(); break;
    case Qt::Key_End: FPager.mEnd(); break;
    // Any other key returns false and leaves the pager as it was.
    default: return false;
    }
    refresh();
    return true;
}

void TKBWizardBox::mWheel(int delta)
{
    FPager.mWheel(delta);
    refresh();
}

bool TKBWizardBox::mExecuteSelected()
{
    const int match = FPager.mSelectedMatch();
    // executed fires only for a selected row whose match the manager still returns.
    if (match < 0 || !FCm || !FCm->mMatch(match)) return false;
    emit executed(match);
    return true;
}

void TKBWizardBox::refresh()
{
    const int track = trackRect().height();
    const bool slider = FPager.mSliderVisible();
    FTrack->setVisible(slider);
    FSlider->setVisible(slider);
    // The slider's place and height follow the pager's numbers for the current track height.
    if (slider) FSlider->setGeometry(0, FPager.mSliderTop(track), kTrackWidth, FPager.mSliderHeight(track));
    FList->update();
}

bool TKBWizardBox::eventFilter(QObject* o, QEvent* e)
{
    if (o == FList) {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
            auto* me = static_cast<QMouseEvent*>(e);
            // The row under the pointer is its y divided by the row height; a double-click also
            // runs it, and both events are swallowed.
            FPager.mSelectRow(int(me->position().y()) / kRowHeight);
            refresh();
            if (e->type() == QEvent::MouseButtonDblClick) mExecuteSelected();
            return true;
        }
    } else if (o == FSlider) {
        // The slider sees every kind of event; only mouse events are QMouseEvents.
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            // The press point inside the slider becomes the drag anchor; -1 means no drag is under
            // way.
            FDragAnchor = int(static_cast<QMouseEvent*>(e)->position().y());
            return true;
        case QEvent::MouseMove:
            if (FDragAnchor >= 0) {
                const int track = trackRect().height();
                const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
                // The new top in track coordinates keeps the anchor under the pointer, clamped
                // into the track; the slider is moved to that top directly rather than through
                // refresh, so it follows the pointer instead of the pager's rounded position.
                const int top = FSlider->mapToParent(at).y() - FDragAnchor;
                FPager.mDragTo(std::clamp(top, 0, track - FSlider->height()), track);
                FSlider->move(0, std::clamp(top, 0, track - FSlider->height()));
                FList->update();
            }
            return true;
        case QEvent::MouseButtonRelease:
            // Release ends the drag, so later moves no longer scroll.
            FDragAnchor = -1;
            return true;
        default: break;
        }
    }
    return QFrame::eventFilter(o, e);
}
