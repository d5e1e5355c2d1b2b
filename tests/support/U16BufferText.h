// UTF-16 text to a buffer of its units, the inverse of
// GTestSupport::U16StringOf, for tests that write units as u"..." literals.
#pragma once

#include <string>

#include "core/GBuffer.h"

namespace GTestSupport {

// A buffer of the text's UTF-16 units (host byte order).
inline GBuffer U16BufferOf(const std::u16string& inUnits)
{
    GBuffer buffer;
    for (char16_t unit : inUnits)
        buffer += static_cast<unsigned short>(unit);
    return buffer;
}

}  // namespace GTestSupport
