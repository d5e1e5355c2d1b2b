// Byte buffers to and from standard containers, for tests that build and
// compare raw bytes and UTF-16 units. Each name says which way it goes:
// ...BufferOf makes a buffer, ...Of(const GBuffer&) reads one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/GBuffer.h"

namespace GTestSupport {

// ASCII text as the bytes of UTF-16 in little-endian order (as preference
// and package files hold it), after the byte-order mark FF FE when asked.
inline std::string Utf16LeBytesOf(const std::string& inAscii, bool inMark = false)
{
    std::string bytes = inMark ? std::string("\xFF\xFE") : std::string();
    for (char c : inAscii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// A buffer of the string's bytes.
inline GBuffer BufferOf(const std::string& inBytes)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(inBytes.data()), static_cast<int32_t>(inBytes.size()));
}

// A buffer of the bytes.
inline GBuffer BufferOf(const std::vector<unsigned char>& inBytes)
{
    return GBuffer(inBytes.data(), static_cast<int32_t>(inBytes.size()));
}

// A buffer of the UTF-16 units (host byte order).
inline GBuffer UnitBufferOf(const std::vector<uint16_t>& inUnits)
{
    GBuffer buffer;
    for (uint16_t unit : inUnits)
        buffer += static_cast<unsigned short>(unit);
    return buffer;
}

// A buffer of the text's UTF-16 units (host byte order), for units written
// as u"..." literals.
inline GBuffer U16BufferOf(const std::u16string& inUnits)
{
    GBuffer buffer;
    for (char16_t unit : inUnits)
        buffer += static_cast<unsigned short>(unit);
    return buffer;
}

// The buffer's bytes as a string.
inline std::string StringOf(const GBuffer& inBuffer)
{
    if (inBuffer.IsEmpty())
        return std::string();
    return std::string(reinterpret_cast<const char*>(inBuffer.GetRawData()), static_cast<size_t>(inBuffer.GetLength()));
}

// The buffer's bytes as a list.
inline std::vector<unsigned char> ByteListOf(const GBuffer& inBuffer)
{
    std::vector<unsigned char> bytes;
    for (int32_t i = 0; i < inBuffer.GetLength(); ++i)
        bytes.push_back(static_cast<unsigned char>(inBuffer[i]));
    return bytes;
}

// The buffer read as UTF-16 units (host byte order), as a list.
inline std::vector<uint16_t> UnitListOf(const GBuffer& inBuffer)
{
    std::vector<uint16_t> units;
    for (int32_t i = 0; i < inBuffer.GetLength() / 2; ++i)
        units.push_back(static_cast<uint16_t>(inBuffer.GetWordAt(i)));
    return units;
}

// The buffer read as UTF-16 units (host byte order), as a string.
inline std::u16string U16StringOf(const GBuffer& inBuffer)
{
    std::u16string units;
    for (int32_t i = 0; i < inBuffer.GetLength() / 2; ++i)
        units += static_cast<char16_t>(inBuffer.GetWordAt(i));
    return units;
}

}  // namespace GTestSupport
