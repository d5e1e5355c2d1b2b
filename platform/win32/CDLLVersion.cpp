#include "platform/win32/CDLLVersion.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/GThreadEndKey.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32PathNameText.h"

namespace CDLLVersionLocal {

// A file's version information, read into a block one byte larger than the
// size the system reports.
class VersionInfo {
public:
    bool Read(const WCHAR* inPath)
    {
        fBlock.clear();
        if (!inPath)
            return false;
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeW(inPath, &handle);
        if (size == 0)
            return false;
        fBlock.assign(static_cast<size_t>(size) + 1, 0);
        if (!GetFileVersionInfoW(inPath, handle, size + 1, fBlock.data())) {
            fBlock.clear();
            return false;
        }
        return true;
    }

    bool Query(const std::u16string& inSubBlock, LPVOID& outValue, UINT& outLength) const
    {
        outValue = nullptr;
        outLength = 0;
        return !fBlock.empty() && VerQueryValueW(fBlock.data(), inSubBlock.c_str(), &outValue, &outLength);
    }

private:
    std::vector<unsigned char> fBlock;
};

std::u16string Widen(const char* inText)
{
    std::u16string text;
    for (; *inText; ++inText)
        text += static_cast<char16_t>(static_cast<unsigned char>(*inText));
    return text;
}

size_t LengthOf(const WCHAR* inText)
{
    size_t length = 0;
    while (inText[length])
        ++length;
    return length;
}

bool IsWhiteSpace(WCHAR inUnit)
{
    return inUnit == u' ' || (inUnit >= u'\t' && inUnit <= u'\r');
}

// A decimal integer as the C library reads one: white space, one sign,
// digits up to the first other character; held at the 32-bit bounds.
int32_t ReadInteger(const WCHAR* inBegin, const WCHAR* inEnd)
{
    const WCHAR* unit = inBegin;
    while (unit < inEnd && IsWhiteSpace(*unit))
        ++unit;
    bool negative = false;
    if (unit < inEnd && (*unit == u'+' || *unit == u'-')) {
        negative = *unit == u'-';
        ++unit;
    }
    int64_t value = 0;
    for (; unit < inEnd && *unit >= u'0' && *unit <= u'9'; ++unit) {
        value = value * 10 + (*unit - u'0');
        if (value > 2147483648LL)
            value = 2147483648LL;
    }
    if (negative)
        return static_cast<int32_t>(-value);
    return value > 2147483647LL ? 2147483647 : static_cast<int32_t>(value);
}

// The first three parts of the text between separators, as the C library's
// tokenizer finds them (runs of separators count as one, leading ones are
// skipped), each read as an integer. Parts found are stored even when fewer
// than three are.
bool ParseVersion(const WCHAR* inText, WCHAR inSeparator, int32_t& outMajor, int32_t& outMinor, int32_t& outBuild)
{
    if (!inText)
        return false;
    int32_t* numbers[3] = {&outMajor, &outMinor, &outBuild};
    const WCHAR* unit = inText;
    for (int32_t* number : numbers) {
        while (*unit == inSeparator)
            ++unit;
        if (*unit == 0)
            return false;
        const WCHAR* end = unit;
        while (*end != 0 && *end != inSeparator)
            ++end;
        *number = ReadInteger(unit, end);
        unit = end;
    }
    return true;
}

void FreeThreadBuffer(void* inBuffer)
{
    std::free(inBuffer);
}

// The calling thread's buffer of the version text, made at its first use and
// freed when the thread ends: a text read on one thread is not overwritten
// by a read on another. Null when it cannot be made (no memory).
WCHAR* ThreadBuffer()
{
    static GThreadEndKey key(&FreeThreadBuffer);
    WCHAR* buffer = static_cast<WCHAR*>(key.Get());
    if (!buffer) {
        buffer = static_cast<WCHAR*>(std::malloc(CDLLVersion::cVersionStringLength * sizeof(WCHAR)));
        if (buffer && !key.Set(buffer)) {
            std::free(buffer);
            buffer = nullptr;
        }
    }
    return buffer;
}

}  // namespace CDLLVersionLocal

CDLLVersion::CDLLVersion(const WCHAR* inFileName) : fMajor(0), fMinor(0), fBuild(0), fValid(false)
{
    fValid = GetFileVersion(inFileName, fMajor, fMinor, fBuild);
}

CDLLVersion::CDLLVersion(const GPathName& inFile) : fMajor(0), fMinor(0), fBuild(0), fValid(false)
{
    fValid = GetFileVersion(inFile, fMajor, fMinor, fBuild);
}

CDLLVersion::~CDLLVersion() = default;

bool CDLLVersion::GetFileVersion(const WCHAR* inFileName, int32_t& outMajor, int32_t& outMinor, int32_t& outBuild)
{
    if (!inFileName)
        return false;
    const size_t length = CDLLVersionLocal::LengthOf(inFileName);
    if (length >= static_cast<size_t>(cPathBufferLength))
        return false;  // no room for the name itself
    std::vector<WCHAR> path(static_cast<size_t>(cPathBufferLength), 0);
    for (int32_t folder = 0; folder <= 3; ++folder) {
        std::copy(inFileName, inFileName + length + 1, path.begin());
        if (GetFileVersionInFolder(path.data(), folder, outMajor, outMinor, outBuild))
            return true;
    }
    return false;
}

bool CDLLVersion::GetFileVersion(const GPathName& inFile, int32_t& outMajor, int32_t& outMinor, int32_t& outBuild)
{
    const std::u16string path = PWin32PathNameText::GetUnits(inFile.GetWin32APIPathString());
    return GetFileVersion(path.c_str(), outMajor, outMinor, outBuild);
}

bool CDLLVersion::GetFileVersionInFolder(WCHAR* ioPath, int32_t inFolderIndex, int32_t& outMajor, int32_t& outMinor,
                                         int32_t& outBuild)
{
    if (!ioPath)
        return false;
    MakeSearchPath(ioPath, inFolderIndex);
    CDLLVersionLocal::VersionInfo info;
    if (!info.Read(ioPath))
        return false;
    const WCHAR* text = GetFileVersionString(ioPath);
    if (text) {
        if (ParseVersionWithPeriods(text, outMajor, outMinor, outBuild))
            return true;
        if (ParseVersionWithCommas(text, outMajor, outMinor, outBuild))
            return true;
    }
    return GetFixedFileVersion(ioPath, outMajor, outMinor, outBuild);
}

const WCHAR* CDLLVersion::GetFileVersionString(const WCHAR* inPath)
{
    namespace L = CDLLVersionLocal;

    L::VersionInfo info;
    if (!info.Read(inPath))
        return nullptr;
    char valuePath[64];
    LPVOID value = nullptr;
    UINT length = 0;
    if (info.Query(u"\\VarFileInfo\\Translation", value, length) && length == 4) {
        // Exactly one language and code page pair.
        const auto* pair = static_cast<const WORD*>(value);
        const unsigned language = pair[0];
        const unsigned codePage = pair[1];
        std::snprintf(valuePath, sizeof valuePath, "\\StringFileInfo\\%02X%02X%02X%02X\\FileVersion",
                      language >> 8, language & 0xFF, codePage >> 8, codePage & 0xFF);
    } else {
        std::snprintf(valuePath, sizeof valuePath, "\\StringFileInfo\\%04X04B0\\FileVersion",
                      static_cast<unsigned>(GetUserDefaultLangID()));
    }
    if (!info.Query(L::Widen(valuePath), value, length) || !value)
        return nullptr;
    const auto* text = static_cast<const WCHAR*>(value);
    size_t textLength = 0;
    while (textLength < length && text[textLength] != 0)
        ++textLength;
    const size_t copied = textLength < static_cast<size_t>(cVersionStringLength)
                              ? textLength
                              : static_cast<size_t>(cVersionStringLength - 7);
    WCHAR* buffer = L::ThreadBuffer();
    if (!buffer)
        return nullptr;
    std::copy(text, text + copied, buffer);
    buffer[copied] = 0;
    return buffer;
}

bool CDLLVersion::GetFixedFileVersion(const WCHAR* inPath, int32_t& outMajor, int32_t& outMinor, int32_t& outBuild)
{
    CDLLVersionLocal::VersionInfo info;
    LPVOID value = nullptr;
    UINT length = 0;
    if (!info.Read(inPath) || !info.Query(u"\\", value, length) || !value || length < 16)
        return false;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    outMajor = static_cast<int32_t>(fixed->dwFileVersionMS >> 16);
    outMinor = static_cast<int32_t>(fixed->dwFileVersionMS & 0xFFFF);
    outBuild = static_cast<int32_t>(fixed->dwFileVersionLS >> 16);
    return true;
}

bool CDLLVersion::MakeSearchPath(WCHAR* ioPath, int32_t inFolderIndex)
{
    if (!ioPath)
        return false;
    if (inFolderIndex == 3)
        return true;
    std::vector<WCHAR> folder(static_cast<size_t>(cPathBufferLength), 0);
    DWORD length = 0;
    switch (inFolderIndex) {
    case 0:
        length = GetWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
        break;
    case 1:
        length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
        break;
    case 2:
        length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
        break;
    default:
        return false;
    }
    // 0: the folder cannot be read; the room or more: a size report.
    if (length == 0 || length >= folder.size())
        return false;
    const size_t nameLength = CDLLVersionLocal::LengthOf(ioPath);
    if (length + 1 + nameLength + 1 > static_cast<size_t>(cPathBufferLength))
        return false;
    std::u16string joined(folder.data(), length);
    joined += u'\\';
    joined.append(ioPath, nameLength);
    std::copy(joined.c_str(), joined.c_str() + joined.size() + 1, ioPath);
    return true;
}

bool CDLLVersion::ParseVersionWithPeriods(const WCHAR* inText, int32_t& outMajor, int32_t& outMinor,
                                          int32_t& outBuild)
{
    return CDLLVersionLocal::ParseVersion(inText, u'.', outMajor, outMinor, outBuild);
}

bool CDLLVersion::ParseVersionWithCommas(const WCHAR* inText, int32_t& outMajor, int32_t& outMinor, int32_t& outBuild)
{
    return CDLLVersionLocal::ParseVersion(inText, u',', outMajor, outMinor, outBuild);
}
