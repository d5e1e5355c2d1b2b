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

namespace {

// The file of an object of a root, in the root's object store.
std::filesystem::path RootObjectFile(const std::string& inRoot)
{
    const Win32Shim::Settings saved = Win32Shim::GetSettings();
    Win32Shim::Settings settings = saved;
    settings.RootFolder = inRoot;
    Win32Shim::SetSettings(settings);
    const std::string object = Win32Shim::KernelObjectFile(u"Global\\Root");
    Win32Shim::SetSettings(saved);
    return object;
}

// The beginning of the names the layer gives the objects of a root, as the
// name of one of its objects shows it ("w32s<hash of the root>.").
std::string NamePrefix(const std::filesystem::path& inObjectFile)
{
    const std::string leaf = inObjectFile.filename().string();
    return leaf.substr(0, leaf.find('.') + 1);
}

// Removes the entries of a folder whose names begin with inPrefix.
void RemoveEntriesBeginningWith(const std::filesystem::path& inFolder, const std::string& inPrefix)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(inFolder, error))
        if (entry.path().filename().string().compare(0, inPrefix.size(), inPrefix) == 0)
            std::filesystem::remove(entry.path(), error);
}

}  // namespace

void RemoveRootObjects(const std::string& inRoot)
{
    // Each user's, in that user's folder of the store.
    const std::filesystem::path object = RootObjectFile(inRoot);
    const std::string prefix = NamePrefix(object);
    std::error_code error;
    for (const auto& folder : std::filesystem::directory_iterator(object.parent_path().parent_path(), error))
        if (folder.is_directory(error) && !folder.is_symlink(error))
            RemoveEntriesBeginningWith(folder.path(), prefix);
}

void CleanSharedMemory()
{
    RemoveEntriesBeginningWith("/dev/shm", NamePrefix(RootObjectFile(Win32Shim::GetSettings().RootFolder)));
}

const std::string& PrivateRootFolder()
{
    return sRoot;
}

}  // namespace GTestSupport
