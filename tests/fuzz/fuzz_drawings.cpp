// The drawing file ("CFG/qxdcfg.dat") read; what it accepts is written and
// read again, and the second writing must equal the first.
#include "FuzzSupport.h"

#include "charts/kline/draw/DrawingDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApp();
    const QByteArrayView in = fuzz::bytes(data, size);
    TDODoc doc;
    if (!doc.mFromBytes(QByteArray(in.data(), in.size()))) return 0;
    const QByteArray once = doc.mToBytes();
    TDODoc again;
    if (!again.mFromBytes(once) || again.mToBytes() != once) __builtin_trap();
    return 0;
}
