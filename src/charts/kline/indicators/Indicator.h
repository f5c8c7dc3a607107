// One entry of the indicator catalogue ("Formula/indicator.xml") and the
// shared enumerations of the engine and its drawers.
#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cstdint>

enum TDrawStyle : uint8_t {
    dsJoinLine, dsStick, dsColorStick, dsVolStick, dsLineStick, dsCrossDot, dsCircleDot,
    dsPointDot, dsNoDraw, dsBuySell, dsBottomSignal
};
constexpr int kDrawStyleCount = dsBottomSignal + 1;

enum TValidState : uint8_t { indRight, indNoIndError, indOutCirError, indNuseCirError, indOutParaError };

enum TDrawingIndTyp : uint8_t { ditComm, ditKline };

// Value types of an output line.
constexpr uint8_t kIndValNumber = 0;
constexpr uint8_t kIndValArray = 5;        // one number per bar
constexpr uint8_t kIndValStick = 14;       // one stick record (from, to, width) per bar

constexpr int kMaxIndVals = 100;
constexpr int kMaxIndVars = 8;
constexpr int kMaxIndCoords = 8;
constexpr int kIndFormulaParams = 6;       // parameters handed to a formula
constexpr int kIndNameLen = 16;

struct TVarVal {
    int16_t mwMin = 0;
    int16_t mwMax = 0;
    int16_t mwDefault = 0;
};

struct TIndVal {
    QString name;                          // at most 16 characters
    uint8_t type = kIndValArray;
};

struct TIndicator {
    QString mstrIndName;                   // at most 16 characters
    QString mstrDescibe;
    uint8_t mbySubClass = 0;
    uint8_t mbyValCount = 0;
    std::array<TIndVal, kMaxIndVals> maVal{};
    uint8_t mbyVarCount = 0;
    std::array<QString, kMaxIndVars> maIndVarName{};
    std::array<TVarVal, kMaxIndVars> maDefVar{};
    // Period codes the indicator may be used with; empty: every period.
    QList<int> maCircle;
    bool mbMainAsis = false;
    QString mstrIndRem;
    QString mstrParaRem;
    // Period codes on which it is disabled.
    QList<int> mFbdCircle;
    std::array<TDrawStyle, kMaxIndVals> maValDrawStyle{};
    std::array<uint8_t, kMaxIndVals> maValLineStyle{};   // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
    std::array<uint8_t, kMaxIndVals> maValLineWeight{};
    std::array<uint32_t, kMaxIndVals> maValColor{};      // TColor: 0x00BBGGRR
    uint8_t mbyCoordCount = 0;
    std::array<double, kMaxIndCoords> maCoordVal{};

    int msdlen() const { return int(mstrDescibe.size()); }
    int msIRlen() const { return int(mstrIndRem.size()); }
    int msPRlen() const { return int(mstrParaRem.size()); }
    // Whether the indicator may be drawn on bars of this period code.
    bool mAllowsPeriod(int period) const
    {
        if (mFbdCircle.contains(period)) return false;
        return maCircle.isEmpty() || maCircle.contains(period);
    }
};

