/*
 * Reads and writes the classification XML, where areas hold groups and groups hold sets, and the
 * list-tab part of a configuration document. It also flattens a classification into the
 * security-set records that lists use. Both parsers stream through QXmlStreamReader with one
 * nested forEachChild call per element depth. Each parser clears its output first and clears it
 * again on any XML error, so a caller gets either a complete result or an empty one. The writers
 * use the same element and attribute names that the parsers read.
 */
#include "model/ClassDict.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

// The two set names that classSetType treats as commodities, whatever their class ordinal says.
const QString kOilUS = QStringLiteral("美国原油");
const QString kOilBrent = QStringLiteral("布伦特油");

// A missing or non-numeric attribute gives 0, because toUInt returns 0 when conversion fails.
// Surrounding spaces are dropped first, so " 42 " reads as 42.
uint32_t attrU32(const QXmlStreamAttributes& a, QLatin1String name)
{
    return a.value(name).trimmed().toUInt();
}

// Signed counterpart of attrU32, so "-3" reads as -3 before any clamping the caller applies.
int attrInt(const QXmlStreamAttributes& a, QLatin1String name)
{
    return a.value(name).trimmed().toInt();
}

// Always returns false, so parsers can return fail(...) directly. The message appends the reader's
// own error text and line number to `what`. A null error pointer only skips the message.
bool fail(const QXmlStreamReader& xml, QString* error, const char* what)
{
    if (error)
        *error = QStringLiteral("%1: %2 (line %3)")
                     .arg(QLatin1String(what), xml.errorString())
                     .arg(xml.lineNumber());
    return false;
}

// Reads the children of the current element; `child` is called at each
// child's start and must consume it (readElement/skipCurrentElement).
template<typename F>
void forEachChild(QXmlStreamReader& xml, F&& child)
{
    while (xml.readNextStartElement()) child();
}

}  // namespace

// The name rule comes first, so a set named kOilUS with class 1 still gives ctCOMM. Otherwise an
// ordinal at or beyond kCommodityTypeCount gives ctOTHER_STOCK, and any smaller ordinal is cast
// directly.
TCommodityType classSetType(const TClassSet& s)
{
    if (s.mstrName == kOilUS || s.mstrName == kOilBrent) return ctCOMM;
    if (s.miClass >= kCommodityTypeCount) return ctOTHER_STOCK;
    return TCommodityType(s.miClass);
}

bool parseClassDict(QByteArrayView bytes, TClassDict& out, QString* error)
{
    // Cleared first so content from an earlier parse never mixes with this one.
    out = {};
    QXmlStreamReader xml(bytes.toByteArray());
    // Only the root's children are inspected; the root's own name is never checked.
    if (!xml.readNextStartElement()) return fail(xml, error, "classdict.xml has no root element");
    forEachChild(xml, [&] {
        // A root child not named "area" is skipped together with its whole subtree.
        if (xml.name() != u"area") {
            xml.skipCurrentElement();
            return;
        }
        TClassArea area;
        area.mstrName = xml.attributes().value(QLatin1String("name")).toString();
        // Every child of an area is taken as a group, whatever its element name.
        forEachChild(xml, [&] {
            TClassGroup group;
            group.mstrName = xml.attributes().value(QLatin1String("name")).toString();
            // Every child of a group is taken as a set; the set's own children are skipped by the
            // skipCurrentElement below.
            forEachChild(xml, [&] {
                const QXmlStreamAttributes a = xml.attributes();
                TClassSet s;
                s.mcID = attrU32(a, QLatin1String("id"));
                s.mstrName = a.value(QLatin1String("name")).toString();
                // Clamped before narrowing, so out-of-range values saturate instead of wrapping:
                // -3 becomes 0 and 300 becomes 255.
                s.miClass = uint8_t(std::clamp(attrInt(a, QLatin1String("class")), 0, 255));
                s.miMode = attrInt(a, QLatin1String("mode"));
                group.mSets.append(std::move(s));
                xml.skipCurrentElement();
            });
            area.mGroups.append(std::move(group));
        });
        out.mAreas.append(std::move(area));
    });
    // Anything after the root is read too, so that a broken tail is noticed.
    while (!xml.atEnd()) xml.readNext();
    // An error anywhere discards the partial result, even after all areas were appended.
    if (xml.hasError()) {
        out = {};
        return fail(xml, error, "classdict.xml is malformed");
    }
    return true;
}

QByteArray writeClassDict(const TClassDict& dict)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    // Indents one space per level; the parser ignores the whitespace this adds.
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("classdict"));
    for (const TClassArea& area : dict.mAreas) {
        w.writeStartElement(QStringLiteral("area"));
        w.writeAttribute(QStringLiteral("name"), area.mstrName);
        for (const TClassGroup& group : area.mGroups) {
            w.writeStartElement(QStringLiteral("group"));
            w.writeAttribute(QStringLiteral("name"), group.mstrName);
            for (const TClassSet& s : group.mSets) {
                // Sets are written as empty elements, which matches the parser skipping anything
                // inside a set.
                w.writeEmptyElement(QStringLiteral("set"));
                w.writeAttribute(QStringLiteral("id"), QString::number(s.mcID));
                w.writeAttribute(QStringLiteral("name"), s.mstrName);
                w.writeAttribute(QStringLiteral("class"), QString::number(s.miClass));
                w.writeAttribute(QStringLiteral("mode"), QString::number(s.miMode));
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Flattens sets in document order. mstrCode and mMemberList stay at their defaults, and the type
// goes through classSetType, so the crude-oil rule applies here too.
QList<TCommSetRec> commSetsOf(const TClassDict& dict)
{
    QList<TCommSetRec> sets;
    for (const TClassArea& area : dict.mAreas)
        for (const TClassGroup& group : area.mGroups)
            for (const TClassSet& s : group.mSets) {
                TCommSetRec r;
                r.mcID = s.mcID;
                r.mstrName = s.mstrName;
                r.meCommType = classSetType(s);
                r.mbPlateSet = s.isPlateSet();
                sets.append(std::move(r));
            }
    return sets;
}

// ---------------------------------------------------------------------------
// List tabs

bool parseListTabs(QByteArrayView bytes, TListTabsConfig& out, QString* error)
{
    out = {};
    QXmlStreamReader xml(bytes.toByteArray());
    if (!xml.readNextStartElement()) return fail(xml, error, "configuration has no root element");
    forEachChild(xml, [&] {
        // PLTabs and PLTabs2 may each appear or not, and anything else under the root is skipped.
        // Repeated PLTabs elements append to the same list.
        if (xml.name() == u"PLTabs") {
            forEachChild(xml, [&] {
                TPLTabDef tab;
                const QXmlStreamAttributes a = xml.attributes();
                tab.mstrName = a.value(QLatin1String("name")).toString();
                const int kind = attrInt(a, QLatin1String("type"));
                // Only 1 and 2 map to the plate and oil kinds. Any other number, including a
                // missing attribute read as 0, gives pltkNormal.
                tab.meKind = kind == pltkPlate ? pltkPlate : kind == pltkOil ? pltkOil : pltkNormal;
                forEachChild(xml, [&] {
                    // Each child adds its csID in order; a child without csID adds 0.
                    tab.mSetIDs.append(attrU32(xml.attributes(), QLatin1String("csID")));
                    xml.skipCurrentElement();
                });
                out.mTabs.append(std::move(tab));
            });
        } else if (xml.name() == u"PLTabs2") {
            forEachChild(xml, [&] {
                TPLTab2Def tab;
                tab.mstrName = xml.attributes().value(QLatin1String("name")).toString();
                forEachChild(xml, [&] {
                    const QXmlStreamAttributes a = xml.attributes();
                    tab.mItems.append(TPLTabObj{attrU32(a, QLatin1String("csID")), a.value(QLatin1String("name")).toString()});
                    xml.skipCurrentElement();
                });
                out.mTabs2.append(std::move(tab));
            });
        } else {
            xml.skipCurrentElement();
        }
    });
    while (!xml.atEnd()) xml.readNext();
    // As in parseClassDict, a malformed document yields an empty config and false.
    if (xml.hasError()) {
        out = {};
        return fail(xml, error, "configuration is malformed");
    }
    return true;
}

QByteArray writeListTabs(const TListTabsConfig& tabs)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    // There is no writeStartDocument call, so the output has no XML declaration. PLTabs and
    // PLTabs2 end up side by side at top level, as children of whatever root the caller places
    // them in.
    w.writeStartElement(QStringLiteral("PLTabs"));
    for (const TPLTabDef& tab : tabs.mTabs) {
        w.writeStartElement(QStringLiteral("tab"));
        w.writeAttribute(QStringLiteral("name"), tab.mstrName);
        // The kind is written as its number, the same ordinal the parser maps back.
        w.writeAttribute(QStringLiteral("type"), QString::number(int(tab.meKind)));
        for (uint32_t id : tab.mSetIDs) {
            w.writeEmptyElement(QStringLiteral("cs"));
            w.writeAttribute(QStringLiteral("csID"), QString::number(id));
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("PLTabs2"));
    for (const TPLTab2Def& tab : tabs.mTabs2) {
        w.writeStartElement(QStringLiteral("tab"));
        w.writeAttribute(QStringLiteral("name"), tab.mstrName);
        for (const TPLTabObj& item : tab.mItems) {
            w.writeEmptyElement(QStringLiteral("cs"));
            w.writeAttribute(QStringLiteral("csID"), QString::number(item.csID));
            w.writeAttribute(QStringLiteral("name"), item.sName);
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    return out;
}
