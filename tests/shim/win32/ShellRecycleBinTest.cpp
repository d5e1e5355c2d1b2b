// Deleting through the shell: SHFileOperationW to the recycle bin, and the
// recycle bin's query and emptying.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>
#include <sddl.h>
#include <shellapi.h>

#include "FileTestSupport.h"
#include "SecurityTestSupport.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimShell.h"

namespace ShellRecycleBinTests {

using namespace FileTestSupport;

namespace {

// The flags the file-system operations move to the recycle bin with.
const FILEOP_FLAGS cTrashFlags = 0x65C;

// Builds the name list that SHFileOperationW reads: a NUL after each name and one more to end the
// list, so {"a", "b"} becomes a, NUL, b, NUL, NUL.
int Delete(const std::vector<std::u16string>& inNames, FILEOP_FLAGS inFlags = cTrashFlags)
{
    std::u16string list;
    for (const std::u16string& name : inNames)
        list += name + u'\0';
    list += u'\0';
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    operation.fFlags = inFlags;
    // Starts as TRUE so that FALSE afterwards shows the call wrote it; this is expected of failing
    // calls too.
    operation.fAnyOperationsAborted = TRUE;
    const int result = SHFileOperationW(&operation);
    EXPECT_FALSE(operation.fAnyOperationsAborted);
    return result;
}

bool Exists(const std::u16string& inPath)
{
    return GetFileAttributesW(inPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::u16string> BinEntries(const std::u16string& inBin, char16_t inKind)
{
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW((inBin + u"\\*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::u16string name(data.cFileName);
        if (name.size() > 2 && name[0] == u'$' && name[1] == inKind)
            names.push_back(name);
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return names;
}

SHQUERYRBINFO Query(LPCWSTR inRoot)
{
    SHQUERYRBINFO info = {};
    info.cbSize = sizeof(info);
    EXPECT_EQ(SHQueryRecycleBinW(inRoot, &info), S_OK);
    return info;
}

// Each test starts with an empty recycle bin on C:.
class Win32ShimShellRecycleBin : public testing::Test {
protected:
    void SetUp() override
    {
        fBin = Win32Shim::RecycleBinFolder('C');
        ASSERT_FALSE(fBin.empty());
        // The result is not checked, because emptying a bin that is already empty returns
        // E_UNEXPECTED. The tests compare absolute item counts, so leftovers from earlier runs
        // would break them.
        SHEmptyRecycleBinW(nullptr, u"C:\\", SHERB_NOCONFIRMATION);
        fFolder = TestFolder();
    }

    std::u16string fBin;
    std::u16string fFolder;
};

TEST_F(Win32ShimShellRecycleBin, DeletedObjectsGoToTheUsersBinWithTheirRecords)
{
    const std::u16string file = MakeFile(fFolder + u"\\report.pdf", "12345");
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::u16string folder = fFolder + u"\\pages";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    MakeFile(folder + u"\\one.txt", "123");
    MakeFile(folder + u"\\two.txt", "4567");

    EXPECT_EQ(Delete({file}), 0);
    EXPECT_EQ(Delete({folder}), 0);
    EXPECT_FALSE(Exists(file));
    EXPECT_FALSE(Exists(folder));

    // The bin: hidden and system, named by the user's SID.
    const DWORD attributes = GetFileAttributesW(u"C:\\$Recycle.Bin");
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    const std::vector<BYTE> user = SecurityTestSupport::ProcessUserSid();
    EXPECT_EQ(fBin, u"C:\\$Recycle.Bin\\" + SecurityTestSupport::SidText(user.data()));

    const std::vector<std::u16string> objects = BinEntries(fBin, u'R');
    // Two deletions make two objects: the folder goes in whole, and its two files get no entries
    // of their own.
    ASSERT_EQ(objects.size(), 2u);
    const std::vector<std::u16string> records = BinEntries(fBin, u'I');
    ASSERT_EQ(records.size(), 2u);
    bool sawFile = false;
    for (const std::u16string& record : records) {
        // Version 2, size, time, path length with its NUL, the path.
        const std::string bytes = ReadLinuxFile(Linux(fBin + u"\\" + record));
        // The path follows a fixed part of 8 + 8 + 8 + 4 = 28 bytes and takes two bytes per UTF-16
        // unit. A path of 10 characters has length 11 with its NUL, so its record is 28 + 22 = 50
        // bytes. Checking the size first keeps the copies below inside the string.
        ASSERT_GE(bytes.size(), 28u);
        uint64_t version = 0, size = 0;
        uint32_t length = 0;
        std::memcpy(&version, bytes.data(), 8);
        std::memcpy(&size, bytes.data() + 8, 8);
        std::memcpy(&length, bytes.data() + 24, 4);
        ASSERT_EQ(bytes.size(), 28u + 2 * length);
        EXPECT_EQ(version, 2u);
        const std::u16string path(reinterpret_cast<const char16_t*>(bytes.data() + 28), length - 1);
        // A record and its object share the rest of their names after the kind letter, so
        // $Iabc.pdf belongs to $Rabc.pdf.
        const std::u16string object = u"$R" + record.substr(2);
        EXPECT_TRUE(Exists(fBin + u"\\" + object));
        if (path == file) {
            sawFile = true;
            EXPECT_EQ(size, 5u);
            EXPECT_EQ(object.substr(object.size() - 4), u".pdf");
            const DWORD kept = GetFileAttributesW((fBin + u"\\" + object).c_str());
            EXPECT_TRUE(kept & FILE_ATTRIBUTE_READONLY);
        } else {
            EXPECT_EQ(path, folder);
            // A folder's size is the sum of its files, 3 + 4 = 7; with the 5 bytes of the report,
            // the query below gives 12.
            EXPECT_EQ(size, 7u);
            EXPECT_TRUE(Exists(fBin + u"\\" + object + u"\\two.txt"));
        }
    }
    EXPECT_TRUE(sawFile);

    SHQUERYRBINFO info = Query(u"C:\\");
    EXPECT_EQ(info.i64NumItems, 2);
    EXPECT_EQ(info.i64Size, 12);
    EXPECT_EQ(Query(nullptr).i64NumItems, 2);

    EXPECT_EQ(SHEmptyRecycleBinW(nullptr, u"C:\\", SHERB_NOCONFIRMATION), S_OK);
    EXPECT_EQ(Query(u"C:\\").i64NumItems, 0);
    EXPECT_TRUE(BinEntries(fBin, u'I').empty());
    EXPECT_EQ(SHEmptyRecycleBinW(nullptr, u"C:\\", SHERB_NOCONFIRMATION), E_UNEXPECTED);
}

TEST_F(Win32ShimShellRecycleBin, NamesAreCheckedBeforeAnythingGoes)
{
    const std::u16string first = MakeFile(fFolder + u"\\first.txt", "12345");
    // The existing file comes first in the list, so deleting name by name would already have lost
    // it when the bad name is reached. The whole list has to be checked before the first move.
    EXPECT_EQ(Delete({first, fFolder + u"\\missing.txt"}), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Delete({first, fFolder + u"\\no\\such.txt"}), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(Delete({u"C:\\"}), DE_ROOTDIR);
    EXPECT_TRUE(Exists(first));
    EXPECT_EQ(Query(u"C:\\").i64NumItems, 0);

    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = u"\0";
    EXPECT_EQ(SHFileOperationW(&operation), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SHFileOperationW(nullptr), ERROR_INVALID_PARAMETER);
    const std::u16string list = first + u'\0' + u'\0';
    operation.pFrom = list.c_str();
    operation.pTo = u"C:\\elsewhere\0";
    operation.wFunc = FO_COPY;
    EXPECT_EQ(SHFileOperationW(&operation), ERROR_CALL_NOT_IMPLEMENTED);
    EXPECT_TRUE(Exists(first));
}

TEST_F(Win32ShimShellRecycleBin, WildcardsAndTheFlagsChooseWhatGoesWhere)
{
    MakeFile(fFolder + u"\\a.tmp", "12345");
    MakeFile(fFolder + u"\\b.tmp", "12345");
    MakeFile(fFolder + u"\\keep.txt", "12345");
    // This folder matches the pattern as well, so it is FOF_FILESONLY that keeps it in place.
    ASSERT_TRUE(CreateDirectoryW((fFolder + u"\\c.tmp").c_str(), nullptr));
    EXPECT_EQ(Delete({fFolder + u"\\*.tmp"}, cTrashFlags | FOF_FILESONLY), 0);
    EXPECT_FALSE(Exists(fFolder + u"\\a.tmp"));
    EXPECT_FALSE(Exists(fFolder + u"\\b.tmp"));
    EXPECT_TRUE(Exists(fFolder + u"\\c.tmp"));  // a folder: left alone
    EXPECT_TRUE(Exists(fFolder + u"\\keep.txt"));
    EXPECT_EQ(Query(u"C:\\").i64NumItems, 2);
    // A pattern that matches nothing is a success, unlike a plain name that is missing, which
    // gives ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(Delete({fFolder + u"\\*.none"}), 0);

    // Without FOF_ALLOWUNDO objects are deleted for good.
    EXPECT_EQ(Delete({fFolder + u"\\keep.txt", fFolder + u"\\c.tmp"}, cTrashFlags & ~FOF_ALLOWUNDO), 0);
    EXPECT_FALSE(Exists(fFolder + u"\\keep.txt"));
    EXPECT_FALSE(Exists(fFolder + u"\\c.tmp"));
    EXPECT_EQ(Query(u"C:\\").i64NumItems, 2);

    // What is deleted from the bin itself is gone for good.
    const std::vector<std::u16string> objects = BinEntries(fBin, u'R');
    ASSERT_FALSE(objects.empty());
    // Delete still passes FOF_ALLOWUNDO here, yet the object is not put back into the bin. The
    // count falling from 2 to 1 also shows that its record no longer counts.
    EXPECT_EQ(Delete({fBin + u"\\" + objects[0]}), 0);
    EXPECT_EQ(Query(u"C:\\").i64NumItems, 1);
}

TEST_F(Win32ShimShellRecycleBin, AnOpenFileStaysWhereItIs)
{
    const std::u16string file = MakeFile(fFolder + u"\\open.txt", "12345");
    // The handle shares reading but not deletion, so the file can be neither moved nor deleted
    // until it closes. The second Delete, after Close, shows that the handle was the cause.
    File holder(file, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_TRUE(holder.IsOpen());
    EXPECT_EQ(Delete({file}), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(Exists(file));
    holder.Close();
    EXPECT_EQ(Delete({file}), 0);
    EXPECT_FALSE(Exists(file));
}

// A folder holding links to a folder and to a file outside it, deleted for
// good, through the bin and its emptying, or given as the link itself: the
// links go, what they lead to keeps every file.
TEST_F(Win32ShimShellRecycleBin, LinksGoThemselvesAndWhatTheyLeadToStays)
{
    const std::u16string outside = fFolder + u"\\outside";
    ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr));
    MakeFile(outside + u"\\kept.txt", "12345");
    const struct {
        const char* fName;
        FILEOP_FLAGS fFlags;
        bool fLinkGiven;  // the link is the object deleted, not a folder holding it
    } cases[] = {
        {"for good", cTrashFlags & ~FOF_ALLOWUNDO, false},
        {"through the bin", cTrashFlags, false},
        {"the link itself, for good", cTrashFlags & ~FOF_ALLOWUNDO, true},
        {"the link itself, through the bin", cTrashFlags, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.fName);
        const std::u16string tree = fFolder + u"\\tree";
        ASSERT_TRUE(CreateDirectoryW(tree.c_str(), nullptr));
        std::filesystem::create_directory_symlink(Linux(outside), Linux(tree + u"\\folder link"));
        std::filesystem::create_symlink(Linux(outside + u"\\kept.txt"), Linux(tree + u"\\file link"));
        const std::u16string object = test.fLinkGiven ? tree + u"\\folder link" : tree;
        EXPECT_EQ(Delete({object}, test.fFlags), 0);
        // Going through the bin leaves one item to empty, so S_OK; deleting for good leaves the
        // bin empty, so E_UNEXPECTED. The return value thus tells which way the object went.
        EXPECT_EQ(SHEmptyRecycleBinW(nullptr, u"C:\\", SHERB_NOCONFIRMATION),
                  test.fFlags & FOF_ALLOWUNDO ? S_OK : E_UNEXPECTED);
        EXPECT_FALSE(LinuxExists(Linux(object)));
        EXPECT_EQ(ReadLinuxFile(Linux(outside + u"\\kept.txt")), "12345");
        // When the link itself was deleted, the tree and its file link are still there and must
        // go, or CreateDirectoryW would fail in the next round. remove_all does not follow links,
        // and a tree already gone is no error.
        std::filesystem::remove_all(Linux(tree));
    }
}

TEST_F(Win32ShimShellRecycleBin, VolumesOutsideTheLayerHaveNoBin)
{
    // Drive Z: is the Linux root: it has no recycle bin, so objects on it are deleted.
    EXPECT_EQ(Win32Shim::RecycleBinFolder('Z'), u"");
    // Turns the Linux path into a name on Z:, so /a/b.txt becomes Z:\a\b.txt. The file also lies
    // in the test folder on C:, so the empty bin there shows that the drive in the given name
    // decides.
    std::u16string file = u"Z:" + W(Linux(fFolder + u"\\outside.txt"));
    for (char16_t& c : file)
        if (c == u'/')
            c = u'\\';
    MakeFile(file, "12345");
    ASSERT_TRUE(LinuxExists(Linux(fFolder + u"\\outside.txt")));
    EXPECT_EQ(Delete({file}), 0);
    EXPECT_FALSE(Exists(file));
    EXPECT_EQ(Query(u"C:\\").i64NumItems, 0);
    // Query also expects S_OK, so a drive without a bin has to answer like an empty one, not with
    // an error.
    EXPECT_EQ(Query(u"Z:\\").i64NumItems, 0);
    EXPECT_EQ(Win32Shim::RecycleBinFolder('Q'), u"");  // no such drive
}

}  // namespace

}  // namespace ShellRecycleBinTests
