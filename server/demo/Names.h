// Chinese names of the demo securities with the pinyin initials of their
// characters (the keyboard wizard matches on them).
#pragma once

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

}  // namespace demo
