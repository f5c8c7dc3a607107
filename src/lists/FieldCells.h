// What a list shows for one field of one security: the cell text, its
// colour and its icon, as one pure function of (field, security, context),
// and the header of a column. The list views paint what these return.
//
// Notation of the rules (see GetFieldCell): prices with the security's
// decimals, percentages with two, per-share values with three; amounts,
// inflows, share counts and market values in units of 10,000 rounded to the
// nearest whole number (ties to even: 25000 -> 2, 35000 -> 4); finance
// amounts likewise in units of 10; a missing value is "--" (often in white).
// Rise/fall colours are those of TVelupUtils::GetUpDownColor.
#pragma once

#include "model/VelupUtils.h"
#include "model/FieldDefs.h"

#include <QList>
#include <QSet>
#include <QString>

class TCommodity;

// Where the cell is shown.
struct TFieldCellContext {
    int miRow = 1;                                  // grid row number, 1 = first data row
    TPLType mePLType = pltNormal;                   // pltConSel: check boxes in the row-number column
    bool mbZXGFrame = false;                        // the watch-list page itself
    const QSet<QString>* mpZXGCodes = nullptr;      // full codes held by any watch-list group
    const QSet<QString>* mpAlertCodes = nullptr;    // full codes that have a price alert
};

// One data cell: text, font colour, icon and the column's font.
struct TFieldCell {
    QString mstrText;
    TColor miColor = 0;            // window colour 0x00BBGGRR
    QString mstrIcon;              // file name in the "Img" folder, empty = no icon
    QString mstrFontName;
    uint8_t mbyFontCharset = 134;
    int miFontSize = 13;           // points, scaled to the screen at use
    TFontStyles mFontStyles = 0;
};

// Cell of field AField (the column's entry) for security ASec. An unknown
// field id shows "--".
TFieldCell GetFieldCell(const TField& AField, const TCommodity& ASec, const TFieldCellContext& ACtx);

// The header of a column.
struct TFieldHeader {
    QString mstrText;              // empty for ftExtra and ftAssist fields
    int miWidth = 70;
    QString mstrFontName;          // "宋体"
    uint8_t mbyFontCharset = 134;
    QString mstrIcon;              // "Xq.ico" for the caption "序号"
};
TFieldHeader GetFieldHeader(const TField& AField);

// Whether any caption of the columns contains "市盈率".
bool HasPECaption(const QList<TField>& AColumns);

// Entry ACol of a column list; nullptr outside the list (a sort column of
// -1, an index from a stale layout).
const TField* FieldOfColumn(const QList<TField>& AColumns, int ACol);
// Grid column that shows field AID, -1 when none does.
int ColumnOfField(const QList<TField>& AColumns, int AID);

// The window colours of the rules.
constexpr TColor kCellWhite = 0xFFFFFF;
constexpr TColor kCellZXGName = 0xFCFE0A;   // #0AFEFC, a name held by a watch list
