// Text forms of bytes and UTF-16 units for the messages of the
// national-language tests.
#pragma once

#include <cstdio>
#include <string>

namespace NlsTestSupport {

// The bytes as two hexadecimal digits each, separated by blanks.
inline std::string Hex(const std::string& inBytes)
{
    static const char cDigits[] = "0123456789ABCDEF";
    std::string result;
    for (unsigned char byte : inBytes) {
        if (!result.empty())
            result += ' ';
        result += cDigits[byte >> 4];
        result += cDigits[byte & 15];
    }
    return result;
}

// The units as four hexadecimal digits each, separated by blanks.
inline std::string HexUnits(const std::u16string& inUnits)
{
    std::string result;
    char text[8];
    for (char16_t unit : inUnits) {
        std::snprintf(text, sizeof(text), "%s%04X", result.empty() ? "" : " ", static_cast<unsigned>(unit));
        result += text;
    }
    return result;
}

}  // namespace NlsTestSupport
