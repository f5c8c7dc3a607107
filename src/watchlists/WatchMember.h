// The member a watch-list group gains when the user adds a security: its full
// code, today as a YYYYMMDD number, the latest price as cost (the previous
// close while nothing has traded yet) and no holding. Every page, menu and
// dialog that adds a security makes its member here.
#pragma once

#include "net/UserData.h"

class TCommodity;

// Today (local date) as YYYYMMDD.
int TodayNumber();
TZXMember NewWatchMember(const TCommodity& AComm, int AToday = TodayNumber());
