// Shared set-up of the fuzz targets: the encodings a string needs, and the
// check that stops a run at a broken property.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/GASCIIEncoding.h"
#include "core/GBuffer.h"
#include "core/GString.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"

namespace FuzzSupport {

inline void InstallEncodings()
{
    static const bool sInstalled = [] {
        if (GUnicodeEncoding::GetInstance() == nullptr || GUnicodeEncoding::GetInstance()->GetCharCodes() == nullptr)
            GUnicodeEncoding::Initialize();
        if (GUnicodeEncoding::GetInstance() == nullptr)
            GUnicodeEncoding::SetInstance(new GUnicodeEncoding);
        if (GASCIIEncoding::GetInstance() == nullptr)
            GASCIIEncoding::SetInstance(new GASCIIEncoding);
        if (GUTF8Encoding::GetInstance() == nullptr)
            GUTF8Encoding::SetInstance(new GUTF8Encoding);
        return true;
    }();
    (void)sInstalled;
}

inline GBuffer Bytes(const uint8_t* inData, size_t inSize)
{
    return GBuffer(inData, static_cast<int32_t>(inSize));
}

inline GString UTF8Text(const uint8_t* inData, size_t inSize)
{
    return GString(inData, static_cast<int32_t>(inSize), GUTF8Encoding::GetInstance(), true);
}

inline std::string UTF8Of(const GString& inText)
{
    GBuffer bytes;
    inText.GetBuffer(bytes, GUTF8Encoding::GetInstance());
    return std::string(reinterpret_cast<const char*>(bytes.GetPtr()), static_cast<size_t>(bytes.GetLength()));
}

// A broken property: the fuzzer records the input that shows it.
inline void Require(bool inHolds)
{
    if (!inHolds)
        std::abort();
}

}  // namespace FuzzSupport
