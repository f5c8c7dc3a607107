/*
 * Turns a commodity into a new watch-list member. The latest price is taken as cost when it is
 * above 0.000001; otherwise the previous close is used.
 */
#include "watchlists/WatchMember.h"

#include "model/Commodity.h"

#include <QDate>

int TodayNumber()
{
    const QDate d = QDate::currentDate();
    return d.year() * 10000 + d.month() * 100 + d.day();
}

TZXMember NewWatchMember(const TCommodity& c, int AToday)
{
    constexpr double kTiny = 0.000001;
    TZXMember m;
    m.mstrCode = c.mstrFullCode();
    m.miSelDate = AToday;
    m.msCostPrice = c.msNew() > kTiny ? c.msNew() : c.msLastClose();
    m.mi64Hold = 0;
    return m;
}
