// Symbolic links on the Windows layer: a link is described as the link itself
// (a reparse point), never as its target, and removing it removes the link
// alone, as on Windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/shim/win32/FileTestSupport.h"
#include "tests/support/OtherFileSystem.h"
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

// A link moved is the link itself, on its volume and to another one (on
// another file system): it arrives leading where it led, as a link of its
// kind, and its target is neither read nor held up by its sharing. Between
// volumes the move needs MOVEFILE_COPY_ALLOWED, replaces only when asked,
// and a link to a folder replaces no file, as a folder does not.
TEST_P(Win32ShimFileLinks, MovingTheLinkMovesItAloneAlsoToAnotherFileSystem)
{
    GTestSupport::OtherFileSystemFolder other;
    if (other.Linux().empty())
        GTEST_SKIP() << other.WhyNot();
    std::unique_ptr<File> held;
    if (!fHeldFile.empty()) {
        held.reset(new File(fHeldFile, GENERIC_READ, 0, OPEN_EXISTING));
        ASSERT_TRUE(held->IsOpen()) << held->Error();
    }
    const std::filesystem::path text = std::filesystem::read_symlink(Linux(fLink));
    const bool folderLink = GetParam().fTarget == Target::Folder;
    auto expectLinkAt = [&](const std::u16string& inPath) {
        const std::string linux = Linux(inPath);
        ASSERT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(linux))) << linux;
        EXPECT_EQ(std::filesystem::read_symlink(linux), text);
        EXPECT_EQ(GetFileAttributesW(inPath.c_str()) & FILE_ATTRIBUTE_DIRECTORY,
                  GetParam().fAttributes & FILE_ATTRIBUTE_DIRECTORY);
    };

    const std::u16string renamed = fBase + u"\\renamed";
    ASSERT_TRUE(MoveFileW(fLink.c_str(), renamed.c_str())) << GetLastError();
    expectLinkAt(renamed);

    const std::u16string moved = other.Windows() + u"\\moved";
    const std::u16string taken = MakeFile(other.Windows() + u"\\taken.txt", "taken");
    EXPECT_EQ(ErrorOf(MoveFileExW(renamed.c_str(), moved.c_str(), 0)), DWORD(ERROR_NOT_SAME_DEVICE));
    EXPECT_EQ(ErrorOf(MoveFileW(renamed.c_str(), taken.c_str())), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(ReadLinuxFile(Linux(taken)), "taken");
    ASSERT_TRUE(MoveFileW(renamed.c_str(), moved.c_str())) << GetLastError();
    EXPECT_FALSE(LinuxExists(Linux(renamed)));
    expectLinkAt(moved);

    // Back onto a file of the first volume.
    const std::u16string back = MakeFile(fBase + u"\\back.txt", "back");
    const DWORD replaced = ErrorOf(MoveFileExW(moved.c_str(), back.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING));
    if (folderLink) {
        EXPECT_EQ(replaced, DWORD(ERROR_ACCESS_DENIED));
        EXPECT_EQ(ReadLinuxFile(Linux(back)), "back");
        expectLinkAt(moved);
    } else {
        EXPECT_EQ(replaced, DWORD(ERROR_SUCCESS));
        EXPECT_FALSE(LinuxExists(Linux(moved)));
        expectLinkAt(back);
    }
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

// A link moved onto what it leads to meets another item there, not another
// name of its own: the move is refused, and the target stays as it was.
TEST(Win32ShimFileLinkTargets, MovingALinkOntoItsTargetKeepsTheTarget)
{
    const std::u16string base = TestFolder();
    const std::u16string file = MakeFile(base + u"\\target.txt", "kept");
    const std::u16string folder = base + u"\\target";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    for (const std::u16string& target : {file, folder}) {
        const std::u16string link = base + u"\\link";
        std::filesystem::create_symlink(Linux(target), Linux(link));
        EXPECT_EQ(ErrorOf(MoveFileW(link.c_str(), target.c_str())), DWORD(ERROR_ALREADY_EXISTS));
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(Linux(link))));
        EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::symlink_status(Linux(target))));
        std::filesystem::remove(Linux(link));
    }
    EXPECT_EQ(ReadLinuxFile(Linux(file)), "kept");
}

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

}  // namespace

}  // namespace FileLinksTests
