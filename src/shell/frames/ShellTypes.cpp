/*
 * Gives each page type its tab caption, and treats a type as openable as a tab when it has a
 * caption.
 */
#include "shell/frames/ShellTypes.h"

QString ChildTypeCaption(TChildType t)
{
    switch (t) {
    case ctHomePage: return QStringLiteral("首页");
    case ctPriceList: return QStringLiteral("行情列表");
    case ctTrend: return QStringLiteral("分时走势");
    case ctKLine: return QStringLiteral("K线分析");
    case ctF10: return QStringLiteral("个股资料");
    case ctZXG: return QStringLiteral("自选股");
    case ctUserCenter: return QStringLiteral("用户中心");
    case ctCJMX: return QStringLiteral("成交明细");
    case ctTJXG: return QStringLiteral("条件选股");
    case ctIntegrate: return QStringLiteral("全景看盘");
    case ctHotPlate: return QStringLiteral("热点板块");
    case ctMultiOil: return QStringLiteral("石油全景");
    case ctVideo: return QStringLiteral("视频");
    case ctBaseCaptical: return QStringLiteral("基本财务");
    case ctCompositeSort: return QStringLiteral("综合排名");
    case ctStockPlan: return QStringLiteral("猜涨跌");
    // Types without a case here, including ctInfo, get an empty caption.
    default: return {};
    }
}

bool ChildTypeIsPage(TChildType t)
{
    // ctInfo has no caption but is still a page. For every other type, adding a caption here also
    // makes that type openable as a tab.
    return t == ctInfo || !ChildTypeCaption(t).isEmpty();
}
