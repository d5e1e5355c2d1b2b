// PDF date texts: any input reads without harm, and a date that reads writes
// a text that reads back as the same date and writes the same text again.
#include "core/GDateTime.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    using namespace FuzzSupport;
    GDateTime value(false);
    if (value.SetFromPDFDateTime(Bytes(inData, inSize)) == GDateTime::cPDFDateInvalid)
        return 0;
    // Only the years the written form can hold are checked.
    if (value.GetYear() < 1601 || value.GetYear() > 2999)
        return 0;
    GBuffer written;
    value.GetAsPDFDateTime(written);
    GDateTime again(false);
    Require(again.SetFromPDFDateTime(written) != GDateTime::cPDFDateInvalid);
    Require(again == value);
    GBuffer rewritten;
    again.GetAsPDFDateTime(rewritten);
    Require(rewritten == written);
    return 0;
}
