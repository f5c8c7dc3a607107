// Kind of a K-line request, sent in bits 5-7 of the context's byte 0 and
// passed back to the views with the answer.
#pragma once

#include <cstdint>

enum TKLineReqTpye : uint8_t {
    krtBlock = 0, krtMove = 1, krtZoom = 2, krtDynaAdd = 3, krtDynaOver = 4,
    krtTypeChange = 5, krtCmdtChange = 6, krtOverly = 7,
};
