/*
 * Builds host text from bytes and converts it to and from UTF-8. Plain bytes are widened one to
 * one, while UTF-8 goes through a hand-written decoder that replaces malformed input instead of
 * failing. Stream input is gathered whole before it is decoded, so a sequence split between two
 * blocks still decodes.
 */
#include "shim/host/PMString.h"

#include <cstring>

#include <windows.h>

#include "shim/host/HostIDs.h"
#include "shim/host/HostInterfaces.h"

const PMString kNullString;

PMString::PMString(const char* inBytes) : PMString(inBytes, inBytes ? static_cast<int32_t>(std::strlen(inBytes)) : 0)
{
}

PMString::PMString(const char* inBytes, int32_t inLength)
{
    // The cast through unsigned char keeps bytes above 0x7F from being sign-extended: 0xE9 becomes
    // U+00E9, not 0xFFE9. A null pointer or a negative length gives empty text.
    for (int32_t i = 0; inBytes && i < inLength; ++i)
        fUnits.push_back(static_cast<char16_t>(static_cast<unsigned char>(inBytes[i])));
}

void PMString::ReadPlatformWriteUnicode(IPMStream* inStream, int32_t inEncoding, bool16 inToEnd)
{
    if (!inStream)
        return;
    std::string bytes;
    uint8_t block[256];
    for (;;) {
        const int32_t count = inStream->XferByte(block, sizeof(block));
        if (count <= 0)
            break;
        bytes.append(reinterpret_cast<const char*>(block), static_cast<size_t>(count));
    }
    // The stream has been read to its end in both modes; without inToEnd only the text after the
    // first NUL is dropped.
    if (!inToEnd) {
        const size_t end = bytes.find('\0');
        if (end != std::string::npos)
            bytes.resize(end);
    }
    if (inEncoding == kEncodingUTF8) {
        fUnits = PMStringUTF16(bytes);
    } else {
        fUnits.clear();
        for (unsigned char byte : bytes)
            fUnits.push_back(byte);
    }
}

const char16_t* PMString::GrabUTF16Buffer(int32_t* outLength) const
{
    if (outLength)
        *outLength = CharCount();
    return fUnits.c_str();
}

std::string PMString::GetUTF8String() const
{
    return PMStringUTF8(fUnits);
}

std::string PMStringUTF8(const std::u16string& inUnits)
{
    if (inUnits.empty())
        return std::string();
    const int count = static_cast<int>(inUnits.size());
    // The first call only measures. The count is passed explicitly, so no terminator is counted or
    // written and NULs inside the text survive.
    const int length = WideCharToMultiByte(CP_UTF8, 0, inUnits.data(), count, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, inUnits.data(), count, &result[0], length, nullptr, nullptr);
    return result;
}

std::u16string PMStringUTF16(const std::string& inBytes)
{
    std::u16string result;
    size_t i = 0;
    while (i < inBytes.size()) {
        const unsigned char lead = static_cast<unsigned char>(inBytes[i]);
        // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or
        // an impossible lead.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        uint32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        bool valid = length != 0 && i + length <= inBytes.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(inBytes[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms and values beyond U+10FFFF are malformed. A surrogate
        // in three bytes is taken as the unit it names: text converted unit by
        // unit writes characters beyond the basic plane as two such sequences.
        static const uint32_t cMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        // Example: C0 80 decodes to 0, below the two-byte minimum 0x80, so it is rejected as
        // overlong.
        if (valid && (code < cMinimum[length] || code > 0x10FFFF))
            valid = false;
        if (!valid) {
            result += u'\xFFFD';
            // Only the lead is skipped, so decoding can resume at a valid character right after
            // it.
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            // Example: U+1F600 leaves 0xF600, which splits into D83D and DE00.
            code -= 0x10000;
            result += static_cast<char16_t>(0xD800 + (code >> 10));
            result += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            result += static_cast<char16_t>(code);
        }
        i += length;
    }
    return result;
}
