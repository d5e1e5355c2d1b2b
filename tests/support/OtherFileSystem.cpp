/*
 * Compares device numbers to find a second file system and makes a folder there; the constructor
 * leaves either a path or a reason, and the destructor goes by the path.
 */
#include "tests/support/OtherFileSystem.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "shim/Win32Shim.h"
#include "tests/support/TestRoot.h"

namespace GTestSupport {

namespace {

const char cMemoryFileSystem[] = "/dev/shm";

}  // namespace

OtherFileSystemFolder::OtherFileSystemFolder()
{
    struct stat root;
    struct stat memory;
    if (stat(PrivateRootFolder().c_str(), &root) != 0 || stat(cMemoryFileSystem, &memory) != 0) {
        fWhyNot = std::string("no ") + cMemoryFileSystem + " beside the test's root: " + std::strerror(errno);
        return;
    }
    // Equal device numbers mean one file system, where a move would be a plain rename.
    if (root.st_dev == memory.st_dev) {
        fWhyNot = std::string("the test's root lies on the file system of ") + cMemoryFileSystem;
        return;
    }
    // Outside the test's root, which lies on another file system: made fresh.
    std::string pattern = std::string(cMemoryFileSystem) + "/g-other-fs-XXXXXX";
    // mkdtemp writes the real name over the six X's in the buffer, so pattern is the folder's path
    // only after success.
    if (!mkdtemp(&pattern[0])) {
        fWhyNot = std::string("no folder of a test's own in ") + cMemoryFileSystem + ": " + std::strerror(errno);
        return;
    }
    fLinux = pattern;
}

OtherFileSystemFolder::~OtherFileSystemFolder()
{
    if (fLinux.empty())
        return;
    // With an error code, a failed removal does not throw out of the destructor, which would end
    // the test program.
    std::error_code ignored;
    std::filesystem::remove_all(fLinux, ignored);
}

std::u16string OtherFileSystemFolder::Windows() const
{
    return Win32Shim::ToWindowsPath(fLinux);
}

}  // namespace GTestSupport
