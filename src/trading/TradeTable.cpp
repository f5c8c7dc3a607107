/*
 * Fills and reads TTradeTable, which holds a query answer as text only. append turns each JSON
 * cell into a string and keeps only rows as wide as the field list. value then finds a cell by
 * column name and returns empty text for any bad row or column.
 */
#include "TradeTable.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

QString TTradeTable::value(int row, const QString& name) const
{
    const int c = column(name);
    if (row < 0 || row >= rows.size() || c < 0 || c >= rows[row].size()) return {};
    return rows[row][c];
}

namespace {
QString cellText(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers below 9e15 in size print without a fraction; all others get four decimals.
        // So 12.0 gives "12" and 12.5 gives "12.5000".
        if (std::floor(d) == d && std::fabs(d) < 9.0e15) return QString::number(qint64(d));
        return QString::number(d, 'f', 4);
    }
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default: return {};
    }
}
}  // namespace

int TTradeTable::append(const QJsonObject& answer)
{
    const QJsonArray names = answer.value(QLatin1String("Fields")).toArray();
    if (fields.isEmpty())
        for (const QJsonValue& n : names) fields.append(n.toString());
    int added = 0;
    for (const QJsonValue& r : answer.value(QLatin1String("Row")).toArray()) {
        const QJsonArray cells = r.toArray();
        if (cells.size() != fields.size()) continue;
        QStringList row;
        row.reserve(cells.size());
        for (const QJsonValue& c : cells) row.append(cellText(c));
        rows.append(row);
        ++added;
    }
    return added;
}
