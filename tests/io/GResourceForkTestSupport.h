// Resource forks built byte by byte (big-endian) for the tests of the fork
// reader and of the stream recognisers: the header, the data area and the
// map with its type list, reference lists and names.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace GResourceForkTestSupport {

struct ForkResource {
    std::string fType;  // four characters
    int16_t fID;
    std::string fData;
    std::string fName;  // empty: no name
};

// Appends the value as inWidth bytes, the most significant first.
inline void PutBigEndian(std::string& ioBytes, uint32_t inValue, int inWidth)
{
    for (int i = inWidth - 1; i >= 0; --i)
        ioBytes += static_cast<char>((inValue >> (8 * i)) & 0xFF);
}

// A fork holding the resources (types in order of first appearance), the
// data area at inDataOffset (the header padded with zeros up to it) and the
// map after it. With inNoTypes the map stores 0xFFFF as its number of types
// - 1.
inline std::string ResourceForkBytes(const std::vector<ForkResource>& inResources, bool inNoTypes = false,
                                     uint32_t inDataOffset = 16)
{
    std::vector<std::string> types;
    for (const ForkResource& r : inResources) {
        if (std::find(types.begin(), types.end(), r.fType) == types.end())
            types.push_back(r.fType);
    }
    std::string data;
    std::string names;
    std::map<std::string, std::string> references;
    for (const ForkResource& r : inResources) {
        std::string& list = references[r.fType];
        PutBigEndian(list, static_cast<uint16_t>(r.fID), 2);
        if (r.fName.empty()) {
            PutBigEndian(list, 0xFFFF, 2);
        } else {
            PutBigEndian(list, static_cast<uint32_t>(names.size()), 2);
            names += static_cast<char>(r.fName.size());
            names += r.fName;
        }
        PutBigEndian(list, 0, 1);
        PutBigEndian(list, static_cast<uint32_t>(data.size()), 3);
        PutBigEndian(list, 0, 4);
        PutBigEndian(data, static_cast<uint32_t>(r.fData.size()), 4);
        data += r.fData;
    }
    std::string typeList;
    PutBigEndian(typeList, inNoTypes ? 0xFFFF : static_cast<uint32_t>(types.size() - 1), 2);
    uint32_t referenceOffset = 2 + 8 * static_cast<uint32_t>(types.size());
    std::string referenceLists;
    for (const std::string& type : types) {
        typeList += type;
        const std::string& list = references[type];
        PutBigEndian(typeList, static_cast<uint32_t>(list.size() / 12 - 1), 2);
        PutBigEndian(typeList, referenceOffset, 2);
        referenceOffset += static_cast<uint32_t>(list.size());
        referenceLists += list;
    }
    std::string map(24, '\0');
    PutBigEndian(map, 28, 2);  // the type list follows the map's fixed part
    PutBigEndian(map, static_cast<uint32_t>(28 + typeList.size() + referenceLists.size()), 2);
    map += typeList + referenceLists + names;

    std::string fork;
    PutBigEndian(fork, inDataOffset, 4);
    PutBigEndian(fork, inDataOffset + static_cast<uint32_t>(data.size()), 4);
    PutBigEndian(fork, static_cast<uint32_t>(data.size()), 4);
    PutBigEndian(fork, static_cast<uint32_t>(map.size()), 4);
    fork.resize(inDataOffset, '\0');
    return fork + data + map;
}

}  // namespace GResourceForkTestSupport
