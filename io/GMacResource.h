// Readers of the classic Mac OS resource fork format over any in-stream (all
// numbers big-endian):
//
//   header at 0:        data offset, map offset, data length, map length (4 each)
//   map + 24:           type-list offset, name-list offset (2 each, from the map)
//   map + 28:           number of types - 1 (2; 0xFFFF: none)
//   type list + 2 + 8i: type code (4), resources - 1 (2), reference list (2,
//                       from the type list)
//   reference + 12j:    id (2, signed), name offset (2, from the name list;
//                       -1: none), attributes (1), data offset (3, from the
//                       data area), reserved (4)
//   data + offset:      length (4), then the data
//   name list + offset: length byte, then the name
//
// GMacResource reads the header and the map on first use and fetches types
// and resources on request. Truncated or inconsistent forks raise
// GSimpleException 2453 ("Unexpected end of data"); a header or map that
// failed once raises it on every later call.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GDict.h"
#include "core/GString.h"

class GInStream;

// Whether a part of the fork was read: 1 not yet, 0 reading failed, 2 read.
enum class GMacResourceLoadState : int32_t {
    cFailed = 0,
    cNotLoaded = 1,
    cLoaded = 2,
};

class GMacResourceHeader {
public:
    GMacResourceLoadState GetLoaded() const { return fLoaded; }
    void SetLoaded(GMacResourceLoadState inLoaded) { fLoaded = inLoaded; }
    uint32_t GetDataOffset() const { return fDataOffset; }
    void SetDataOffset(uint32_t inOffset) { fDataOffset = inOffset; }
    uint32_t GetDataLength() const { return fDataLength; }
    void SetDataLength(uint32_t inLength) { fDataLength = inLength; }
    uint32_t GetMapOffset() const { return fMapOffset; }
    void SetMapOffset(uint32_t inOffset) { fMapOffset = inOffset; }
    uint32_t GetMapLength() const { return fMapLength; }
    void SetMapLength(uint32_t inLength) { fMapLength = inLength; }
    void Set(const GMacResourceHeader& inOther) { *this = inOther; }

    bool operator==(const GMacResourceHeader& inOther) const;
    bool operator!=(const GMacResourceHeader& inOther) const { return !(*this == inOther); }

private:
    GMacResourceLoadState fLoaded = GMacResourceLoadState::cNotLoaded;
    uint32_t fDataOffset = 0;
    uint32_t fDataLength = 0;
    uint32_t fMapOffset = 0;
    uint32_t fMapLength = 0;
};

class GMacResourceMap {
public:
    GMacResourceLoadState GetLoaded() const { return fLoaded; }
    void SetLoaded(GMacResourceLoadState inLoaded) { fLoaded = inLoaded; }
    // Absolute offsets.
    uint32_t GetTypeListOffset() const { return fTypeListOffset; }
    void SetTypeListOffset(uint32_t inOffset) { fTypeListOffset = inOffset; }
    uint16_t GetNumTypes() const { return fNumTypes; }
    void SetNumTypes(uint16_t inCount) { fNumTypes = inCount; }
    uint32_t GetNameListOffset() const { return fNameListOffset; }
    void SetNameListOffset(uint32_t inOffset) { fNameListOffset = inOffset; }
    void Set(const GMacResourceMap& inOther) { *this = inOther; }

    bool operator==(const GMacResourceMap& inOther) const;
    bool operator!=(const GMacResourceMap& inOther) const { return !(*this == inOther); }

private:
    GMacResourceLoadState fLoaded = GMacResourceLoadState::cNotLoaded;
    uint32_t fTypeListOffset = 0;
    uint16_t fNumTypes = 0;
    uint32_t fNameListOffset = 0;
};

class GMacResourceType {
public:
    // The four stored bytes of the code in memory order.
    uint32_t GetTypeCode() const { return fTypeCode; }
    void SetTypeCode(uint32_t inCode) { fTypeCode = inCode; }
    int32_t GetNumResources() const { return fNumResources; }
    void SetNumResources(int32_t inCount) { fNumResources = inCount; }
    // Absolute offset of the type's reference list.
    uint32_t GetReferenceListOffset() const { return fReferenceListOffset; }
    void SetReferenceListOffset(uint32_t inOffset) { fReferenceListOffset = inOffset; }
    void Set(const GMacResourceType& inOther) { *this = inOther; }

    bool operator==(const GMacResourceType& inOther) const;
    bool operator!=(const GMacResourceType& inOther) const { return !(*this == inOther); }

private:
    uint32_t fTypeCode = 0;
    int32_t fNumResources = 0;
    uint32_t fReferenceListOffset = 0;
};

class GMacResourceData {
public:
    int16_t GetResourceID() const { return fResourceID; }
    void SetResourceID(int16_t inID) { fResourceID = inID; }
    // The stored name bytes (empty: no name).
    const GBuffer& GetName() const { return fName; }
    void SetName(const GBuffer& inName) { fName = inName; }
    // Absolute offset of the first data byte, after the length field.
    uint32_t GetOffset() const { return fOffset; }
    void SetOffset(uint32_t inOffset) { fOffset = inOffset; }
    uint32_t GetLength() const { return fLength; }
    void SetLength(uint32_t inLength) { fLength = inLength; }
    void Set(const GMacResourceData& inOther) { *this = inOther; }

    // "MacResourceID", "MacResourceOffset", "MacResourceLength" (decimal)
    // and "MacResourceName" (the name bytes as text in the first of Mac
    // Roman, Shift-JIS, Unicode, ASCII, WinAnsi, the platform encoding and
    // PDFDoc that takes them).
    void GetParams(GDict<GString, GString>& outParams) const;
    // Reads back the entries present.
    void SetParams(const GDict<GString, GString>& inParams);

    bool operator==(const GMacResourceData& inOther) const;
    bool operator!=(const GMacResourceData& inOther) const { return !(*this == inOther); }

private:
    int16_t fResourceID = 0;
    GBuffer fName;
    uint32_t fOffset = 0;
    uint32_t fLength = 0;
};

class GMacResource {
public:
    // Takes the stream over.
    explicit GMacResource(GInStream* inStream);
    // Works on a clone of the stream.
    explicit GMacResource(GInStream& inStream);
    // Clones the other's stream and copies what it has read.
    GMacResource(const GMacResource& inOther);
    GMacResource& operator=(const GMacResource&) = delete;
    ~GMacResource();

    const GMacResourceHeader& GetHeader();
    const GMacResourceMap& GetMap();
    uint16_t GetNumTypeItems();

    GMacResourceType GetTypeAtIndex(uint16_t inIndex);
    // The first type of the code, given with its first character as the most
    // significant byte ('POST'); a type with code, count and offset 0 when
    // none matches.
    GMacResourceType GetType(uint32_t inCode);

    GMacResourceData GetDataAtIndex(const GMacResourceType& inType, int32_t inIndex);
    GMacResourceData GetDataAtIndex(uint32_t inCode, int32_t inIndex);
    // The first resource of the type with the id; an empty data object when
    // none has it.
    GMacResourceData GetData(const GMacResourceType& inType, int16_t inID);
    GMacResourceData GetData(uint32_t inCode, int16_t inID);

    // Resets the stream and skips to the offset; the bytes skipped.
    uint32_t SetPosition(uint32_t inOffset);
    // A clone of the fork's stream, owned by the caller.
    GInStream* CreateInStream() const;

    // The four characters as a code, the first the most significant byte.
    static uint32_t MakeCode(const char (&inCode)[5]);

    bool operator==(GMacResource& inOther);
    bool operator!=(GMacResource& inOther) { return !(*this == inOther); }

private:
    // The inCount bytes at the absolute offset; 2453 when they are not all
    // there.
    GBuffer ReadAt(uint64_t inOffset, int32_t inCount);

    GInStream* fStream;  // owned
    GMacResourceHeader fHeader;
    GMacResourceMap fMap;
};
