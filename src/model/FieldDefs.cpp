/*
 * Reads the field catalog and the column sets from the configuration DOM, and edits the user sets
 * in custom.xml. The catalog FPLFields is loaded first. Default, special and user sets hold copies
 * of catalog entries picked by id as position, so each set loader returns early while the catalog
 * is empty. User sets start as copies of the defaults (mResetPLCusFields) and are then overlaid
 * family by family from PLCusFields. Each edit changes the custom DOM, first copying in a family's
 * default ids when custom.xml lacks that family, and then reloads the user sets from it.
 */
#include "model/FieldDefs.h"

#include "model/ConfigDocsXml.h"

#include <QLoggingCategory>

#include <algorithm>

// Category for every warning below, so configuration problems can be filtered under that name.
Q_LOGGING_CATEGORY(lcFields, "velmora.config.fields")

using namespace cfgxml;

namespace {

const QString kPLFields = QStringLiteral("PLFields");
const QString kPLDefFields = QStringLiteral("PLDefFields");
const QString kPLSpecFields = QStringLiteral("PLSpecFields");
const QString kPLCusFields = QStringLiteral("PLCusFields");
const QString kFields = QStringLiteral("Fields");
const QString kField = QStringLiteral("Field");
const QString kId = QStringLiteral("id");
const QString kType = QStringLiteral("type");
const QString kWidth = QStringLiteral("width");
const QString kFixedCols = QStringLiteral("fixedCols");

// Keeps byte-sized attributes from wrapping: 300 becomes 255 and -1 becomes 0, instead of keeping
// the low eight bits.
uint8_t clampByte(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// True only for the five column-set families 0..4; it guards every array index taken from a family
// argument.
bool validLft(int lft) { return lft >= 0 && lft < kListFieldsTypeCount; }

// One shared empty list, so the readers can return a reference when the index is out of range.
const QList<TField>& emptyFields()
{
    static const QList<TField> none;
    return none;
}

}  // namespace

// Character i of the text turns on order[i] when it is '1'. Any other character, and any position
// past a short text, leaves that style off. Example: "0101" sets underline and bold, giving 4 | 1
// = 5.
TFontStyles parseFontStyles(QStringView text)
{
    static constexpr TFontStyle order[4] = {fsStrikeOut, fsUnderline, fsItalic, fsBold};
    TFontStyles s = 0;
    for (int i = 0; i < 4 && i < text.size(); ++i)
        if (text[i] == u'1') s |= order[i];
    return s;
}

// Always four characters, in the same order as parseFontStyles, so styles 5 gives "0101" and the
// two round-trip.
QString fontStylesText(TFontStyles styles)
{
    static constexpr TFontStyle order[4] = {fsStrikeOut, fsUnderline, fsItalic, fsBold};
    QString out;
    for (TFontStyle f : order) out += (styles & f) ? u'1' : u'0';
    return out;
}

// Futures and futures indexes share one family; ctOPTION and every other kind not named here fall
// to the stock family.
TListFieldsType listFieldsTypeOf(TCommodityType type)
{
    switch (type) {
    case ctINDEX: return lftIndex;
    case ctFUTURE:
    case ctFTR_IDX: return lftFuture;
    case ctCOMM: return lftCommodity;
    case ctEXCHANGE: return lftExchange;
    default: return lftStock;
    }
}

// Optional attributes pass the TField default as fallback, so an absent or non-numeric one keeps
// that default. Name, isDyna, valid and netID have no such fallback and become empty, false, false
// and 0. Byte-sized values go through clampByte.
TField fieldFromElement(const QDomElement& e)
{
    TField f;
    f.meID = TFieldID(clampByte(attrInt(e, kId)));
    f.mstrName = e.attribute(QStringLiteral("name"));
    f.meType = TFieldType(clampByte(attrInt(e, kType)));
    f.meValueType = TFieldValueType(clampByte(attrInt(e, QStringLiteral("valueType"))));
    f.mbDyna = attrBool(e, QStringLiteral("isDyna"));
    f.mbyPrec = clampByte(attrInt(e, QStringLiteral("prec"), f.mbyPrec));
    f.miWidth = attrInt(e, kWidth, f.miWidth);
    f.miFontColor = attrInt(e, QStringLiteral("fontColor"), f.miFontColor);
    if (e.hasAttribute(QStringLiteral("fontName"))) f.mstrFontName = e.attribute(QStringLiteral("fontName"));
    f.mbyFontCharset = clampByte(attrInt(e, QStringLiteral("fontCharset"), f.mbyFontCharset));
    f.miFontSize = attrInt(e, QStringLiteral("fontSize"), f.miFontSize);
    if (e.hasAttribute(QStringLiteral("fontStyles"))) f.mFontStyles = parseFontStyles(e.attribute(QStringLiteral("fontStyles")));
    f.mbValid = attrBool(e, QStringLiteral("valid"));
    f.mbyNetField = clampByte(attrInt(e, QStringLiteral("netID"), 0));
    return f;
}

// ---------------------------------------------------------------------------
// Loading

void TPLFieldSets::mLoadPLFields(const QDomDocument& config)
{
    // Without a PLFields element the old catalog is kept, so the sets already built from it stay
    // consistent.
    const QDomElement root = rootChild(config, kPLFields);
    if (root.isNull()) {
        qCWarning(lcFields) << "config.xml has no PLFields; the field catalog stays as it was";
        return;
    }
    FPLFields.clear();
    for (const QDomElement& e : childElements(root)) {
        TField f = fieldFromElement(e);
        // Sets refer to fields by position in this list, so an entry whose id attribute disagrees
        // is kept at its position and only reported.
        if (int(f.meID) != FPLFields.size())
            qCWarning(lcFields) << "PLFields entry" << FPLFields.size() << "carries id" << int(f.meID)
                                << "; the catalog is read by position";
        FPLFields.append(std::move(f));
    }
}

// Shared by the default and special loaders. A set element replaces the list and fixed count of
// its type; types the config does not name keep their earlier contents. Field ids outside the
// catalog are skipped. Width overrides are read only when widths is set, which is the case for the
// special sets.
void TPLFieldSets::loadSets(const QDomDocument& config, const QString& element, int count,
                            QList<TField>* lists, int* fixedCounts, bool widths) const
{
    const QDomElement root = rootChild(config, element);
    if (root.isNull()) return;
    for (const QDomElement& set : childElements(root)) {
        const int type = attrInt(set, kType, -1);
        if (type < 0 || type >= count) {
            qCWarning(lcFields) << element << "names an unknown list kind" << type;
            continue;
        }
        // An absent or non-numeric fixedCols gives 0.
        fixedCounts[type] = attrInt(set, kFixedCols);
        QList<TField>& list = lists[type];
        list.clear();
        for (const QDomElement& c : childElements(set)) {
            const int id = attrInt(c, kId, -1);
            if (id < 0 || id >= FPLFields.size()) {
                qCWarning(lcFields) << element << "names field" << id << "which is not in the catalog";
                continue;
            }
            // A copy of the catalog entry, so a width override changes only this set.
            TField f = FPLFields[id];
            if (widths && c.hasAttribute(kWidth)) f.miWidth = attrInt(c, kWidth, f.miWidth);
            list.append(std::move(f));
        }
    }
}

void TPLFieldSets::mLoadPLDefFields(const QDomDocument& config)
{
    // Ids index FPLFields, so no set can be built before the catalog is loaded.
    if (FPLFields.isEmpty()) return;
    loadSets(config, kPLDefFields, kListFieldsTypeCount, FPLDefFields.data(), FPLFixedColCnt.data(), false);
}

void TPLFieldSets::mLoadPLSpecFields(const QDomDocument& config)
{
    if (FPLFields.isEmpty()) return;
    loadSets(config, kPLSpecFields, kSpecFieldsCount, FPLSpecFields.data(), FPLSpecFixedColCnt.data(), true);
}

void TPLFieldSets::mResetPLCusFields()
{
    // Must run before mLoadPLCusFields, which replaces only the families custom.xml names; the
    // other families keep these default copies.
    FPLCusFields = FPLDefFields;
}

void TPLFieldSets::mLoadPLCusFields(const QDomDocument& custom)
{
    if (FPLFields.isEmpty()) return;
    const QDomElement root = rootChild(custom, kPLCusFields);
    if (root.isNull()) return;
    // Unlike loadSets, only elements named Fields, and below them only children named Field, count
    // here.
    for (const QDomElement& set : childElements(root, kFields)) {
        const int type = attrInt(set, kType, -1);
        if (!validLft(type)) {
            qCWarning(lcFields) << "PLCusFields names an unknown family" << type;
            continue;
        }
        QList<TField>& list = FPLCusFields[size_t(type)];
        list.clear();
        for (const QDomElement& c : childElements(set, kField)) {
            const int id = attrInt(c, kId, -1);
            if (id < 0 || id >= FPLFields.size()) {
                qCWarning(lcFields) << "PLCusFields names field" << id << "which is not in the catalog";
                continue;
            }
            TField f = FPLFields[id];
            // An absent width keeps the catalog entry's width.
            if (c.hasAttribute(kWidth)) f.miWidth = attrInt(c, kWidth, f.miWidth);
            list.append(std::move(f));
        }
    }
}

// ---------------------------------------------------------------------------
// Editing

QList<QDomElement> TPLFieldSets::fieldChildren(const QDomElement& fields) const
{
    return childElements(fields, kField);
}

namespace {

// First "Fields" child of PLCusFields with this family; null when none.
QDomElement findCusFields(const QDomDocument& custom, int lft)
{
    const QDomElement root = rootChild(custom, kPLCusFields);
    for (const QDomElement& f : childElements(root, kFields))
        if (attrInt(f, kType, -1) == lft) return f;
    return {};
}

// First child of PLDefFields in config.xml with this family; null when none.
QDomElement findDefFields(const QDomDocument& config, int lft)
{
    const QDomElement root = rootChild(config, kPLDefFields);
    for (const QDomElement& f : childElements(root))
        if (attrInt(f, kType, -1) == lft) return f;
    return {};
}

// Writes the default set of the family into custom.xml (ids only), creating
// "PLCusFields" and the family's "Fields" as needed. Null when config.xml
// has no default set for the family.
QDomElement writeDefaultFields(const QDomDocument& config, QDomDocument& custom, int lft)
{
    const QDomElement def = findDefFields(config, lft);
    if (def.isNull()) return {};
    QDomElement root = rootChild(custom, kPLCusFields);
    if (root.isNull()) {
        // With no document element there is nowhere to add PLCusFields, so nothing is written.
        if (custom.documentElement().isNull()) return {};
        root = custom.createElement(kPLCusFields);
        custom.documentElement().appendChild(root);
    }
    // An existing family element is emptied and refilled. This is how mPLBackToDefault drops the
    // user's columns and widths.
    QDomElement fields = findCusFields(custom, lft);
    if (fields.isNull()) {
        fields = custom.createElement(kFields);
        fields.setAttribute(kType, lft);
        root.appendChild(fields);
    } else {
        while (!fields.firstChild().isNull()) fields.removeChild(fields.firstChild());
    }
    for (const QDomElement& c : childElements(def)) {
        QDomElement f = custom.createElement(kField);
        // Only ids are copied, so on reload the columns take catalog widths.
        f.setAttribute(kId, attrInt(c, kId));
        fields.appendChild(f);
    }
    return fields;
}

}  // namespace

// The default copy is written into custom even when the caller then rejects its index, so from
// then on the family appears in custom.xml.
QDomElement TPLFieldSets::cusFieldsOf(const QDomDocument& config, QDomDocument& custom, int lft)
{
    if (!validLft(lft)) return {};
    QDomElement fields = findCusFields(custom, lft);
    if (fields.isNull()) {
        fields = writeDefaultFields(config, custom, lft);
        if (fields.isNull())
            qCWarning(lcFields) << "no default column set for family" << lft << "; the edit is dropped";
    }
    return fields;
}

void TPLFieldSets::mPLBackToDefault(const QDomDocument& config, QDomDocument& custom, int lft)
{
    if (!validLft(lft)) return;
    // A family without a default set in config.xml leaves both custom and the user sets unchanged.
    if (writeDefaultFields(config, custom, lft).isNull()) return;
    mLoadPLCusFields(custom);
}

void TPLFieldSets::mPLReplaceField(const QDomDocument& config, QDomDocument& custom, int lft, int iIndex, int iID)
{
    // The id is checked against the catalog before custom.xml is touched, so a bad id adds nothing
    // to it.
    if (iID < 0 || iID >= FPLFields.size()) {
        qCWarning(lcFields) << "field" << iID << "is not in the catalog; the column is not replaced";
        return;
    }
    const QDomElement fields = cusFieldsOf(config, custom, lft);
    if (fields.isNull()) return;
    const QList<QDomElement> cols = fieldChildren(fields);
    // The index counts Field children only, matching the order of the loaded user list.
    if (iIndex < 0 || iIndex >= cols.size()) return;
    QDomElement col = cols[iIndex];
    col.setAttribute(kId, iID);
    // Each edit ends by reloading the user sets from the DOM so memory follows it; nothing here
    // writes the file itself.
    mLoadPLCusFields(custom);
}

void TPLFieldSets::mPLInsertField(const QDomDocument& config, QDomDocument& custom, int lft, int iIndex)
{
    if (iIndex < 0) return;
    QDomElement fields = cusFieldsOf(config, custom, lft);
    if (fields.isNull()) return;
    const QList<QDomElement> cols = fieldChildren(fields);
    QDomElement col = custom.createElement(kField);
    // The new column's id is the family's fixed-column count. lft is known to be valid here,
    // because cusFieldsOf returned a non-null element.
    col.setAttribute(kId, FPLFixedColCnt[size_t(lft)]);
    // An index at or past the end appends, so iIndex equal to cols.size() adds a last column; only
    // negative indexes are refused.
    if (iIndex < cols.size()) fields.insertBefore(col, cols[iIndex]);
    else fields.appendChild(col);
    mLoadPLCusFields(custom);
}

void TPLFieldSets::mPLDeleteField(const QDomDocument& config, QDomDocument& custom, int lft, int iIndex)
{
    QDomElement fields = cusFieldsOf(config, custom, lft);
    if (fields.isNull()) return;
    const QList<QDomElement> cols = fieldChildren(fields);
    if (iIndex < 0 || iIndex >= cols.size()) return;
    fields.removeChild(cols[iIndex]);
    mLoadPLCusFields(custom);
}

void TPLFieldSets::mPLSetFieldSize(const QDomDocument& config, QDomDocument& custom, int lft, int iIndex, int iWidth)
{
    const QDomElement fields = cusFieldsOf(config, custom, lft);
    if (fields.isNull()) return;
    const QList<QDomElement> cols = fieldChildren(fields);
    if (iIndex < 0 || iIndex >= cols.size()) return;
    QDomElement col = cols[iIndex];
    col.setAttribute(kWidth, iWidth);
    mLoadPLCusFields(custom);
}

// ---------------------------------------------------------------------------
// Reading

const QList<TField>& TPLFieldSets::mGetDefFields(int lft) const
{
    // An out-of-range family gives the shared empty list instead of indexing the array.
    return validLft(lft) ? FPLDefFields[size_t(lft)] : emptyFields();
}

const QList<TField>& TPLFieldSets::mGetCusFields(int lft) const
{
    return validLft(lft) ? FPLCusFields[size_t(lft)] : emptyFields();
}

int TPLFieldSets::mGetFixedColCnt(int lft) const
{
    // An out-of-range family gives 0 fixed columns.
    return validLft(lft) ? FPLFixedColCnt[size_t(lft)] : 0;
}

const QList<TField>& TPLFieldSets::mGetSpecFields(int plt) const
{
    // Special sets exist for TPLType 0..6; pltPlateMember and the kinds after it get the empty
    // list.
    return plt >= 0 && plt < kSpecFieldsCount ? FPLSpecFields[size_t(plt)] : emptyFields();
}

int TPLFieldSets::mGetSpecFixedColCnt(int plt) const
{
    return plt >= 0 && plt < kSpecFieldsCount ? FPLSpecFixedColCnt[size_t(plt)] : 0;
}
