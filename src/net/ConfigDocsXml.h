// Small DOM helpers shared by the configuration readers: attribute values as
// numbers and Booleans, child elements by name.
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

// First direct child of the document element with this tag; null when none.
inline QDomElement rootChild(const QDomDocument& doc, const QString& tag)
{
    return doc.documentElement().firstChildElement(tag);
}

}  // namespace cfgxml
