// The DOM helpers of the XML configuration readers and writers (the one set):
// attribute values as numbers and Booleans, child elements by name.
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>

namespace cfgxml {

// Integer attribute; `def` when absent or not a number.
inline int attrInt(const QDomElement& e, const QString& name, int def = 0)
{
    if (!e.hasAttribute(name)) return def;
    bool ok = false;
    const int v = e.attribute(name).trimmed().toInt(&ok);
    return ok ? v : def;
}

// Integer attribute within lo..hi; `def` when absent, not a number or out of
// range.
inline int attrIntIn(const QDomElement& e, const QString& name, int def, int lo, int hi)
{
    const int v = attrInt(e, name, def);
    return v >= lo && v <= hi ? v : def;
}

// Unsigned attribute (CRCs, versions, set ids); `def` when absent or not a number.
inline uint32_t attrUInt(const QDomElement& e, const QString& name, uint32_t def = 0)
{
    if (!e.hasAttribute(name)) return def;
    bool ok = false;
    const uint v = e.attribute(name).trimmed().toUInt(&ok);
    return ok ? uint32_t(v) : def;
}

// XML Boolean: "true" or "1" (any case) is true; absent gives `def`.
inline bool attrBool(const QDomElement& e, const QString& name, bool def = false)
{
    if (!e.hasAttribute(name)) return def;
    const QString v = e.attribute(name).trimmed();
    return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

inline QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Direct element children, all or those with the tag name `tag`.
inline QList<QDomElement> childElements(const QDomElement& parent, const QString& tag = QString())
{
    QList<QDomElement> out;
    for (QDomElement c = parent.firstChildElement(tag); !c.isNull(); c = c.nextSiblingElement(tag))
        out.append(c);
    return out;
}

// First child of `parent` named `tag` whose attribute `attr` equals `value`;
// null when none.
inline QDomElement childWithAttr(const QDomElement& parent, const QString& tag, const QString& attr,
                                 const QString& value)
{
    for (QDomElement c = parent.firstChildElement(tag); !c.isNull(); c = c.nextSiblingElement(tag))
        if (c.attribute(attr) == value) return c;
    return {};
}

// Removes every child node.
inline void removeChildren(QDomElement& e)
{
    while (!e.firstChild().isNull()) e.removeChild(e.firstChild());
}

// The first `count` element children of `parent`, adding elements named
// `tag` at the end while there are fewer.
inline QList<QDomElement> ensureChildren(QDomElement& parent, const QString& tag, int count)
{
    QList<QDomElement> out = childElements(parent);
    while (out.size() < count) out.append(parent.appendChild(parent.ownerDocument().createElement(tag)).toElement());
    return out.mid(0, count);
}

// First direct child of the document element with this tag; null when none.
inline QDomElement rootChild(const QDomDocument& doc, const QString& tag)
{
    return doc.documentElement().firstChildElement(tag);
}

}  // namespace cfgxml
