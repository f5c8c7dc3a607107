// "CFG/catalog.dat": the user's catalog groups.
#include "UserFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::readUserFile(TCfgDoc::CatalogXML, data, size, [](TDataService& ds) { ds.mLoadCtlg(); });
    return 0;
}
