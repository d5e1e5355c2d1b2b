// Byte buffers and std::string, to and fro, for tests that write and compare
// raw bytes as strings.
#pragma once

#include <cstdint>
#include <string>

#include "core/GBuffer.h"

namespace GTestSupport {

// The bytes of the string, as a buffer.
inline GBuffer Bytes(const std::string& inText)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(inText.data()), static_cast<int32_t>(inText.size()));
}

// The bytes of the buffer, as a string.
inline std::string Text(const GBuffer& inBuffer)
{
    if (inBuffer.IsEmpty())
        return std::string();
    return std::string(reinterpret_cast<const char*>(inBuffer.GetRawData()), static_cast<size_t>(inBuffer.GetLength()));
}

}  // namespace GTestSupport
