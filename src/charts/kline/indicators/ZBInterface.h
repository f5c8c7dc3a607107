// The indicator engine, created once at start: the catalogue of indicators
// (read from "Formula/indicator.xml" beside the program) and the built-in
// formulas, chosen by the indicator's name.
//
// Scratch series grow with the bar history and are reused from one
// computation to the next, so a long history never overruns them.
#pragma once

#include "charts/kline/indicators/IndPrimitives.h"
#include "charts/kline/indicators/Indicator.h"
#include "model/CommodityRecords.h"

#include <QList>
#include <QString>

#include <array>
#include <deque>
#include <memory>
#include <vector>

// The output lines of one computation.
struct TIndResult {
    std::vector<std::vector<float>> maRetVal;     // per line one value per bar (stick: the "from" value)
    std::vector<std::vector<uint8_t>> maRetBool;  // per line the validity of each value
    std::vector<uint8_t> maRetType;               // per line kIndValArray or kIndValStick
    std::vector<std::vector<float>> maStickTo;    // stick lines: the "to" value
    std::vector<std::vector<float>> maStickWidth; // stick lines: the width

    int lineCount() const { return int(maRetVal.size()); }
    bool valid(int line, int bar) const { return maRetBool[size_t(line)][size_t(bar)] != 0; }
    float value(int line, int bar) const { return maRetVal[size_t(line)][size_t(bar)]; }
    void clear();
};

// The fields of a bar history as the formulas read them: open, high, low,
// close and volume in double precision, all valid. Taking them out of the bar
// records costs a pass over the whole history, so a caller that computes
// several indicators over one history builds this once (after each change of
// the history) and hands it to every computation.
struct TBarColumns {
    enum Field { fOpen, fHigh, fLow, fClose, fVolume };
    const TKLineInfo* bars = nullptr;
    int count = 0;
    std::array<ind::TSeries, 5> fields;

    void assign(const TKLineInfo* ABars, int ACount);
    // Only the last bar read again (it moved; the others are as assigned).
    void updateLast();
};

class TZBInterface {
public:
    TZBInterface() = default;
    // Loads the catalogue at path; an unreadable or garbled file leaves the
    // catalogue empty (with a warning) and the engine computes nothing.
    explicit TZBInterface(const QString& path);
    // "Formula/indicator.xml" beside the program.
    static QString mDefaultPath();
    ~TZBInterface();
    TZBInterface(const TZBInterface&) = delete;
    TZBInterface& operator=(const TZBInterface&) = delete;

    // Catalogue. mReadXMLConfigs replaces it; false (catalogue kept) on a
    // missing or malformed document.
    bool mReadXMLConfigs(const QString& path);
    bool mReadXMLText(const QByteArray& xml, QString* error = nullptr);
    // The catalogue as a document, written whole.
    QByteArray mXMLText() const;
    bool mWriteXMLConfigs(const QString& path) const;

    int count() const { return int(FList.size()); }
    const TIndicator* at(int i) const { return FList[size_t(i)].get(); }
    const TIndicator* mGetPIndByName(const QString& name) const;
    int mGetIndIndex(const QString& name) const;
    void mAddIndicator(const TIndicator& ind);

    // The names that have a built-in formula, and the number of lines each gives.
    static QStringList mFormulaNames();
    static int mFormulaLineCount(const QString& name);

    // Runs the formula of ind on count bars of the given period (bars2: the
    // second series, used by "飞龙在天"). params: the six parameters (P1..P6);
    // nullptr takes the catalogue defaults. A result line is valid only where
    // its validity flag is set. lastOnly is kept for the caller; every bar is
    // computed either way.
    TValidState mGetIndValsEx(const TIndicator* ind, int period, const TKLineInfo* bars, int count,
                              const TKLineInfo* bars2, int count2, bool lastOnly, TIndResult& result,
                              const std::array<int, kIndFormulaParams>* params = nullptr);
    // The same over a history taken apart beforehand (columns.bars, columns.count).
    TValidState mGetIndValsEx(const TIndicator* ind, int period, const TBarColumns& columns,
                              const TKLineInfo* bars2, int count2, bool lastOnly, TIndResult& result,
                              const std::array<int, kIndFormulaParams>* params = nullptr);
    TValidState mGetIndValsEx(const QString& name, int period, const std::vector<TKLineInfo>& bars,
                              TIndResult& result,
                              const std::vector<TKLineInfo>& bars2 = {});

    // Inputs of the current computation.
    int meKType = 0;
    const TKLineInfo* maKData = nullptr;
    int miDataCnt = 0;
    const TKLineInfo* maKData2 = nullptr;
    int miDataCnt2 = 0;
    bool mbLastOnly = false;

    struct TContext;

private:
    std::vector<std::unique_ptr<TIndicator>> FList;
    std::deque<ind::TSeries> maMidData;           // scratch, grows as needed

    TValidState compute(const TIndicator* ind, int period, const TKLineInfo* bars, int count,
                        const TBarColumns* columns, const TKLineInfo* bars2, int count2, bool lastOnly,
                        TIndResult& result, const std::array<int, kIndFormulaParams>* params);
};
