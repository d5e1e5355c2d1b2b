#include "tests/support/TestRoot.h"

#include <stdlib.h>

#include <filesystem>

#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"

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
        RemoveRootObjects(sRoot);  // left by children killed while they held them
        std::error_code ignored;
        std::filesystem::remove_all(sRoot, ignored);
        sRoot.clear();
    }
}

void RemoveRootObjects(const std::string& inRoot)
{
    // The names of a root's objects begin alike; the layer's name of an
    // object of the root gives that beginning.
    const Win32Shim::Settings saved = Win32Shim::GetSettings();
    Win32Shim::Settings settings = saved;
    settings.RootFolder = inRoot;
    Win32Shim::SetSettings(settings);
    const std::string object = Win32Shim::KernelObjectFile(u"Global\\Root");
    Win32Shim::SetSettings(saved);
    const std::string prefix = object.substr(0, object.size() - std::string("G.Root").size());
    const std::string folder = prefix.substr(0, prefix.rfind('/'));
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().string().compare(0, prefix.size(), prefix) == 0)
            std::filesystem::remove(entry.path(), error);
}

const std::string& PrivateRootFolder()
{
    return sRoot;
}

}  // namespace GTestSupport
