// What the screener page is built from and what it keeps: the condition
// catalogue ("CSS" of custom.xml), the selection (one JSON member per chosen
// condition), the texts of the chosen-condition chips, the input rules of
// the range dialog and the saved strategies of the user's catalog.
#pragma once

#include "net/UserData.h"
#include "screener/StockSelecter.h"

#include <QDomElement>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// --- the condition catalogue ------------------------------------------------------------
struct TCssOption {
    QString mstrName;
    int miTag = 0;                 // the option index
    bool mbCustom = false;         // the custom range ("Type" = "Label")
    QString mstrUnit;
};

struct TCssCondition {
    QString mstrName;
    int miType = 0;                // "Tag": the condition type
    bool mbIsMore = false;
    bool mbFromRequire = false;
    QStringList mContent;          // "FromRequire": the option texts
    QList<TCssOption> mOptions;    // otherwise the option elements
    // The options as the row shows them (the "Content" texts numbered from 0
    // for "FromRequire").
    QList<TCssOption> mShownOptions() const;
    // The custom-range option, nullptr when there is none.
    const TCssOption* mCustom() const;
};

struct TCssCategory {
    QString mstrName;
    QList<TCssCondition> mConditions;
};

struct TCssCatalog {
    static constexpr int kRowCategories = 5;   // categories with condition rows

    QList<TCssCategory> mCategories;
    // Element children only; attributes that are missing or not numbers
    // give 0 / false, never an error.
    static TCssCatalog mLoad(const QDomElement& ACSSNode);
    // The first condition of that type over all categories.
    const TCssCondition* mFind(int AType) const;
};

// "a;b;c" -> the option texts (empty items are dropped).
QStringList CssContentItems(const QString& AContent);

// --- the selection ------------------------------------------------------------------------
struct TSelItem {
    int miType = 0;
    int miIndex = -1;
    bool mbRange = false;
    double mdMin = 0;
    double mdMax = 0;
};

namespace screensel {
void SetPlain(QJsonObject& ASel, int AType, int AIndex);
void SetRange(QJsonObject& ASel, int AType, int AIndex, double AMin, double AMax);
void Remove(QJsonObject& ASel, int AType);
// The members read back in order; members of another form are dropped, a
// plain -1 too.
QList<TSelItem> Items(const QJsonObject& ASel);
QString ToText(const QJsonObject& ASel);
// A strategy's text; nothing when it is not a JSON object.
std::optional<QJsonObject> FromText(const QString& AText);
// "0.###"
QString FormatBound(double AValue);
// The chips: "name：option" and the condition type of each.
struct TChip {
    int miType = 0;
    QString mstrText;
};
QList<TChip> Chips(const TCssCatalog& ACatalog, const QJsonObject& ASel);
// The filter rows of a selection, in the catalogue's order.
QList<TScreenCondition> Conditions(const TCssCatalog& ACatalog, const QJsonObject& ASel);
}  // namespace screensel

// --- the range dialog ---------------------------------------------------------------------
namespace screenrange {
// Whether a typed key is taken by a bound box holding AText with the caret
// at ACaret: digits, Backspace, Enter, Delete, one "." and a leading "-".
bool KeyAccepted(const QString& AText, int ACaret, int AKey, QChar AChar);
enum class TCheck { MinEmpty, MaxEmpty, Bad, Ok };
// OK of the dialog: which box needs the focus, or the bounds.
TCheck Check(const QString& AMin, const QString& AMax, double& AMinOut, double& AMaxOut);
}  // namespace screenrange

// --- strategies ---------------------------------------------------------------------------
namespace screenstrategy {
constexpr int kMaxStrategies = 10;
// Bytes of the strategy name field on the wire (a 33-byte field ends in 0).
constexpr int kNameBytes = 32;

enum class TSaveResult { NoName, Exists, Full, NoCondition, Saved };

// Whether the name fits the name field whole.
bool NameFits(const QString& AName);
// The group numbers of mstrOder ("3;1;") in order.
QList<uint8_t> Order(const TCatalog& ACtlg);
// The entries: for each ordered group, the first member of that group.
QList<const TCtlgMember*> Entries(const TCatalog& ACtlg);
// The smallest of 1-10 not used by an entry; 0 when all are.
uint8_t FreeGroup(const TCatalog& ACtlg);
// A new strategy (mtAdd); AGroup is its number when saved.
TSaveResult SaveNew(TCatalog& ACtlg, const QString& AName, const QString& ASelText, bool AHasCondition,
                    uint8_t& AGroup);
// The edited strategy takes the name and selection.
bool SaveEdit(TCatalog& ACtlg, uint8_t AGroup, const QString& AName, const QString& ASelText);
// mstrOder after a deletion: the other members' groups in member order.
void RebuildOrderWithout(TCatalog& ACtlg, uint8_t AGroup);
}  // namespace screenstrategy
