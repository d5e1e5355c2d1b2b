// UTF-8 bytes through a string into UTF-16 and back: no input does harm,
// and UTF-8 written by the framework reads back to the same units.
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    using namespace FuzzSupport;
    InstallProgramEncodings();
    const GString text = UTF8Text(inData, inSize);
    GBuffer units;
    text.GetBuffer(units, GUnicodeEncoding::GetInstance());
    const std::string utf8 = UTF8Of(text);
    const GString again(reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int32_t>(utf8.size()),
                        GUTF8Encoding::GetInstance(), true);
    GBuffer unitsAgain;
    again.GetBuffer(unitsAgain, GUnicodeEncoding::GetInstance());
    Require(unitsAgain == units);
    // The same bytes as UTF-16 units, composed on the way.
    const GString wide(inData, static_cast<int32_t>(inSize & ~size_t(1)), GUnicodeEncoding::GetInstance(), true);
    UTF8Of(wide);
    return 0;
}
