// Text images of plain texts (prices, volumes, percentages, codes: digits
// and a few signs) put together from glyph coverage masks instead of being
// shaped and drawn each time, which is what a pushed list spends its time on
// when every value is new. A mask is drawn once for each character and each
// fraction of a pixel its pen position can have (in 64ths), by the text
// engine itself, so the pixels are those of the text drawn whole; any other
// text, or a font that kerns these characters, is left to the usual drawing.
// Main thread only (one set of masks per font for the whole program).
#pragma once

#include <QFont>
#include <QImage>

#include <memory>
#include <vector>

class TPlainGlyphs {
public:
    // The shared masks of a font.
    static std::shared_ptr<TPlainGlyphs> forFont(const QFont& AFont);
    explicit TPlainGlyphs(const QFont& AFont);

    // AText in ARgb drawn with its pen at x = 1 and the baseline at the
    // font's ascent, in an image (ceil(advance) + 2) x (ceil(height) + 1);
    // a null image when the text is not plain or the font cannot be
    // composed this way.
    QImage image(const QString& AText, uint32_t ARgb);

private:
    static constexpr int kPad = 3;         // room for ink beyond the advance
    static constexpr int kFractions = 64;
    static int slot(char16_t c);           // index among the plain characters, -1
    const QImage& mask(int ASlot, int AFraction);

    QFont mFont;
    bool mbOk = false;
    qreal msAscent = 0;
    int miHeight = 0;
    std::vector<int> mAdvance;             // 64ths of a pixel, per slot
    std::vector<QImage> mMasks;            // coverage, 8 bits a pixel: [slot * 64 + fraction]
};
