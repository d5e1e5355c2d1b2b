#include "tests/support/TestRoot.h"

#include <stdlib.h>

#include <filesystem>

#include "shim/Win32Shim.h"

namespace GTestSupport {

namespace {
std::string sRoot;
}

void InstallPrivateRoot()
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/win32shim-test-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        return;
    sRoot = pattern;
    Win32Shim::Settings settings = Win32Shim::DefaultSettings();
    settings.RootFolder = sRoot;
    settings.Drives = {{'C', sRoot + "/drive_c"}, {'Z', "/"}};
    std::filesystem::create_directories(sRoot + "/drive_c");
    Win32Shim::SetSettings(settings);
    Win32Shim::ExportToEnvironment(settings);
}

void RemovePrivateRoot()
{
    if (!sRoot.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(sRoot, ignored);
        sRoot.clear();
    }
}

const std::string& PrivateRootFolder()
{
    return sRoot;
}

}  // namespace GTestSupport
