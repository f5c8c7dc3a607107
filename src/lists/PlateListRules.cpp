/*
 * Window-free calculations behind the plate lists: parsing and splitting the distribution counts,
 * a per-key time gate for requests, and the split of a panel's height. Only the throttle keeps
 * state, in its map of last request times.
 */
#include "lists/PlateListRules.h"

#include <QList>

#include <algorithm>
#include <cmath>

std::optional<TZDFBCounts> ParseZDFB(QStringView AText)
{
    int counts[3] = {0, 0, 0};
    int found = 0;
    qsizetype from = 0;
    while (found < 3) {
        const qsizetype semi = AText.indexOf(u';', from);
        if (semi < 0) return std::nullopt;
        bool ok = false;
        const long long v = AText.mid(from, semi - from).trimmed().toLongLong(&ok);
        if (!ok) return std::nullopt;
        // Counts are clamped to 0 to 1,000,000, and text after the third ";" is ignored. "12;13;5"
        // without the last ";" fails.
        counts[found++] = int(std::clamp<long long>(v, 0, 1000000));
        from = semi + 1;
    }
    return TZDFBCounts{counts[0], counts[1], counts[2]};
}

TZDFBParts ZDFBParts(const TZDFBCounts& ACounts, int AWidth)
{
    TZDFBParts p;
    const int up = std::max(0, ACounts.miUp), flat = std::max(0, ACounts.miFlat), down = std::max(0, ACounts.miDown);
    const long long total = (long long)up + flat + down;
    const int w = std::max(0, AWidth);
    if (total <= 0) return p;
    p.mbEmpty = false;
    // For width 100 and counts 12, 13 and 5, the red edge is 40 and the silver edge is round(83.3)
    // = 83, giving parts of 40, 43 and 17.
    const int redEdge = int(std::llround(double(w) * double(up) / double(total)));
    const int silverEdge = int(std::llround(double(w) * double(up + flat) / double(total)));
    p.miRed = std::clamp(redEdge, 0, w);
    p.miSilver = std::clamp(silverEdge, p.miRed, w) - p.miRed;
    p.miGreen = w - p.miRed - p.miSilver;
    return p;
}

bool TReaskThrottle::Take(const QString& AKey, int64_t ANowMs)
{
    auto it = FLast.find(AKey);
    // A time earlier than the recorded one lets the request through, so a clock set back does not
    // block a key.
    if (it != FLast.end() && ANowMs - *it < FPeriodMs && ANowMs >= *it) return false;
    FLast.insert(AKey, ANowMs);
    // Keys of plates that left the list go after a while.
    if (FLast.size() > 4096) {
        const QList<QString> keys = FLast.keys();
        for (const QString& k : keys)
            if (ANowMs - FLast.value(k) >= FPeriodMs) FLast.remove(k);
    }
    return true;
}

int AssoPlateHeight(int AHeight, int APlateCount, int AHeaderHeight, int ARowHeight)
{
    if (AHeight <= 0) return 0;
    const int wanted = AHeaderHeight + std::max(2, APlateCount) * ARowHeight + 1;
    const int least = std::min(AHeight, AHeaderHeight + 2 * ARowHeight + 1);
    // For height 400, header 20, rows of 18 and five plates: wanted is 111, least 57 and most 326,
    // so the result is 111. Thirty plates would want 561 and get 326.
    const int most = std::clamp(std::max(AHeight / 2, AHeight - (AHeaderHeight + 3 * ARowHeight)), least, AHeight);
    return std::clamp(wanted, least, most);
}
