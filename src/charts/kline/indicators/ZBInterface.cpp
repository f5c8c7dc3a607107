/*
 * Loads the indicator catalogue from an XML file into a list of owned TIndicator entries, writes
 * it back, looks entries up by name, and runs an entry's built-in formula over bar data. Reading
 * parses the whole document first and replaces the list only once the "inds" element is found,
 * dropping each malformed entry with a warning. Computation first refuses an entry with no
 * matching formula, a forbidden period or a parameter out of range. It then stores the bar
 * pointers, period and last-only flag on the object, sizes the result to the formula's line count
 * by bar count, and hands a context to the formula.
 */
#include "charts/kline/indicators/ZBInterface.h"

#include "charts/kline/indicators/IndFormulas.h"
#include "model/ConfigDocsXml.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

// Empties every per-line array; compute calls this on a refused request so the caller never keeps
// lines from an earlier computation.
void TIndResult::clear()
{
    maRetVal.clear();
    maRetBool.clear();
    maRetType.clear();
    maStickTo.clear();
    maStickWidth.clear();
}

// A catalogue that cannot be read or parsed is only logged, since the result of mReadXMLConfigs is
// not used here.
TZBInterface::TZBInterface(const QString& path)
{
    mReadXMLConfigs(path);
}

TZBInterface::~TZBInterface() = default;

QString TZBInterface::mDefaultPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Formula/indicator.xml");
}

// --- catalogue -------------------------------------------------------------------------

namespace {

// Splits on commas and skips empty parts and any part that is not an integer, so "1, x,,5" gives
// {1, 5}.
QList<int> parseIntList(const QString& s)
{
    QList<int> out;
    for (const QString& part : s.split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        if (ok) out.append(v);
    }
    return out;
}

// The inverse of parseIntList: {1, 5} gives "1,5" and an empty list gives an empty string.
QString intList(const QList<int>& l)
{
    QStringList parts;
    for (int v : l) parts.append(QString::number(v));
    return parts.join(',');
}

// A TColor as decimal, "$BBGGRR" or "0xBBGGRR".
uint32_t parseColor(QString s, bool* ok)
{
    // "$FF0000" and "0xFF0000" both read as hex 0xFF0000, anything else as decimal; ok reports
    // whether the digits parsed.
    s = s.trimmed();
    if (s.startsWith('$')) return s.mid(1).toUInt(ok, 16);
    if (s.startsWith("0x", Qt::CaseInsensitive)) return s.mid(2).toUInt(ok, 16);
    return s.toUInt(ok, 10);
}

// A missing attribute yields def and leaves *ok alone; a present one that does not parse yields
// def and clears *ok, so one bad number rejects the whole entry.
int attrInt(const QDomElement& e, const char* name, int def, bool* ok)
{
    if (!e.hasAttribute(name)) return def;
    bool good = false;
    const int v = e.attribute(name).trimmed().toInt(&good);
    if (!good) *ok = false;
    return good ? v : def;
}

// One catalogue entry; false with a reason when it is malformed.
bool readIndicator(const QDomElement& e, TIndicator& ind, QString* why)
{
    // ok only ever goes from true to false here: any attribute read may clear it, and the entry is
    // refused at the end if one did.
    bool ok = true;
    // The name is cut to 16 characters before the emptiness check, so only a missing or empty name
    // fails.
    ind.mstrIndName = e.attribute("name").left(kIndNameLen);
    if (ind.mstrIndName.isEmpty()) {
        *why = "an indicator without a name";
        return false;
    }
    ind.mstrDescibe = e.attribute("describe");
    ind.mbMainAsis = attrInt(e, "isMain", 0, &ok) != 0;
    ind.maCircle = parseIntList(e.attribute("circle"));
    ind.mFbdCircle = parseIntList(e.attribute("forbid"));
    // Narrowed to uint8_t, so a subClass of 300 is kept as 44.
    ind.mbySubClass = uint8_t(attrInt(e, "subClass", 0, &ok));
    ind.mstrIndRem = e.attribute("indRem");
    ind.mstrParaRem = e.attribute("paraRem");

    const QList<QDomElement> vals = cfgxml::childElements(e.firstChildElement("indVals"));
    // More than 100 output lines refuses the entry rather than truncating it.
    if (vals.size() > kMaxIndVals) {
        *why = "too many output lines";
        return false;
    }
    ind.mbyValCount = uint8_t(vals.size());
    for (int k = 0; k < vals.size(); ++k) {
        const QDomElement& v = vals[k];
        ind.maVal[size_t(k)].name = v.attribute("name").left(kIndNameLen);
        ind.maVal[size_t(k)].type = uint8_t(attrInt(v, "type", kIndValArray, &ok));
        const int style = attrInt(v, "drawStyle", dsJoinLine, &ok);
        // An out-of-range draw style such as 11 or -1 falls back to dsJoinLine instead of failing
        // the entry.
        ind.maValDrawStyle[size_t(k)] = style >= 0 && style < kDrawStyleCount ? TDrawStyle(style) : dsJoinLine;
        ind.maValLineStyle[size_t(k)] = uint8_t(attrInt(v, "lineStyle", 0, &ok));
        ind.maValLineWeight[size_t(k)] = uint8_t(attrInt(v, "lineWeight", 1, &ok));
        bool colorOk = true;
        // A line without a color attribute gets 0xFFFFFF; a color that does not parse clears ok.
        ind.maValColor[size_t(k)] = v.hasAttribute("color") ? parseColor(v.attribute("color"), &colorOk) : 0xFFFFFF;
        ok = ok && colorOk;
    }

    const QList<QDomElement> vars = cfgxml::childElements(e.firstChildElement("indVars"));
    if (vars.size() > kMaxIndVars) {
        *why = "too many parameters";
        return false;
    }
    ind.mbyVarCount = uint8_t(vars.size());
    for (int k = 0; k < vars.size(); ++k) {
        const QDomElement& v = vars[k];
        ind.maIndVarName[size_t(k)] = v.attribute("name");
        TVarVal& d = ind.maDefVar[size_t(k)];
        // Narrowed to int16_t; whether def lies within min..max is not checked here but by
        // compute, which refuses the indicator if its default is out of range.
        d.mwMin = int16_t(attrInt(v, "min", 0, &ok));
        d.mwMax = int16_t(attrInt(v, "max", 0, &ok));
        d.mwDefault = int16_t(attrInt(v, "def", 0, &ok));
    }

    const QList<QDomElement> coords = cfgxml::childElements(e.firstChildElement("coordVals"));
    if (coords.size() > kMaxIndCoords) {
        *why = "too many reference lines";
        return false;
    }
    ind.mbyCoordCount = uint8_t(coords.size());
    for (int k = 0; k < coords.size(); ++k) {
        bool good = false;
        // Each reference value must read as a double, or the entry is refused.
        ind.maCoordVal[size_t(k)] = coords[k].attribute("value").toDouble(&good);
        ok = ok && good;
    }
    // The reason names no attribute; the caller adds the entry's name to the warning.
    if (!ok) *why = "a number that does not read";
    return ok;
}

} // namespace

bool TZBInterface::mReadXMLConfigs(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("indicator catalogue %s cannot be read: %s", qPrintable(path), qPrintable(f.errorString()));
        return false;
    }
    QString error;
    // On failure the warning carries the parse or structure error, and the current list stays as
    // it was.
    if (!mReadXMLText(f.readAll(), &error)) {
        qWarning("indicator catalogue %s refused: %s", qPrintable(path), qPrintable(error));
        return false;
    }
    return true;
}

bool TZBInterface::mReadXMLText(const QByteArray& xml, QString* error)
{
    QDomDocument doc;
    QString msg;
    int line = 0;
    if (!doc.setContent(xml, &msg, &line)) {
        if (error) *error = QString("line %1: %2").arg(line).arg(msg);
        return false;
    }
    const QDomElement inds = doc.documentElement().firstChildElement("inds");
    if (inds.isNull()) {
        if (error) *error = "no \"inds\" element";
        return false;
    }
    // Entries are collected into a fresh list and moved into FList only after the loop, so a
    // document with every entry broken still replaces the catalogue with an empty one.
    std::vector<std::unique_ptr<TIndicator>> list;
    for (const QDomElement& e : cfgxml::childElements(inds)) {
        auto ind = std::make_unique<TIndicator>();
        QString why;
        if (!readIndicator(e, *ind, &why)) {
            // One broken entry is dropped; the others stay usable.
            qWarning("indicator catalogue entry \"%s\" dropped: %s", qPrintable(e.attribute("name")),
                     qPrintable(why));
            continue;
        }
        list.push_back(std::move(ind));
    }
    FList = std::move(list);
    return true;
}

// Writes the attribute names readIndicator reads, with "circle" always present and "forbid" only
// when non-empty; the valCnt, varCnt and coordCnt counts are not read back.
QByteArray TZBInterface::mXMLText() const
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\""));
    QDomElement root = doc.createElement("indicator");
    doc.appendChild(root);
    QDomElement inds = doc.createElement("inds");
    root.appendChild(inds);
    for (const auto& p : FList) {
        const TIndicator& ind = *p;
        QDomElement e = doc.createElement("ind");
        e.setAttribute("name", ind.mstrIndName);
        e.setAttribute("describe", ind.mstrDescibe);
        e.setAttribute("isMain", ind.mbMainAsis ? 1 : 0);
        e.setAttribute("circle", intList(ind.maCircle));
        if (!ind.mFbdCircle.isEmpty()) e.setAttribute("forbid", intList(ind.mFbdCircle));
        QDomElement vals = doc.createElement("indVals");
        vals.setAttribute("valCnt", ind.mbyValCount);
        for (int k = 0; k < ind.mbyValCount; ++k) {
            QDomElement v = doc.createElement("val");
            v.setAttribute("name", ind.maVal[size_t(k)].name);
            v.setAttribute("type", ind.maVal[size_t(k)].type);
            v.setAttribute("drawStyle", int(ind.maValDrawStyle[size_t(k)]));
            v.setAttribute("lineStyle", ind.maValLineStyle[size_t(k)]);
            v.setAttribute("lineWeight", ind.maValLineWeight[size_t(k)]);
            // Written as "$" and eight hex digits, e.g. 0xFF gives "$000000FF", a form parseColor
            // reads back.
            v.setAttribute("color", QString("$%1").arg(ind.maValColor[size_t(k)], 8, 16, QChar('0')).toUpper());
            vals.appendChild(v);
        }
        e.appendChild(vals);
        QDomElement vars = doc.createElement("indVars");
        vars.setAttribute("varCnt", ind.mbyVarCount);
        for (int k = 0; k < ind.mbyVarCount; ++k) {
            QDomElement v = doc.createElement("var");
            v.setAttribute("name", ind.maIndVarName[size_t(k)]);
            v.setAttribute("min", ind.maDefVar[size_t(k)].mwMin);
            v.setAttribute("max", ind.maDefVar[size_t(k)].mwMax);
            v.setAttribute("def", ind.maDefVar[size_t(k)].mwDefault);
            vars.appendChild(v);
        }
        e.appendChild(vars);
        QDomElement coords = doc.createElement("coordVals");
        coords.setAttribute("coordCnt", ind.mbyCoordCount);
        for (int k = 0; k < ind.mbyCoordCount; ++k) {
            QDomElement v = doc.createElement("coord");
            v.setAttribute("value", ind.maCoordVal[size_t(k)]);
            coords.appendChild(v);
        }
        e.appendChild(coords);
        inds.appendChild(e);
    }
    return doc.toByteArray(2);
}

bool TZBInterface::mWriteXMLConfigs(const QString& path) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old catalogue file in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        qWarning("indicator catalogue %s cannot be written: %s", qPrintable(path), qPrintable(f.errorString()));
        return false;
    }
    f.write(mXMLText());
    return f.commit();
}

const TIndicator* TZBInterface::mGetPIndByName(const QString& name) const
{
    const int i = mGetIndIndex(name);
    return i < 0 ? nullptr : FList[size_t(i)].get();
}

int TZBInterface::mGetIndIndex(const QString& name) const
{
    // Linear search; with duplicate names the first entry wins.
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i]->mstrIndName == name) return int(i);
    return -1;
}

void TZBInterface::mAddIndicator(const TIndicator& ind)
{
    // Stores a copy of ind, without checking for a duplicate name.
    FList.push_back(std::make_unique<TIndicator>(ind));
}

// Names of the built-in formulas, which may differ from the catalogue's entries.
QStringList TZBInterface::mFormulaNames()
{
    QStringList out;
    for (const auto& e : indformula::all()) out.append(QString::fromUtf8(e.name));
    return out;
}

int TZBInterface::mFormulaLineCount(const QString& name)
{
    const auto* e = indformula::find(name);
    // 0 for a name with no formula.
    return e ? e->lines : 0;
}

// --- computation -----------------------------------------------------------------------

TValidState TZBInterface::mGetIndValsEx(const TIndicator* ind, int period, const TKLineInfo* bars, int count,
                                        const TKLineInfo* bars2, int count2, bool lastOnly,
                                        TIndResult& result, const std::array<int, kIndFormulaParams>* params)
{
    // Without column data, compute gets a null columns pointer.
    return compute(ind, period, bars, count, nullptr, bars2, count2, lastOnly, result, params);
}

TValidState TZBInterface::mGetIndValsEx(const TIndicator* ind, int period, const TBarColumns& columns,
                                        const TKLineInfo* bars2, int count2, bool lastOnly,
                                        TIndResult& result, const std::array<int, kIndFormulaParams>* params)
{
    return compute(ind, period, columns.bars, columns.count, &columns, bars2, count2, lastOnly, result, params);
}

TValidState TZBInterface::compute(const TIndicator* ind, int period, const TKLineInfo* bars, int count,
                                  const TBarColumns* columns, const TKLineInfo* bars2, int count2, bool lastOnly,
                                  TIndResult& result, const std::array<int, kIndFormulaParams>* params)
{
    // The formula is found by the entry's name; a null entry or a name with no formula is refused
    // with indNoIndError.
    const indformula::Entry* f = ind ? indformula::find(ind->mstrIndName) : nullptr;
    // Checks run in order: missing formula, then period, then parameters; the first failure is the
    // one returned.
    TValidState refused = !f ? indNoIndError : !ind->mAllowsPeriod(period) ? indOutCirError : indRight;
    // Only the first min(6, parameter count) values are checked; without params the defaults are
    // checked against their own range, so a parameter with min 1, max 100 and value 0 gives
    // indOutParaError.
    for (int k = 0; refused == indRight && k < kIndFormulaParams && k < ind->mbyVarCount; ++k) {
        const TVarVal& d = ind->maDefVar[size_t(k)];
        const int v = params ? (*params)[size_t(k)] : d.mwDefault;
        if (v < d.mwMin || v > d.mwMax) refused = indOutParaError;
    }
    if (refused != indRight) {
        result.clear();
        return refused;
    }

    TContext ctx;
    for (int k = 0; k < kIndFormulaParams && k < ind->mbyVarCount; ++k)
        ctx.P[size_t(k)] = params ? (*params)[size_t(k)] : ind->maDefVar[size_t(k)].mwDefault;

    // Kept on the object and overwritten by each call, so these fields describe only the latest
    // computation.
    meKType = period;
    maKData = bars;
    // A null bar pointer or a negative count gives zero bars.
    miDataCnt = bars ? std::max(count, 0) : 0;
    maKData2 = bars2;
    miDataCnt2 = bars2 ? std::max(count2, 0) : 0;
    mbLastOnly = lastOnly;

    // The caller's arrays keep their storage from one computation to the next.
    const int n = miDataCnt;
    const size_t lines = size_t(f->lines);
    result.maRetVal.resize(lines);
    result.maRetBool.resize(lines);
    result.maStickTo.resize(lines);
    result.maStickWidth.resize(lines);
    // Every line is typed as one number per bar; the stick arrays are emptied for the formula to
    // fill where it needs them.
    result.maRetType.assign(lines, kIndValArray);
    // Every formula writes each of its lines whole.
    for (size_t k = 0; k < lines; ++k) {
        result.maRetVal[k].resize(size_t(n));
        result.maRetBool[k].resize(size_t(n));
        result.maStickTo[k].clear();
        result.maStickWidth[k].clear();
    }
    // With no bars the result holds the right number of empty lines and the formula is not called.
    if (n == 0) return indRight;

    ctx.bars = bars;
    ctx.n = n;
    ctx.columns = columns;
    ctx.bars2 = bars2;
    ctx.n2 = miDataCnt2;
    // maMidData is scratch space reused from one computation to the next.
    ctx.scratch = &maMidData;
    ctx.out = &result;
    f->fn(ctx);
    return indRight;
}

TValidState TZBInterface::mGetIndValsEx(const QString& name, int period, const std::vector<TKLineInfo>& bars,
                                        TIndResult& result, const std::vector<TKLineInfo>& bars2)
{
    // An unknown name gives a null entry and so indNoIndError; parameters take their defaults and
    // every bar is computed.
    return mGetIndValsEx(mGetPIndByName(name), period, bars.data(), int(bars.size()), bars2.data(),
                         int(bars2.size()), false, result);
}
