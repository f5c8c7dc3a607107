// Client-side sorting of security lists (watch lists, the plates of a
// stock, side lists, screener results): one list field, one direction.
//
// API
//   TSortType                      stNoSort, stDescend, stAscend
//   NextSortType(cur, sameColumn)  the header-click cycle
//   TCommComparer(field, type)     Compare(L, R) -> <0 / 0 / >0, and a
//                                  "less" call operator for std algorithms
//   SortCommList(field, type, list)
//
// Names and industries compare by their pinyin form (lists/Pinyin.h);
// codes by UTF-16 code units; prices, percentages and finance values as
// single-precision numbers; volumes, amounts and share counts as 64-bit
// integers; fields with nothing to compare (row number, icon and plate
// columns) and unknown ids compare equal. Raw stored values are compared:
// a security without a price sorts as 0.
//
// Every comparison is a strict weak ordering, NaN included: a NaN value
// sorts below every number and equal to another NaN.
#pragma once

#include "model/FieldDefs.h"

#include <QList>

#include <cstdint>

class TCommodity;

#ifndef VELMORA_TSORTTYPE_DEFINED
#define VELMORA_TSORTTYPE_DEFINED
enum TSortType : uint8_t { stNoSort = 0, stDescend = 1, stAscend = 2 };
#endif

// A header click: on the sort column the type cycles
// stNoSort -> stDescend -> stAscend -> stNoSort; on another column the list
// sorts descending.
TSortType NextSortType(TSortType ACurrent, bool ASameColumn);

class TCommComparer {
public:
    TCommComparer(TFieldID eSortField, TSortType eSortType)
        : meSortField(eSortField), meSortType(eSortType) {}

    TFieldID SortField() const { return meSortField; }
    TSortType SortType() const { return meSortType; }

    // Negative when Left sorts before Right, 0 when equal, positive after.
    int Compare(const TCommodity* Left, const TCommodity* Right) const;
    bool operator()(const TCommodity* Left, const TCommodity* Right) const { return Compare(Left, Right) < 0; }

    // The ascending comparison of one field.
    static int RawCompare(TFieldID AField, const TCommodity& ALeft, const TCommodity& ARight);

    TFieldID meSortField;
    TSortType meSortType;
};

// Sorts AList in place by the field and direction; nothing happens for
// fidXH or stNoSort. Equal keys keep their previous order.
void SortCommList(TFieldID eSortField, TSortType eSortType, QList<TCommodity*>& AList);
