// UTF-16 <-> UTF-8 at the boundary between Windows text and the Linux kernel.
#include "shim/Win32Shim.h"

namespace Win32Shim {

size_t WideLength(const WCHAR* inText)
{
    size_t length = 0;
    if (inText)
        while (inText[length])
            ++length;
    return length;
}

std::string ToUtf8(const WCHAR* inText, size_t inLength)
{
    std::string result;
    result.reserve(inLength);
    for (size_t i = 0; i < inLength; ++i) {
        uint32_t code = inText[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < inLength && inText[i + 1] >= 0xDC00 &&
            inText[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (inText[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            result += static_cast<char>(code);
        } else if (code < 0x800) {
            result += static_cast<char>(0xC0 | (code >> 6));
            result += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            result += static_cast<char>(0xE0 | (code >> 12));
            result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            result += static_cast<char>(0xF0 | (code >> 18));
            result += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return result;
}

std::string ToUtf8(const std::u16string& inText)
{
    return ToUtf8(inText.data(), inText.size());
}

std::u16string ToUtf16(const std::string& inText)
{
    std::u16string result;
    result.reserve(inText.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(inText.data());
    const size_t length = inText.size();
    size_t i = 0;
    while (i < length) {
        unsigned char lead = bytes[i];
        uint32_t code = 0xFFFD;
        size_t extra = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            extra = 3;
        }
        bool valid = lead < 0x80 || extra > 0;
        for (size_t k = 1; valid && k <= extra; ++k) {
            if (i + k >= length || (bytes[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        if (!valid) {
            result += char16_t(0xFFFD);
            ++i;
            continue;
        }
        i += extra + 1;
        if (code >= 0x10000) {
            code -= 0x10000;
            result += static_cast<char16_t>(0xD800 + (code >> 10));
            result += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            result += static_cast<char16_t>(code);
        }
    }
    return result;
}

}  // namespace Win32Shim
