#include "io/GMacResource.h"

#include "core/GASCIIEncoding.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GStringSupport.h"
#include "core/GTable.h"
#include "io/GInStream.h"
#include "io/GMacRomanEncoding.h"
#include "io/GPDFDocEncoding.h"
#include "io/GPlatformEncoding.h"
#include "io/GShiftJISEncoding.h"
#include "io/GUnicodeEncoding.h"
#include "io/GWinAnsiEncoding.h"

namespace GMacResourceLocal {

uint32_t Big16(const GBuffer& inBytes, int32_t inAt)
{
    return (uint32_t(inBytes[inAt]) << 8) | inBytes[inAt + 1];
}

uint32_t Big24(const GBuffer& inBytes, int32_t inAt)
{
    return (uint32_t(inBytes[inAt]) << 16) | (uint32_t(inBytes[inAt + 1]) << 8) | inBytes[inAt + 2];
}

uint32_t Big32(const GBuffer& inBytes, int32_t inAt)
{
    return (Big16(inBytes, inAt) << 16) | Big16(inBytes, inAt + 2);
}

// The four bytes as they lie in memory, read as a machine word.
uint32_t MemoryOrder(const GBuffer& inBytes, int32_t inAt)
{
    return uint32_t(inBytes[inAt]) | (uint32_t(inBytes[inAt + 1]) << 8) | (uint32_t(inBytes[inAt + 2]) << 16)
           | (uint32_t(inBytes[inAt + 3]) << 24);
}

// The encodings a resource name is tried in, in order.
GTable<GEncoding*> NameEncodings()
{
    GTable<GEncoding*> encodings;
    GEncoding* const candidates[] = {
        GMacRomanEncoding::GetInstance(), GShiftJISEncoding::GetInstance(), GUnicodeEncoding::GetInstance(),
        GASCIIEncoding::GetInstance(),    GWinAnsiEncoding::GetInstance(),  GPlatformEncoding::GetInstance(),
        GPDFDocEncoding::GetInstance(),
    };
    for (GEncoding* encoding : candidates) {
        if (encoding != nullptr)
            encodings.Append(encoding);
    }
    return encodings;
}

const char* const cIDKey = "MacResourceID";
const char* const cOffsetKey = "MacResourceOffset";
const char* const cLengthKey = "MacResourceLength";
const char* const cNameKey = "MacResourceName";

}  // namespace GMacResourceLocal

// ---- Value classes ----------------------------------------------------------

bool GMacResourceHeader::operator==(const GMacResourceHeader& inOther) const
{
    return fLoaded == inOther.fLoaded && fDataOffset == inOther.fDataOffset && fDataLength == inOther.fDataLength
           && fMapOffset == inOther.fMapOffset && fMapLength == inOther.fMapLength;
}

bool GMacResourceMap::operator==(const GMacResourceMap& inOther) const
{
    return fLoaded == inOther.fLoaded && fTypeListOffset == inOther.fTypeListOffset
           && fNumTypes == inOther.fNumTypes && fNameListOffset == inOther.fNameListOffset;
}

bool GMacResourceType::operator==(const GMacResourceType& inOther) const
{
    return fTypeCode == inOther.fTypeCode && fNumResources == inOther.fNumResources
           && fReferenceListOffset == inOther.fReferenceListOffset;
}

bool GMacResourceData::operator==(const GMacResourceData& inOther) const
{
    return fResourceID == inOther.fResourceID && fName == inOther.fName && fOffset == inOther.fOffset
           && fLength == inOther.fLength;
}

void GMacResourceData::GetParams(GDict<GString, GString>& outParams) const
{
    namespace L = GMacResourceLocal;
    outParams.Set(GString(L::cIDKey), GString(int32_t(fResourceID)));
    outParams.Set(GString(L::cOffsetKey), GString(fOffset));
    outParams.Set(GString(L::cLengthKey), GString(fLength));
    GString name;
    GStringSupport::AssignEncoding(fName, name, L::NameEncodings());
    outParams.Set(GString(L::cNameKey), name);
}

void GMacResourceData::SetParams(const GDict<GString, GString>& inParams)
{
    namespace L = GMacResourceLocal;
    if (const GString* id = inParams.Find(GString(L::cIDKey)))
        fResourceID = static_cast<int16_t>(id->GetInt32());
    if (const GString* offset = inParams.Find(GString(L::cOffsetKey)))
        fOffset = static_cast<uint32_t>(offset->GetInt32());
    if (const GString* length = inParams.Find(GString(L::cLengthKey)))
        fLength = static_cast<uint32_t>(length->GetInt32());
    if (const GString* name = inParams.Find(GString(L::cNameKey))) {
        fName.Clear();
        GStringSupport::GetBuffer(*name, fName, L::NameEncodings());
    }
}

// ---- GMacResource -------------------------------------------------------------

GMacResource::GMacResource(GInStream* inStream) : fStream(inStream)
{
}

GMacResource::GMacResource(GInStream& inStream) : fStream(inStream.CreateClone())
{
}

GMacResource::GMacResource(const GMacResource& inOther)
    : fStream(inOther.CreateInStream()), fHeader(inOther.fHeader), fMap(inOther.fMap)
{
}

GMacResource::~GMacResource()
{
    delete fStream;
}

uint32_t GMacResource::MakeCode(const char (&inCode)[5])
{
    return (uint32_t(static_cast<unsigned char>(inCode[0])) << 24)
           | (uint32_t(static_cast<unsigned char>(inCode[1])) << 16)
           | (uint32_t(static_cast<unsigned char>(inCode[2])) << 8) | static_cast<unsigned char>(inCode[3]);
}

GBuffer GMacResource::ReadAt(uint64_t inOffset, int32_t inCount)
{
    namespace L = GMacResourceLocal;
    if (fStream == nullptr)
        throw GSimpleException(GMessageIDs::cUnexpectedEndOfData);
    fStream->Reset();
    if (inOffset > 0 && fStream->Skip(static_cast<int64_t>(inOffset)) != static_cast<int64_t>(inOffset))
        throw GSimpleException(GMessageIDs::cUnexpectedEndOfData);
    GBuffer bytes;
    GBuffer chunk;
    while (bytes.GetLength() < inCount && fStream->Read(chunk, inCount - bytes.GetLength()) > 0)
        bytes.AppendByteArray(chunk.GetPtr(), chunk.GetLength());
    if (bytes.GetLength() < inCount)
        throw GSimpleException(GMessageIDs::cUnexpectedEndOfData);
    return bytes;
}

const GMacResourceHeader& GMacResource::GetHeader()
{
    namespace L = GMacResourceLocal;
    if (fHeader.GetLoaded() == GMacResourceLoadState::cNotLoaded) {
        fHeader.SetLoaded(GMacResourceLoadState::cFailed);
        const GBuffer bytes = ReadAt(0, 16);
        fHeader.SetDataOffset(L::Big32(bytes, 0));
        fHeader.SetMapOffset(L::Big32(bytes, 4));
        fHeader.SetDataLength(L::Big32(bytes, 8));
        fHeader.SetMapLength(L::Big32(bytes, 12));
        fHeader.SetLoaded(GMacResourceLoadState::cLoaded);
    }
    if (fHeader.GetLoaded() != GMacResourceLoadState::cLoaded)
        throw GSimpleException(GMessageIDs::cUnexpectedEndOfData);
    return fHeader;
}

const GMacResourceMap& GMacResource::GetMap()
{
    namespace L = GMacResourceLocal;
    const GMacResourceHeader& header = GetHeader();
    if (fMap.GetLoaded() == GMacResourceLoadState::cNotLoaded) {
        fMap.SetLoaded(GMacResourceLoadState::cFailed);
        const uint32_t mapOffset = header.GetMapOffset();
        const GBuffer bytes = ReadAt(uint64_t(mapOffset) + 24, 6);
        fMap.SetTypeListOffset(mapOffset + L::Big16(bytes, 0));
        fMap.SetNameListOffset(mapOffset + L::Big16(bytes, 2));
        fMap.SetNumTypes(static_cast<uint16_t>(L::Big16(bytes, 4) + 1));
        fMap.SetLoaded(GMacResourceLoadState::cLoaded);
    }
    if (fMap.GetLoaded() != GMacResourceLoadState::cLoaded)
        throw GSimpleException(GMessageIDs::cUnexpectedEndOfData);
    return fMap;
}

uint16_t GMacResource::GetNumTypeItems()
{
    return GetMap().GetNumTypes();
}

GMacResourceType GMacResource::GetTypeAtIndex(uint16_t inIndex)
{
    namespace L = GMacResourceLocal;
    const GMacResourceMap& map = GetMap();
    if (inIndex >= map.GetNumTypes())
        throw GSimpleException(GMessageIDs::cUnexpectedEndOfData);
    const uint32_t typeList = map.GetTypeListOffset();
    ReadAt(typeList, 2);  // the stored count before the entries
    const GBuffer entry = ReadAt(uint64_t(typeList) + 2 + uint64_t(8) * inIndex, 8);
    GMacResourceType type;
    type.SetTypeCode(L::MemoryOrder(entry, 0));
    type.SetNumResources(static_cast<int32_t>(L::Big16(entry, 4)) + 1);
    type.SetReferenceListOffset(typeList + L::Big16(entry, 6));
    return type;
}

GMacResourceType GMacResource::GetType(uint32_t inCode)
{
    // The code in the memory order of the stored bytes.
    const uint32_t stored = ((inCode >> 24) & 0xFF) | ((inCode >> 8) & 0xFF00) | ((inCode << 8) & 0xFF0000)
                            | ((inCode << 24) & 0xFF000000u);
    const uint16_t count = GetNumTypeItems();
    for (uint16_t i = 0; i < count; ++i) {
        const GMacResourceType type = GetTypeAtIndex(i);
        if (type.GetTypeCode() == stored)
            return type;
    }
    return GMacResourceType();
}

GMacResourceData GMacResource::GetDataAtIndex(const GMacResourceType& inType, int32_t inIndex)
{
    namespace L = GMacResourceLocal;
    const GMacResourceMap& map = GetMap();
    const uint32_t dataArea = GetHeader().GetDataOffset();
    const GBuffer reference = ReadAt(uint64_t(inType.GetReferenceListOffset()) + uint64_t(12) * uint32_t(inIndex), 12);
    GMacResourceData data;
    data.SetResourceID(static_cast<int16_t>(L::Big16(reference, 0)));
    const int16_t nameOffset = static_cast<int16_t>(L::Big16(reference, 2));
    if (nameOffset != -1) {
        const int64_t name = int64_t(map.GetNameListOffset()) + nameOffset;
        if (name < 0)
            throw GSimpleException(GMessageIDs::cUnexpectedEndOfData);
        const GBuffer length = ReadAt(static_cast<uint64_t>(name), 1);
        data.SetName(ReadAt(static_cast<uint64_t>(name) + 1, length[0]));
    }
    const uint64_t lengthField = uint64_t(dataArea) + L::Big24(reference, 5);
    data.SetLength(L::Big32(ReadAt(lengthField, 4), 0));
    data.SetOffset(static_cast<uint32_t>(lengthField + 4));
    return data;
}

GMacResourceData GMacResource::GetDataAtIndex(uint32_t inCode, int32_t inIndex)
{
    return GetDataAtIndex(GetType(inCode), inIndex);
}

GMacResourceData GMacResource::GetData(const GMacResourceType& inType, int16_t inID)
{
    for (int32_t i = 0; i < inType.GetNumResources(); ++i) {
        GMacResourceData data = GetDataAtIndex(inType, i);
        if (data.GetResourceID() == inID)
            return data;
    }
    return GMacResourceData();
}

GMacResourceData GMacResource::GetData(uint32_t inCode, int16_t inID)
{
    return GetData(GetType(inCode), inID);
}

uint32_t GMacResource::SetPosition(uint32_t inOffset)
{
    if (fStream == nullptr)
        return 0;
    fStream->Reset();
    return static_cast<uint32_t>(fStream->Skip(inOffset));
}

GInStream* GMacResource::CreateInStream() const
{
    return fStream != nullptr ? fStream->CreateClone() : nullptr;
}

bool GMacResource::operator==(GMacResource& inOther)
{
    GetMap();
    inOther.GetMap();
    return fHeader == inOther.fHeader && fMap == inOther.fMap;
}
