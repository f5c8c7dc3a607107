/*
 * Reads the condition catalogue from its XML element into categories, conditions and options. It
 * keeps the user's choices as a JSON object keyed by condition type and turns that object into
 * chip texts and into filter rows for TQxStockSelecter. A plain choice is stored as the option
 * index, and a custom range as an object holding that index with a MaxValue/MinValue pair. Items
 * reads both forms back and drops everything else, so Chips and Conditions only ever see
 * well-formed items. Beside these sit the range dialog's key and OK checks and the strategy
 * helpers, which keep a strategy's selection as the compact JSON text in its member.
 */
#include "screener/ScreenerCatalog.h"

#include "protocol/WireCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

bool boolAttr(const QDomElement& e, const char* name)
{
    // Only the text "true" in any letter case counts, so "TRUE" gives true while "1", "yes" or a
    // missing attribute give false.
    return e.attribute(QString::fromLatin1(name)).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

int intAttr(const QDomElement& e, const char* name)
{
    // A missing or non-numeric attribute gives 0, because toInt returns 0 when it fails.
    return e.attribute(QString::fromLatin1(name)).trimmed().toInt();
}

QList<QDomElement> elementChildren(const QDomElement& e)
{
    QList<QDomElement> out;
    // Only element nodes are collected; text and comment nodes between them are skipped.
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) out.append(c);
    return out;
}

const TCssOption* optionByTag(const QList<TCssOption>& options, int tag)
{
    // Matches the option's miTag, not its position in the list; the returned pointer points into
    // the list and is only valid while the list is unchanged.
    for (const TCssOption& o : options)
        if (o.miTag == tag) return &o;
    return nullptr;
}

}  // namespace

QStringList CssContentItems(const QString& AContent)
{
    return AContent.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QList<TCssOption> TCssCondition::mShownOptions() const
{
    if (!mbFromRequire) return mOptions;
    QList<TCssOption> out;
    out.reserve(mContent.size());
    // Each Content text becomes an option whose tag is its position, so "A;B" gives {A, 0} and {B,
    // 1}, neither custom and without a unit.
    for (int i = 0; i < mContent.size(); ++i) out.append(TCssOption{mContent[i], i, false, {}});
    return out;
}

const TCssOption* TCssCondition::mCustom() const
{
    // When several options are marked custom, the first one wins.
    for (const TCssOption& o : mOptions)
        if (o.mbCustom) return &o;
    return nullptr;
}

TCssCatalog TCssCatalog::mLoad(const QDomElement& ACSSNode)
{
    TCssCatalog cat;
    // The three element levels are read as categories, then conditions, then options.
    for (const QDomElement& ce : elementChildren(ACSSNode)) {
        TCssCategory category;
        category.mstrName = ce.attribute(QStringLiteral("Name"));
        for (const QDomElement& de : elementChildren(ce)) {
            TCssCondition cond;
            cond.mstrName = de.attribute(QStringLiteral("Name"));
            cond.miType = intAttr(de, "Tag");
            cond.mbIsMore = boolAttr(de, "IsMore");
            cond.mbFromRequire = boolAttr(de, "FromRequire");
            if (cond.mbFromRequire) {
                // FromRequire conditions ignore their child elements; their options come only from
                // the semicolon-separated Content attribute.
                cond.mContent = CssContentItems(de.attribute(QStringLiteral("Content")));
            } else {
                for (const QDomElement& oe : elementChildren(de)) {
                    TCssOption o;
                    o.mstrName = oe.attribute(QStringLiteral("Name"));
                    o.miTag = intAttr(oe, "Tag");
                    // The comparison with "Label" is exact and case-sensitive.
                    o.mbCustom = oe.attribute(QStringLiteral("Type")) == QLatin1String("Label");
                    o.mstrUnit = oe.attribute(QStringLiteral("Unit"));
                    cond.mOptions.append(o);
                }
            }
            category.mConditions.append(cond);
        }
        cat.mCategories.append(category);
    }
    return cat;
}

const TCssCondition* TCssCatalog::mFind(int AType) const
{
    // A linear search, so when a type appears twice the earlier condition is the one returned.
    for (const TCssCategory& c : mCategories)
        for (const TCssCondition& d : c.mConditions)
            if (d.miType == AType) return &d;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Selection

namespace screensel {

void SetPlain(QJsonObject& ASel, int AType, int AIndex)
{
    // Replaces any earlier choice for the type, including a range, because the key is just the
    // type number.
    ASel.insert(QString::number(AType), AIndex);
}

void SetRange(QJsonObject& ASel, int AType, int AIndex, double AMin, double AMax)
{
    QJsonObject bounds{{QStringLiteral("MaxValue"), AMax}, {QStringLiteral("MinValue"), AMin}};
    // For type 17, option 7 and bounds 1 to 2 this stores
    // {"17":{"7":[{"MaxValue":2,"MinValue":1}]}}.
    QJsonObject inner{{QString::number(AIndex), QJsonArray{bounds}}};
    ASel.insert(QString::number(AType), inner);
}

void Remove(QJsonObject& ASel, int AType)
{
    ASel.remove(QString::number(AType));
}

QList<TSelItem> Items(const QJsonObject& ASel)
{
    QList<TSelItem> out;
    // QJsonObject iterates its keys in sorted string order, so "10" comes before "2"; Conditions
    // restores the catalogue order.
    for (auto it = ASel.begin(); it != ASel.end(); ++it) {
        bool ok = false;
        TSelItem item;
        item.miType = it.key().toInt(&ok);
        if (!ok) continue;
        const QJsonValue v = it.value();
        if (v.isDouble()) {
            const double d = v.toDouble();
            // Only whole numbers from 0 to 1e6 are kept: 3.0 gives index 3, while 2.5 and any
            // negative value are dropped.
            if (d != std::floor(d) || d < 0 || d > 1e6) continue;   // -1: no selection
            item.miIndex = int(d);
        } else if (v.isObject()) {
            const QJsonObject inner = v.toObject();
            if (inner.isEmpty()) continue;
            // Only the first inner member is read; any further ones are ignored.
            item.miIndex = inner.begin().key().toInt(&ok);
            const QJsonArray arr = inner.begin().value().toArray();
            if (!ok || item.miIndex < 0 || arr.isEmpty() || !arr.at(0).isObject()) continue;
            const QJsonObject b = arr.at(0).toObject();
            const QJsonValue mn = b.value(QStringLiteral("MinValue")), mx = b.value(QStringLiteral("MaxValue"));
            // Both bounds must be numbers. Their order is not checked here; Check enforces it when
            // the dialog is used.
            if (!mn.isDouble() || !mx.isDouble()) continue;
            item.mbRange = true;
            item.mdMin = mn.toDouble();
            item.mdMax = mx.toDouble();
        } else {
            // Strings, arrays, booleans and null are dropped.
            continue;
        }
        out.append(item);
    }
    return out;
}

QString ToText(const QJsonObject& ASel)
{
    return QString::fromUtf8(QJsonDocument(ASel).toJson(QJsonDocument::Compact));
}

std::optional<QJsonObject> FromText(const QString& AText)
{
    QJsonParseError err{};
    // Surrounding whitespace is ignored; a JSON array or text that fails to parse gives nullopt.
    const QJsonDocument doc = QJsonDocument::fromJson(AText.trimmed().toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

QString FormatBound(double AValue)
{
    if (!std::isfinite(AValue)) return QStringLiteral("0");
    // Rounds to three decimals and then strips the trailing zeros and point: 1.2345 gives "1.235",
    // 2.5 gives "2.5" and 3 gives "3". A tiny negative such as -0.0004 becomes "-0", which is
    // turned into "0".
    QString s = QString::number(std::round(AValue * 1000.0) / 1000.0, 'f', 3);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

QList<TChip> Chips(const TCssCatalog& ACatalog, const QJsonObject& ASel)
{
    QList<TChip> out;
    for (const TSelItem& it : Items(ASel)) {
        const TCssCondition* c = ACatalog.mFind(it.miType);
        // Items whose type is missing from the catalogue give no chip.
        if (!c) continue;
        QString second;
        if (it.mbRange) {
            // The range option is found by the stored index as a tag, and its unit is appended, so
            // 1.5 to 3 gives "1.5-3" followed by the unit.
            const TCssOption* o = optionByTag(c->mOptions, it.miIndex);
            if (!o) continue;
            second = QStringLiteral("%1-%2%3").arg(FormatBound(it.mdMin), FormatBound(it.mdMax), o->mstrUnit);
        } else if (c->mbFromRequire) {
            // The index is never negative after Items, so only the upper bound needs checking.
            if (it.miIndex >= c->mContent.size()) continue;
            second = c->mContent[it.miIndex];
        } else {
            const TCssOption* o = optionByTag(c->mOptions, it.miIndex);
            if (!o) continue;
            second = o->mstrName;
        }
        out.append(TChip{it.miType, QStringLiteral("%1：%2").arg(c->mstrName, second)});
    }
    return out;
}

QList<TScreenCondition> Conditions(const TCssCatalog& ACatalog, const QJsonObject& ASel)
{
    const QList<TSelItem> items = Items(ASel);
    QList<TScreenCondition> out;
    // Only the first kRowCategories categories produce rows; a choice for a condition in any later
    // category never reaches the filter.
    const int n = std::min<int>(TCssCatalog::kRowCategories, ACatalog.mCategories.size());
    for (int k = 0; k < n; ++k) {
        for (const TCssCondition& c : ACatalog.mCategories[k].mConditions) {
            // Rows follow the catalogue order, one for each catalogue condition that has a
            // matching item; two conditions sharing a type would both take the same item.
            const auto it = std::find_if(items.begin(), items.end(), [&](const TSelItem& s) { return s.miType == c.miType; });
            if (it == items.end()) continue;
            TScreenCondition r;
            // The type is cut to 8 bits for the filter row.
            r.mType = uint8_t(c.miType);
            r.mSelectedID = it->miIndex;
            // Plain choices carry bounds of 0 here, which the filter ignores unless the custom
            // option is selected.
            r.msCustomMinValue = it->mdMin;
            r.msCustomMaxValue = it->mdMax;
            // The option texts are copied so the plate tests can compare names by index.
            r.mContent = c.mContent;
            out.append(r);
        }
    }
    return out;
}

}  // namespace screensel

// ---------------------------------------------------------------------------
// Range dialog

namespace screenrange {

bool KeyAccepted(const QString& AText, int ACaret, int AKey, QChar AChar)
{
    switch (AKey) {
    // These editing keys are accepted whatever character comes with them.
    case Qt::Key_Backspace: case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Delete: return true;
    default: break;
    }
    if (AChar >= QLatin1Char('0') && AChar <= QLatin1Char('9')) return true;
    // The whole text is checked, not the selection, so with "1.5" in the box a further point is
    // refused.
    if (AChar == QLatin1Char('.')) return !AText.contains(QLatin1Char('.'));
    // A minus is only accepted at the very start and only once.
    if (AChar == QLatin1Char('-')) return ACaret == 0 && !AText.contains(QLatin1Char('-'));
    return false;
}

TCheck Check(const QString& AMin, const QString& AMax, double& AMinOut, double& AMaxOut)
{
    if (AMin.trimmed().isEmpty()) return TCheck::MinEmpty;
    if (AMax.trimmed().isEmpty()) return TCheck::MaxEmpty;
    bool okMin = false, okMax = false;
    const double mn = AMin.trimmed().toDouble(&okMin);
    const double mx = AMax.trimmed().toDouble(&okMax);
    // Max must be strictly greater than min: "5" and "5" give Bad. The out-parameters are only
    // written on Ok.
    if (!okMin || !okMax || !std::isfinite(mn) || !std::isfinite(mx) || !(mx > mn)) return TCheck::Bad;
    AMinOut = mn;
    AMaxOut = mx;
    return TCheck::Ok;
}

}  // namespace screenrange

// ---------------------------------------------------------------------------
// Strategies

namespace screenstrategy {

bool NameFits(const QString& AName)
{
    // Counts UTF-8 bytes, so 10 three-byte characters (30 bytes) fit and 11 (33 bytes) do not.
    return AName.toUtf8().size() <= kNameBytes;
}

QList<uint8_t> Order(const TCatalog& ACtlg)
{
    QList<uint8_t> out;
    // "3;1;3;x;0;" gives [3, 1]: duplicates, non-numbers and values outside 1 to 255 are dropped.
    for (const QString& part : ACtlg.mstrOder.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int g = part.trimmed().toInt(&ok);
        if (ok && g >= 1 && g <= 255 && !out.contains(uint8_t(g))) out.append(uint8_t(g));
    }
    return out;
}

QList<const TCtlgMember*> Entries(const TCatalog& ACtlg)
{
    QList<const TCtlgMember*> out;
    for (uint8_t g : Order(ACtlg)) {
        // Groups with no member are left out, and members whose group is not in the order string
        // never become entries.
        const auto it = std::find_if(ACtlg.mMembers.begin(), ACtlg.mMembers.end(),
                                     [&](const TCtlgMember& m) { return m.mbyGroupID == g; });
        if (it != ACtlg.mMembers.end()) out.append(&*it);
    }
    return out;
}

uint8_t FreeGroup(const TCatalog& ACtlg)
{
    const QList<const TCtlgMember*> entries = Entries(ACtlg);
    // Only entries block a number: with entries 1, 2 and 4 the result is 3, even if some member
    // outside the order string uses 3.
    for (int g = 1; g <= kMaxStrategies; ++g)
        if (std::none_of(entries.begin(), entries.end(), [&](const TCtlgMember* m) { return m->mbyGroupID == g; }))
            return uint8_t(g);
    return 0;
}

TSaveResult SaveNew(TCatalog& ACtlg, const QString& AName, const QString& ASelText, bool AHasCondition,
                    uint8_t& AGroup)
{
    const QString name = AName.trimmed();
    if (name.isEmpty()) return TSaveResult::NoName;
    const QList<const TCtlgMember*> entries = Entries(ACtlg);
    for (const TCtlgMember* m : entries)
        if (m->mstrName.compare(name, Qt::CaseInsensitive) == 0) return TSaveResult::Exists;
    const uint8_t group = FreeGroup(ACtlg);
    // The checks run in a fixed order, so a duplicate name reports Exists even when the catalog is
    // full, and a missing condition is reported last.
    if (entries.size() >= kMaxStrategies || group == 0) return TSaveResult::Full;
    if (!AHasCondition) return TSaveResult::NoCondition;
    // A member left behind under the free number (no entry of its own) is
    // replaced, so that the new entry shows the new strategy.
    ACtlg.mMembers.removeIf([&](const TCtlgMember& m) { return m.mbyGroupID == group; });
    // The selection text goes into mDate, the same field SaveEdit writes.
    ACtlg.mMembers.append(TCtlgMember{0, name, group, ASelText});
    ACtlg.mstrOder += QString::number(group) + QLatin1Char(';');
    // AGroup is written only on Saved.
    AGroup = group;
    return TSaveResult::Saved;
}

bool SaveEdit(TCatalog& ACtlg, uint8_t AGroup, const QString& AName, const QString& ASelText)
{
    // The first member with the group is changed. The trimmed name is not checked for being empty
    // or a duplicate. When no member has the group, false is returned and nothing changes.
    for (TCtlgMember& m : ACtlg.mMembers) {
        if (m.mbyGroupID != AGroup) continue;
        m.mstrName = AName.trimmed();
        m.mDate = ASelText;
        return true;
    }
    return false;
}

void RebuildOrderWithout(TCatalog& ACtlg, uint8_t AGroup)
{
    QString order;
    // The order is rebuilt from member order, so the earlier order is lost and members that had no
    // entry gain one; the member itself is not removed here.
    for (const TCtlgMember& m : ACtlg.mMembers)
        if (m.mbyGroupID != AGroup) order += QString::number(m.mbyGroupID) + QLatin1Char(';');
    ACtlg.mstrOder = order;
}

}  // namespace screenstrategy
