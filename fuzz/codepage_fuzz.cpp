// Code-page conversions of the Windows layer: bytes of code pages 932 and
// 1252 to UTF-16 and back, with and without the error flag; no input does
// harm, and the lengths the calls report are the lengths they write.
#include <windows.h>

#include <vector>

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    using FuzzSupport::Require;
    if (inSize < 1 || inSize > 65536)
        return 0;
    const UINT codePage = inData[0] & 1 ? 932 : 1252;
    const DWORD flags = inData[0] & 2 ? MB_ERR_INVALID_CHARS : 0;
    const char* bytes = reinterpret_cast<const char*>(inData + 1);
    const int length = static_cast<int>(inSize - 1);
    if (length == 0)
        return 0;
    const int needed = MultiByteToWideChar(codePage, flags, bytes, length, nullptr, 0);
    if (needed <= 0)
        return 0;
    std::vector<WCHAR> units(static_cast<size_t>(needed));
    Require(MultiByteToWideChar(codePage, flags, bytes, length, units.data(), needed) == needed);
    const DWORD back = inData[0] & 4 ? WC_NO_BEST_FIT_CHARS : 0;
    const int bytesNeeded = WideCharToMultiByte(codePage, back, units.data(), needed, nullptr, 0, nullptr, nullptr);
    Require(bytesNeeded > 0);
    std::vector<char> out(static_cast<size_t>(bytesNeeded));
    BOOL usedDefault = FALSE;
    Require(WideCharToMultiByte(codePage, back, units.data(), needed, out.data(), bytesNeeded, nullptr,
                                &usedDefault) == bytesNeeded);
    return 0;
}
