/*
 * Builds the start settings from the program's arguments and an account value handed over through
 * the environment, which replaces any account found on the command line.
 */
#include "shell/StartArgs.h"

namespace {
bool isAccountArg(const QString& a) { return a.size() >= 9 && a.startsWith(QLatin1String("account")); }
}

TStartArgs ParseStartArgs(const QStringList& args, const QString& envAccount)
{
    TStartArgs r;
    // Starts at 1 so the program name is never taken as a flag or an account.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("VelupStart"))
            r.mbVelupStart = true;
        else if (isAccountArg(a))
            r.mstrAccount = a;
    }
    if (isAccountArg(envAccount)) r.mstrAccount = envAccount;
    return r;
}
