// A read-only file's owner, whoever she is, clears its read-only bit and
// sets its attributes and times on every file system, as on Windows: where
// user attributes are kept, whatever the file's modes, and where none are
// (the kernel refuses a change of attributes to a file nobody may write
// before the file system tells that it keeps none), in the modes. The rows
// run as the program's user and again as an ordinary one, whom the
// permissions bind; another user's read-only file stays refused.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <tuple>

#include <windows.h>

#include "FileTestSupport.h"
#include "shim/Win32ShimFaults.h"
#include "tests/support/AsOrdinaryUser.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileSystemKinds.h"
#include "tests/support/HeldFolder.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/TestRoot.h"

namespace OwnersReadOnlyFilesTests {

using namespace FileTestSupport;
using GTestSupport::FileSystemKind;

namespace {

const char* const cOld = "the content before the call";
const DWORD cPlain = FILE_ATTRIBUTE_ARCHIVE;
const DWORD cReadOnly = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;
const FILETIME cCreated = {0x11111111, 0x01C00000};
const FILETIME cWritten = {0x22222222, 0x01D00000};

mode_t ModesOf(const std::u16string& inPath)
{
    struct stat fileStat;
    EXPECT_EQ(0, stat(Linux(inPath).c_str(), &fileStat));
    return fileStat.st_mode & 07777;
}

DWORD SetAttributes(const std::u16string& inFile, DWORD inAttributes)
{
    return ErrorOf(SetFileAttributesW(inFile.c_str(), inAttributes));
}

// Sets the creation and write times through a handle that may only write
// attributes; the times read back: the write time always, the creation
// time where attributes are kept (elsewhere the file system keeps its own).
DWORD SetTimes(const std::u16string& inFile, bool inKept)
{
    File file(inFile, FILE_WRITE_ATTRIBUTES, 0, OPEN_EXISTING);
    if (!file.IsOpen())
        return file.Error();
    const DWORD error = ErrorOf(SetFileTime(file.Handle(), &cCreated, nullptr, &cWritten));
    FILETIME created = {};
    FILETIME written = {};
    EXPECT_TRUE(GetFileTime(file.Handle(), &created, nullptr, &written));
    EXPECT_EQ(0, CompareFileTime(&cWritten, &written));
    EXPECT_EQ(inKept, CompareFileTime(&cCreated, &created) == 0);
    return error;
}

struct CallCase {
    const char* Name;
    mode_t Modes;  // of the file before the call, set by Linux
    DWORD (*Call)(const std::u16string& inFile, bool inKept);
    DWORD Kept;    // the attributes read after the call where attributes are kept
    DWORD Unkept;  // and where they are not
};

std::ostream& operator<<(std::ostream& ioStream, const CallCase& inCase)
{
    return ioStream << inCase.Name;
}

const CallCase cCalls[] = {
    {"ClearTheReadOnlyBit", 0644,
     [](const std::u16string& inFile, bool) {
         EXPECT_EQ(DWORD(ERROR_SUCCESS), SetAttributes(inFile, FILE_ATTRIBUTE_READONLY));
         const DWORD error = SetAttributes(inFile, FILE_ATTRIBUTE_NORMAL);
         File writer(inFile, GENERIC_WRITE, 0, OPEN_EXISTING);
         EXPECT_TRUE(writer.IsOpen()) << writer.Error();
         return error;
     },
     FILE_ATTRIBUTE_NORMAL, cPlain},
    {"HideAReadOnlyFile", 0644,
     [](const std::u16string& inFile, bool) {
         EXPECT_EQ(DWORD(ERROR_SUCCESS), SetAttributes(inFile, FILE_ATTRIBUTE_READONLY));
         return SetAttributes(inFile, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
     },
     FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, cReadOnly},
    {"SetTheTimesOfAReadOnlyFile", 0644,
     [](const std::u16string& inFile, bool inKept) {
         EXPECT_EQ(DWORD(ERROR_SUCCESS), SetAttributes(inFile, FILE_ATTRIBUTE_READONLY));
         return SetTimes(inFile, inKept);
     },
     FILE_ATTRIBUTE_READONLY, cReadOnly},
    // A file its modes keep from writing (read-only where no attributes are
    // kept): the owner lends herself write permission for the attribute
    // only, and the modes stay.
    {"MakeReadOnlyAndHideAFileNobodyMayWrite", 0444,
     [](const std::u16string& inFile, bool) {
         return SetAttributes(inFile, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
     },
     FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, cReadOnly},
    {"SetTheTimesOfAFileNobodyMayWrite", 0444, SetTimes, cPlain, cReadOnly},
    {"ClearTheReadOnlyBitOfAFileNobodyMayReadOrWrite", 0,
     [](const std::u16string& inFile, bool) {
         EXPECT_EQ(DWORD(ERROR_SUCCESS), SetAttributes(inFile, FILE_ATTRIBUTE_READONLY));
         return SetAttributes(inFile, FILE_ATTRIBUTE_NORMAL);
     },
     FILE_ATTRIBUTE_NORMAL, cPlain},
};

class Win32ShimOwnersReadOnlyFiles : public testing::TestWithParam<std::tuple<FileSystemKind, CallCase>> {};

TEST_P(Win32ShimOwnersReadOnlyFiles, TheOwnerSetsAttributesAndTimes)
{
    const FileSystemKind kind = std::get<0>(GetParam());
    const CallCase& call = std::get<1>(GetParam());
    const GTestSupport::FolderOnFileSystem folder(kind, TestFolder());
    if (folder.RanInChild())
        return;
    const bool kept = GTestSupport::KeepsAttributes(kind);
    const std::u16string file = MakeFile(folder.Path() + u"\\file.txt", cOld);
    ASSERT_TRUE(GTestSupport::SetModeWithoutLinks(Linux(file), call.Modes));
    EXPECT_EQ(DWORD(ERROR_SUCCESS), call.Call(file, kept));
    if (kept) {  // (where they are not, the read-only bit is in the modes)
        EXPECT_EQ(call.Modes, ModesOf(file));
    }
    // What the owner may read.
    ASSERT_TRUE(GTestSupport::SetModeWithoutLinks(Linux(file), ModesOf(file) | S_IRUSR));
    EXPECT_EQ(kept ? call.Kept : call.Unkept, GetFileAttributesW(file.c_str()));
    ASSERT_TRUE(GTestSupport::SetModeWithoutLinks(Linux(file), 0644));
    EXPECT_EQ(cOld, ReadLinuxFile(Linux(file)));
}

INSTANTIATE_TEST_SUITE_P(Calls, Win32ShimOwnersReadOnlyFiles,
                         testing::Combine(testing::ValuesIn(GTestSupport::cFileSystemKinds), testing::ValuesIn(cCalls)),
                         [](const testing::TestParamInfo<std::tuple<FileSystemKind, CallCase>>& inInfo) {
                             return std::string(GTestSupport::NameOf(std::get<0>(inInfo.param))) + "_" +
                                    std::get<1>(inInfo.param).Name;
                         });

// Where the program runs as root, the rows of the layer's calls on files and
// their attributes run again as an ordinary user.
TEST(Win32ShimFileCallsAsOrdinaryUser, TheRowsPassAsAUserWhomPermissionsBind)
{
    GTestSupport::ExpectTestsPassAsOrdinaryUser(
        "*Win32ShimOwnersReadOnlyFiles.*:*Win32ShimWithoutExtendedAttributes.*:Win32ShimFileAttributes.*:"
        "Win32ShimFileTimes.*:Win32ShimFileOps.*:Win32ShimFileOpen.*:*Win32ShimFileDisposition.*:"
        "Win32ShimFileIo.*:Win32ShimFileFind.*:Win32ShimSecurityFiles.*");
}

// Another user's read-only file stays refused: its read-only bit, its
// other attributes and its times. 0 when each call was refused with
// ERROR_ACCESS_DENIED, else the call's number.
int ChangeAnotherUsersFile(const std::u16string& inFile, bool inWithoutAttributes)
{
    if (inWithoutAttributes)
        Win32Shim::FailCallsFrom("ExtendedAttributes", 1, ERROR_NOT_SUPPORTED, "another users");
    if (SetAttributes(inFile, FILE_ATTRIBUTE_NORMAL) != ERROR_ACCESS_DENIED)
        return 1;
    if (SetAttributes(inFile, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN) != ERROR_ACCESS_DENIED)
        return 2;
    File opened(inFile, FILE_WRITE_ATTRIBUTES, 0, OPEN_EXISTING);
    if (!opened.IsOpen() || ErrorOf(SetFileTime(opened.Handle(), &cCreated, nullptr, nullptr)) != ERROR_ACCESS_DENIED)
        return 3;
    if (ErrorOf(SetFileTime(opened.Handle(), nullptr, nullptr, &cWritten)) != ERROR_ACCESS_DENIED)
        return 4;
    return 0;
}

// Arguments: the file's Linux path in a folder with a root for the layer,
// and "seam" where its folder is to keep no attributes.
G_TEST_CHILD(ChangeAnotherUsersReadOnlyFile)
{
    const std::string file = inArguments.at(0);
    const std::string folder = file.substr(0, file.rfind('/'));
    if (!GTestSupport::EnterMachineAs(folder + "/root", GTestSupport::cFirstOtherUser, "Other", 1, 022))
        return 100;
    return ChangeAnotherUsersFile(Win32Shim::ToWindowsPath(file), inArguments.at(1) == "seam");
}

class Win32ShimAnotherUsersReadOnlyFile : public testing::TestWithParam<const char*> {};

TEST_P(Win32ShimAnotherUsersReadOnlyFile, StaysRefused)
{
    const std::string whyNot = GTestSupport::WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << whyNot;
    // A folder every user reaches, holding a file of the second user that
    // nobody may write.
    const GTestSupport::FolderForEveryUser place("another users");
    const std::string& folder = place.Path();
    ASSERT_TRUE(GTestSupport::MakeFolderWithoutLinks((folder + "/root"), 0777));
    ASSERT_TRUE(GTestSupport::SetModeWithoutLinks((folder + "/root"), 0777));
    const std::string file = folder + "/file.txt";
    WriteLinuxFile(file, cOld);
    ASSERT_TRUE(
        GTestSupport::SetOwnerWithoutLinks(file, GTestSupport::cSecondOtherUser, GTestSupport::cSecondOtherUser));
    ASSERT_TRUE(GTestSupport::SetModeWithoutLinks(file, 0444));
    struct stat before;
    ASSERT_EQ(0, stat(file.c_str(), &before));

    EXPECT_EQ(0, GTestSupport::RunChild("ChangeAnotherUsersReadOnlyFile", {file, GetParam()}));
    struct stat after;
    ASSERT_EQ(0, stat(file.c_str(), &after));
    EXPECT_EQ(mode_t(0444), after.st_mode & 07777);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_GT(0, getxattr(file.c_str(), "user.win32shim.attributes", nullptr, 0));
    EXPECT_GT(0, getxattr(file.c_str(), "user.win32shim.created", nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(FileSystems, Win32ShimAnotherUsersReadOnlyFile, testing::Values("kept", "seam"),
                         [](const testing::TestParamInfo<const char*>& inInfo) {
                             return std::string(inInfo.param) == "seam" ? "WithoutAttributesBySeam" : "WithAttributes";
                         });

}  // namespace
}  // namespace OwnersReadOnlyFilesTests
