// A table of a trading query answer: the column names of its "Fields" and
// rows of texts in that order.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QJsonObject;

struct TTradeTable {
    QStringList fields;
    QList<QStringList> rows;

    bool hasColumns() const { return !fields.isEmpty(); }
    int rowCount() const { return int(rows.size()); }
    int column(const QString& name) const { return int(fields.indexOf(name)); }
    // The cell of a row by field name; empty when either is missing.
    QString value(int row, const QString& name) const;
    void clear()
    {
        fields.clear();
        rows.clear();
    }
    // Appends the rows of an answer object ("Fields", "Row"); the columns are
    // taken from the first answer. Returns the number of rows appended.
    // Values of other types than text become their text (numbers without
    // exponent, null empty); a row of the wrong shape is skipped.
    int append(const QJsonObject& answer);
};
