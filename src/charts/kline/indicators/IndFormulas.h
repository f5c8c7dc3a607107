// The built-in formulas of the indicator engine (internal to the engine).
#pragma once

#include "charts/kline/indicators/ZBInterface.h"

#include <deque>

struct TZBInterface::TContext {
    const TKLineInfo* bars = nullptr;
    int n = 0;
    const TKLineInfo* bars2 = nullptr;
    int n2 = 0;
    std::array<int, kIndFormulaParams> P{};
    std::deque<ind::TSeries>* scratch = nullptr;
    size_t used = 0;
    TIndResult* out = nullptr;
    // The caller's columns of the bars, if it made them.
    const TBarColumns* columns = nullptr;
    // Open, high, low, close and volume: the caller's columns, or each taken
    // from the bars when a formula first asks for it.
    std::array<const ind::TSeries*, 5> fields{};

    // A scratch series of n values (contents undefined).
    ind::TSeries& tmp();
};

namespace indformula {

using Formula = void (*)(TZBInterface::TContext&);
struct Entry {
    const char* name;
    int lines;
    Formula fn;
};
// Every built-in formula; nullptr when the name has none.
const Entry* find(const QString& name);
const std::vector<Entry>& all();

} // namespace indformula
