// Range texts: any input parses without harm, and what parses prints to a
// text that reads back as the same range.
#include "core/GRange.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    using namespace FuzzSupport;
    InstallProgramEncodings();
    GRange range;
    if (range.Set(Bytes(inData, inSize)) != GRange::cParsed)
        return 0;
    GString printed;
    range.ToString(printed);
    GRange again;
    Require(again.Set(printed) == GRange::cParsed);
    Require(again == range);
    return 0;
}
