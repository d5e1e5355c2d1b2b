#include "shim/Win32Shim.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

namespace Win32Shim {

namespace {

std::string EnvOr(const char* inName, const std::string& inDefault)
{
    const char* value = std::getenv(inName);
    return value && *value ? std::string(value) : inDefault;
}

DWORD EnvNumberOr(const char* inName, DWORD inDefault)
{
    const char* value = std::getenv(inName);
    return value && *value ? static_cast<DWORD>(std::strtoul(value, nullptr, 10)) : inDefault;
}

std::string HostUserName()
{
    if (passwd* entry = getpwuid(getuid()))
        return entry->pw_name;
    return "User";
}

std::string HostHomeFolder()
{
    if (passwd* entry = getpwuid(getuid()))
        return entry->pw_dir;
    return "/tmp";
}

std::string HostComputerName()
{
    char name[256] = {};
    if (gethostname(name, sizeof(name) - 1) != 0 || !name[0])
        return "LOCALHOST";
    std::string result(name);
    // NetBIOS names are upper case and end at the first dot.
    result = result.substr(0, result.find('.'));
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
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

Settings DefaultSettings()
{
    Settings result;
    result.RootFolder = EnvOr("WIN32SHIM_ROOT", HostHomeFolder() + "/.win32shim");
    result.Drives.push_back({'C', result.RootFolder + "/drive_c"});
    result.Drives.push_back({'Z', "/"});
    result.UserName = EnvOr("WIN32SHIM_USER", HostUserName());
    result.ComputerName = EnvOr("WIN32SHIM_COMPUTER", HostComputerName());
    result.OsMajorVersion = EnvNumberOr("WIN32SHIM_OS_MAJOR", result.OsMajorVersion);
    result.OsMinorVersion = EnvNumberOr("WIN32SHIM_OS_MINOR", result.OsMinorVersion);
    result.OsBuildNumber = EnvNumberOr("WIN32SHIM_OS_BUILD", result.OsBuildNumber);
    result.SessionId = EnvNumberOr("WIN32SHIM_SESSION", result.SessionId);
    result.AnsiCodePage = EnvNumberOr("WIN32SHIM_ACP", result.AnsiCodePage);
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

void ExportToEnvironment(const Settings& inSettings)
{
    setenv("WIN32SHIM_ROOT", inSettings.RootFolder.c_str(), 1);
    setenv("WIN32SHIM_USER", inSettings.UserName.c_str(), 1);
    setenv("WIN32SHIM_COMPUTER", inSettings.ComputerName.c_str(), 1);
    setenv("WIN32SHIM_OS_MAJOR", std::to_string(inSettings.OsMajorVersion).c_str(), 1);
    setenv("WIN32SHIM_OS_MINOR", std::to_string(inSettings.OsMinorVersion).c_str(), 1);
    setenv("WIN32SHIM_OS_BUILD", std::to_string(inSettings.OsBuildNumber).c_str(), 1);
    setenv("WIN32SHIM_SESSION", std::to_string(inSettings.SessionId).c_str(), 1);
    setenv("WIN32SHIM_ACP", std::to_string(inSettings.AnsiCodePage).c_str(), 1);
}

}  // namespace Win32Shim
