// Client sorting of a quote list: 5,000 securities by name in pinyin order.
#include "lists/CommComparer.h"
#include "lists/Pinyin.h"

#include "model/Commodity.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

namespace {

// `all` owns the securities and `list` holds raw pointers to them, so `list` is valid only while
// this object lives.
struct Names {
    std::vector<std::unique_ptr<TCommodity>> all;
    QList<TCommodity*> list;
    explicit Names(int count)
    {
        // Names of two to four characters drawn from those common in
        // security names, a few with a Latin prefix as "ST" or "XD".
        const QString chars = QStringLiteral("中国平安银行浦发招商建设工农交通科技电子信息能源电力化工医药生物"
                                             "地产汽车钢铁有色煤炭证券保险基金长江东方华夏南北新材料股份集团控股");
        // Four of the eight prefixes are empty, so about half the names start with a Chinese
        // character.
        const QString latin[] = {QString(), QString(), QString(), QString(), QStringLiteral("ST"),
                                 QStringLiteral("XD"), QStringLiteral("N"), QStringLiteral("*ST")};
        // A fixed seed gives the same names, in the same order, on every run.
        std::mt19937 rng(2026);
        for (int i = 0; i < count; ++i) {
            QString name = latin[rng() % 8];
            // Two to four characters after the optional prefix.
            const int len = 2 + int(rng() % 3);
            for (int k = 0; k < len; ++k) name += chars[qsizetype(rng() % chars.size())];
            auto c = std::make_unique<TCommodity>();
            c->set_mstrName(name);
            list << c.get();
            all.push_back(std::move(c));
        }
    }
};

void BM_SortByNamePinyin(benchmark::State& state)
{
    Names names(int(state.range(0)));
    for (auto _ : state) {
        // `detach` forces a real copy, so every iteration sorts the original unsorted order rather
        // than the previous iteration's result; the copy is part of the timed work.
        QList<TCommodity*> list = names.list;
        list.detach();
        SortCommList(fidName, stAscend, list);
        benchmark::DoNotOptimize(list.constData());
    }
    // Items processed are the securities sorted: iterations times the list size.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortByNamePinyin)->Arg(5000)->Unit(benchmark::kMillisecond);

// The comparer alone (a pinyin form made per comparison), for reference.
void BM_SortByNameComparerOnly(benchmark::State& state)
{
    Names names(int(state.range(0)));
    for (auto _ : state) {
        QList<TCommodity*> list = names.list;
        list.detach();
        std::stable_sort(list.begin(), list.end(), TCommComparer(fidName, stAscend));
        benchmark::DoNotOptimize(list.constData());
    }
}
BENCHMARK(BM_SortByNameComparerOnly)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_SortByChange(benchmark::State& state)
{
    Names names(int(state.range(0)));
    // The last price is 9.000 to 10.999 against a close of 10, so changes run from −10% to nearly
    // +10%.
    std::mt19937 rng(7);
    for (TCommodity* c : names.list) {
        c->set_msLastClose(10.0f);
        c->set_msNew(9.0f + float(rng() % 2000) / 1000.0f);
    }
    for (auto _ : state) {
        QList<TCommodity*> list = names.list;
        list.detach();
        // Sorted descending by change, without the pinyin work of the name sorts.
        SortCommList(fidZhangFu, stDescend, list);
        benchmark::DoNotOptimize(list.constData());
    }
}
BENCHMARK(BM_SortByChange)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
