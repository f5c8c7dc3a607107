// Rules of the plate lists that need no window: the rise/flat/fall bar of a
// plate's distribution cell, the pacing of the distribution requests and the
// room of a stock's plates over the chosen plate's members.
#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// Members of a plate that rise, stay flat and fall.
struct TZDFBCounts {
    int miUp = 0;
    int miFlat = 0;
    int miDown = 0;
    int total() const { return miUp + miFlat + miDown; }
};

// The cell text "up;flat;down;" (each count followed by ";"). Nothing for
// fewer than three counts or a count that is not a number; a negative count
// counts as 0.
std::optional<TZDFBCounts> ParseZDFB(QStringView AText);

// The three parts of the bar, left to right, in pixels. The edges are
// cumulative (red ends at round(w × up / total), silver at
// round(w × (up + flat) / total)), so the parts add up to the width exactly
// and none is negative. With a total of 0 every part is 0 and the bar is
// drawn black.
struct TZDFBParts {
    int miRed = 0;
    int miSilver = 0;
    int miGreen = 0;
    bool mbEmpty = true;   // total 0: a black bar
};
TZDFBParts ZDFBParts(const TZDFBCounts& ACounts, int AWidth);

// At most one request per key in each period: Take() says whether a request
// for AKey may go out at ANowMs (and records it when it may).
class TReaskThrottle {
public:
    explicit TReaskThrottle(int APeriodMs = 5000) : FPeriodMs(APeriodMs) {}
    bool Take(const QString& AKey, int64_t ANowMs);
    void Clear() { FLast.clear(); }
    int PeriodMs() const { return FPeriodMs; }

private:
    int FPeriodMs;
    QHash<QString, int64_t> FLast;
};

// The height of a stock's plate list over the members of the chosen plate,
// in a panel AHeight high: room for its header and APlateCount rows (at
// least two), and never more than the larger of half the panel and what
// leaves the member list its header and three rows. Within 0 … AHeight.
int AssoPlateHeight(int AHeight, int APlateCount, int AHeaderHeight, int ARowHeight);
