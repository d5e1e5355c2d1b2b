#include "io/GStreamSupport.h"

#include "core/GBuffer.h"
#include "core/GProgress.h"
#include "core/GString.h"
#include "io/GInStream.h"
#include "io/GOutStream.h"
#include "io/GStringPool.h"

uint64_t GStreamSupport::GetStreamLength(GInStream& ioStream)
{
    uint64_t length = 0;
    for (;;) {
        const int64_t passed = ioStream.Skip(cChunkSize);
        if (passed > 0)
            length += static_cast<uint64_t>(passed);
        if (passed < cChunkSize)
            break;
    }
    ioStream.Reset();
    return length;
}

int32_t GStreamSupport::GetContent(GInStream& ioStream, GBuffer& ioContent)
{
    ioStream.Reset();
    int32_t appended = 0;
    GBuffer chunk;
    for (;;) {
        const int32_t count = ioStream.Read(chunk, cChunkSize);
        if (count > 0) {
            ioContent += chunk;
            appended += count;
        }
        if (count < cChunkSize)
            break;
    }
    ioStream.Reset();
    return appended;
}

int64_t GStreamSupport::CopyStream(GInStream& ioSource, GOutStream& ioTarget)
{
    int64_t written = 0;
    GBuffer chunk;
    for (;;) {
        GProgress step(0.0);
        if (ioSource.Read(chunk, cChunkSize) < 1)
            break;
        written += ioTarget.Write(chunk);
    }
    return written;
}

bool GStreamSupport::StreamsAreEqual(GInStream& ioFirst, GInStream& ioSecond)
{
    GBuffer first;
    GBuffer second;
    for (;;) {
        GProgress step(0.0);
        int32_t firstCount = ioFirst.Read(first, cChunkSize);
        int32_t secondCount = ioSecond.Read(second, cChunkSize);
        if (firstCount < 1)
            firstCount = 0;
        if (secondCount < 1)
            secondCount = 0;
        if (firstCount != secondCount)
            return false;
        if (firstCount == 0)
            return true;
        if (first != second)
            return false;
    }
}

const GString& GStreamSupport::StreamTypeToGString(GTypeEnums::Types inType)
{
    const int32_t type = static_cast<int32_t>(inType);
    if (type < GTypeEnums::cFirstType || type > GTypeEnums::cLastType)
        return GStringPool::GetString(cUnknownTypeTextID);
    return GStringPool::GetString(cFirstTypeTextID + type);
}
