// The chip lines in the 筹码 tab: colours split at the close's bucket.
#include "panels/info/ChipGraphic.h"

#include "model/Commodity.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

TKLineInfo bar(float low, float high, float close, int64_t volume)
{
    TKLineInfo b;
    b.mTime = 45000 + volume % 7;
    b.msOpen = close;
    b.msHigh = high;
    b.msLow = low;
    b.msClose = close;
    b.msAvg = close;
    b.mi64Volume = volume;
    return b;
}

// Rows holding a line in the given colour, left of the area's middle.
int rowsIn(const QImage& img, const QRect& area, QColor colour)
{
    int rows = 0;
    for (int y = area.top(); y < area.bottom(); ++y)
        rows += img.pixelColor(area.left() + 2, y) == colour;
    return rows;
}

TEST(ChipLines, ProfitLinesTurnBlueAboveTheCloseEvenWhenTheBucketRightAboveIsEmpty)
{
    // Chips bought low (10.0-10.2) and high (11.0-11.2), the last bar
    // closing flat at 10.5: nothing lies in the bucket right above it.
    const std::vector<TKLineInfo> bars{bar(10.0f, 10.2f, 10.1f, 400000), bar(11.0f, 11.2f, 11.1f, 400000),
                                       bar(10.5f, 10.5f, 10.5f, 100000)};
    TCommodity sec;
    sec.set_mi64FloatIssued(1000000);
    chip::TViewData view;
    view.mCommodity = &sec;
    view.mBars = bars.data();
    view.miCount = int(bars.size());
    view.msVMax = 11.2;
    view.msVMin = 10.0;
    view.miMainHeight = 240;

    TQxCMGraphic cm;
    cm.AssignCommodity(&sec);
    const QRect area(0, 0, 240, 28 + 240 + TQxCMGraphic::kTextRectHeight + 10);
    cm.mSetRect(area);
    cm.mSetValue([&] { return view; }, 3, 0);
    QImage img(area.size(), QImage::Format_RGB32);
    QPainter p(&img);
    cm.mDraw(p, false);
    p.end();
    ASSERT_TRUE(cm.mResult.mbExists);

    const QRect band(0, TQxCMGraphic::kBandTop, 240, 241);
    const QColor blue(0, 0, 255), red(255, 0, 0);
    const int yClose = TQxCMGraphic::kBandTop + 240 - int(std::lround((10.5 - 10.0) / 1.2 * 240));
    EXPECT_GT(rowsIn(img, QRect(0, band.top(), 240, yClose - band.top() - 2), blue), 3);
    EXPECT_EQ(rowsIn(img, QRect(0, band.top(), 240, yClose - band.top() - 2), red), 0);
    EXPECT_GT(rowsIn(img, QRect(0, yClose + 2, 240, band.bottom() - yClose - 2), red), 3);
    EXPECT_EQ(rowsIn(img, QRect(0, yClose + 2, 240, band.bottom() - yClose - 2), blue), 0);
}

}  // namespace
