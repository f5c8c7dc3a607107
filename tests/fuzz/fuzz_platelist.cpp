// The distribution-cell text of a plate row (counts the server sent, as the
// list writes them) read for the rise/flat/fall bar: whatever the text, the
// bar's parts fill the cell exactly and none is negative.
#include "FuzzSupport.h"

#include "lists/PlateListRules.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<TZDFBCounts> counts = ParseZDFB(text);
    if (!counts) return 0;
    for (int width : {0, 1, 7, 100, 1000}) {
        const TZDFBParts p = ZDFBParts(*counts, width);
        if (p.miRed < 0 || p.miSilver < 0 || p.miGreen < 0) std::abort();
        if (!p.mbEmpty && p.miRed + p.miSilver + p.miGreen != width) std::abort();
    }
    return 0;
}
