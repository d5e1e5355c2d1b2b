#include "io/GMacResourceInStream.h"

#include <algorithm>
#include <cstdint>

#include "core/GException.h"

GMacResourceInStream::GMacResourceInStream(const GForkBase<PWinForkImp>& inFork, const GMacResourceData& inData)
    : GPartialInStream(inFork.CreateInStream(), inData.GetOffset(), inData.GetLength())
{
}

GMacResourcePostInStream::GMacResourcePostInStream(const GForkBase<PWinForkImp>& inFork,
                                                   const GMacResource& inResource)
    : GMacResourcePostInStream(inFork.CreateInStream(), inResource)
{
}

GMacResourcePostInStream::GMacResourcePostInStream(GInStream* inDataFork, const GMacResource& inResource)
    : fDataFork(inDataFork), fResource(inResource), fNextID(cFirstPostID), fState(cReadingResources)
{
}

GMacResourcePostInStream::GMacResourcePostInStream(const GMacResourcePostInStream& inOther)
    : GInStream(),
      fDataFork(inOther.fDataFork != nullptr ? inOther.fDataFork->CreateClone() : nullptr),
      fResource(inOther.fResource),
      fPending(inOther.fPending),
      fNextID(inOther.fNextID),
      fState(inOther.fState)
{
}

GMacResourcePostInStream::~GMacResourcePostInStream()
{
    delete fDataFork;
}

GInStream* GMacResourcePostInStream::CreateClone() const
{
    return new GMacResourcePostInStream(*this);
}

void GMacResourcePostInStream::Reset()
{
    if (fDataFork != nullptr)
        fDataFork->Reset();
    fPending.Clear();
    fNextID = cFirstPostID;
    fState = cReadingResources;
}

void GMacResourcePostInStream::ReadNextSegment()
{
    // Errors of the map pass on from here.
    const GMacResourceData data = fResource.GetData(GMacResource::MakeCode("POST"), fNextID);
    if (data == GMacResourceData() || fNextID == INT16_MAX) {
        fState = cEnded;
        return;
    }
    ++fNextID;
    try {
        GPartialInStream segment(fResource.CreateInStream(), data.GetOffset(), data.GetLength());
        GBuffer bytes;
        if (segment.Read(bytes, 2) < 2) {
            fState = cEnded;
            return;
        }
        switch (bytes[0]) {
        case 0:
        case 3:
            return;
        case 1:
        case 2: {
            const int32_t wanted = static_cast<int32_t>(data.GetLength()) - 2;
            GBuffer body;
            GBuffer chunk;
            while (body.GetLength() < wanted && segment.Read(chunk, wanted - body.GetLength()) > 0)
                body.AppendByteArray(chunk.GetPtr(), chunk.GetLength());
            if (body.GetLength() < wanted) {
                fState = cEnded;
                return;
            }
            fPending.AppendByteArray(body.GetPtr(), body.GetLength());
            return;
        }
        case 4:
            fState = cReadingDataFork;
            return;
        default:
            fState = cEnded;
            return;
        }
    } catch (const GException&) {
        fState = cEnded;
    }
}

int32_t GMacResourcePostInStream::Read(GBuffer& outBuffer, int32_t inMaxCount)
{
    while (fPending.GetLength() < inMaxCount && fState == cReadingResources)
        ReadNextSegment();
    if (fPending.GetLength() < inMaxCount && fState == cReadingDataFork) {
        GBuffer chunk;
        if (fDataFork == nullptr || fDataFork->Read(chunk, inMaxCount - fPending.GetLength()) < 1)
            fState = cEnded;
        else
            fPending.AppendByteArray(chunk.GetPtr(), chunk.GetLength());
    }
    const int32_t count = std::min(inMaxCount, fPending.GetLength());
    outBuffer.Clear();
    if (count <= 0)
        return -1;
    outBuffer.AppendByteArray(fPending.GetPtr(), count);
    fPending.Remove(0, count);
    return count;
}
