#include "io/GLeadBytes.h"

#include <cstdint>

#include "io/win32/PWinPlatformEncoding.h"

void GLeadBytes::Find(const GEncoding* inEncoding, bool inIs16Bit)
{
    const PWinPlatformEncoding* codePage = inIs16Bit ? nullptr : dynamic_cast<const PWinPlatformEncoding*>(inEncoding);
    for (int32_t byte = 0; byte < 256; ++byte)
        fBytes[byte] = codePage != nullptr && codePage->IsLeadByte(static_cast<unsigned char>(byte));
}
