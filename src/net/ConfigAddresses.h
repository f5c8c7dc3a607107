// The server and web addresses of a config.xml document alone, as
// TConfigDocs reads them (the launcher reads no other document).
#pragma once

#include "net/ConfigDocs.h"

// "SrvAddr": entries whose "ip" is not 1-31 printable ASCII characters or
// whose "port" is not 1-65535 are skipped (logged).
QList<TSERVADDR> ReadServerAddresses(const QDomDocument& config);
TWebAddresses ReadWebAddresses(const QDomDocument& config);
