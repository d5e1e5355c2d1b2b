// The resource-fork recogniser of GStreamSupport: reads a stream as a classic
// Mac OS resource fork (all numbers big-endian) and accepts it only when the
// header, the map, the type list and every resource are readable and lie
// consistently within the stream's length L.
//
// Layout read: header at 0 (data offset, map offset, data length, map
// length: 4 bytes each); in the map, at map offset + 24, the type-list offset
// and the name-list offset (2 bytes each, from the map's start) and the
// number of types - 1 (2 bytes, 0xFFFF: none); type entries of 8 bytes from
// the type-list offset + 2 (code 4, resources - 1: 2, reference-list offset
// from the type list: 2); reference entries of 12 bytes (id 2, name offset 2
// with -1 for none, attributes 1, data offset 3, reserved 4); at each
// resource's data offset its 4-byte length; names as a length byte and the
// bytes.
#include "io/GStreamSupport.h"

#include <cstring>

#include "core/GBuffer.h"
#include "io/GInStream.h"

namespace {
namespace GStreamSupportForkLocal {

// Reads bytes at offsets of a stream through a small cache of blocks, moving
// forward by skipping and back by resetting. A fork's checks read the map
// again and again and each resource's length in the data area; the cache
// keeps the map at hand, so a fork is read about once whatever its order.
class ForkReader {
public:
    explicit ForkReader(GInStream& ioStream) : fStream(ioStream), fPosition(0)
    {
        for (Slot& slot : fSlots)
            slot.fIndex = -1;
        fStream.Reset();
    }

    // The inCount bytes at inOffset; false when the stream ends before them.
    bool ReadAt(uint64_t inOffset, int32_t inCount, unsigned char* outBytes)
    {
        while (inCount > 0) {
            const uint64_t index = inOffset / cBlockSize;
            const int32_t within = static_cast<int32_t>(inOffset % cBlockSize);
            const GBuffer& block = GetBlock(index);
            int32_t available = block.GetLength() - within;
            if (available <= 0)
                return false;
            if (available > inCount)
                available = inCount;
            std::memcpy(outBytes, block.GetPtr() + within, static_cast<size_t>(available));
            outBytes += available;
            inOffset += static_cast<uint64_t>(available);
            inCount -= available;
        }
        return true;
    }

    bool Read16(uint64_t inOffset, uint32_t& outValue)
    {
        unsigned char bytes[2];
        if (!ReadAt(inOffset, 2, bytes))
            return false;
        outValue = (uint32_t(bytes[0]) << 8) | bytes[1];
        return true;
    }
    bool Read32(uint64_t inOffset, uint32_t& outValue)
    {
        unsigned char bytes[4];
        if (!ReadAt(inOffset, 4, bytes))
            return false;
        outValue = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
        return true;
    }

private:
    static constexpr int32_t cBlockSize = 4096;
    static constexpr int32_t cSlotCount = 64;

    struct Slot {
        int64_t fIndex;  // the block held, -1 for none
        GBuffer fBytes;  // shorter than a block at the end of the stream
    };

    const GBuffer& GetBlock(uint64_t inIndex)
    {
        Slot& slot = fSlots[inIndex % cSlotCount];
        if (slot.fIndex == static_cast<int64_t>(inIndex))
            return slot.fBytes;
        slot.fIndex = static_cast<int64_t>(inIndex);
        slot.fBytes.Clear();
        const uint64_t start = inIndex * cBlockSize;
        if (start < fPosition) {
            fStream.Reset();
            fPosition = 0;
        }
        if (start > fPosition) {
            const int64_t wanted = static_cast<int64_t>(start - fPosition);
            const int64_t passed = fStream.Skip(wanted);
            if (passed > 0)
                fPosition += static_cast<uint64_t>(passed);
            if (passed != wanted)
                return slot.fBytes;
        }
        GBuffer chunk;
        while (slot.fBytes.GetLength() < cBlockSize) {
            const int32_t count = fStream.Read(chunk, cBlockSize - slot.fBytes.GetLength());
            if (count < 1)
                break;
            slot.fBytes += chunk;
            fPosition += static_cast<uint64_t>(count);
        }
        return slot.fBytes;
    }

    GInStream& fStream;
    uint64_t fPosition;  // the stream's position
    Slot fSlots[cSlotCount];
};

}  // namespace GStreamSupportForkLocal
}  // namespace

bool GStreamSupport::IsMacResourceFork(GInStream& ioStream, uint32_t inLength)
{
    namespace L = GStreamSupportForkLocal;
    // Offsets are summed in 64 bits, so a sum can never wrap round below the
    // length it is compared with.
    const uint64_t length = inLength;
    if (length == 0)
        return false;
    L::ForkReader reader(ioStream);

    uint32_t dataOffset = 0;
    uint32_t mapOffset = 0;
    uint32_t dataLength = 0;
    uint32_t mapLength = 0;
    if (!reader.Read32(0, dataOffset) || !reader.Read32(4, mapOffset) || !reader.Read32(8, dataLength)
        || !reader.Read32(12, mapLength))
        return false;
    const uint64_t dataEnd = uint64_t(dataOffset) + dataLength;
    const uint64_t mapEnd = uint64_t(mapOffset) + mapLength;
    if (dataEnd > length || mapEnd > length)
        return false;
    if (!(dataEnd <= mapOffset || mapEnd <= dataOffset))
        return false;

    uint32_t typeListRelative = 0;
    uint32_t nameListRelative = 0;
    uint32_t typesLessOne = 0;
    if (!reader.Read16(uint64_t(mapOffset) + 24, typeListRelative)
        || !reader.Read16(uint64_t(mapOffset) + 26, nameListRelative)
        || !reader.Read16(uint64_t(mapOffset) + 28, typesLessOne))
        return false;
    const uint64_t typeList = uint64_t(mapOffset) + typeListRelative;
    const uint64_t nameList = uint64_t(mapOffset) + nameListRelative;
    const uint32_t typeCount = (typesLessOne + 1) & 0xFFFF;  // 0xFFFF: no types
    const uint64_t typeListEnd = typeList + uint64_t(8) * typeCount;
    if (typeListEnd > length || nameList > length)
        return false;
    if (!(mapOffset < typeList && typeList < mapEnd))
        return false;
    if (!(mapOffset < nameList && nameList <= mapEnd))
        return false;
    const auto insideTypeList = [&](uint64_t inOffset) { return typeList <= inOffset && inOffset < typeListEnd; };
    if (insideTypeList(nameList))
        return false;
    // The count before the type entries.
    uint32_t storedTypes = 0;
    if (!reader.Read16(typeList, storedTypes))
        return false;

    // Every resource has a reference entry of its own in the map, so a map
    // cannot hold more resources than it has room for entries. This also
    // bounds the work on a crafted fork whose types share reference lists.
    uint64_t resourcesSeen = 0;
    for (uint32_t typeIndex = 0; typeIndex < typeCount; ++typeIndex) {
        const uint64_t entry = typeList + 2 + uint64_t(8) * typeIndex;
        uint32_t resourcesLessOne = 0;
        uint32_t referenceRelative = 0;
        if (!reader.Read16(entry + 4, resourcesLessOne) || !reader.Read16(entry + 6, referenceRelative))
            return false;
        const uint64_t referenceList = typeList + referenceRelative;
        const uint64_t resourceCount = uint64_t(resourcesLessOne) + 1;
        if (referenceList > length || referenceList <= mapOffset || referenceList >= mapEnd
            || insideTypeList(referenceList) || referenceList == nameList || resourceCount >= length)
            return false;
        resourcesSeen += resourceCount;
        if (resourcesSeen * 12 > mapLength)
            return false;

        for (uint64_t resourceIndex = 0; resourceIndex < resourceCount; ++resourceIndex) {
            unsigned char reference[12];
            if (!reader.ReadAt(referenceList + 12 * resourceIndex, 12, reference))
                return false;
            const int16_t nameOffset = static_cast<int16_t>((uint32_t(reference[2]) << 8) | reference[3]);
            if (nameOffset != -1) {
                const int64_t name = static_cast<int64_t>(nameList) + nameOffset;
                unsigned char nameBytes[256];
                if (name < 0 || !reader.ReadAt(static_cast<uint64_t>(name), 1, nameBytes)
                    || !reader.ReadAt(static_cast<uint64_t>(name) + 1, nameBytes[0], nameBytes + 1))
                    return false;
            }
            const uint32_t dataRelative =
                (uint32_t(reference[5]) << 16) | (uint32_t(reference[6]) << 8) | reference[7];
            const uint64_t lengthField = uint64_t(dataOffset) + dataRelative;
            uint32_t resourceLength = 0;
            if (!reader.Read32(lengthField, resourceLength))
                return false;
            const uint64_t resourceStart = lengthField + 4;
            if (resourceStart + resourceLength >= length || resourceStart < dataOffset
                || resourceLength > dataEnd - dataOffset)
                return false;
        }
    }
    return true;
}
