#include "shim/Win32Shim.h"

#include "AsciiCase.h"
#include "SettingNumbers.h"
#include "SystemHost.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace Win32Shim {

bool LayerVariable(const char* inName, std::string& outValue)
{
    const char* value = std::getenv(inName);
    if (value == nullptr)
        return false;
    outValue = value;
    return true;
}

// Where the build put the object service's program (made by the build).
std::string BuiltObjectService();

namespace {

std::string EnvOr(const char* inName, const std::string& inDefault)
{
    const char* value = std::getenv(inName);
    return value && *value ? std::string(value) : inDefault;
}

// A text setting that may be empty: exported values count even when empty.
std::string EnvTextOr(const char* inName, const std::string& inDefault)
{
    const char* value = std::getenv(inName);
    return value ? std::string(value) : inDefault;
}

std::string HostUserName()
{
    if (passwd* entry = getpwuid(getuid()))
        return entry->pw_name;
    return "User";
}

// The folder of the layer's default root: the user's home, as the user
// database gives it, else HOME when it names a folder of the user's own (a
// uid without an entry in the database, as a container or a directory
// service that is not reachable gives one). Without either, a folder of the
// uid's own name in the system's temporary folder, which another user can
// make first: a root there is used only where it is the user's own
// (SharedFolders::OpenTop), as at every default place.
std::string DefaultRootFolder()
{
    const uid_t user = getuid();
    if (passwd* entry = getpwuid(user))
        return std::string(entry->pw_dir) + "/.win32shim";
    const char* home = std::getenv("HOME");
    struct stat status {};
    if (home && home[0] == '/' && stat(home, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == user)
        return std::string(home) + "/.win32shim";
    return "/tmp/.win32shim-" + std::to_string(user);
}

std::string HostComputerName()
{
    char name[256] = {};
    if (gethostname(name, sizeof(name) - 1) != 0 || !name[0])
        return "LOCALHOST";
    std::string result(name);
    // NetBIOS names are upper case and end at the first dot.
    result = result.substr(0, result.find('.'));
    std::transform(result.begin(), result.end(), result.begin(), AsciiUpper);
    return result;
}

std::mutex& SettingsLock()
{
    static std::mutex lock;
    return lock;
}

Settings*& Current()
{
    static Settings* settings = nullptr;
    return settings;
}

}  // namespace

DWORD UserSession(uid_t inUser)
{
    return 1 + static_cast<DWORD>(static_cast<uint64_t>(inUser) % 0x7FFFFFFEull);
}

Settings DefaultSettings()
{
    Settings result;
    result.DefaultRootFolder = DefaultRootFolder();
    result.RootFolder = EnvOr("WIN32SHIM_ROOT", result.DefaultRootFolder);
    result.Drives.push_back({'C', result.RootFolder + "/drive_c"});
    result.Drives.push_back({'Z', "/"});
    result.UserName = EnvOr("WIN32SHIM_USER", HostUserName());
    result.ComputerName = EnvOr("WIN32SHIM_COMPUTER", HostComputerName());
    // Each number within the range its setting can hold (SettingNumbers.h).
    const DWORD cAnyDword = 0xFFFFFFFFu;
    const WORD cAnyWord = 0xFFFF;
    result.OsMajorVersion = SettingNumberOr<DWORD>("WIN32SHIM_OS_MAJOR", result.OsMajorVersion, 0, cAnyDword);
    result.OsMinorVersion = SettingNumberOr<DWORD>("WIN32SHIM_OS_MINOR", result.OsMinorVersion, 0, cAnyDword);
    result.OsBuildNumber = SettingNumberOr<DWORD>("WIN32SHIM_OS_BUILD", result.OsBuildNumber, 0, cAnyDword);
    result.SessionId = SettingNumberOr<DWORD>("WIN32SHIM_SESSION", UserSession(geteuid()), 0, cLastSession);
    // Code pages and languages are 16-bit identifiers.
    result.AnsiCodePage = SettingNumberOr<UINT>("WIN32SHIM_ACP", result.AnsiCodePage, 0, cAnyWord);
    result.OemCodePage = SettingNumberOr<UINT>("WIN32SHIM_OEMCP", result.OemCodePage, 0, cAnyWord);
    // VER_PLATFORM_WIN32s 0 to VER_PLATFORM_WIN32_NT 2; VER_NT_WORKSTATION 1 to VER_NT_SERVER 3.
    result.OsPlatformId = SettingNumberOr<DWORD>("WIN32SHIM_OS_PLATFORM", result.OsPlatformId, 0, 2);
    result.OsProductType = SettingNumberOr<BYTE>("WIN32SHIM_OS_PRODUCT", result.OsProductType, 1, 3);
    result.OsServicePackMajor = SettingNumberOr<WORD>("WIN32SHIM_OS_SP_MAJOR", 0, 0, cAnyWord);
    result.OsServicePackMinor = SettingNumberOr<WORD>("WIN32SHIM_OS_SP_MINOR", 0, 0, cAnyWord);
    result.OsServicePackText = EnvTextOr("WIN32SHIM_OS_SP_TEXT", std::string());
    result.Wow64 = SettingNumberOr<DWORD>("WIN32SHIM_WOW64", 1, 0, 1) != 0;
    result.ProcessorCount = SettingNumberOr<DWORD>("WIN32SHIM_CPUS", SystemHost::ProcessorCount(), 1, cAnyDword);
    const char* memory = std::getenv("WIN32SHIM_MEMORY");
    if (memory != nullptr && *memory != '\0' && !SystemHost::DecodeMemory(memory, result.Memory))
        TellRefusedSetting("WIN32SHIM_MEMORY", memory, "six whole numbers of bytes joined by commas",
                           "the computer's own figures");
    result.UserDisplayName = EnvTextOr("WIN32SHIM_DISPLAY_NAME", SystemHost::DisplayName());
    result.UserIsAdmin = SettingNumberOr<DWORD>("WIN32SHIM_ADMIN", SystemHost::UserIsAdmin() ? 1 : 0, 0, 1) != 0;
    result.UserLanguage = SettingNumberOr<WORD>("WIN32SHIM_USER_LANGUAGE", 0, 0, cAnyWord);
    const char* adapters = std::getenv("WIN32SHIM_ADAPTERS");
    if (adapters == nullptr || !SystemHost::DecodeAdapters(adapters, result.NetworkAdapters)) {
        if (adapters != nullptr)
            TellRefusedSetting("WIN32SHIM_ADAPTERS", adapters, "a list of network adapters",
                               "the computer's own adapters");
        result.NetworkAdapters = SystemHost::Adapters();
    }
    result.NetworkDrives = SystemHost::DecodeDrives(EnvTextOr("WIN32SHIM_NET_DRIVES", std::string()));
    result.TimeZone = EnvOr("WIN32SHIM_TZ", SystemHost::TimeZone());
    // The clock moves at most some 14,000 years either way, so that the
    // time it tells stays a file time; a fixed clock is a file time.
    const int64_t cLongestOffset = int64_t(1) << 62;
    result.ClockOffset = SettingNumberOr<int64_t>("WIN32SHIM_CLOCK_OFFSET", 0, -cLongestOffset, cLongestOffset);
    result.FixedClock = SettingNumberOr<uint64_t>("WIN32SHIM_CLOCK_FIXED", 0, 0, 0x7FFFFFFFFFFFFFFFull);
    result.ObjectService = EnvOr("WIN32SHIM_OBJECT_SERVICE", BuiltObjectService());
    result.SharedLockWait = SettingNumberOr<DWORD>("WIN32SHIM_SHARED_LOCK_WAIT", result.SharedLockWait,
                                                   cShortestSharedLockWait, cLongestSharedLockWait);
    return result;
}

const Settings& GetSettings()
{
    std::lock_guard<std::mutex> guard(SettingsLock());
    if (!Current())
        Current() = new Settings(DefaultSettings());
    return *Current();
}

void SetSettings(const Settings& inSettings)
{
    std::lock_guard<std::mutex> guard(SettingsLock());
    // The previous value is kept alive: callers may still hold references to it.
    Current() = new Settings(inSettings);
}

std::vector<std::pair<std::string, std::string>> EnvironmentOf(const Settings& inSettings)
{
    return {
        {"WIN32SHIM_ROOT", inSettings.RootFolder},
        {"WIN32SHIM_USER", inSettings.UserName},
        {"WIN32SHIM_COMPUTER", inSettings.ComputerName},
        {"WIN32SHIM_OS_MAJOR", std::to_string(inSettings.OsMajorVersion)},
        {"WIN32SHIM_OS_MINOR", std::to_string(inSettings.OsMinorVersion)},
        {"WIN32SHIM_OS_BUILD", std::to_string(inSettings.OsBuildNumber)},
        {"WIN32SHIM_SESSION", std::to_string(inSettings.SessionId)},
        {"WIN32SHIM_ACP", std::to_string(inSettings.AnsiCodePage)},
        {"WIN32SHIM_OEMCP", std::to_string(inSettings.OemCodePage)},
        {"WIN32SHIM_OS_PLATFORM", std::to_string(inSettings.OsPlatformId)},
        {"WIN32SHIM_OS_PRODUCT", std::to_string(inSettings.OsProductType)},
        {"WIN32SHIM_OS_SP_MAJOR", std::to_string(inSettings.OsServicePackMajor)},
        {"WIN32SHIM_OS_SP_MINOR", std::to_string(inSettings.OsServicePackMinor)},
        {"WIN32SHIM_OS_SP_TEXT", inSettings.OsServicePackText},
        {"WIN32SHIM_WOW64", inSettings.Wow64 ? "1" : "0"},
        {"WIN32SHIM_CPUS", std::to_string(inSettings.ProcessorCount)},
        {"WIN32SHIM_MEMORY", SystemHost::EncodeMemory(inSettings.Memory)},
        {"WIN32SHIM_DISPLAY_NAME", inSettings.UserDisplayName},
        {"WIN32SHIM_ADMIN", inSettings.UserIsAdmin ? "1" : "0"},
        {"WIN32SHIM_USER_LANGUAGE", std::to_string(inSettings.UserLanguage)},
        {"WIN32SHIM_ADAPTERS", SystemHost::EncodeAdapters(inSettings.NetworkAdapters)},
        {"WIN32SHIM_NET_DRIVES", SystemHost::EncodeDrives(inSettings.NetworkDrives)},
        {"WIN32SHIM_TZ", inSettings.TimeZone},
        {"WIN32SHIM_CLOCK_OFFSET", std::to_string(inSettings.ClockOffset)},
        {"WIN32SHIM_CLOCK_FIXED", std::to_string(inSettings.FixedClock)},
        {"WIN32SHIM_OBJECT_SERVICE", inSettings.ObjectService},
        {"WIN32SHIM_SHARED_LOCK_WAIT", std::to_string(inSettings.SharedLockWait)},
    };
}

void ExportToEnvironment(const Settings& inSettings)
{
    for (const auto& variable : EnvironmentOf(inSettings))
        setenv(variable.first.c_str(), variable.second.c_str(), 1);
}

}  // namespace Win32Shim
