#include "core/GBufferSupport.h"

#include <utility>

#include "core/GBuffer.h"
#include "core/GString.h"
#include "core/GStringSupport.h"
#include "io/GUnicodeEncoding.h"

// No line end until the platform start-up states the platform's (CR LF).
bool GBufferSupport::sLineEndingNeedsCR = false;
bool GBufferSupport::sLineEndingNeedsLF = false;

void GBufferSupport::SetLineEnding(bool inNeedsCR, bool inNeedsLF)
{
    sLineEndingNeedsCR = inNeedsCR;
    sLineEndingNeedsLF = inNeedsLF;
}

bool GBufferSupport::IsBackSlashCharacter(unsigned char inByte)
{
    // The backslash, and the two bytes that show as a backslash-like sign in
    // code pages whose 0x5C is the yen sign.
    return inByte == 0x5C || inByte == 0x80 || inByte == 0xA5;
}

void GBufferSupport::SwapUnicodeBytes(GBuffer& ioText)
{
    unsigned char* bytes = ioText.GetWritePtr();
    if (bytes == nullptr)
        return;
    // Owned storage has two bytes after the data, so an odd last byte pairs
    // with the first terminator.
    const int32_t length = ioText.GetLength();
    for (int32_t i = 0; i < length; i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

void GBufferSupport::SwapBigEndian(GBuffer& ioText)
{
    unsigned char* bytes = ioText.GetWritePtr();
    if (bytes == nullptr)
        return;
    const int32_t units = ioText.GetLength() / 2;
    for (int32_t i = 0; i < units; ++i)
        std::swap(bytes[2 * i], bytes[2 * i + 1]);
}

void GBufferSupport::SwapLittleEndian(GBuffer&)
{
    // Machine order is little-endian already.
}

const unsigned char* GBufferSupport::ConvertToPString(GBuffer& ioText)
{
    if (ioText.GetLength() > 255)
        ioText.SetLength(255);
    const unsigned char length = static_cast<unsigned char>(ioText.GetLength());
    ioText.ReplaceByteArray(0, 0, &length, 1);
    return ioText.GetPtr();
}

GBuffer& GBufferSupport::StripLeadingWhiteSpace(GBuffer& ioText)
{
    const int32_t length = ioText.GetLength();
    int32_t start = 0;
    while (start < length && GStringSupport::IsWhiteSpace(ioText[start]))
        ++start;
    if (start > 0)
        ioText.Remove(0, start);
    return ioText;
}

GBuffer& GBufferSupport::StripTrailingWhiteSpace(GBuffer& ioText)
{
    const int32_t length = ioText.GetLength();
    int32_t end = length;
    while (end > 0 && GStringSupport::IsWhiteSpace(ioText[end - 1]))
        --end;
    if (end < length)
        ioText.Remove(end, length - end);
    return ioText;
}

GBuffer& GBufferSupport::StripTrailingZeroes(GBuffer& ioText, bool inUnits)
{
    const int32_t length = ioText.GetLength();
    int32_t end = length;
    if (inUnits) {
        end -= end % 2;
        while (end >= 2 && ioText[end - 2] == 0 && ioText[end - 1] == 0)
            end -= 2;
    } else {
        while (end > 0 && ioText[end - 1] == 0)
            --end;
    }
    if (end < length)
        ioText.Remove(end, length - end);
    return ioText;
}

GBuffer GBufferSupport::GetUnicodeBuffer(const char* inText, const GEncoding* inEncoding)
{
    const GString text(inText, inEncoding);
    return text.GetBuffer(GUnicodeEncoding::GetInstance());
}

GBuffer GBufferSupport::GetUnicodeBuffer(const GBuffer& inText, const GEncoding* inEncoding)
{
    const GString text(inText, inEncoding);
    return text.GetBuffer(GUnicodeEncoding::GetInstance());
}
