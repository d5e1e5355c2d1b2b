#include "io/GInStream.h"

#include <algorithm>

#include "core/GBuffer.h"

int64_t GInStream::Skip(int64_t inCount)
{
    if (inCount <= 0)
        return 0;
    GBuffer dropped;
    int64_t total = 0;
    while (total < inCount) {
        const int32_t chunk = static_cast<int32_t>(std::min<int64_t>(cSkipChunkSize, inCount - total));
        const int32_t read = Read(dropped, chunk);
        if (read < 1)
            break;
        total += read;
    }
    return total;
}
