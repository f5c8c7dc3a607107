// The command line of the terminal and the account the launcher hands over.
#pragma once

#include <QString>
#include <QStringList>

struct TStartArgs {
    bool mbVelupStart = false;   // some argument equals "VelupStart"
    QString mstrAccount;         // "account:<user>:<credential>", or empty
};

// The environment variable through which the launcher may pass the account
// argument instead of the command line (other users cannot read a process's
// environment, while its command line is visible to all).
inline constexpr const char* kAccountEnvVar = "VELMORA_ACCOUNT";

// Scans the arguments (the program name first, as in argv): "VelupStart"
// sets the flag; the last other argument of at least 9 characters whose
// first 7 are "account" is the account. A non-empty envAccount of that form
// takes precedence over the command line.
TStartArgs ParseStartArgs(const QStringList& args, const QString& envAccount = {});
