// Symbolic links on the Windows layer: a link is described as the link itself
// (a reparse point), never as its target, and removing it removes the link
// alone, as on Windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/shim/win32/FileTestSupport.h"
#include "tests/support/TestRoot.h"

namespace FileLinksTests {

using namespace FileTestSupport;

namespace {

enum class Target { File, Folder, Gone, Itself };

struct LinkCase {
    const char* fName;
    Target fTarget;
    DWORD fAttributes;  // what the link reports
};

void PrintTo(const LinkCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.fName;
}

// A folder with a link "link" to a file, to a folder (with a file in it) or
// to a name that does not exist; the target is held open without sharing
// meanwhile, as another program may hold it.
class Win32ShimFileLinks : public testing::TestWithParam<LinkCase> {
protected:
    void SetUp() override
    {
        fBase = TestFolder();
        fLink = fBase + u"\\link";
        switch (GetParam().fTarget) {
        case Target::File:
            fTarget = MakeFile(fBase + u"\\target.txt", "kept");
            MakeFile(fTarget + u":notes", "stream");
            fHeldFile = fTarget;
            break;
        case Target::Folder:
            fTarget = fBase + u"\\target";
            ASSERT_TRUE(CreateDirectoryW(fTarget.c_str(), nullptr));
            fHeldFile = MakeFile(fTarget + u"\\kept.txt", "kept");
            break;
        case Target::Gone:
            fTarget = fBase + u"\\gone";
            break;
        case Target::Itself:
            fTarget = fLink;
            break;
        }
        std::filesystem::create_symlink(Linux(fTarget), Linux(fLink));
    }

    // Whether the target is as SetUp made it.
    void ExpectTargetKept()
    {
        if (fHeldFile.empty())
            return;
        File file(fHeldFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
        EXPECT_EQ(file.Read(100), "kept");
        if (GetParam().fTarget == Target::File) {
            File stream(fTarget + u":notes", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
            EXPECT_EQ(stream.Read(100), "stream");
        }
    }

    std::u16string fBase;
    std::u16string fLink;
    std::u16string fTarget;
    std::u16string fHeldFile;  // the file SetUp made in or as the target; empty for a target that is none
};

TEST_P(Win32ShimFileLinks, TheLinkDescribesItselfInEveryQuery)
{
    const DWORD expected = GetParam().fAttributes;
    EXPECT_EQ(GetFileAttributesW(fLink.c_str()), expected);

    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(GetFileAttributesExW(fLink.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.dwFileAttributes, expected);
    EXPECT_EQ(data.nFileSizeLow, 0u);  // the link's own size, not its target's

    // The link itself, and the link among its folder's entries.
    WIN32_FIND_DATAW found = {};
    HANDLE search = FindFirstFileW(fLink.c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    EXPECT_EQ(found.dwFileAttributes, expected);
    EXPECT_EQ(found.dwReserved0, DWORD(IO_REPARSE_TAG_SYMLINK));
    EXPECT_EQ(found.nFileSizeLow, 0u);
    bool listed = false;
    search = FindFirstFileW((fBase + u"\\*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
        if (std::u16string(found.cFileName) == u"link") {
            listed = true;
            EXPECT_EQ(found.dwFileAttributes, expected);
            EXPECT_EQ(found.dwReserved0, DWORD(IO_REPARSE_TAG_SYMLINK));
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    EXPECT_TRUE(listed);
}

TEST_P(Win32ShimFileLinks, RemovingTheLinkRemovesItAloneByTheCallForItsKind)
{
    std::unique_ptr<File> held;
    if (!fHeldFile.empty()) {
        held.reset(new File(fHeldFile, GENERIC_READ, 0, OPEN_EXISTING));
        ASSERT_TRUE(held->IsOpen()) << held->Error();
    }
    const bool folderLink = GetParam().fTarget == Target::Folder;
    // The other kind's call refuses it, as for a folder and a file.
    if (folderLink)
        EXPECT_EQ(ErrorOf(DeleteFileW(fLink.c_str())), DWORD(ERROR_ACCESS_DENIED));
    else
        EXPECT_EQ(ErrorOf(RemoveDirectoryW(fLink.c_str())), DWORD(ERROR_DIRECTORY));
    EXPECT_TRUE(LinuxExists(Linux(fLink)));

    // The target's sharing does not bind the link.
    EXPECT_EQ(ErrorOf(folderLink ? RemoveDirectoryW(fLink.c_str()) : DeleteFileW(fLink.c_str())), DWORD(ERROR_SUCCESS));
    EXPECT_FALSE(LinuxExists(Linux(fLink)));
    held.reset();
    ExpectTargetKept();
}

INSTANTIATE_TEST_SUITE_P(
    Targets, Win32ShimFileLinks,
    testing::Values(LinkCase{"File", Target::File, FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE},
                    LinkCase{"Folder", Target::Folder, FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
                    LinkCase{"Gone", Target::Gone, FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE},
                    LinkCase{"Itself", Target::Itself, FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE}),
    [](const testing::TestParamInfo<LinkCase>& inInfo) { return std::string(inInfo.param.fName); });

// Opening through a link reaches its target, as on Windows; a path through a
// link that leads nowhere is not found, one through a loop of links cannot be
// resolved.
TEST(Win32ShimFileLinkTargets, OpeningThroughALinkReadsAndListsTheTarget)
{
    const std::u16string base = TestFolder();
    ASSERT_TRUE(CreateDirectoryW((base + u"\\target").c_str(), nullptr));
    MakeFile(base + u"\\target\\a.txt", "through");
    std::filesystem::create_symlink(Linux(base + u"\\target"), Linux(base + u"\\link"));
    File file(base + u"\\link\\a.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_EQ(file.Read(100), "through");
    WIN32_FIND_DATAW found = {};
    HANDLE search = FindFirstFileW((base + u"\\link\\*.txt").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    EXPECT_EQ(std::u16string(found.cFileName), u"a.txt");
    EXPECT_EQ(found.dwFileAttributes, DWORD(FILE_ATTRIBUTE_ARCHIVE));

    std::filesystem::create_symlink(Linux(base + u"\\gone"), Linux(base + u"\\dangling"));
    std::filesystem::create_symlink(Linux(base + u"\\loop"), Linux(base + u"\\loop"));
    EXPECT_EQ(GetFileAttributesW((base + u"\\dangling\\a.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW((base + u"\\loop\\a.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANT_RESOLVE_FILENAME));
    File loop(base + u"\\loop", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_EQ(loop.Error(), DWORD(ERROR_CANT_RESOLVE_FILENAME));
}

// A link moved to another volume is copied there and goes itself: its
// target, and the target's streams, stay.
TEST(Win32ShimFileLinkTargets, MovingALinkToAnotherVolumeLeavesTheTargetWhole)
{
    const std::u16string base = TestFolder();
    const std::string otherLinux = GTestSupport::PrivateRootFolder() + "/other volume of links";
    std::filesystem::remove_all(otherLinux);  // a copy left by an earlier run
    std::filesystem::create_directories(otherLinux);
    const std::u16string target = MakeFile(base + u"\\target.txt", "kept");
    MakeFile(target + u":notes", "stream");
    std::filesystem::create_symlink(Linux(target), Linux(base + u"\\link"));

    const std::u16string moved = Win32Shim::ToWindowsPath(otherLinux) + u"\\moved.txt";
    ASSERT_TRUE(MoveFileExW((base + u"\\link").c_str(), moved.c_str(), MOVEFILE_COPY_ALLOWED));
    EXPECT_FALSE(LinuxExists(Linux(base + u"\\link")));
    EXPECT_EQ(ReadLinuxFile(otherLinux + "/moved.txt"), "kept");
    File stream(target + u":notes", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_EQ(stream.Read(100), "stream");
}

}  // namespace

}  // namespace FileLinksTests
