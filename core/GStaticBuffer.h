// A GBuffer that borrows a static NUL-terminated text, for the constant keys,
// names and descriptions defined at namespace scope: no allocation, and no
// dependence on the allocator being set up during static initialisation.
#pragma once

#include "core/GBuffer.h"

inline GBuffer MakeStaticBuffer(const char* inText)
{
    GBuffer buffer;
    buffer.SetFromStatic(inText);
    return buffer;
}
