// One delivered message (12-byte header + body) through the data service's
// dispatcher, into the merges of a small securities model with one request
// of each kind outstanding. A fresh service per input, so a fault found is
// reproduced by its input alone.
#include "ServiceFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    std::unique_ptr<TDataService> ds = fuzz::makeService(dir.path());
    ds->mProcessData(data, size);
    return 0;
}
