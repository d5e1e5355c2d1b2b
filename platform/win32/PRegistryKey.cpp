// Opening, closing, reading and writing of PRegistryKey; the enumerations
// are in PRegistryKeyEnumerate.cpp.
#include "platform/win32/PRegistryKey.h"

#include <string>

#include "core/GStringSupport.h"
#include "io/GUnicodeEncoding.h"
#include "platform/win32/PRegistryData.h"
#include "platform/win32/PRegistryEnumerate.h"
#include "platform/win32/PWin32PathNameText.h"

GTable<GEncoding*> PRegistryKey::sAllowedEncodings;

PRegistryKey::PRegistryKey()
    : fKey(nullptr), fRoot(nullptr), fAccess(KEY_READ), fStatus(cNotOpen), fKeyEnumeration(nullptr),
      fValueEnumeration(nullptr)
{
}

PRegistryKey::PRegistryKey(HKEY inRoot, const GString& inPath, uint32_t inAccess)
    : fKey(nullptr), fRoot(inRoot), fPath(inPath), fAccess(inAccess), fStatus(cNotOpen), fKeyEnumeration(nullptr),
      fValueEnumeration(nullptr)
{
    Open();
}

PRegistryKey::PRegistryKey(const PRegistryKey& inParent, const GString& inPath, uint32_t inAccess)
    : fKey(nullptr), fRoot(inParent.fKey), fPath(inPath), fAccess(inAccess), fStatus(cNotOpen),
      fKeyEnumeration(nullptr), fValueEnumeration(nullptr)
{
    Open();
}

PRegistryKey::PRegistryKey(const PRegistryKey& inOther)
    : fKey(nullptr), fRoot(inOther.fRoot), fPath(inOther.fPath), fAccess(inOther.fAccess), fStatus(cNotOpen),
      fKeyEnumeration(nullptr), fValueEnumeration(nullptr)
{
    Open();
}

PRegistryKey::~PRegistryKey()
{
    Close();
}

PRegistryKey& PRegistryKey::operator=(const PRegistryKey& inOther)
{
    Set(inOther);
    return *this;
}

bool PRegistryKey::Set(const PRegistryKey& inOther)
{
    Reset(inOther.fRoot, inOther.fPath, inOther.fAccess);
    return Exists();
}

bool PRegistryKey::Exists() const
{
    return fStatus == ERROR_SUCCESS && fKey != nullptr;
}

void PRegistryKey::Reset(HKEY inRoot, const GString& inPath, uint32_t inAccess)
{
    EndEnumerateRegistryKey();
    EndEnumerateValue();
    GString path(inPath);  // the source may be this key's own path
    HKEY previous = fKey;
    fKey = nullptr;
    fRoot = inRoot;
    fPath = std::move(path);
    fAccess = inAccess;
    // The new key opens before the old handle is closed: the old handle may
    // be the new key's root.
    Open();
    if (previous)
        RegCloseKey(previous);
}

void PRegistryKey::Open()
{
    fKey = nullptr;
    GBuffer path;
    if (!GetBuffer(fPath, path)) {
        // No 8-bit form: no key of the ANSI functions has this name.
        fStatus = ERROR_FILE_NOT_FOUND;
        return;
    }
    HKEY key = nullptr;
    fStatus = RegOpenKeyExA(fRoot, path, 0, fAccess, &key);
    if (fStatus == ERROR_SUCCESS)
        fKey = key;
}

void PRegistryKey::Close()
{
    EndEnumerateRegistryKey();
    EndEnumerateValue();
    if (fKey)
        RegCloseKey(fKey);
    fKey = nullptr;
    fStatus = cNotOpen;
}

bool PRegistryKey::Create(const GString& inClassName, int32_t inOptions, SECURITY_ATTRIBUTES* inSecurity)
{
    if (Exists())
        return true;
    const std::u16string path = PWin32PathNameText::GetUnits(fPath);
    std::u16string className = PWin32PathNameText::GetUnits(inClassName);
    HKEY key = nullptr;
    fStatus = RegCreateKeyExW(fRoot, path.c_str(), 0, className.empty() ? nullptr : &className[0],
                              static_cast<DWORD>(inOptions), fAccess, inSecurity, &key, nullptr);
    fKey = fStatus == ERROR_SUCCESS ? key : nullptr;
    return fStatus == ERROR_SUCCESS;
}

// ---------------------------------------------------------------------------
// Reading

bool PRegistryKey::QueryValue(const GString& inName, uint32_t& outType, unsigned char* ioData, uint32_t& ioSize)
{
    GBuffer name;
    if (!fKey || !GetBuffer(inName, name))
        return false;
    DWORD type = REG_NONE;
    DWORD size = ioSize;
    const LONG result = RegQueryValueExA(fKey, name, nullptr, &type, ioData, &size);
    outType = type;
    ioSize = size;
    return result == ERROR_SUCCESS;
}

bool PRegistryKey::QueryInt32(const GString& inName, int32_t& outValue)
{
    if (!fKey)
        return false;
    unsigned char bytes[4] = {0, 0, 0, 0};
    uint32_t size = sizeof bytes;
    uint32_t type = REG_NONE;
    if (!QueryValue(inName, type, bytes, size) || type != REG_DWORD)
        return false;
    outValue = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                    static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

bool PRegistryKey::QueryBuffer(const GString& inName, GBuffer& outData, uint32_t& ioSize, uint32_t& outType)
{
    if (!fKey) {
        outData.Clear();
        return false;
    }
    outData.SetLength(ioSize > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(ioSize));
    uint32_t size = static_cast<uint32_t>(outData.GetLength());
    // A size of 0 still passes a buffer: without one the system would only
    // report the size, and a value of any size would count as read.
    unsigned char none = 0;
    unsigned char* data = outData.GetWritePtr();
    if (!data) {
        data = &none;
        size = 0;
    }
    uint32_t type = REG_NONE;
    const bool read = QueryValue(inName, type, data, size);
    ioSize = size;
    if (!read) {
        outData.Clear();
        return false;
    }
    outData.SetLength(static_cast<int32_t>(size));
    outType = type;
    return true;
}

bool PRegistryKey::QueryString(const GString& inName, GString& outText, uint32_t inLimit, uint32_t& outType)
{
    GBuffer data;
    uint32_t size = inLimit;
    uint32_t type = REG_NONE;
    if (!QueryBuffer(inName, data, size, type)) {
        outText.Clear();
        return false;
    }
    outType = type;
    int32_t length = data.GetLength();
    while (length > 0 && data[length - 1] == 0)
        --length;
    data.SetLength(length);
    return SetString(data, outText);
}

PRegistryData* PRegistryKey::Query(const GString& inName)
{
    uint32_t type = REG_NONE;
    uint32_t size = 0;
    if (!QueryValue(inName, type, nullptr, size))
        return nullptr;
    // The second read must find the value as the first did.
    uint32_t readType = REG_NONE;
    switch (type) {
    case REG_NONE:
    case REG_BINARY: {
        GBuffer data;
        if (!QueryBuffer(inName, data, size, readType) || readType != type)
            return nullptr;
        if (type == REG_NONE)
            return new PRegistryDataNone(data);
        return new PRegistryDataBinary(data);
    }
    case REG_SZ: {
        GString text;
        if (!QueryString(inName, text, size, readType) || readType != REG_SZ)
            return nullptr;
        return new PRegistryDataString(text);
    }
    case REG_DWORD: {
        int32_t number = 0;
        if (!QueryInt32(inName, number))
            return nullptr;
        return new PRegistryDataInt32(number);
    }
    case REG_MULTI_SZ: {
        GBuffer data;
        if (!QueryBuffer(inName, data, size, readType) || readType != REG_MULTI_SZ)
            return nullptr;
        GTable<GString> texts;
        SetStringTable(data, texts);
        return new PRegistryDataStringTable(texts);
    }
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Writing

bool PRegistryKey::SetValue(const GString& inName, uint32_t inType, const unsigned char* inData, uint32_t inSize)
{
    GBuffer name;
    if (!fKey || !GetBuffer(inName, name))
        return false;
    return RegSetValueExA(fKey, name, 0, inType, inData, inSize) == ERROR_SUCCESS;
}

bool PRegistryKey::SetInt32(const GString& inName, int32_t inValue)
{
    const uint32_t value = static_cast<uint32_t>(inValue);
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return SetValue(inName, REG_DWORD, bytes, sizeof bytes);
}

bool PRegistryKey::SetBuffer(const GString& inName, const GBuffer& inData, uint32_t inType)
{
    return SetValue(inName, inType, inData.GetPtr(), static_cast<uint32_t>(inData.GetLength()));
}

bool PRegistryKey::SetString(const GString& inName, const GString& inText, uint32_t inType)
{
    GBuffer bytes;
    if (!fKey || !GetBuffer(inText, bytes))
        return false;
    return SetValue(inName, inType, bytes.GetPtr(), static_cast<uint32_t>(bytes.GetLength()));
}

// ---------------------------------------------------------------------------
// Text conversions

bool PRegistryKey::GetBuffer(const GString& inText, GBuffer& outBytes)
{
    if (!GStringSupport::GetBuffer(inText, outBytes))
        return false;
    // The ANSI functions read the bytes in the ANSI code page. Bytes that
    // read as another text there (a candidate other than the code page's
    // won, or the UTF-16 fall-back with its zero bytes) would name another
    // key or value, so such a text has no 8-bit form here.
    const std::u16string units = PWin32PathNameText::GetUnits(inText);
    std::u16string read;
    if (outBytes.GetLength() > 0) {
        const char* bytes = outBytes;
        const int count = MultiByteToWideChar(CP_ACP, 0, bytes, outBytes.GetLength(), nullptr, 0);
        if (count > 0) {
            read.resize(static_cast<size_t>(count));
            MultiByteToWideChar(CP_ACP, 0, bytes, outBytes.GetLength(), &read[0], count);
        }
    }
    if (read != units) {
        outBytes.Clear();
        return false;
    }
    return true;
}

bool PRegistryKey::SetString(const GBuffer& inBytes, GString& outText)
{
    return GStringSupport::AssignEncoding(inBytes, outText, sAllowedEncodings);
}

void PRegistryKey::SetStringTable(const GBuffer& inData, GTable<GString>& outTexts)
{
    outTexts.RemoveAll();
    const int32_t length = inData.GetLength();
    const bool unicode = length >= 4 && length % 2 == 0 && inData[length - 1] == 0 && inData[length - 2] == 0 &&
                         inData[length - 3] == 0 && inData[length - 4] == 0;
    if (unicode) {
        // UTF-16 texts are taken as UTF-16: the 8-bit candidates would
        // misread units whose bytes are all non-zero.
        const int32_t units = length / 2;
        int32_t start = 0;
        while (start < units) {
            int32_t end = start;
            while (end < units && inData.GetWordAt(end) != 0)
                ++end;
            if (end == start)
                break;  // the empty text that ends the list
            outTexts.Append(GString(inData.GetPtr() + 2 * start, 2 * (end - start), GUnicodeEncoding::GetInstance()));
            start = end + 1;
        }
        return;
    }
    int32_t start = 0;
    while (start < length) {
        int32_t end = start;
        while (end < length && inData[end] != 0)
            ++end;
        if (end == start)
            break;
        GString text;
        SetString(GBuffer(inData.GetPtr() + start, end - start), text);
        outTexts.Append(text);
        start = end + 1;
    }
}
