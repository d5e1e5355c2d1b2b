// PWin32FileSystemImp and a read-only file of the user's own: unlocking,
// removing and moving it go through on every file system, as on Windows,
// also where no user attributes are kept and the read-only bit lives in the
// file's modes. The rows run as the program's user and, where that is root,
// again as an ordinary user, whom the modes bind.
#include <gtest/gtest.h>
#include <windows.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <tuple>

#include "core/GDateTime.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemImp.h"
#include "tests/platform/FileSystemTestSupport.h"
#include "tests/support/AsOrdinaryUser.h"
#include "tests/support/DevelopersRun.h"
#include "tests/support/FileSystemKinds.h"

namespace {
namespace FileSystemReadOnlyFilesTestLocal {

using namespace FileSystemTestSupport;
using GTestSupport::FileSystemKind;
typedef PWin32FileSystemImp FS;

const GDateTime cCreated(5, 6, 2018, 14, 30, 15, true);

bool IsWritable(const GPathName& inPath)
{
    const HANDLE file =
        CreateFileW(ApiOf(inPath).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

struct CallCase {
    const char* Name;
    bool ReadOnlyByModes;  // made read-only by its modes (else by the framework)
    // The call on the file in the folder; the path the file has after it.
    GPathName (*Call)(const GPathName& inFile, const GPathName& inFolder);
    bool Remains;   // the file is there after the call
    bool ReadOnly;  // and read-only
};

GPathName MoveIntoAFolder(const GPathName& inFile, const GPathName& inFolder)
{
    GPathName moved;
    FS::MoveFileTo(inFile, inFolder / GPathName("into"), moved, false);
    EXPECT_FALSE(Exists(inFile));
    return moved;
}

std::ostream& operator<<(std::ostream& ioStream, const CallCase& inCase)
{
    return ioStream << inCase.Name;
}

const CallCase cCalls[] = {
    {"Unlock", false,
     [](const GPathName& inFile, const GPathName&) {
         FS::SetObjectLocked(inFile, false);
         EXPECT_TRUE(IsWritable(inFile));
         return inFile;
     },
     true, false},
    {"Remove", false,
     [](const GPathName& inFile, const GPathName&) {
         EXPECT_TRUE(FS::RemoveFile(inFile));
         return inFile;
     },
     false, false},
    {"MoveIntoAFolder", false, MoveIntoAFolder, true, true},
    {"MoveAFileNobodyMayWrite", true, MoveIntoAFolder, true, false},
};

class FileSystemReadOnlyFiles : public FileSystemTestBase,
                                public testing::WithParamInterface<std::tuple<FileSystemKind, CallCase>> {
protected:
    void SetUp() override
    {
        FileSystemTestBase::SetUp();
        fFolder.reset(new GTestSupport::FolderOnFileSystem(std::get<0>(GetParam()), ApiOf(fRoot)));
        if (!fFolder->RanInChild())
            fRoot = PathOf(fFolder->Path());
    }
    void TearDown() override
    {
        fFolder.reset();
        FileSystemTestBase::TearDown();
    }

    std::unique_ptr<GTestSupport::FolderOnFileSystem> fFolder;
};

TEST_P(FileSystemReadOnlyFiles, TheOwnerUnlocksRemovesAndMovesIt)
{
    if (fFolder->RanInChild())
        return;
    const bool kept = GTestSupport::KeepsAttributes(std::get<0>(GetParam()));
    const CallCase& call = std::get<1>(GetParam());
    const GPathName file = At("file.txt");
    MakeFile(file, "content");
    FS::SetCreationDateTime(file, cCreated);
    if (call.ReadOnlyByModes)
        ASSERT_EQ(0, chmod(GTestSupport::LinuxOf(TextOf(file)).c_str(), 0444));
    else
        FS::SetObjectLocked(file, true);

    GPathName after;
    EXPECT_EQ(0, SystemErrorOf([&] { after = call.Call(file, fRoot); }));
    ASSERT_EQ(call.Remains, Exists(after));
    if (!call.Remains)
        return;
    // Modes keep the read-only bit where no attributes are kept.
    EXPECT_EQ(call.ReadOnly || (call.ReadOnlyByModes && !kept), IsReadOnly(after));
    EXPECT_EQ("content", ContentOf(after));
    if (kept) {
        GDateTime created(false);
        FS::GetCreationDateTime(after, created);
        EXPECT_EQ(DateFields(cCreated), DateFields(created));
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, FileSystemReadOnlyFiles,
                         testing::Combine(testing::ValuesIn(GTestSupport::cFileSystemKinds), testing::ValuesIn(cCalls)),
                         [](const testing::TestParamInfo<std::tuple<FileSystemKind, CallCase>>& inInfo) {
                             return std::string(GTestSupport::NameOf(std::get<0>(inInfo.param))) + "_" +
                                    std::get<1>(inInfo.param).Name;
                         });

// Where the program runs as root, the rows of the framework's file-system
// calls run again as an ordinary user.
TEST(FileSystemCallsAsOrdinaryUser, TheRowsPassAsAUserWhomPermissionsBind)
{
    GTestSupport::ExpectTestsPassAsOrdinaryUser("*FileSystem*:*FileSupport*:*UniqueName*");
}

// The rows in a temporary folder whose name has a space and letters outside
// ASCII, which the paths the tests hand to the C library keep; where the
// program runs as root, the rows without attributes run as an ordinary user
// there too (the folder lies where every user reaches).
TEST(FileSystemCallsInAnyTemporaryFolder, TheRowsPassInAFolderWithASpaceAndLettersOutsideAscii)
{
    const GTestSupport::DevelopersFolders run("any folder", "temporary \u00FC \u00E9 \u03A9");
    const int code = GTestSupport::WaitChild(run.Start({"--gtest_filter=Calls/FileSystemReadOnlyFiles.*"}));
    EXPECT_EQ(0, code) << run.Told();
}

}  // namespace FileSystemReadOnlyFilesTestLocal
}  // namespace
