// The classification file ("classdict.xml", also the body of the 33001
// answer) read and loaded into the securities model, and the same bytes read
// as the list tabs of "config.xml".
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView xml = fuzz::bytes(data, size);
    TClassDict dict;
    QString error;
    if (parseClassDict(xml, dict, &error)) {
        TSecurityRegistry reg;
        fuzz::fillSample(reg);
        reg.mLoadClassDict(dict);
    }
    TListTabsConfig tabs;
    (void)parseListTabs(xml, tabs, &error);
    return 0;
}
