// What the list-page benchmarks share: the application object (offscreen
// unless a platform is set), the usual stock columns (row number, name, code
// and the quote fields) and a market of numbered stocks in a data service
// without a server, installed for the pages.
#pragma once

#include "model/FieldDefs.h"
#include "net/DataService.h"
#include "shell/frames/ShellServices.h"
#include "support/SampleRecords.h"

#include <QApplication>
#include <QList>
#include <QTemporaryDir>

#include <functional>
#include <initializer_list>
#include <memory>

namespace benchlists {

inline QApplication& app(const char* AName)
{
    static int argc = 1;
    static char name[64];
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qstrncpy(name, AName, sizeof name);
    static QApplication instance(argc, argv);
    return instance;
}

inline QList<TField> stockColumns(std::initializer_list<TFieldID> AIds)
{
    QList<TField> cols;
    for (TFieldID id : AIds) {
        TField f;
        f.meID = id;
        f.mstrName = QStringLiteral("列%1").arg(int(id));
        f.mstrFontName = QStringLiteral("宋体");
        f.miFontSize = 12;
        f.miWidth = id == fidName ? 80 : 70;
        f.mbyNetField = uint8_t(id);
        cols.append(f);
    }
    return cols;
}

// The one set-up of a benchmark program, made at its first use.
template <class T>
T& once()
{
    static T instance;
    return instance;
}

// ACount stocks named by AName(i), last closes 10.00 to 14.99, the columns
// given for stocks (the first three fixed).
struct TBenchMarket {
    TBenchMarket(const char* AApp, int ACount, const std::function<QString(int)>& AName,
                 std::initializer_list<TFieldID> AColumns)
    {
        app(AApp);
        ds = std::make_unique<TDataService>(dir.path(), QStringLiteral("/nonexistent/libNetDLL.so"));
        ds->mRegistry().mLoadMarketBase({harness::sampleExchange(0, wire::kPrefixSH, 20261214)});
        QList<TCODE_RECORD> table = harness::sampleStocks(ACount, AName);
        for (int i = 0; i < ACount; ++i) table[i].m_lastClose = 1000 + uint32_t(i % 500);
        ds->mRegistry().mLoadCodeTable(0, table);
        TPLFieldSets& sets = ds->mDocs().FPLFieldSets;
        sets.FPLCusFields[lftStock] = stockColumns(AColumns);
        sets.FPLFixedColCnt[lftStock] = 3;
        TShellServices s;
        s.mDataService = ds.get();
        services = std::make_unique<TShellServicesScope>(s);
    }
    TCommodity* comm(int i) const { return ds->mRegistry().mGetCommList(0)->at(i); }

    QTemporaryDir dir;
    std::unique_ptr<TDataService> ds;
    std::unique_ptr<TShellServicesScope> services;
};

}  // namespace benchlists
