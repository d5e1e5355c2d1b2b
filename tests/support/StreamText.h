// Streams over test bytes and what a stream delivers, as std::string.
#pragma once

#include <cstdint>
#include <string>

#include "core/GBuffer.h"
#include "io/GInStream.h"
#include "io/GMemoryInStream.h"
#include "tests/support/BufferText.h"

namespace GTestSupport {

// A memory stream that owns a copy of the bytes.
inline GMemoryInStream* MemoryStreamOf(const std::string& inBytes)
{
    return new GMemoryInStream(new GBuffer(BufferOf(inBytes)));
}

// Everything the stream delivers, read in chunks of the given size.
inline std::string ReadAll(GInStream& ioStream, int32_t inChunk)
{
    std::string all;
    GBuffer chunk;
    while (ioStream.Read(chunk, inChunk) > 0)
        all += StringOf(chunk);
    return all;
}

}  // namespace GTestSupport
