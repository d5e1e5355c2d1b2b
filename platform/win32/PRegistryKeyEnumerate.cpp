// The sub-key and value enumerations of PRegistryKey.
#include <string>

#include "io/GUnicodeEncoding.h"
#include "platform/win32/PRegistryData.h"
#include "platform/win32/PRegistryEnumerate.h"
#include "platform/win32/PRegistryKey.h"
#include "platform/win32/PWin32PathNameText.h"

namespace PRegistryKeyEnumerateLocal {

// The room the enumerations give a name (in characters) and value data (in
// bytes) at first.
const DWORD cNameRoom = 1024;
const DWORD cDataRoom = 1024;
// The longest value name the system allows, with its NUL.
const DWORD cLongestValueName = 16384;
// Reads of one value that found it larger than the room given, before the
// enumeration takes what fit (the value may grow between two reads).
const int cMoreDataRetries = 3;

// The first inCount UTF-16 units of the buffer as a string.
GString UnitsOf(const GBuffer& inBuffer, DWORD inCount)
{
    return GString(inBuffer.GetPtr(), static_cast<int32_t>(2 * inCount), GUnicodeEncoding::GetInstance());
}

}  // namespace PRegistryKeyEnumerateLocal

bool PRegistryKey::BeginEnumerateRegistryKey(uint32_t inChildAccess)
{
    if (!Exists())
        return false;
    PEnumerateRegistryKey* enumeration = new PEnumerateRegistryKey(inChildAccess);
    EndEnumerateRegistryKey();
    fKeyEnumeration = enumeration;
    return true;
}

void PRegistryKey::EndEnumerateRegistryKey()
{
    delete fKeyEnumeration;
    fKeyEnumeration = nullptr;
}

bool PRegistryKey::BeginEnumerateValue()
{
    if (!Exists())
        return false;
    PEnumerateValue* enumeration = new PEnumerateValue();
    EndEnumerateValue();
    fValueEnumeration = enumeration;
    return true;
}

void PRegistryKey::EndEnumerateValue()
{
    delete fValueEnumeration;
    fValueEnumeration = nullptr;
}

bool PRegistryKey::NextRegistryKey(PRegistryKey& outChild)
{
    namespace L = PRegistryKeyEnumerateLocal;
    if (!fKey || !fKeyEnumeration || fKeyEnumeration->GetError() != 0)
        return false;
    PEnumerateRegistryKey& enumeration = *fKeyEnumeration;
    enumeration.SetNameLength(2 * L::cNameRoom);
    enumeration.SetDataLength(2 * L::cNameRoom);
    auto* name = reinterpret_cast<LPWSTR>(enumeration.GetNameWritePtr());
    DWORD nameLength = L::cNameRoom;
    DWORD classLength = L::cNameRoom;
    LONG result = RegEnumKeyExW(fKey, static_cast<DWORD>(enumeration.GetIndex()), name, &nameLength, nullptr,
                                reinterpret_cast<LPWSTR>(enumeration.GetDataWritePtr()), &classLength,
                                &enumeration.GetLastWriteTime());
    if (result == ERROR_MORE_DATA) {
        // Key names fit the room; a class name did not. The class is not
        // used, so the key is read again without it.
        nameLength = L::cNameRoom;
        result = RegEnumKeyExW(fKey, static_cast<DWORD>(enumeration.GetIndex()), name, &nameLength, nullptr, nullptr,
                               nullptr, &enumeration.GetLastWriteTime());
    }
    enumeration.SetError(result);
    if (enumeration.GetError() != 0)
        return false;
    if (nameLength > L::cNameRoom)
        nameLength = L::cNameRoom;
    enumeration.SetNameLength(static_cast<int32_t>(2 * nameLength));
    const GString childPath = L::UnitsOf(enumeration.GetNameBuffer(), nameLength);
    const uint32_t childAccess = enumeration.GetChildAccess();
    // Advanced before the child is set: the child may be this key itself,
    // whose enumeration then ends.
    enumeration.IncrementIndex();
    outChild.Reset(fKey, childPath, childAccess);
    return true;
}

PRegistryData* PRegistryKey::NextValue(GString& outName)
{
    namespace L = PRegistryKeyEnumerateLocal;
    outName.Clear();
    if (!fKey || !fValueEnumeration || fValueEnumeration->GetError() != 0)
        return nullptr;
    PEnumerateValue& enumeration = *fValueEnumeration;
    DWORD nameRoom = L::cNameRoom;
    DWORD dataRoom = L::cDataRoom;
    DWORD nameLength = 0;
    DWORD dataSize = 0;
    DWORD type = REG_NONE;
    LONG result = ERROR_MORE_DATA;
    for (int attempt = 0; result == ERROR_MORE_DATA && attempt <= L::cMoreDataRetries; ++attempt) {
        if (attempt > 0) {
            // A name or data larger than the room: read the value again with
            // room for the longest name and the data size reported.
            nameRoom = L::cLongestValueName;
            if (dataSize > dataRoom)
                dataRoom = dataSize;
        }
        enumeration.SetNameLength(static_cast<int32_t>(2 * nameRoom));
        enumeration.SetDataLength(static_cast<int32_t>(dataRoom));
        nameLength = nameRoom;
        dataSize = dataRoom;
        result = RegEnumValueW(fKey, static_cast<DWORD>(enumeration.GetIndex()),
                               reinterpret_cast<LPWSTR>(enumeration.GetNameWritePtr()), &nameLength, nullptr, &type,
                               enumeration.GetDataWritePtr(), &dataSize);
    }
    enumeration.SetError(result);
    if (enumeration.GetError() != 0)
        return nullptr;
    // A value still larger than the room after the retries gives what fit.
    if (nameLength > nameRoom)
        nameLength = nameRoom;
    if (dataSize > dataRoom)
        dataSize = dataRoom;
    enumeration.SetType(type);
    enumeration.SetNameLength(static_cast<int32_t>(2 * nameLength));
    enumeration.SetDataLength(static_cast<int32_t>(dataSize));
    outName = L::UnitsOf(enumeration.GetNameBuffer(), nameLength);
    enumeration.IncrementIndex();

    const GBuffer& data = enumeration.GetDataBuffer();
    switch (type) {
    case REG_NONE:
        return new PRegistryDataNone(data);
    case REG_SZ: {
        // The UTF-16 functions give UTF-16 text; the terminating zero units
        // are dropped.
        DWORD units = dataSize / 2;
        while (units > 0 && data.GetWordAt(static_cast<int32_t>(units - 1)) == 0)
            --units;
        return new PRegistryDataString(L::UnitsOf(data, units));
    }
    case REG_BINARY:
        return new PRegistryDataBinary(data);
    case REG_DWORD: {
        // Little-endian; data shorter than four bytes counts its missing
        // high bytes as zero.
        uint32_t number = 0;
        for (int32_t i = 0; i < 4 && i < data.GetLength(); ++i)
            number |= static_cast<uint32_t>(data[i]) << (8 * i);
        return new PRegistryDataInt32(static_cast<int32_t>(number));
    }
    case REG_MULTI_SZ: {
        GTable<GString> texts;
        SetStringTable(data, texts);
        return new PRegistryDataStringTable(texts);
    }
    default:
        return nullptr;
    }
}
