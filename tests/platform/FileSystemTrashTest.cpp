// PWin32FileSystemImp::MoveFileToTrash and MoveFolderToTrash: the recycle
// bin of the volume, or deletion where the volume has none.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <windows.h>
#include <shellapi.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/GMessageIDs.h"
#include "core/GString.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemImp.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimShell.h"
#include "tests/platform/FileSystemTestSupport.h"

namespace {
namespace FileSystemTrashTestLocal {

using namespace FileSystemTestSupport;
// Moves files, folders and shortcuts to the trash and checks the result from outside, by asking
// the shell how many objects the bin holds and by reading the deleted files back from the bin's
// folder. The bin is not emptied between tests, so each test compares the count with the one it
// took at its start and looks for a text of its own among the contents. The last test adds a drive
// without a bin and must put the settings back itself.
typedef PWin32FileSystemImp FS;

// The objects in the user's recycle bin of drive C:.
int64_t ItemsInBin()
{
    SHQUERYRBINFO info = {};
    // The shell reads cbSize to learn which size of structure it was given, so it has to be set
    // before the call.
    info.cbSize = sizeof(info);
    if (FAILED(SHQueryRecycleBinW(u"C:\\", &info)))
        return -1;
    // A folder counts as one object however much it contains.
    return info.i64NumItems;
}

// The contents of the deleted objects in the bin ("$R..." entries that are
// files), in no particular order.
std::vector<std::string> DeletedFileContents()
{
    std::vector<std::string> contents;
    const std::u16string bin = Win32Shim::RecycleBinFolder('C');
    WIN32_FIND_DATAW data = {};
    // In the bin's folder the "$R" entries hold the deleted data, while matching "$I" entries only
    // describe it; the pattern leaves those out.
    const HANDLE search = FindFirstFileW((bin + u"\\$R*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return contents;
    // The first match is already in data when the search opens, so the body runs once before
    // FindNextFileW is asked for more.
    do {
        // A trashed folder has an "$R" entry too, but no content to read as a file.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            GPathName path;
            path.SetNativePathString(GStringTestSupport::U16(bin + u"\\" + data.cFileName));
            contents.push_back(ContentOf(path));
        }
    } while (FindNextFileW(search, &data));
    // A search handle is closed with FindClose, not with CloseHandle.
    FindClose(search);
    return contents;
}

bool Contains(const std::vector<std::string>& inList, const std::string& inItem)
{
    for (const std::string& item : inList)
        if (item == inItem)
            return true;
    return false;
}

class FileSystemTrashTest : public FileSystemTestBase {};

TEST_F(FileSystemTrashTest, AFileGoesToTheRecycleBin)
{
    const int64_t before = ItemsInBin();
    MakeFile(At("a.txt"), "trashed file 1");
    FS::MoveFileToTrash(At("a.txt"));
    EXPECT_FALSE(Exists(At("a.txt")));
    EXPECT_EQ(ItemsInBin(), before + 1);
    EXPECT_TRUE(Contains(DeletedFileContents(), "trashed file 1"));
}

TEST_F(FileSystemTrashTest, AReadOnlyFileGoesAsWell)
{
    const int64_t before = ItemsInBin();
    MakeFile(At("locked.txt"), "trashed file 2");
    // The attribute is set after the content is written, since a read-only file could not be
    // filled any more.
    AddAttributes(At("locked.txt"), FILE_ATTRIBUTE_READONLY);
    FS::MoveFileToTrash(At("locked.txt"));
    EXPECT_FALSE(Exists(At("locked.txt")));
    EXPECT_EQ(ItemsInBin(), before + 1);
}

TEST_F(FileSystemTrashTest, AFolderGoesWithItsContent)
{
    const int64_t before = ItemsInBin();
    MakeFolder(At("folder"));
    MakeFolder(At("folder/inner"));
    MakeFile(At("folder/inner/b.txt"));
    FS::MoveFolderToTrash(At("folder"));
    EXPECT_FALSE(Exists(At("folder")));
    EXPECT_EQ(ItemsInBin(), before + 1);  // one object: the folder
}

TEST_F(FileSystemTrashTest, TwoObjectsOfOneNameAreBothKept)
{
    const int64_t before = ItemsInBin();
    MakeFile(At("same.txt"), "trashed first");
    FS::MoveFileToTrash(At("same.txt"));
    // The first file has left the folder, so its name is free again. Different texts show that the
    // second deletion did not overwrite the first in the bin.
    MakeFile(At("same.txt"), "trashed second");
    FS::MoveFileToTrash(At("same.txt"));
    EXPECT_EQ(ItemsInBin(), before + 2);
    const std::vector<std::string> contents = DeletedFileContents();
    EXPECT_TRUE(Contains(contents, "trashed first"));
    EXPECT_TRUE(Contains(contents, "trashed second"));
}

TEST_F(FileSystemTrashTest, AShortcutGoesItselfAndItsTargetStays)
{
    MakeFile(At("target.txt"), "target");
    MakeAlias(At("link.lnk"), At("target.txt"));
    FS::MoveFileToTrash(At("link.lnk"));
    EXPECT_FALSE(Exists(At("link.lnk")));
    // The content is compared, not just the file's presence, so a target replaced or emptied would
    // be noticed too.
    EXPECT_EQ(ContentOf(At("target.txt")), "target");
}

TEST_F(FileSystemTrashTest, AMissingObjectIsAShellError)
{
    EXPECT_EQ(ThrownID([&] { FS::MoveFileToTrash(At("missing.txt")); }), GMessageIDs::cWin32ShellError);
    EXPECT_EQ(ThrownID([&] { FS::MoveFolderToTrash(At("missing")); }), GMessageIDs::cWin32ShellError);
    const std::string description = FullDescriptionOf([&] { FS::MoveFileToTrash(At("missing.txt")); });
    EXPECT_NE(description.find("missing.txt"), std::string::npos) << description;
}

// A volume outside the layer's own folders has no recycle bin: the object is
// deleted.
TEST_F(FileSystemTrashTest, WithoutARecycleBinTheObjectIsDeleted)
{
    // Outside the layer's root, which is the test's: a folder made fresh in TMPDIR.
    std::string outside = std::filesystem::temp_directory_path().string() + "/trash-volume-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and outside holds the real name afterwards.
    ASSERT_NE(mkdtemp(&outside[0]), nullptr);
    const Win32Shim::Settings saved = Win32Shim::GetSettings();
    Win32Shim::Settings settings = saved;
    settings.Drives.push_back({'T', outside});
    Win32Shim::SetSettings(settings);

    // ItemsInBin asks about drive C:, so an unchanged count shows that the file was not put into
    // that drive's bin instead.
    const int64_t before = ItemsInBin();
    MakeFile(GPathName("T:/gone.txt"));
    FS::MoveFileToTrash(GPathName("T:/gone.txt"));
    EXPECT_FALSE(Exists(GPathName("T:/gone.txt")));
    // The same file is looked up by its path in the underlying file system, independently of the
    // layer.
    EXPECT_FALSE(std::filesystem::exists(outside + "/gone.txt"));
    EXPECT_EQ(ItemsInBin(), before);
    EXPECT_TRUE(Win32Shim::RecycleBinFolder('T').empty());

    // Drive T: is taken out of the settings before the folder behind it is removed. The checks
    // above are EXPECTs, which carry on after a failure, so the cleanup is reached then as well.
    Win32Shim::SetSettings(saved);
    std::error_code ignored;
    // With an error code passed in, a failed removal does not throw and so does not fail the test.
    std::filesystem::remove_all(outside, ignored);
}

}  // namespace FileSystemTrashTestLocal
}  // namespace
