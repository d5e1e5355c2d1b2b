/*
 * Gathers what the plug-in needs to know about itself and its surroundings: language, product
 * version, build number, logon name and application path. Version text is read from a file's
 * Windows version resource into one shared buffer, then turned into a framework string; the build
 * number is taken from that text or, failing that, from the file version. Two helpers turn Windows
 * error codes into framework exceptions.
 */
#include "plugin/host/GIDDQPPluginSupport.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "core/GASCIIEncoding.h"
#include "core/GAutoPtr.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GStringSupport.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GFileSystemBase.h"
#include "platform/win32/CDLLVersion.h"
#include "platform/win32/PSystem.h"
#include "platform/win32/PWin32SystemException.h"

namespace {

const char* const cPluginLanguages[] = {"enUS", "deDE", "esES", "frFR", "itIT", "nlNL", "jaJA", "plPL", "zhCN"};

// The shared result buffer of ReadProductVersion.
WCHAR sProductVersion[256];

GString FromUnits(const WCHAR* inUnits)
{
    // Counts units up to the terminating zero; the constructor below wants bytes, hence twice the
    // length.
    int32_t length = 0;
    while (inUnits[length])
        ++length;
    return GString(reinterpret_cast<const unsigned char*>(inUnits), length * 2, GUnicodeEncoding::GetInstance(),
                   false);
}

}  // namespace

void AddPluginLanguages(GTable<GBuffer>& ioLanguages)
{
    for (const char* language : cPluginLanguages)
        ioLanguages.Append(GBuffer(language));
}

GString GetPluginLanguage()
{
    GTable<GBuffer> languages;
    AddPluginLanguages(languages);
    GBuffer language;
    PSystem::GetPreferredLanguage(languages, language);
    return GString(language, GASCIIEncoding::GetInstance());
}

// Returns null when the file has no readable version. The result points to the shared buffer, so
// it holds only until the next successful call, and calls must not overlap.
const char16_t* ReadProductVersion(const char16_t* inFileName)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(inFileName, &handle);
    if (size == 0)
        return nullptr;
    // A failed allocation gives null here and is answered like a missing version, without an
    // exception.
    GAutoPtr<unsigned char, GDeleteArrayPtr> block(new (std::nothrow) unsigned char[size + 1]);
    if (!block.Get() || !GetFileVersionInfoW(inFileName, 0, size, block.Get()))
        return nullptr;

    WCHAR query[64];
    void* value = nullptr;
    UINT valueLength = 0;
    // Exactly 4 bytes means a single pair of language and code page; with any other size the
    // user's default language is tried instead.
    if (VerQueryValueW(block.Get(), u"\\VarFileInfo\\Translation", &value, &valueLength) && valueLength == 4) {
        const unsigned char* bytes = static_cast<const unsigned char*>(value);
        char text[64];
        // The pair is stored as two little-endian words, so each word's bytes are swapped: 09 04
        // B0 04 becomes "040904B0".
        std::snprintf(text, sizeof(text), "\\StringFileInfo\\%02X%02X%02X%02X\\ProductVersion", bytes[1], bytes[0],
                      bytes[3], bytes[2]);
        // Running up to and including strlen copies the terminating zero as well. The longest
        // query has 39 characters, so 64 units are enough.
        for (size_t i = 0; i <= std::strlen(text); ++i)
            query[i] = static_cast<WCHAR>(text[i]);
    } else {
        char text[64];
        // 04B0 is the Unicode code page 1200; for US English (0409) the key is again "040904B0".
        std::snprintf(text, sizeof(text), "\\StringFileInfo\\%04X04B0\\ProductVersion",
                      static_cast<unsigned>(GetUserDefaultLangID()));
        for (size_t i = 0; i <= std::strlen(text); ++i)
            query[i] = static_cast<WCHAR>(text[i]);
    }
    if (!VerQueryValueW(block.Get(), query, &value, &valueLength) || !value)
        return nullptr;
    // The text lies inside the version block, which is freed on return, so it has to be copied
    // out.
    const WCHAR* text = static_cast<const WCHAR*>(value);
    size_t length = 0;
    while (text[length])
        ++length;
    // A text of up to 255 units fits whole with its terminator; a longer one is cut to 250.
    if (length >= 256)
        length = 250;
    for (size_t i = 0; i < length; ++i)
        sProductVersion[i] = text[i];
    sProductVersion[length] = 0;
    return sProductVersion;
}

void GetProductVersion(const GPathName& inPath, GString& outText)
{
    // Cleared first, so a file without a version leaves an empty text and not the caller's old
    // one.
    outText.Clear();
    const GString windowsPath = inPath.GetWin32APIPathString();
    GBuffer units;
    windowsPath.GetBuffer(units, GUnicodeEncoding::GetInstance());
    // GBuffer keeps two NUL bytes after its bytes: the name is terminated.
    if (const char16_t* version = ReadProductVersion(reinterpret_cast<const char16_t*>(units.GetPtr())))
        outText = FromUnits(version);
}

void GetProductVersionText(const GPathName& inPath, GString& outText)
{
    GetProductVersion(inPath, outText);
}

int64_t GetBuildNumber(const GPathName& inPath)
{
    GString version;
    GetProductVersion(inPath, version);
    const GString build("Build");
    const int32_t position = version.Find(build);
    // "Build" must follow some other text: "7.1 Build 345" leaves " 345", which is stripped and
    // read as 345. A version that starts with the word does not count.
    if (position > 0 && position < version.GetLength() - 1) {
        GString rest = version.GetSubstring(position + build.GetLength());
        GStringSupport::StripLeadingWhiteSpace(rest);
        GStringSupport::StripTrailingWhiteSpace(rest);
        // An empty rest becomes -1, so it fails the test for a positive number and the file
        // version decides.
        const int64_t number = rest.IsEmpty() ? -1 : rest.GetInt64();
        if (number > 0)
            return number;
    }
    return GetFileBuildNumber(inPath);
}

int64_t GetFileBuildNumber(const GPathName& inPath)
{
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    // Unlike a missing product version, an unreadable file version is an error, and it reaches
    // callers of GetBuildNumber that fall back to here.
    if (!CDLLVersion::GetFileVersion(inPath, major, minor, build))
        throw GSimpleException(GMessageIDs::cWin32HResultError);
    return build;
}

void ThrowIfWin32Error(uint32_t inCode)
{
    if (inCode != 0)
        throw PWin32SystemException(static_cast<int32_t>(inCode));
}

void ThrowIfHResultFailed(int32_t inResult)
{
    if (inResult == 0)
        return;
    // The facility is the low 13 bits of the upper word: 0x80070005 gives 7, the Win32 facility,
    // whose results go whole into the system exception. Other nonzero results get the general
    // message.
    const uint32_t facility = (static_cast<uint32_t>(inResult) >> 16) & 0x1FFF;
    if (facility == 7)
        throw PWin32SystemException(inResult);
    throw GSimpleException(GMessageIDs::cWin32HResultError);
}

// Gives a usable bool even when the caller passes null: the pointer then leads to the object's own
// copy, which starts as inValue. A caller's bool is not set to inValue here.
GCCLBooleanPtr::GCCLBooleanPtr(bool* inPointer, bool inValue)
    : fOwnValue(inValue), fPointer(inPointer ? inPointer : &fOwnValue)
{
}

GCCLBooleanPtr::~GCCLBooleanPtr() = default;

void GetUserLogonName(GString& outName)
{
    PSystem::GetLogonName(outName);
}

void GetHostApplicationPath(GPathName& outPath)
{
    GFileSystem::GetApplicationPath(outPath);
}
