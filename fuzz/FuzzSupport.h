// Shared set-up of the fuzz targets: the encodings a string needs, and the
// check that stops a run at a broken property.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/GBuffer.h"
#include "core/GString.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"
#include "tests/support/ProgramEncodings.h"

namespace FuzzSupport {

using GTestSupport::InstallProgramEncodings;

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
