// Version texts of program files and their compilation into VS_VERSIONINFO.
//
// The binary layout is Windows': every block is a WORD total length, a WORD
// value length (bytes for binary values, characters with the NUL for texts),
// a WORD type (0 binary, 1 text), the NUL-terminated UTF-16 key, padding to a
// 32-bit boundary, the value, padding, then the child blocks, each starting
// on a 32-bit boundary. The root "VS_VERSION_INFO" holds the
// VS_FIXEDFILEINFO; its children are "StringFileInfo" (string tables named
// by language and code page, holding the texts) and "VarFileInfo" (the
// "Translation" list of language and code-page pairs).
#include "VersionResource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "AsciiCase.h"
#include "TextLines.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "shim/winerror.h"
#include "shim/winver.h"

namespace Win32Shim {
namespace VersionResource {

// File-local: the layer's sources are compiled together.
namespace VersionText {

const char cTrailerPrefix[] = "#WIN32SHIM VERSIONINFO ";
const size_t cTrailerPrefixLength = sizeof(cTrailerPrefix) - 1;
const size_t cTrailerLength = cTrailerPrefixLength + 10 + 1;

bool ReadAt(int inFd, uint64_t inOffset, size_t inLength, std::string& outData)
{
    outData.assign(inLength, '\0');
    size_t done = 0;
    while (done < inLength) {
        const ssize_t count = pread(inFd, &outData[done], inLength - done, static_cast<off_t>(inOffset + done));
        if (count <= 0)
            return false;
        done += static_cast<size_t>(count);
    }
    return true;
}

uint64_t Little(const std::string& inData, size_t inOffset, size_t inBytes)
{
    uint64_t value = 0;
    for (size_t i = inBytes; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(inData[inOffset + i]);
    return value;
}

// The contents of the ELF section WIN32SHIM_VERSION_SECTION up to its first NUL.
// Returns false when the file is not a little-endian ELF file; outFound tells
// whether the section is there.
bool ReadElfSection(int inFd, std::string& outText, bool& outFound)
{
    outFound = false;
    std::string header;
    if (!ReadAt(inFd, 0, 64, header) || header.compare(0, 4, "\x7F" "ELF") != 0 || header[5] != 1)
        return false;
    const bool wide = header[4] == 2;
    const uint64_t sectionTable = wide ? Little(header, 0x28, 8) : Little(header, 0x20, 4);
    const size_t entrySize = static_cast<size_t>(Little(header, wide ? 0x3A : 0x2E, 2));
    const size_t count = static_cast<size_t>(Little(header, wide ? 0x3C : 0x30, 2));
    const size_t namesIndex = static_cast<size_t>(Little(header, wide ? 0x3E : 0x32, 2));
    if (entrySize < (wide ? 64u : 40u) || count == 0 || namesIndex >= count || count > 65535)
        return true;
    std::string table;
    if (!ReadAt(inFd, sectionTable, entrySize * count, table))
        return true;
    auto sectionOffset = [&](size_t inIndex) {
        return wide ? Little(table, inIndex * entrySize + 0x18, 8) : Little(table, inIndex * entrySize + 0x10, 4);
    };
    auto sectionSize = [&](size_t inIndex) {
        return wide ? Little(table, inIndex * entrySize + 0x20, 8) : Little(table, inIndex * entrySize + 0x14, 4);
    };
    std::string names;
    const uint64_t namesSize = sectionSize(namesIndex);
    if (namesSize > (1u << 24) || !ReadAt(inFd, sectionOffset(namesIndex), static_cast<size_t>(namesSize), names))
        return true;
    for (size_t i = 0; i < count; ++i) {
        const size_t nameOffset = static_cast<size_t>(Little(table, i * entrySize, 4));
        if (nameOffset >= names.size() || std::strcmp(names.c_str() + nameOffset, WIN32SHIM_VERSION_SECTION) != 0)
            continue;
        const uint64_t size = sectionSize(i);
        std::string data;
        if (size > (1u << 20) || !ReadAt(inFd, sectionOffset(i), static_cast<size_t>(size), data))
            return true;
        outText = data.substr(0, data.find('\0'));
        outFound = true;
        return true;
    }
    return true;
}

// The text of a trailer at the end of the file; false when there is none.
bool ReadTrailer(int inFd, uint64_t inFileSize, std::string& outText, uint64_t* outStart = nullptr)
{
    std::string trailer;
    if (inFileSize < cTrailerLength || !ReadAt(inFd, inFileSize - cTrailerLength, cTrailerLength, trailer))
        return false;
    if (trailer.compare(0, cTrailerPrefixLength, cTrailerPrefix) != 0 || trailer.back() != '\n')
        return false;
    uint64_t length = 0;
    for (size_t i = cTrailerPrefixLength; i < cTrailerLength - 1; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(trailer[i])))
            return false;
        length = length * 10 + static_cast<uint64_t>(trailer[i] - '0');
    }
    if (length > inFileSize - cTrailerLength)
        return false;
    const uint64_t start = inFileSize - cTrailerLength - length;
    if (outStart)
        *outStart = start;
    return ReadAt(inFd, start, static_cast<size_t>(length), outText);
}

// "1.2.3.4" or "1, 2, 3, 4" as the two version double words.
void ParseVersion(const std::string& inText, DWORD& outMost, DWORD& outLeast)
{
    DWORD parts[4] = {0, 0, 0, 0};
    const char* text = inText.c_str();
    for (int i = 0; i < 4 && *text; ++i) {
        char* end = nullptr;
        parts[i] = static_cast<DWORD>(std::strtoul(text, &end, 10)) & 0xFFFF;
        text = end;
        while (*text == ' ' || *text == '.' || *text == ',')
            ++text;
    }
    outMost = (parts[0] << 16) | parts[1];
    outLeast = (parts[2] << 16) | parts[3];
}

std::string Unescape(const std::string& inText)
{
    std::string result;
    for (size_t i = 0; i < inText.size(); ++i) {
        if (inText[i] == '\\' && i + 1 < inText.size()) {
            const char next = inText[++i];
            result += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
            result += inText[i];
        }
    }
    return result;
}

std::string Lower(std::string inText)
{
    for (char& c : inText)
        c = AsciiLower(c);
    return inText;
}

class BlockWriter {
public:
    size_t Begin(const std::u16string& inKey, WORD inType, const void* inValue, size_t inValueBytes,
                 WORD inValueLength)
    {
        Align();
        const size_t start = fData.size();
        PutWord(0);
        PutWord(inValueLength);
        PutWord(inType);
        for (char16_t unit : inKey)
            PutWord(unit);
        PutWord(0);
        Align();
        const BYTE* value = static_cast<const BYTE*>(inValue);
        fData.insert(fData.end(), value, value + inValueBytes);
        return start;
    }

    void End(size_t inStart)
    {
        const size_t length = fData.size() - inStart;
        fData[inStart] = static_cast<BYTE>(length & 0xFF);
        fData[inStart + 1] = static_cast<BYTE>(length >> 8);
    }

    std::vector<BYTE>& Data() { return fData; }

private:
    void Align()
    {
        while (fData.size() % 4)
            fData.push_back(0);
    }
    void PutWord(unsigned inValue)
    {
        fData.push_back(static_cast<BYTE>(inValue & 0xFF));
        fData.push_back(static_cast<BYTE>((inValue >> 8) & 0xFF));
    }

    std::vector<BYTE> fData;
};

}  // namespace VersionText

DWORD ReadText(const std::string& inLinuxPath, std::string& outText)
{
    outText.clear();
    const int fd = open(inLinuxPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    struct stat info;
    DWORD result = ERROR_BAD_EXE_FORMAT;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        result = ERROR_ACCESS_DENIED;
    } else {
        bool found = false;
        const bool isElf = VersionText::ReadElfSection(fd, outText, found);
        if (found || VersionText::ReadTrailer(fd, static_cast<uint64_t>(info.st_size), outText))
            result = ERROR_SUCCESS;
        else if (isElf)
            result = ERROR_RESOURCE_DATA_NOT_FOUND;
    }
    close(fd);
    return result;
}

bool Compile(const std::string& inText, std::vector<BYTE>& outBlock)
{
    VS_FIXEDFILEINFO fixed;
    std::memset(&fixed, 0, sizeof(fixed));
    fixed.dwSignature = VS_FFI_SIGNATURE;
    fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
    fixed.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
    fixed.dwFileOS = VOS_NT_WINDOWS32;
    fixed.dwFileType = VFT_APP;
    bool hasFileVersion = false, hasProductVersion = false;
    std::vector<DWORD> translations;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> tables;
    std::vector<std::string> tableOrder;

    for (const std::string& line : SplitLines(inText)) {
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        key.erase(0, key.find_first_not_of(' '));
        std::string value = line.substr(equals + 1);
        value.erase(0, value.find_first_not_of(' '));
        const std::string lower = VersionText::Lower(key);
        const DWORD number = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 0));
        if (lower == "fileversion") {
            VersionText::ParseVersion(value, fixed.dwFileVersionMS, fixed.dwFileVersionLS);
            hasFileVersion = true;
        } else if (lower == "productversion") {
            VersionText::ParseVersion(value, fixed.dwProductVersionMS, fixed.dwProductVersionLS);
            hasProductVersion = true;
        } else if (lower == "fileflagsmask") {
            fixed.dwFileFlagsMask = number;
        } else if (lower == "fileflags") {
            fixed.dwFileFlags = number;
        } else if (lower == "fileos") {
            fixed.dwFileOS = number;
        } else if (lower == "filetype") {
            fixed.dwFileType = number;
        } else if (lower == "filesubtype") {
            fixed.dwFileSubtype = number;
        } else if (lower == "translation") {
            char* rest = nullptr;
            const unsigned long language = std::strtoul(value.c_str(), &rest, 16);
            while (*rest == ' ' || *rest == ',')
                ++rest;
            const unsigned long codePage = std::strtoul(rest, nullptr, 16);
            translations.push_back(static_cast<DWORD>((language & 0xFFFF) | ((codePage & 0xFFFF) << 16)));
        } else if (lower.compare(0, 7, "string.") == 0) {
            const size_t dot = key.find('.', 7);
            if (dot == std::string::npos || dot == 7 || dot + 1 >= key.size())
                continue;
            const std::string table = key.substr(7, dot - 7);
            if (!tables.count(table))
                tableOrder.push_back(table);
            tables[table].emplace_back(key.substr(dot + 1), VersionText::Unescape(value));
        }
    }
    if (!hasFileVersion && !hasProductVersion && translations.empty() && tables.empty())
        return false;
    if (hasFileVersion && !hasProductVersion) {
        fixed.dwProductVersionMS = fixed.dwFileVersionMS;
        fixed.dwProductVersionLS = fixed.dwFileVersionLS;
    } else if (hasProductVersion && !hasFileVersion) {
        fixed.dwFileVersionMS = fixed.dwProductVersionMS;
        fixed.dwFileVersionLS = fixed.dwProductVersionLS;
    }
    const bool hasFixed = hasFileVersion || hasProductVersion;

    VersionText::BlockWriter writer;
    const size_t root = writer.Begin(u"VS_VERSION_INFO", 0, &fixed, hasFixed ? sizeof(fixed) : 0,
                                     static_cast<WORD>(hasFixed ? sizeof(fixed) : 0));
    if (!tables.empty()) {
        const size_t stringInfo = writer.Begin(u"StringFileInfo", 1, nullptr, 0, 0);
        for (const std::string& name : tableOrder) {
            const size_t table = writer.Begin(ToUtf16(name), 1, nullptr, 0, 0);
            for (const auto& entry : tables[name]) {
                const std::u16string text = ToUtf16(entry.second) + u'\0';
                const size_t string = writer.Begin(ToUtf16(entry.first), 1, text.data(), text.size() * 2,
                                                   static_cast<WORD>(text.size()));
                writer.End(string);
            }
            writer.End(table);
        }
        writer.End(stringInfo);
    }
    if (!translations.empty()) {
        const size_t varInfo = writer.Begin(u"VarFileInfo", 1, nullptr, 0, 0);
        std::vector<BYTE> bytes;
        for (DWORD pair : translations)
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<BYTE>(pair >> (8 * i)));
        const size_t var = writer.Begin(u"Translation", 0, bytes.data(), bytes.size(), static_cast<WORD>(bytes.size()));
        writer.End(var);
        writer.End(varInfo);
    }
    writer.End(root);
    outBlock = writer.Data();
    return true;
}

}  // namespace VersionResource

bool AttachVersionResource(const std::string& inLinuxFile, const std::string& inText)
{
    if (inText.find('\0') != std::string::npos)
        return false;
    const int fd = open(inLinuxFile.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool done = false;
    if (fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode)) {
        // An earlier trailer is replaced.
        std::string previous;
        uint64_t end = static_cast<uint64_t>(info.st_size);
        uint64_t start = 0;
        if (VersionResource::VersionText::ReadTrailer(fd, end, previous, &start))
            end = start;
        char count[16];
        std::snprintf(count, sizeof(count), "%010zu", inText.size());
        const std::string block = inText + VersionResource::VersionText::cTrailerPrefix + count + "\n";
        done = ftruncate(fd, static_cast<off_t>(end)) == 0 &&
            pwrite(fd, block.data(), block.size(), static_cast<off_t>(end)) == static_cast<ssize_t>(block.size());
    }
    close(fd);
    return done;
}

}  // namespace Win32Shim
