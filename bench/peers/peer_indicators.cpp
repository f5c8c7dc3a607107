// The indicator engine side by side with Tulip Indicators on the same 16,384
// day bars: per indicator both have, our formula (every line it gives)
// against the Tulip calls that give the same lines, timed interleaved in one
// process. Tulip takes its inputs as columns of doubles made beforehand; ours
// is timed both ways: over columns made beforehand (TBarColumns, as a caller
// computing several indicators over one history does) and straight from the
// bar records (each call takes its fields out). Prints the medians, the
// ratios ours/theirs per indicator and over all, and whether the last values
// agree where both define the line alike.
#include "BenchBars.h"
#include "PeerTiming.h"
#include "charts/kline/indicators/ZBInterface.h"

#include <indicators.h>

#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kBars = 16384;

using TiFn = int (*)(int, TI_REAL const* const*, TI_REAL const*, TI_REAL* const*);

// Inputs as Tulip takes them (columns of doubles, made once) and its outputs.
struct Tulip {
    std::vector<double> o, h, l, c, v;
    std::vector<std::vector<double>> out = std::vector<std::vector<double>>(8, std::vector<double>(kBars));
    std::vector<double> tmp = std::vector<double>(kBars);
    int lastLen = 0;                   // length of the output of the last call

    explicit Tulip(const std::vector<TKLineInfo>& bars)
    {
        for (const TKLineInfo& b : bars) {
            o.push_back(b.msOpen);
            h.push_back(b.msHigh);
            l.push_back(b.msLow);
            c.push_back(b.msClose);
            v.push_back(double(b.mi64Volume));
        }
    }
    // fn over the inputs with the options, outputs from out[first].
    int run(TiFn fn, std::initializer_list<const double*> in, std::initializer_list<double> opt, int first = 0,
            int size = kBars)
    {
        const double* inputs[5];
        int k = 0;
        for (const double* p : in) inputs[k++] = p;
        double o4[4] = {};
        std::copy(opt.begin(), opt.end(), o4);
        double* outputs[8];
        for (int j = 0; j < 8 - first; ++j) outputs[j] = out[size_t(first + j)].data();
        if (fn(size, inputs, o4, outputs) != TI_OKAY) {
            std::fprintf(stderr, "Tulip refused a call\n");
            std::exit(1);
        }
        return 0;
    }
    double last(int line, int start) const { return out[size_t(line)][size_t(kBars - start - 1)]; }
};

struct Case {
    const char* ours;          // catalogue name
    const char* theirs;        // what Tulip runs
    std::function<void(Tulip&)> run;
    // Lines to compare on the last bar: our line, their output, its start
    // offset, and the factor from theirs to ours; none where they differ.
    struct Cmp {
        int line, out, start;
        double factor;
    };
    std::vector<Cmp> same;
    const char* note;
};

int start(int (*fn)(TI_REAL const*), std::initializer_list<double> opt)
{
    double o[4];
    std::copy(opt.begin(), opt.end(), o);
    return fn(o);
}

std::vector<Case> cases()
{
    std::vector<Case> list;
    // MA 5 10 20 30 60 120
    {
        Case k{"MA", "sma x6", nullptr, {}, "same definition"};
        const int p[6] = {5, 10, 20, 30, 60, 120};
        k.run = [p](Tulip& t) {
            for (int j = 0; j < 6; ++j) t.run(ti_sma, {t.c.data()}, {double(p[j])}, j);
        };
        for (int j = 0; j < 6; ++j) k.same.push_back({j, j, start(ti_sma_start, {double(p[j])}), 1});
        list.push_back(k);
    }
    {
        Case k{"VOL", "sma x3 (volume)", nullptr, {}, "same definition"};
        const int p[3] = {5, 10, 20};
        k.run = [p](Tulip& t) {
            for (int j = 0; j < 3; ++j) t.run(ti_sma, {t.v.data()}, {double(p[j])}, j);
        };
        for (int j = 0; j < 3; ++j) k.same.push_back({j + 1, j, start(ti_sma_start, {double(p[j])}), 1});
        list.push_back(k);
    }
    list.push_back({"MACD", "macd 12 26 9", [](Tulip& t) { t.run(ti_macd, {t.c.data()}, {12, 26, 9}); }, {},
                    "differs: Tulip takes 0.15/0.075 for 12/26 and gives the bar, not twice it"});
    list.push_back({"KDJ", "stoch 9 3 3", [](Tulip& t) { t.run(ti_stoch, {t.h.data(), t.l.data(), t.c.data()}, {9, 3, 3}); },
                    {}, "differs: Tulip smooths K and D with plain means, ours recursively, and gives no J"});
    {
        Case k{"RSI", "rsi x3", nullptr, {}, "same recurrence (Wilder); seeds differ, converged by the last bar"};
        const int p[3] = {6, 12, 24};
        k.run = [p](Tulip& t) {
            for (int j = 0; j < 3; ++j) t.run(ti_rsi, {t.c.data()}, {double(p[j])}, j);
        };
        for (int j = 0; j < 3; ++j) k.same.push_back({j, j, start(ti_rsi_start, {double(p[j])}), 1});
        list.push_back(k);
    }
    list.push_back({"BOLL", "bbands 20 2", [](Tulip& t) { t.run(ti_bbands, {t.c.data()}, {20, 2}); },
                    {{0, 1, 19, 1}}, "mid line the same; bands differ: Tulip the population deviation, ours the sample one"});
    {
        Case k{"W&R", "willr x2", nullptr, {}, "same up to the sign (Tulip gives -100..0)"};
        const int p[2] = {10, 6};
        k.run = [p](Tulip& t) {
            for (int j = 0; j < 2; ++j) t.run(ti_willr, {t.h.data(), t.l.data(), t.c.data()}, {double(p[j])}, j);
        };
        for (int j = 0; j < 2; ++j) k.same.push_back({j, j, start(ti_willr_start, {double(p[j])}), -1});
        list.push_back(k);
    }
    list.push_back({"OBV", "obv + sma 30",
                    [](Tulip& t) {
                        t.run(ti_obv, {t.c.data(), t.v.data()}, {}, 0);
                        t.run(ti_sma, {t.out[0].data()}, {30}, 1);
                    },
                    {{0, 0, 0, 1}}, "same definition"});
    list.push_back({"CCI", "cci 14", [](Tulip& t) { t.run(ti_cci, {t.h.data(), t.l.data(), t.c.data()}, {14}); },
                    {{0, 0, start(ti_cci_start, {14}), 1}}, "same definition"});
    list.push_back({"DMI", "di 14 + dx 14 + sma 6 + adxr",
                    [](Tulip& t) {
                        t.run(ti_di, {t.h.data(), t.l.data(), t.c.data()}, {14}, 0);
                        t.run(ti_dx, {t.h.data(), t.l.data(), t.c.data()}, {14}, 2);
                        const int n = kBars - start(ti_dx_start, {14});
                        t.run(ti_sma, {t.out[2].data()}, {6}, 3, n);
                        const int m = n - 5;
                        for (int i = 6; i < m; ++i) t.out[4][size_t(i)] = (t.out[3][size_t(i)] + t.out[3][size_t(i - 6)]) / 2;
                    },
                    {}, "differs: Tulip smooths the ranges (Wilder), ours sums the last 14"});
    list.push_back({"TRIX", "trix 12 + sma 9",
                    [](Tulip& t) {
                        t.run(ti_trix, {t.c.data()}, {12}, 0);
                        const int n = kBars - start(ti_trix_start, {12});
                        t.run(ti_sma, {t.out[0].data()}, {9}, 1, n);
                    },
                    {}, "differs: Tulip divides the change by the current triple average, ours by the previous one"});
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 41;
    TZBInterface engine{QStringLiteral(INDICATOR_XML)};
    if (engine.count() == 0) {
        std::fprintf(stderr, "no indicator catalogue at %s\n", INDICATOR_XML);
        return 1;
    }
    const std::vector<TKLineInfo> bars = benchbars::makeBars(kBars, 3000, 7);
    Tulip tulip(bars);
    TBarColumns columns;
    columns.assign(bars.data(), kBars);
    TIndResult result;

    std::printf("Indicator engine vs Tulip Indicators %s, %d bars, %d interleaved rounds, medians in us\n",
                TI_VERSION, kBars, rounds);
    std::printf("%-6s %-30s %10s %10s %7s %10s %7s  %s\n", "ours", "theirs", "ours us", "theirs us", "ratio",
                "records us", "ratio", "last bar");
    double sumOurs = 0, sumTheirs = 0, worst = 0, sumRecords = 0, sumTheirs2 = 0, logs = 0, logsRecords = 0;
    int measured = 0;
    bool allAgree = true;
    const char* only = argc > 2 ? argv[2] : nullptr;     // one indicator by our name
    for (Case& k : cases()) {
        if (only && std::strcmp(only, k.ours) != 0) continue;
        const TIndicator* ind = engine.mGetPIndByName(QString::fromUtf8(k.ours));
        if (!ind) {
            std::fprintf(stderr, "no indicator %s in the catalogue\n", k.ours);
            return 1;
        }
        auto ours = [&] { engine.mGetIndValsEx(ind, 7, columns, nullptr, 0, false, result); };
        auto records = [&] { engine.mGetIndValsEx(ind, 7, bars.data(), kBars, nullptr, 0, false, result); };
        auto theirs = [&] { k.run(tulip); };
        const peer::Pair p = peer::interleave(ours, theirs, rounds, 5);
        const peer::Pair r = peer::interleave(records, theirs, rounds, 5);
        sumOurs += p.ours;
        sumTheirs += p.theirs;
        sumRecords += r.ours;
        sumTheirs2 += r.theirs;
        worst = std::max(worst, p.ratio());
        logs += std::log(p.ratio());
        logsRecords += std::log(r.ratio());
        ++measured;
        std::string agree;
        ours();
        theirs();
        for (const Case::Cmp& c : k.same) {
            const double a = result.value(c.line, kBars - 1), b = tulip.last(c.out, c.start) * c.factor;
            const bool ok = std::fabs(a - b) <= 1e-4 * std::max(1.0, std::fabs(b));
            allAgree = allAgree && ok;
            if (!ok) agree += " line " + std::to_string(c.line) + ": " + std::to_string(a) + " vs " + std::to_string(b);
        }
        std::printf("%-6s %-30s %10.1f %10.1f %6.2fx %10.1f %6.2fx  %s%s\n", k.ours, k.theirs, p.ours, p.theirs,
                    p.ratio(), r.ours, r.ratio(),
                    k.same.empty() ? "" : agree.empty() ? "agree; " : "DISAGREE; ", k.note);
        if (!agree.empty()) std::printf("       %s\n", agree.c_str());
    }
    // The geometric mean of the ratios weighs every indicator alike; the sums
    // of the medians follow the slowest ones.
    std::printf("overall over columns: %.2fx (geometric mean of the ratios), %.2fx (sums of medians), worst %.2fx\n",
                std::exp(logs / std::max(measured, 1)), sumOurs / sumTheirs, worst);
    std::printf("overall from the bar records: %.2fx (geometric mean), %.2fx (sums of medians)\n",
                std::exp(logsRecords / std::max(measured, 1)), sumRecords / sumTheirs2);
    return allAgree ? 0 : 2;
}
