/*
 * Gives a test its folder on the kind of file system it asks for. Two kinds use the caller's
 * folder, one of them with call faults set on its name until the destructor ends them. The third
 * uses a folder on a file system without attributes where this process has one, and otherwise runs
 * the whole test again in a child.
 */
#include "tests/support/FileSystemKinds.h"

#include <filesystem>

#include <gtest/gtest.h>

#include <windows.h>

#include "shim/Win32Shim.h"
#include "shim/Win32ShimFaults.h"
#include "tests/support/AsOrdinaryUser.h"

namespace GTestSupport {

const char* NameOf(FileSystemKind inKind)
{
    switch (inKind) {
    case FileSystemKind::WithAttributes:
        return "WithAttributes";
    case FileSystemKind::WithoutAttributesBySeam:
        return "WithoutAttributesBySeam";
    case FileSystemKind::WithoutAttributes:
        return "WithoutAttributes";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& ioStream, FileSystemKind inKind)
{
    return ioStream << NameOf(inKind);
}

FolderOnFileSystem::FolderOnFileSystem(FileSystemKind inKind, const std::u16string& inFolder) : fKind(inKind)
{
    // The last part of the path: "C:\Suite_Test_1" gives "Suite_Test_1". Without a backslash,
    // find_last_of returns npos, which plus 1 wraps to 0 and keeps the whole name.
    const std::string leaf = Win32Shim::ToUtf8(inFolder.substr(inFolder.find_last_of(u'\\') + 1));
    if (inKind == FileSystemKind::WithAttributes) {
        fPath = inFolder;
    } else if (inKind == FileSystemKind::WithoutAttributesBySeam) {
        fPath = inFolder;
        Win32Shim::FailCallsFrom("ExtendedAttributes", 1, ERROR_NOT_SUPPORTED, leaf);
    } else if (!FolderWithoutAttributes().empty()) {
        const std::string folder = FolderWithoutAttributes() + "/" + leaf;
        std::filesystem::create_directories(folder);
        fPath = Win32Shim::ToWindowsPath(folder);
    } else {
        // fPath stays empty on this branch, so the caller must check RanInChild before using Path.
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        EXPECT_EQ(0, RunTestsWithoutAttributes(std::string(test->test_suite_name()) + "." + test->name()))
            << "the test in a child on a file system without user attributes";
        fRanInChild = true;
    }
}

FolderOnFileSystem::~FolderOnFileSystem()
{
    if (fKind == FileSystemKind::WithoutAttributesBySeam)
        Win32Shim::EndCallFaults();
}

}  // namespace GTestSupport
