// The owner-drawn list: rows that fit, scrolling bounds, selection by the
// pointer, and what the surface shows (selection colour, alignment, clipping).
#include "lists/widgets/QxListView.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 200;
constexpr int kRowH = 22;
constexpr int kFit = 5;
// Five rows fit: 5 * 22 = 110 <= 120 < 132.
constexpr int kHeight = 120;

TSubItem cell(const QString& AText, int AWidth, TStringAlignment AAlign = saNear, TSubItemType AType = stText)
{
    TSubItem s;
    s.mstrText = AText;
    s.miWidth = AWidth;
    s.mAlign = AAlign;
    s.mSubItemType = AType;
    return s;
}

TItemContent row(QList<TSubItem> ACells)
{
    TItemContent r;
    r.miSubItemCount = int(ACells.size());
    r.mSubItems = std::move(ACells);
    return r;
}

QList<TItemContent> rows(int ACount)
{
    QList<TItemContent> out;
    for (int i = 0; i < ACount; ++i) out << row({cell(QString::number(i), 50), cell(QStringLiteral("x"), 50)});
    return out;
}

struct ListViewTest : ::testing::Test {
    TQxListView view{nullptr};
    void SetUp() override
    {
        view.resize(kWidth, kHeight);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QWidget* surface() { return view.childAt(QPoint(10, view.height() - 5)); }
    QImage image() { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Pixels of the band [x0, x1) x [y0, y1) that are not the colour ABack.
    int inked(const QImage& AImg, int x0, int x1, int y0, int y1, QRgb ABack = qRgb(0, 0, 0))
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += (AImg.pixel(x, y) & 0xFFFFFF) != (ABack & 0xFFFFFF);
        return n;
    }
    // Leftmost and rightmost inked x in rows [y0, y1), -1 when none.
    std::pair<int, int> inkSpan(const QImage& AImg, int y0, int y1, int xEnd)
    {
        int lo = -1, hi = -1;
        for (int x = 0; x < xEnd; ++x)
            if (inked(AImg, x, x + 1, y0, y1) > 0) {
                if (lo < 0) lo = x;
                hi = x;
            }
        return {lo, hi};
    }
};

TEST_F(ListViewTest, RowsThatFitDecideTheScrollbar)
{
    EXPECT_EQ(view.ListRowCount(), kFit);
    view.mSetListItems(rows(3));
    EXPECT_FALSE(view.ScrollbarVisible());
    EXPECT_EQ(view.ListRowOffset(), 0);

    view.mSetListItems(rows(25));
    EXPECT_TRUE(view.ScrollbarVisible());
    EXPECT_EQ(view.ListRowOffset(), 25 - kFit);

    view.SetShowScrollbar(false);
    EXPECT_FALSE(view.ScrollbarVisible());
    view.SetShowScrollbar(true);

    // A row height of 0 or less would divide by zero: it is ignored.
    view.SetListRowHeight(0);
    view.SetListRowHeight(-3);
    EXPECT_EQ(view.ListRowHeight(), kRowH);
    view.SetListRowHeight(40);
    EXPECT_EQ(view.ListRowCount(), 3);

    view.SetSelectedIndex(4);
    view.mSetListItems({});
    EXPECT_FALSE(view.ScrollbarVisible());
    EXPECT_EQ(view.SelectedIndex(), -1);
    EXPECT_EQ(view.mGetItem(0), nullptr);
}

TEST_F(ListViewTest, CurrentRowStaysInsideTheRowsAndMovesTheThumb)
{
    view.mSetListItems(rows(25));
    const int top = view.ScrollThumbTop();
    EXPECT_EQ(top, 3);
    for (int bad : {-1, 25, 26, 1000}) {
        view.SetCurrentRowIndex(bad);
        EXPECT_EQ(view.CurrentRowIndex(), 0) << bad;
    }
    view.SetCurrentRowIndex(24);
    EXPECT_EQ(view.CurrentRowIndex(), 24);
    // The thumb stops 3 pixels above the track's bottom (track = list height).
    EXPECT_EQ(view.ScrollThumbTop(), kHeight - 3 - 21);
    view.SetCurrentRowIndex(25 - kFit);
    EXPECT_EQ(view.ScrollThumbTop(), kHeight - 3 - 21);
    view.SetCurrentRowIndex(10);
    const int mid = view.ScrollThumbTop();
    EXPECT_GT(mid, top);
    EXPECT_LT(mid, kHeight - 3 - 21);

    // A shorter list never leaves the first row or the selection past its end.
    view.SetSelectedIndex(12);
    view.mSetListItems(rows(8));
    EXPECT_LT(view.CurrentRowIndex(), 8);
    EXPECT_EQ(view.SelectedIndex(), -1);
    view.mRefresh();
    EXPECT_EQ(view.ItemCount(), 0);
    EXPECT_EQ(view.CurrentRowIndex(), 0);
    EXPECT_EQ(view.ScrollThumbTop(), 3);
}

TEST_F(ListViewTest, ThumbPositionMapsBackToTheSameRow)
{
    view.mSetListItems(rows(25));
    QWidget* track = view.childAt(QPoint(kWidth - 7, kHeight - 1));
    ASSERT_NE(track, nullptr);
    for (int target : {0, 1, 7, 19, 20}) {
        view.SetCurrentRowIndex(target);
        const int thumbTop = view.ScrollThumbTop();
        view.SetCurrentRowIndex(target == 0 ? 5 : 0);
        // A press on the track puts the thumb's top there.
        QTest::mouseClick(track, Qt::LeftButton, {}, QPoint(6, thumbTop));
        EXPECT_EQ(view.CurrentRowIndex(), target);
    }
    // Past both ends the thumb stops and the rows stay inside the list.
    QTest::mouseClick(track, Qt::LeftButton, {}, QPoint(6, kHeight - 1));
    EXPECT_EQ(view.CurrentRowIndex(), 25 - kFit);
    QTest::mouseClick(track, Qt::LeftButton, {}, QPoint(6, 0));
    EXPECT_EQ(view.CurrentRowIndex(), 0);

    // Dragging the thumb down by the whole track ends at the last page.
    QWidget* thumb = view.childAt(QPoint(kWidth - 7, 3 + 10));
    ASSERT_NE(thumb, track);
    QTest::mousePress(thumb, Qt::LeftButton, {}, QPoint(4, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(4, 10 + kHeight), QPointF(), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(thumb, &move);
    QTest::mouseRelease(thumb, Qt::LeftButton, {}, QPoint(4, 10));
    EXPECT_EQ(view.CurrentRowIndex(), 25 - kFit);
}

TEST_F(ListViewTest, PressSelectsOnlyExistingRowsAndFiresTheEvents)
{
    view.mSetListItems(rows(2));
    QSignalSpy clicks(&view, &TQxListView::mPaintBoxClick);
    QSignalSpy doubles(&view, &TQxListView::mPaintBoxDbClick);
    QWidget* box = surface();
    ASSERT_NE(box, nullptr);

    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(20, 2 + kRowH + 5));
    EXPECT_EQ(view.SelectedIndex(), 1);
    EXPECT_EQ(clicks.count(), 1);
    // Below the last row and in the 2-pixel strip above the first: nothing.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(20, 2 + 3 * kRowH + 5));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(20, 1));
    EXPECT_EQ(view.SelectedIndex(), 1);
    QTest::mouseDClick(box, Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_EQ(view.SelectedIndex(), 0);
    EXPECT_EQ(doubles.count(), 1);
    // The right button selects (for a context menu) but is no click.
    const int before = int(clicks.count());
    QTest::mouseClick(box, Qt::RightButton, {}, QPoint(20, 2 + kRowH + 5));
    EXPECT_EQ(view.SelectedIndex(), 1);
    EXPECT_EQ(clicks.count(), before);
    view.SetSelectedIndex(0);

    view.SetCanSelect(false);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(20, 2 + kRowH + 5));
    EXPECT_EQ(view.SelectedIndex(), 0);

    // Out-of-range selections are refused.
    view.SetSelectedIndex(2);
    view.SetSelectedIndex(-7);
    EXPECT_EQ(view.SelectedIndex(), 0);
}

TEST_F(ListViewTest, PointerFindsRowAndLinkColumn)
{
    QList<TItemContent> items;
    items << row({cell("a", 40), cell("link", 60, saNear, stLink)});
    view.mSetListItems(items);
    QWidget* box = surface();
    QTest::mouseMove(box, QPoint(10, 8));
    EXPECT_EQ(view.MouseMoveIndex(), 0);
    EXPECT_EQ(view.MouseMoveColumn(), 0);
    EXPECT_EQ(box->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(box, QPoint(kWidth * 40 / 100 + 2, 8));
    EXPECT_EQ(view.MouseMoveColumn(), 1);
    EXPECT_EQ(box->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(view.X(), kWidth * 40 / 100 + 2);
    // The link under the pointer is drawn in its hover colour #EDB42F.
    const QImage img = image();
    int hot = 0;
    for (int y = 2; y < 2 + kRowH; ++y)
        for (int x = kWidth * 40 / 100; x < kWidth - 1; ++x) {
            const QRgb p = img.pixel(x, y);
            hot += qRed(p) > 200 && qGreen(p) > 140 && qGreen(p) < 200 && qBlue(p) < 90;
        }
    EXPECT_GT(hot, 0);
    QTest::mouseMove(box, QPoint(10, 2 + 2 * kRowH));
    EXPECT_EQ(view.MouseMoveIndex(), -1);
}

TEST(ListViewColumns, ColumnAtSkipsEmptyColumnsAndStopsAtTheCount)
{
    const QList<TSubItem> cells = {cell("a", 25), cell("zero", 0), cell("neg", -40), cell("b", 50), cell("c", 50)};
    struct Case { int count, x, col; };
    const Case cases[] = {
        {5, 0, 0}, {5, 49, 0}, {5, 50, 3}, {5, 149, 3}, {5, 150, 4}, {5, 249, 4}, {5, 250, -1},
        {3, 60, -1},      // the counted cells end with the empty ones
        {99, 150, 4},     // a count past the cells reads no further
        {-1, 0, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(TQxListView::ColumnAt(cells, c.count, 200, c.x), c.col) << c.count << "," << c.x;

    // Pixel widths with one fixed column: scrolling hides columns after it.
    const QList<TSubItem> px = {cell("code", 60), cell("name", 80), cell("price", 70), cell("chg", 70)};
    struct PxCase { int fixed, left, x, col; };
    const PxCase pxCases[] = {
        {1, 0, 59, 0}, {1, 0, 60, 1}, {1, 0, 140, 2},
        {1, 2, 59, 0}, {1, 2, 60, 2}, {1, 2, 130, 3}, {1, 2, 199, 3}, {1, 2, 200, -1},
        {1, 9, 60, -1},   // a left column past the cells leaves the fixed ones
        {-3, 1, 0, 1},    // no fixed columns
        {1, 0, -1, -1},
    };
    for (const PxCase& c : pxCases)
        EXPECT_EQ(TQxListView::ColumnAt(px, 4, 200, c.x, true, c.fixed, c.left), c.col) << c.fixed << "," << c.left << "," << c.x;
    // The last column ends at the surface's edge.
    const auto spans = TQxListView::ColumnSpans(px, 4, 200, true, 0, 0);
    ASSERT_EQ(spans.size(), 3);
    EXPECT_EQ(spans.back().miLeft, 140);
}

TEST_F(ListViewTest, FixedColumnsStayWhileTheOthersScroll)
{
    view.SetShowScrollbar(false);
    TSubItem a = cell("", 50), b = cell("", 50), c = cell("", 50);
    a.mBackColor = 0xFFFF0000;
    b.mBackColor = 0xFF00FF00;
    c.mBackColor = 0xFF0000FF;
    view.SetPixelWidths(true);
    view.SetFixedColumns(1);
    view.mSetListItems({row({a, b, c})});
    QImage img = image();
    EXPECT_EQ(img.pixel(25, 10) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(75, 10) & 0xFFFFFF, 0x00FF00u);
    view.SetLeftColumn(2);
    img = image();
    EXPECT_EQ(img.pixel(25, 10) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(75, 10) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(img.pixel(125, 10) & 0xFFFFFF, 0u);
}

TEST_F(ListViewTest, EmptyListShowsOnlyTheBackgroundAndTheEdge)
{
    const QImage img = image();
    EXPECT_EQ(inked(img, 0, kWidth - 1, 0, kHeight), 0);
    EXPECT_EQ(img.pixel(kWidth - 1, 50) & 0xFFFFFF, 0x414141u);

    view.SetBackColor(Qt::white);
    const QImage white = image();
    EXPECT_EQ(inked(white, 0, kWidth - 1, 0, kHeight, qRgb(255, 255, 255)), 0);
}

TEST_F(ListViewTest, SelectedRowIsGrey)
{
    QList<TItemContent> items;
    for (int i = 0; i < 3; ++i) items << row({cell("", 100)});
    view.mSetListItems(items);
    view.SetSelectedIndex(1);
    const QImage img = image();
    // 0x32C4C4C4 over black: 196 * 50 / 255 = 38.
    const QRgb grey = img.pixel(50, 2 + kRowH + 10);
    EXPECT_NEAR(qRed(grey), 38, 2);
    EXPECT_EQ(qRed(grey), qGreen(grey));
    EXPECT_EQ(qRed(grey), qBlue(grey));
    EXPECT_EQ(img.pixel(50, 2 + 10) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.pixel(50, 2 + 2 * kRowH + 10) & 0xFFFFFF, 0u);
}

TEST_F(ListViewTest, TextFollowsTheCellAlignment)
{
    view.SetShowScrollbar(false);
    view.mSetListItems({row({cell("88", 100, saNear)}), row({cell("88", 100, saFar)}),
                        row({cell("88", 100, saCenter)})});
    const QImage img = image();
    const auto nearSpan = inkSpan(img, 2, 2 + kRowH, kWidth - 1);
    const auto farSpan = inkSpan(img, 2 + kRowH, 2 + 2 * kRowH, kWidth - 1);
    const auto midSpan = inkSpan(img, 2 + 2 * kRowH, 2 + 3 * kRowH, kWidth - 1);
    ASSERT_GE(nearSpan.first, 0);
    ASSERT_GE(farSpan.first, 0);
    EXPECT_LT(nearSpan.second, 40);
    EXPECT_GT(farSpan.first, kWidth - 40);
    EXPECT_GT(midSpan.first, 60);
    EXPECT_LT(midSpan.second, kWidth - 60);
}

TEST_F(ListViewTest, CellsPastTheRightEdgeAndRowsPastTheSurfaceAreCut)
{
    view.SetShowScrollbar(false);
    TSubItem wide = cell(QString(40, QChar('W')), 80, saNear);
    TSubItem first = cell("", 60);
    first.mBackColor = 0xFF0000FF;
    wide.mBackColor = 0xFF00FF00;
    QList<TItemContent> items;
    for (int i = 0; i < 10; ++i) items << row({first, wide});
    view.SetListRowHeight(25);   // 4 rows fit in 120; the 5th would reach 127
    view.mSetListItems(items);
    const QImage img = image();
    // Nothing is drawn over the right edge line, and nothing of a fifth row.
    for (int y = 0; y < kHeight; ++y) EXPECT_EQ(img.pixel(kWidth - 1, y) & 0xFFFFFF, 0x414141u) << y;
    // The over-wide cell reaches the edge (below its text), then stops.
    EXPECT_EQ(img.pixel(kWidth - 2, 2 + 23) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(inked(img, 0, kWidth - 1, 2 + 4 * 25, kHeight), 0);
    // Rows start at x 1.
    EXPECT_EQ(img.pixel(0, 2 + 23) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.pixel(1, 2 + 23) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(ListViewTest, TitleStripTakesItsHeightFromTheRows)
{
    TTitleContent title;
    title.mBackColor = 0xFF202080;
    title.mSubItems = {cell("名称", 50), cell("价格", 50, saFar)};
    title.miSubItemCount = 7;   // more than it holds: only the two are read
    view.mSetTitleItem(true, 24, title);
    EXPECT_TRUE(view.ShowTitle());
    EXPECT_EQ(view.ListRowCount(), (kHeight - 24) / kRowH);
    const QImage img = image();
    EXPECT_EQ(img.pixel(kWidth / 4, 3) & 0xFFFFFF, 0x202080u);
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0x414141u);
    view.mSetTitleItem(false, 24, title);
    EXPECT_EQ(view.ListRowCount(), kFit);
}

}  // namespace
