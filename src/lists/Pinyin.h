// The pinyin form of a text, used to order names and industries: every
// Hanzi becomes its syllable in upper case (one reading per character),
// Latin letters and digits stay (upper-cased), so that a plain byte
// comparison of two forms gives pinyin order with Latin names among them.
//
// The walk runs over the text's characters as the terminal holds them
// (decoded from GBK on arrival); the GBK symbol row of numbered signs, the
// full-width ASCII row and the Greek row are recognised by their characters.
// It reads nothing beyond the text: a lone or trailing surrogate is one
// character without a pinyin form.
#pragma once

#include <QByteArray>
#include <QStringView>

enum TPinyinFlag : int {
    pfWholeSyllables = 1,   // else only the first letter of each syllable
    pfMarkUnknown = 2,      // "?" for a character without a pinyin form
    pfKeepAscii = 4,        // keep every ASCII character, else letters and digits only
};
// The comparers use all three.
constexpr int kPinyinSortFlags = pfWholeSyllables | pfMarkUnknown | pfKeepAscii;

// Appends the pinyin form of AText to AOut.
void AppendPinyin(QStringView AText, int AFlags, QByteArray& AOut);
QByteArray PinyinOf(QStringView AText, int AFlags = kPinyinSortFlags);

// The syllable of one BMP character in upper case, empty when it has none.
QByteArray PinyinSyllableOf(char16_t ACh);
