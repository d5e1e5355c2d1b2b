#include "platform/win32/PWin32SystemInfo.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/GString.h"
#include "io/GPlatformEncoding.h"
#include "platform/GFileSystemBase.h"
#include "platform/win32/PSystem.h"
#include "platform/win32/PWin32PathNameText.h"

namespace {
namespace PWin32SystemInfoLocal {

const int32_t cSystemFolderID = -7;
const int32_t cWindowsFolderID = -1;

// "label<TAB>value<unit><LF>".
void AppendLine(GString& ioText, const char* inLabel, const GString& inValue, const char* inUnit = "")
{
    ioText += GString(inLabel);
    ioText += static_cast<unsigned short>('\t');
    ioText += inValue;
    ioText += GString(inUnit);
    ioText += static_cast<unsigned short>('\n');
}

// The closing line of every report: an empty label and value.
void AppendClosingLine(GString& ioText)
{
    AppendLine(ioText, "", GString());
}

void AppendMegabytes(GString& ioText, const char* inLabel, DWORDLONG inBytes)
{
    AppendLine(ioText, inLabel, GString(static_cast<uint64_t>(inBytes >> 20)), " MB");
}

// "a.b.c.d" of a most and a least significant version word.
GString VersionText(DWORD inMS, DWORD inLS)
{
    GString text((inMS >> 16) & 0xFFFFu);
    text += static_cast<unsigned short>('.');
    text += GString(inMS & 0xFFFFu);
    text += static_cast<unsigned short>('.');
    text += GString((inLS >> 16) & 0xFFFFu);
    text += static_cast<unsigned short>('.');
    text += GString(inLS & 0xFFFFu);
    return text;
}


}  // namespace PWin32SystemInfoLocal
}  // namespace

int32_t PWin32SystemInfo::GetCachedOSCode()
{
    static const int32_t sOSCode = PSystem::GetOSCode();
    return sOSCode;
}

void PWin32SystemInfo::GetProcessorInfo(GString& ioText)
{
    namespace L = PWin32SystemInfoLocal;
    L::AppendLine(ioText, "Processor Name:", PSystem::GetProcessorName());
    L::AppendLine(ioText, "Num Processors:", GString(PSystem::GetNumberOfProcessors()));
    if (PSystem::IsWow64())
        ioText += GString("Running under Wow64\n");
    L::AppendClosingLine(ioText);
}

void PWin32SystemInfo::GetOSVersionInfo(GString& ioText)
{
    namespace L = PWin32SystemInfoLocal;
    const int32_t code = GetCachedOSCode();
    if (code == 3015 || code == 3016 || code >= 3017) {
        const bool windows10 = code >= 3017;
        L::AppendLine(ioText, "Windows Major Version:", GString(windows10 ? "10" : "6"));
        L::AppendLine(ioText, "Windows Minor Version:", GString(windows10 ? "0" : "3"));
        if (PSystem::IsWindowsServer())
            L::AppendLine(ioText, "Windows Server version", GString());
    } else {
        OSVERSIONINFOA version;
        std::memset(&version, 0, sizeof version);
        version.dwOSVersionInfoSize = sizeof version;
        GetVersionExA(&version);
        L::AppendLine(ioText, "Windows Major Version:", GString(static_cast<uint32_t>(version.dwMajorVersion)));
        L::AppendLine(ioText, "Windows Minor Version:", GString(static_cast<uint32_t>(version.dwMinorVersion)));
        L::AppendLine(ioText, "Build number:", GString(static_cast<uint32_t>(version.dwBuildNumber)));
        L::AppendLine(ioText, "Platform ID:", GString(static_cast<uint32_t>(version.dwPlatformId)));
        // The text is NUL-terminated within its array; a full array without
        // terminator is taken whole.
        const size_t length = strnlen(version.szCSDVersion, sizeof version.szCSDVersion);
        const GString servicePack(reinterpret_cast<const unsigned char*>(version.szCSDVersion),
                                  static_cast<int32_t>(length), GPlatformEncoding::GetInstance());
        L::AppendLine(ioText, "Service Pack Description:", servicePack);
    }
    L::AppendClosingLine(ioText);
}

void PWin32SystemInfo::GetMemoryInfo(GString& ioText)
{
    namespace L = PWin32SystemInfoLocal;
    MEMORYSTATUSEX status;
    std::memset(&status, 0, sizeof status);
    status.dwLength = sizeof status;
    GlobalMemoryStatusEx(&status);
    L::AppendMegabytes(ioText, "Memory Total physical:", status.ullTotalPhys);
    L::AppendMegabytes(ioText, "Memory Available physical:", status.ullAvailPhys);
    L::AppendMegabytes(ioText, "Memory Total pagefile:", status.ullTotalPageFile);
    L::AppendMegabytes(ioText, "Memory Available pagefile:", status.ullAvailPageFile);
    L::AppendMegabytes(ioText, "Memory Total virtual:", status.ullTotalVirtual);
    L::AppendMegabytes(ioText, "Memory Available virtual:", status.ullAvailVirtual);
    L::AppendClosingLine(ioText);
}

GPathName PWin32SystemInfo::FindModule(const GPathName& inFolder, const GString& inName)
{
    namespace L = PWin32SystemInfoLocal;
    GPathName leaf(inName);
    leaf.ReplaceExtension(GString("dll"));
    const GPathName folders[] = {inFolder, GFileSystem::GetSpecialPath(L::cSystemFolderID),
                                 GFileSystem::GetSpecialPath(L::cWindowsFolderID)};
    for (const GPathName& folder : folders) {
        const GPathName candidate = folder / leaf;
        // A candidate without root (an empty folder) names no file.
        if (GFileSystem::TryFileExists(candidate))
            return candidate;
    }
    return GPathName();
}

GString PWin32SystemInfo::GetModuleVersion(const GPathName& inFile)
{
    namespace L = PWin32SystemInfoLocal;
    const std::u16string api = PWin32PathNameText::GetUnits(inFile.GetWin32APIPathString());
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(api.c_str(), &handle);
    if (size == 0)
        return GString();
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(api.c_str(), handle, size, block.data()))
        return GString();
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLength = 0;
    if (!VerQueryValueW(block.data(), u"\\", reinterpret_cast<void**>(&fixed), &fixedLength) || fixed == nullptr ||
        fixedLength < sizeof(VS_FIXEDFILEINFO))
        return GString();
    GString text = L::VersionText(fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    if (fixed->dwFileVersionMS != fixed->dwProductVersionMS || fixed->dwFileVersionLS != fixed->dwProductVersionLS) {
        text += GString(" / ");
        text += L::VersionText(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    }
    return text;
}
