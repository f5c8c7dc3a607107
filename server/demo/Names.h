// Chinese names of the demo securities with the pinyin initials of their
// characters (the keyboard wizard matches on them).
#pragma once

#include <QSet>
#include <QString>

#include <cstdint>

namespace demo {

class Rng;

struct NameWord {
    const char* text;     // UTF-8, two characters
    const char* initials; // two upper-case letters, one per character
};

struct GeneratedName {
    QString name;
    QByteArray pinyin;
    int industry = -1;    // index into industryWords() for stocks
    int brand = -1;       // index into brandWords()
};

// Two-character words that open a company name (brand or place).
const NameWord* brandWords(int* count);
// Two-character industry words that end a company name; also the names of
// the industry plates.
const NameWord* industryWords(int* count);
// Concept plate names (four characters) and region plate names (two).
const NameWord* conceptWords(int* count);    // initials: four letters
const NameWord* regionWords(int* count);

// A four-character company name: brand word + industry word.
GeneratedName companyName(Rng& rng);

// The names given so far, so that no two securities share one.
class NameBook {
public:
    bool taken(const QString& name) const { return names_.contains(name); }
    void take(const QString& name) { names_.insert(name); }

    // The first free name of a brand followed by `tail` (text and initials):
    // the brand itself, then the composed brands in a fixed order after it.
    // A composed brand takes the first character of one brand and the second
    // of another ("华星" and "宏达" give "华达"), so a market of any size finds
    // free names without numbering them. Takes the name.
    GeneratedName distinct(int brand, const QString& tail, QByteArrayView tailInitials);

private:
    QSet<QString> names_;
};

}  // namespace demo
