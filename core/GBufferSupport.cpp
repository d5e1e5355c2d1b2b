#include "core/GBufferSupport.h"

#include <utility>

#include "core/GBuffer.h"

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
