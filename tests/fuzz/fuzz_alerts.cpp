// "CFG/PreAlert.dat": the user's price alerts.
#include "UserFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Loads the written alerts, then runs mAskPreAlertList on whatever was loaded.
    fuzz::readUserFile(TCfgDoc::PreAlertXML, data, size, [](TDataService& ds) {
        ds.mLoadPreAlerts();
        ds.mAskPreAlertList();
    });
    return 0;
}
