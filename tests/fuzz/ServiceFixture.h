// The data service as the fuzz targets drive it: no transport, the sample
// securities loaded and one request of each kind outstanding, so that an
// answer carrying the request's context reaches its merge.
#pragma once

#include "FuzzSupport.h"

#include "net/DataService.h"

#include <QStringList>

#include <memory>

namespace fuzz {

inline std::unique_ptr<TDataService> makeService(const QString& dir)
{
    ensureApp();
    auto ds = std::make_unique<TDataService>(dir, QStringLiteral("/nonexistent/libNetDLL.so"));
    fillSample(ds->mRegistry());
    const QString code = QStringLiteral("SH600000");
    ds->mAskDynaInfo(utTrend, QStringList{code, QStringLiteral("SZ399001")}, false);
    ds->mAskZSInfo(1, false);
    ds->mAskKLineInfo(code, 5, 0, krtCmdtChange, 120, -1);
    ds->mAskCJMX(code, 0, 100, crtNone);
    ds->mAskHistoryMine(code);
    ds->mAskCurMine(code);
    ds->mAskCommDayStat(utDynaInfo, code, 0);
    ds->mAskCommMulDayStat(code, false);
    ds->mAskMktDynaInfo(wire::kPrefixSH);
    ds->mAskMktCurStat(wire::kPrefixSZ);
    ds->mAskShortNotice(0, 20);
    if (TCommodity* c = ds->mRegistry().mGetCommByCode(code)) ds->mAskStkPlank(c);
    return ds;
}

}  // namespace fuzz
