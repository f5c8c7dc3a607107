/*
 * Paints short numeric strings into an ARGB image by blending cached glyph coverage masks, instead
 * of drawing text for each string. forFont shares one TPlainGlyphs per font key. The constructor
 * measures each supported character's advance in 64ths of a pixel and accepts the font only when
 * every pair sits at the sum of its two advances. mask renders a character's coverage at one
 * sub-pixel fraction on first use. image sums the advances and then blends each character's mask
 * in the given colour along the pen. image returns a null image when the font was refused or a
 * character is outside the set.
 */
#include "lists/pages/PlainGlyphs.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include <cmath>

namespace {

// The characters of numbers as lists show them.
constexpr char16_t kPlain[] = u"0123456789.,%+-:/ ";
constexpr int kPlainCount = int(std::size(kPlain)) - 1;

// ARGB scaled by a coverage (0 ... 255), as a premultiplied pixel.
uint32_t premultiplied(uint32_t argb, uint32_t a)
{
    uint32_t r = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        // Computes x·a/255 rounded to nearest without a division. For x = 128 and a = 128, t =
        // 16512 and (16512 + 64) >> 8 = 64, against 128·128/255 ≈ 64.25. The colour's alpha of 255
        // becomes a itself.
        const uint32_t t = ((argb >> sh) & 0xFF) * a + 0x80;
        r |= ((t + (t >> 8)) >> 8) << sh;
    }
    return r;
}

}  // namespace

std::shared_ptr<TPlainGlyphs> TPlainGlyphs::forFont(const QFont& AFont)
{
    // One instance per font key for the process; entries are never removed.
    static QHash<QString, std::shared_ptr<TPlainGlyphs>> fonts;
    std::shared_ptr<TPlainGlyphs>& p = fonts[AFont.key()];
    if (!p) p = std::make_shared<TPlainGlyphs>(AFont);
    return p;
}

int TPlainGlyphs::slot(char16_t c)
{
    // The digits lead kPlain, so a digit's slot is its value; the other characters are searched.
    if (c >= u'0' && c <= u'9') return c - u'0';
    for (int i = 10; i < kPlainCount; ++i)
        if (kPlain[i] == c) return i;
    return -1;
}

TPlainGlyphs::TPlainGlyphs(const QFont& AFont) : mFont(AFont)
{
    const QFontMetricsF fm(AFont);
    msAscent = fm.ascent();
    miHeight = int(std::ceil(fm.height())) + 1;
    mAdvance.resize(kPlainCount);
    for (int i = 0; i < kPlainCount; ++i) {
        const QChar c(kPlain[i]);
        // An early return leaves mbOk false, so image refuses this font.
        if (!fm.inFont(c)) return;
        mAdvance[size_t(i)] = int(std::lround(fm.horizontalAdvance(c) * 64));
    }
    // Every pair must sit at the sum of its advances (no kerning).
    for (int i = 0; i < kPlainCount; ++i)
        for (int j = 0; j < kPlainCount; ++j) {
            const QString pair = QString(QChar(kPlain[i])) + QChar(kPlain[j]);
            if (std::lround(fm.horizontalAdvance(pair) * 64) != mAdvance[size_t(i)] + mAdvance[size_t(j)]) return;
        }
    mMasks.resize(size_t(kPlainCount * kFractions));
    mbOk = true;
}

const QImage& TPlainGlyphs::mask(int ASlot, int AFraction)
{
    // Masks are rendered lazily, one per slot and fraction, and kept for the instance's life.
    QImage& m = mMasks[size_t(ASlot * kFractions + AFraction)];
    if (m.isNull()) {
        QImage img((mAdvance[size_t(ASlot)] + 63) / 64 + 2 * kPad + 1, miHeight, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        if (kPlain[ASlot] != u' ') {
            QPainter p(&img);
            p.setFont(mFont);
            p.setPen(Qt::white);
            p.drawText(QPointF(kPad + qreal(AFraction) / kFractions, msAscent), QString(QChar(kPlain[ASlot])));
        }
        // The glyph is drawn in white, so the alpha of the converted image is its coverage.
        m = img.convertToFormat(QImage::Format_Alpha8);
    }
    return m;
}

QImage TPlainGlyphs::image(const QString& AText, uint32_t ARgb)
{
    if (!mbOk || AText.isEmpty()) return {};
    int advance = 0;
    for (QChar ch : AText) {
        const int s = slot(ch.unicode());
        // Any character outside the set makes the whole result null, so nothing is drawn
        // partially.
        if (s < 0) return {};
        advance += mAdvance[size_t(s)];
    }
    const uint32_t colour = 0xFF000000u | (ARgb & 0xFFFFFF);
    QImage out((advance + 63) / 64 + 2, miHeight, QImage::Format_ARGB32_Premultiplied);
    out.fill(0);
    const int w = out.width();
    uchar* const outBits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
    // The pen in 64ths of a pixel, as the text engine adds advances up.
    int pen = 64;
    for (QChar ch : AText) {
        const int s = slot(ch.unicode());
        const QImage& g = mask(s, pen % kFractions);
        const int x0 = pen / kFractions - kPad;
        // from and to clip the mask to the image's columns, so a glyph reaching past an edge is
        // cut instead of written outside the row.
        const int from = std::max(0, -x0), to = std::min(g.width(), w - x0);
        const uchar* const maskBits = g.constBits();
        const qsizetype maskStride = g.bytesPerLine();
        for (int y = 0; y < miHeight; ++y) {
            const uint8_t* cover = maskBits + y * maskStride;
            auto* dst = reinterpret_cast<uint32_t*>(outBits + y * outStride) + x0;
            for (int x = from; x < to; ++x) {
                const uint32_t a = cover[x];
                if (!a) continue;
                const uint32_t src = a == 255 ? colour : premultiplied(colour, a);
                uint32_t& d = dst[x];
                // An empty pixel or full coverage takes the source as is. Otherwise the
                // destination is scaled by 255 - a and the source is added, capped at 255.
                if (!d || a == 255) {
                    d = src;
                    continue;
                }
                // Source over destination, premultiplied, channel by channel.
                const uint32_t ia = 255 - a;
                uint32_t r = 0;
                for (int sh = 0; sh < 32; sh += 8) {
                    const uint32_t t = ((d >> sh) & 0xFF) * ia + 0x80;
                    r |= std::min<uint32_t>(255, ((src >> sh) & 0xFF) + ((t + (t >> 8)) >> 8)) << sh;
                }
                d = r;
            }
        }
        pen += mAdvance[size_t(s)];
    }
    return out;
}
