// Keyboard wizard: one keystroke's match over 5,000 securities (code and
// pinyin keys, some with two pinyin forms) plus the hot keys.
#include "model/CommandManager.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

struct Market {
    TSecurityRegistry reg;
    TCommandManager cm{&reg};

    Market()
    {
        reg.setObserver(&cm);
        TExcInfo sh, sz;
        sh.mwPrefix = wire::kPrefixSH;
        sz.mwPrefix = wire::kPrefixSZ;
        sh.mpTradeTime = sz.mpTradeTime = {TTradeTime{{{930, 1130}, {1300, 1500}}}};
        reg.mLoadMarketBase({sh, sz});
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> letter('A', 'Z');
        auto pinyin = [&] {
            QByteArray py;
            for (int i = 0; i < 4; ++i) py.append(char(letter(rng)));
            return py;
        };
        for (int exc = 0; exc < 2; ++exc) {
            QList<TCODE_RECORD> table;
            for (int i = 0; i < 2500; ++i) {
                TCODE_RECORD r;
                r.m_code = QByteArray::number((exc == 0 ? 600000 : 0) + i * 3).rightJustified(6, '0');
                r.m_name = "N" + r.m_code;
                r.m_pinyin = pinyin();
                if (i % 10 == 0) r.m_pinyin += "`" + pinyin();
                r.m_type = i % 50 == 0 ? ctINDEX : (i % 7 == 0 ? ctETF : ctSTOCK);
                table.append(r);
            }
            reg.mLoadCodeTable(exc, table);
        }
        for (int i = 0; i < 40; ++i) cm.mAddCmd(cdtHotKey, i, QString::number(i + 60), {}, QStringLiteral("hot"));
    }
};

Market& market()
{
    static Market m;
    return m;
}

void BM_WizardMatch(benchmark::State& state, const char* input)
{
    Market& m = market();
    const QString text = QString::fromLatin1(input);
    for (auto _ : state) {
        m.cm.mPrepareMatchData(text, TMatchType::mtNormal);
        benchmark::DoNotOptimize(m.cm.miMatchNum());
    }
    state.counters["matches"] = m.cm.miMatchNum();
    state.counters["keys"] = m.cm.mIndexCount();
}

}  // namespace

BENCHMARK_CAPTURE(BM_WizardMatch, one_digit, "6")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WizardMatch, three_digits, "600")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WizardMatch, four_digits, "0001")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WizardMatch, pinyin, "PF")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WizardMatch, no_match, "QQQQQ")->Unit(benchmark::kMicrosecond);
