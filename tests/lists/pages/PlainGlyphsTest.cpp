// Composed text images against the same text drawn whole.
#include "lists/pages/PlainGlyphs.h"

#include "shell/frames/QxFonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Reference image for a text drawn in one call: as wide as the rounded-up advance plus 2 and as
// high as the rounded-up font height plus 1, with a transparent background. The text starts at x =
// 1, with its baseline at the ascent, and composed images must have exactly this size.
QImage drawnWhole(const QString& text, const QFont& font, uint32_t rgb)
{
    const QFontMetricsF fm(font);
    QImage img(int(std::ceil(fm.horizontalAdvance(text))) + 2, int(std::ceil(fm.height())) + 1,
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(QColor::fromRgb(rgb));
    p.drawText(QPointF(1, fm.ascent()), text);
    return img;
}

// Only walks the extent of a, so b must be at least as large; the caller checks that the sizes are
// equal first.
int largestChannelDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Shifts 0, 8, 16 and 24 compare all four 8-bit channels, alpha included. For example,
            // 0x80 against 0x82 gives 2, the largest gap the test accepts.
            for (int sh = 0; sh < 32; sh += 8) worst = std::max(worst, std::abs(int((p >> sh) & 0xFF) - int((q >> sh) & 0xFF)));
        }
    return worst;
}

TEST(PlainGlyphs, ComposedTextsLookLikeTextsDrawnWhole)
{
    for (const QFont& font : {qxfont::pointFont(QStringLiteral("宋体"), 12), qxfont::pointFont(QStringLiteral("System"), 10)}) {
        TPlainGlyphs& glyphs = *TPlainGlyphs::forFont(font);
        for (const QString& text : {QStringLiteral("10.25"), QStringLiteral("-3.47%"), QStringLiteral("+0.01"),
                                    QStringLiteral("123456789"), QStringLiteral("600000"), QStringLiteral("1,234,567"), QStringLiteral("09:35"), QStringLiteral("1/3 -")}) {
            for (uint32_t rgb : {0xFF5555u, 0x00E600u, 0xC0C000u}) {
                const QImage composed = glyphs.image(text, rgb);
                // A null image counts as a failure, yet the loop goes on with the other texts and
                // colours.
                if (composed.isNull()) {
                    ADD_FAILURE() << "not composed: " << font.family().toStdString() << " " << text.toStdString();
                    continue;
                }
                const QImage whole = drawnWhole(text, font, rgb);
                ASSERT_EQ(composed.size(), whole.size()) << text.toStdString();
                EXPECT_LE(largestChannelDifference(composed, whole), 2) << text.toStdString() << " " << font.family().toStdString();
            }
        }
    }
}

// A null image leaves drawing to the usual path: letters, CJK text, a tab and the empty string
// each get one.
TEST(PlainGlyphs, OtherTextsAreLeftToTheUsualDrawing)
{
    TPlainGlyphs glyphs(qxfont::pointFont(QStringLiteral("宋体"), 12));
    EXPECT_TRUE(glyphs.image(QStringLiteral("AV"), 0xFFFFFF).isNull());
    EXPECT_TRUE(glyphs.image(QStringLiteral("浦发银行"), 0xFFFFFF).isNull());
    EXPECT_TRUE(glyphs.image(QStringLiteral("12\t3"), 0xFFFFFF).isNull());
    EXPECT_TRUE(glyphs.image(QString(), 0xFFFFFF).isNull());
}

}  // namespace
