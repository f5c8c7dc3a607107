/*
 * Turns UTF-16 text into an upper-case ASCII byte key in one pass over its code units. ASCII and
 * full-width ASCII map to themselves, and a surrogate pair is consumed as one unknown character.
 * Other characters are looked up first as syllables and then as symbol text. A character that
 * matches nothing is dropped, or marked "?" under pfMarkUnknown. Syllables are indices into
 * kPinyinSyllables, with 0 meaning none; they are found in a directly indexed range or, for other
 * code points, by binary search.
 */
#include "lists/Pinyin.h"

#include <algorithm>
#include <cstring>

namespace {

struct TPinyinPair {
    char16_t cp;
    uint16_t syl;
};
struct TPinyinText {
    char16_t cp;
    char text[4];
};

#include "lists/PinyinData.inc"

int syllableNumber(char16_t ch)
{
    // lower_bound needs kPinyinOther and kPinyinSymbols sorted by code point.
    if (ch >= kPinyinUroFirst && ch <= kPinyinUroLast) return kPinyinUro[ch - kPinyinUroFirst];
    const auto* end = std::end(kPinyinOther);
    const auto* it = std::lower_bound(std::begin(kPinyinOther), end, ch,
                                      [](const TPinyinPair& p, char16_t c) { return p.cp < c; });
    return it != end && it->cp == ch ? it->syl : 0;
}

const char* symbolText(char16_t ch)
{
    const auto* end = std::end(kPinyinSymbols);
    const auto* it = std::lower_bound(std::begin(kPinyinSymbols), end, ch,
                                      [](const TPinyinText& p, char16_t c) { return p.cp < c; });
    return it != end && it->cp == ch ? it->text : nullptr;
}

bool isAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

}  // namespace

void AppendPinyin(QStringView AText, int AFlags, QByteArray& AOut)
{
    const bool whole = AFlags & pfWholeSyllables;
    const bool mark = AFlags & pfMarkUnknown;
    const bool keepAscii = AFlags & pfKeepAscii;
    const qsizetype n = AText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ch = AText[i].unicode();
        // Without pfKeepAscii, punctuation and spaces are dropped, so "A-1" and "A1" give the same
        // key.
        if (ch < 0x80) {
            const char c = char(ch);
            if (keepAscii || isAlnum(c)) AOut.append(upper(c));
            continue;
        }
        if (ch >= 0xD800 && ch <= 0xDFFF) {
            // A pair beyond the BMP is one character; a lone half is one too.
            if (ch <= 0xDBFF && i + 1 < n && AText[i + 1].unicode() >= 0xDC00 && AText[i + 1].unicode() <= 0xDFFF)
                ++i;
            if (mark) AOut.append('?');
            continue;
        }
        if (ch >= 0xFF01 && ch <= 0xFF5E) {   // full-width ASCII
            // Subtracting 0xFEE0 maps the full-width row onto 0x21 to 0x7E, for example U+FF21 to
            // 'A', so both widths sort alike.
            const char c = char(ch - 0xFEE0);
            if (keepAscii || isAlnum(c)) AOut.append(upper(c));
            continue;
        }
        if (const int syl = syllableNumber(ch)) {
            const char* s = kPinyinSyllables[syl];
            if (whole)
                AOut.append(s, qsizetype(strnlen(s, 6)));
            else
                AOut.append(s[0]);
            continue;
        }
        if (const char* text = symbolText(ch)) {
            AOut.append(text);
            continue;
        }
        if (mark) AOut.append('?');
    }
}

QByteArray PinyinOf(QStringView AText, int AFlags)
{
    QByteArray out;
    // Four bytes per character is only a capacity hint; longer output grows the array.
    out.reserve(AText.size() * 4);
    AppendPinyin(AText, AFlags, out);
    return out;
}

QByteArray PinyinSyllableOf(char16_t ACh)
{
    const int syl = syllableNumber(ACh);
    return syl ? QByteArray(kPinyinSyllables[syl]) : QByteArray();
}
