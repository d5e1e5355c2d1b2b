// Path names of the Windows layer: normalisation, the current folder,
// case-insensitive and case-preserving lookup, long-path and UNC forms.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shim/Win32ShimFiles.h"
#include "tests/shim/win32/FileTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace FileNamesTests {

using namespace FileTestSupport;

namespace {

// Sets the layer's current folder for one test and restores it after.
class CurrentFolder {
public:
    // The old folder is read before the new one is set, because the destructor needs it to go
    // back. A refused set counts as a test failure but doesn't end the test, which then goes on in
    // the old folder.
    explicit CurrentFolder(const std::u16string& inFolder)
    {
        WCHAR buffer[1024];
        GetCurrentDirectoryW(1024, buffer);
        fOld = buffer;
        EXPECT_TRUE(SetCurrentDirectoryW(inFolder.c_str())) << GetLastError();
    }
    // The current folder is state of the whole process, so a folder left set here would change
    // what relative names mean in later tests.
    ~CurrentFolder() { SetCurrentDirectoryW(fOld.c_str()); }

private:
    std::u16string fOld;
};

// Returns the normalised name, or a text with the error code in angle brackets. That text can't
// equal an expected path, so a failed call shows up in the caller's comparison together with its
// code. Paths must fit 1024 characters, since a larger returned length is the size needed and not
// the number of characters written.
std::u16string FullPath(const std::u16string& inPath)
{
    WCHAR buffer[1024];
    const DWORD length = GetFullPathNameW(inPath.c_str(), 1024, buffer, nullptr);
    return length ? std::u16string(buffer, length) : u"<failed " + W(std::to_string(GetLastError())) + u">";
}

// Runs with base\sub as the current folder, so that relative names have a known anchor and ".."
// has a known parent to climb to.
TEST(Win32ShimFileNames, FullPathNamesNormaliseAsWindowsDoes)
{
    const std::u16string base = TestFolder();
    CreateDirectoryW((base + u"\\sub").c_str(), nullptr);
    // Must stay alive until the loop below is done, as the relative cases are resolved against it
    // when FullPath is called.
    CurrentFolder current(base + u"\\sub");
    const std::u16string parent = base;
    struct Case {
        std::u16string Path;
        std::u16string Expected;
    };
    const Case cases[] = {
        {u"C:\\a\\b\\..\\c", u"C:\\a\\c"},
        {u"C:/a/./b/", u"C:\\a\\b\\"},
        {u"C:\\a\\b. \\c...", u"C:\\a\\b\\c"},
        {u"C:\\a\\\\b", u"C:\\a\\b"},
        {u"C:\\..\\..", u"C:\\"},
        {u"rel\\x.txt", base + u"\\sub\\rel\\x.txt"},
        {u"..\\x", parent + u"\\x"},
        {u"\\top", u"C:\\top"},
        {u"C:x", base + u"\\sub\\x"},
        {u"D:x", u"D:\\x"},
        {u"\\\\srv\\share\\a\\..\\b", u"\\\\srv\\share\\b"},
        {u"\\\\srv\\share\\..\\..\\c", u"\\\\srv\\share\\c"},
        {u"\\\\?\\C:\\a\\..\\b", u"\\\\?\\C:\\a\\..\\b"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(FullPath(test.Path), test.Expected) << Win32Shim::ToUtf8(test.Path);
}

TEST(Win32ShimFileNames, FullPathNameReportsTheFilePartAndTheNeededLength)
{
    WCHAR buffer[64];
    LPWSTR filePart = nullptr;
    ASSERT_EQ(GetFullPathNameW(u"C:\\dir\\file.txt", 64, buffer, &filePart), 15u);
    ASSERT_NE(filePart, nullptr);
    EXPECT_EQ(std::u16string(filePart), u"file.txt");
    // A name that ends in a separator has no file part. The pointer still holds the value of the
    // call before, so the check for null shows that the call resets it.
    EXPECT_EQ(GetFullPathNameW(u"C:\\dir\\", 64, buffer, &filePart), 7u);
    EXPECT_EQ(filePart, nullptr);
    // Too small: the length with the terminator, nothing written.
    EXPECT_EQ(GetFullPathNameW(u"C:\\dir\\file.txt", 15, buffer, nullptr), 16u);
}

// The folders and the first files are made straight from Linux, so the layer has to find their
// spelling on the disk and can't know it from an earlier call of its own.
TEST(Win32ShimFileNames, LookupIgnoresCaseAndCreationKeepsTheGivenCase)
{
    const std::u16string base = TestFolder();
    const std::string linuxBase = Linux(base);
    std::filesystem::create_directories(linuxBase + "/Folder/Sub");
    WriteLinuxFile(linuxBase + "/Folder/Sub/Bar.txt", "bar");
    // The literal is split because a hex escape takes all hex digits that follow: unsplit,
    // "\x84bc" would be read as one oversized escape.
    WriteLinuxFile(linuxBase + "/Folder/\xC3\x84" "bc.txt", "umlaut");  // "Äbc.txt"

    File upper(base + u"\\FOLDER\\sub\\BAR.TXT", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_TRUE(upper.IsOpen()) << upper.Error();
    EXPECT_EQ(upper.Read(10), "bar");
    // The case rule goes beyond ASCII: the small letter U+00E4 asked for here has to match the
    // capital U+00C4 on the disk.
    EXPECT_NE(GetFileAttributesW((base + u"\\folder\\\u00E4BC.TXT").c_str()), INVALID_FILE_ATTRIBUTES);

    // New names keep the caller's spelling below the existing folders.
    File created(base + u"\\folder\\SUB\\NewFile.TXT", GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_TRUE(created.IsOpen()) << created.Error();
    // Checked through Linux, where case counts. A lookup through the layer would succeed for any
    // spelling and prove nothing about the name that was stored.
    EXPECT_TRUE(LinuxExists(linuxBase + "/Folder/Sub/NewFile.TXT"));
    ASSERT_TRUE(CreateDirectoryW((base + u"\\FOLDER\\NewDir").c_str(), nullptr));
    EXPECT_TRUE(LinuxExists(linuxBase + "/Folder/NewDir"));

    // Creating an existing name in another case finds the existing file.
    File again(base + u"\\FOLDER\\SUB\\newfile.txt", GENERIC_WRITE, FILE_SHARE_WRITE, CREATE_NEW);
    EXPECT_FALSE(again.IsOpen());
    // The first file is still open without any sharing at this point, yet the answer is that the
    // name exists and not that there is a sharing violation.
    EXPECT_EQ(again.Error(), DWORD(ERROR_FILE_EXISTS));
}

// Linux allows two names in one folder that differ only in case, which the layer has to tell apart
// although its own lookup ignores case.
TEST(Win32ShimFileNames, AnExactLinuxNameWinsOverOtherSpellings)
{
    const std::u16string base = TestFolder();
    WriteLinuxFile(Linux(base) + "/a.txt", "lower");
    WriteLinuxFile(Linux(base) + "/A.TXT", "upper");
    File lower(base + u"\\a.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    File upper(base + u"\\A.TXT", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    // Matches neither name exactly, so both are candidates. 'A' (0x41) sorts before 'a' (0x61),
    // which puts A.TXT ahead of a.txt.
    File other(base + u"\\A.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_EQ(lower.Read(10), "lower");
    EXPECT_EQ(upper.Read(10), "upper");
    EXPECT_EQ(other.Read(10), "upper");  // the first in byte order
}

// No name asked for below is spelled as on the disk, so an exact lookup fails and the outcome
// depends on comparing the entries of the folder.
TEST(Win32ShimFileNames, SpellingsFoundOnlyByAScanOfTheFolder)
{
    const std::u16string base = TestFolder();
    const std::string linuxBase = Linux(base);
    WriteLinuxFile(linuxBase + "/report.TXT", "report");
    WriteLinuxFile(linuxBase + "/Daten-\xC3\xBC.txt", "umlaut");  // "Daten-ü.txt"
    WriteLinuxFile(linuxBase + "/\xC4\xB1nfo.txt", "dotless");    // "ınfo.txt": its upcase is "INFO.TXT"
    struct Case {
        std::u16string Name;
        const char* Content;  // null: not found
    };
    // The misses fix the limits of a match. "report.tx" is too short, "report.txt2" too long and
    // "EPORT.TXT" lacks the first letter, so the whole name has to agree. "daten-u.txt" shows that
    // a letter without its umlaut is a different letter. Names are compared by their capitals,
    // which is why both "INFO.txt" and "info.txt" reach the dotless name.
    const Case cases[] = {
        {u"REPORT.txt", "report"},      {u"report.tx", nullptr},       {u"report.txt2", nullptr},
        {u"EPORT.TXT", nullptr},        {u"DATEN-\u00DC.TXT", "umlaut"}, {u"daten-u.txt", nullptr},
        {u"INFO.txt", "dotless"},       {u"info.txt", "dotless"},      {u"INF.TXT", nullptr},
    };
    for (const Case& test : cases) {
        File file(base + u"\\" + test.Name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        if (test.Content == nullptr) {
            EXPECT_FALSE(file.IsOpen()) << Win32Shim::ToUtf8(test.Name);
        } else {
            ASSERT_TRUE(file.IsOpen()) << Win32Shim::ToUtf8(test.Name);
            EXPECT_EQ(file.Read(10), test.Content) << Win32Shim::ToUtf8(test.Name);
        }
    }
}

// A missing name is looked up in an index of its folder: whatever changes
// the folder afterwards, outside the layer too, shows in the next lookup.
TEST(Win32ShimFileNames, OtherSpellingsFollowChangesMadeOutsideTheLayer)
{
    const std::u16string base = TestFolder();
    const std::string linuxBase = Linux(base);
    std::filesystem::create_directories(linuxBase + "/Top/Folder");
    for (int i = 0; i < 100; ++i)  // a folder large enough to be indexed
        WriteLinuxFile(linuxBase + "/Top/Folder/file" + std::to_string(i) + ".txt", "x");
    // Opens and closes the file within each call, so each check is a fresh lookup and no handle
    // stays open across the changes. The two folder names are in capitals too and need the same
    // kind of lookup. The longest content used here has 19 characters and fits the 20 that are
    // read.
    auto content = [&](const std::u16string& inName) {
        File file(base + u"\\TOP\\FOLDER\\" + inName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        return file.IsOpen() ? file.Read(20) : std::string("<missing>");
    };
    // This miss comes first on purpose: if the layer kept its answer, the file written next would
    // stay invisible.
    EXPECT_EQ(content(u"NEW.TXT"), "<missing>");
    WriteLinuxFile(linuxBase + "/Top/Folder/new.txt", "made outside");
    EXPECT_EQ(content(u"NEW.TXT"), "made outside");
    // One rename changes two answers: the old name has to vanish from the lookup and the new one
    // has to appear.
    std::filesystem::rename(linuxBase + "/Top/Folder/new.txt", linuxBase + "/Top/Folder/renamed.txt");
    EXPECT_EQ(content(u"NEW.TXT"), "<missing>");
    EXPECT_EQ(content(u"RENAMED.txt"), "made outside");
    // Now two names match "renamed.TXT" without being equal to it. 'R' sorts before 'r', so the
    // answer has to change to the newcomer although the earlier match still exists.
    WriteLinuxFile(linuxBase + "/Top/Folder/ReNamed.TXT", "first in byte order");
    EXPECT_EQ(content(u"renamed.TXT"), "first in byte order");
    // Both spellings have to go before the lookup may miss, since either one alone would still
    // match.
    std::filesystem::remove(linuxBase + "/Top/Folder/ReNamed.TXT");
    std::filesystem::remove(linuxBase + "/Top/Folder/renamed.txt");
    EXPECT_EQ(content(u"RENAMED.txt"), "<missing>");

    // The folder above is renamed and a new folder takes the old path.
    EXPECT_EQ(content(u"FILE7.TXT"), "x");
    // The entries of the inner folder don't change here, only the name of its parent. An index
    // remembered for the path alone would go on answering with the files that now lie below Moved.
    std::filesystem::rename(linuxBase + "/Top", linuxBase + "/Moved");
    std::filesystem::create_directories(linuxBase + "/Top/Folder");
    WriteLinuxFile(linuxBase + "/Top/Folder/Other.txt", "new folder");
    // file7.txt moved away with the old folder, so finding it here would mean that the old index
    // was still in use.
    EXPECT_EQ(content(u"FILE7.TXT"), "<missing>");
    EXPECT_EQ(content(u"OTHER.TXT"), "new folder");
}

// Renames as another process makes them: "rename" (rename(2)) or "exchange"
// (renameat2 with RENAME_EXCHANGE, both names in one call) of two Linux
// paths. Exit codes: 0 done, 1 the call failed.
G_TEST_CHILD(RenameLinuxNames)
{
    const char* from = inArguments[1].c_str();
    const char* to = inArguments[2].c_str();
    // The exchange swaps two existing names in one step, so neither is missing at any moment. The
    // plain rename below replaces the target if there is one.
    if (inArguments[0] == "exchange")
        return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0 ? 0 : 1;
    return rename(from, to) == 0 ? 0 : 1;
}

// A change another process makes to an indexed folder ("Folder"; "Outside"
// is a small folder beside it), and what lookups in other spellings find in
// the folder afterwards.
struct IndexedChangeCase {
    const char* Name;
    std::vector<std::pair<const char*, const char*>> Files;  // path below the test folder, content
    // The operation's two paths, like those of the files above, are relative to the test folder;
    // the test puts the Linux path in front.
    const char* Operation;                                   // for RenameLinuxNames
    const char* From;
    const char* To;
    std::vector<std::pair<std::u16string, const char*>> Found;  // name in Folder, content (null: missing)
};

// In "Exchange" the set of names stays the same and just the contents show the change. In "MoveIn"
// and "MoveOut" one end of the rename lies outside the indexed folder. The first member becomes
// part of the test's name, so it has to be unique and made of letters, digits or underscores.
const IndexedChangeCase cIndexedChangeCases[] = {
    {"Rename", {{"Folder/old.txt", "old"}}, "rename", "Folder/old.txt", "Folder/new.txt",
     {{u"OLD.TXT", nullptr}, {u"NEW.TXT", "old"}}},
    {"RenameOverAnExistingName", {{"Folder/a.txt", "a"}, {"Folder/b.txt", "b"}}, "rename", "Folder/a.txt",
     "Folder/b.txt", {{u"A.TXT", nullptr}, {u"B.TXT", "a"}}},
    {"Exchange", {{"Folder/a.txt", "a"}, {"Folder/b.txt", "b"}}, "exchange", "Folder/a.txt", "Folder/b.txt",
     {{u"A.TXT", "b"}, {u"B.TXT", "a"}}},
    {"CaseOnlyRename", {{"Folder/case.txt", "case"}}, "rename", "Folder/case.txt", "Folder/Case.TXT",
     {{u"CASE.TXT", "case"}, {u"case.Txt", "case"}}},
    {"MoveIn", {{"Outside/in.txt", "in"}}, "rename", "Outside/in.txt", "Folder/in.txt", {{u"IN.TXT", "in"}}},
    {"MoveOut", {{"Folder/out.txt", "out"}}, "rename", "Folder/out.txt", "Outside/out.txt",
     {{u"OUT.TXT", nullptr}}},
};

// GoogleTest finds this by argument lookup when it prints a parameter. Without it, a failure would
// show the raw bytes of the struct.
void PrintTo(const IndexedChangeCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.Name;
}

class Win32ShimFolderIndex : public testing::TestWithParam<IndexedChangeCase> {};

TEST_P(Win32ShimFolderIndex, LookupsInOtherSpellingsFollowAChangeOfAnotherProcess)
{
    const IndexedChangeCase& test = GetParam();
    const std::u16string base = TestFolder();
    const std::string linuxBase = Linux(base);
    std::filesystem::create_directories(linuxBase + "/Folder");
    std::filesystem::create_directories(linuxBase + "/Outside");
    for (int i = 0; i < 100; ++i)  // a folder large enough to be indexed
        WriteLinuxFile(linuxBase + "/Folder/file" + std::to_string(i) + ".txt", "x");
    // The files of the case have to be there before the first lookup, so that the index starts
    // with them and the child's change makes it outdated.
    for (const auto& file : test.Files)
        WriteLinuxFile(linuxBase + "/" + file.first, file.second);
    auto content = [&](const std::u16string& inName) {
        File file(base + u"\\FOLDER\\" + inName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        return file.IsOpen() ? file.Read(20) : std::string("<missing>");
    };
    // The first lookup of a missing spelling scans the folder and indexes it.
    ASSERT_EQ(content(u"FILE7.TXT"), "x");

    // The child has ended by the time its exit code is compared, so the change is complete before
    // the lookups start. A failed rename ends the test here instead of showing up as a wrong
    // lookup.
    ASSERT_EQ(GTestSupport::RunChild("RenameLinuxNames", {test.Operation, linuxBase + "/" + test.From,
                                                          linuxBase + "/" + test.To}),
              0);
    for (const auto& found : test.Found) {
        SCOPED_TRACE(Win32Shim::ToUtf8(found.first));
        // A null content stands for the text that the lambda returns when the file can't be
        // opened, so hits and misses share one comparison.
        EXPECT_EQ(content(found.first), found.second ? found.second : "<missing>");
    }
    // An entry that the change didn't touch has to be found still, which an index that lost its
    // other names would fail.
    EXPECT_EQ(content(u"FILE7.TXT"), "x");
}

INSTANTIATE_TEST_SUITE_P(Changes, Win32ShimFolderIndex, testing::ValuesIn(cIndexedChangeCases),
                         [](const testing::TestParamInfo<IndexedChangeCase>& inInfo) { return inInfo.param.Name; });

// Creates the names "name-<i>.txt" (0 <= i < count) in a folder as another
// process creates them in the other case at the same moment, once the file
// "go" is there: inArguments folder (Windows path, UTF-8), "file" or
// "folder", "lower" or "upper", count, and the Linux file that gets one
// character per name: '1' made here, '0' told it exists, 'x' another error.
G_TEST_CHILD(CreateNamesInOneCase)
{
    const std::u16string folder = W(inArguments[0]);
    const bool files = inArguments[1] == "file";
    const bool upper = inArguments[2] == "upper";
    const int count = std::stoi(inArguments[3]);
    const GTestSupport::Deadline deadline;
    // Both children wait for the same file, as otherwise the one that starts first could be
    // through with its names before the other begins. A child that waits too long returns 2, which
    // the parent takes as a failure.
    while (!LinuxExists(Linux(folder + u"\\go"))) {
        if (deadline.Passed())
            return 2;
        usleep(100);
    }
    std::string results;
    for (int i = 0; i < count; ++i) {
        // For i = 7 this gives "NAME-7.TXT" in one child and "name-7.txt" in the other.
        const std::u16string name = W((upper ? "NAME-" : "name-") + std::to_string(i) + (upper ? ".TXT" : ".txt"));
        const std::u16string path = folder + u"\\" + name;
        if (files) {
            // The file is open without sharing until the end of this step. If the other child
            // tries the name in that time, it still has to hear that the name exists; a sharing
            // violation would be noted as 'x'.
            File file(path, GENERIC_WRITE, 0, CREATE_NEW);
            results += file.IsOpen() ? '1' : file.Error() == ERROR_FILE_EXISTS ? '0' : 'x';
        } else {
            // Folders report an existing name with another code than files do:
            // ERROR_ALREADY_EXISTS here, ERROR_FILE_EXISTS above.
            const DWORD error = ErrorOf(CreateDirectoryW(path.c_str(), nullptr));
            results += error == ERROR_SUCCESS ? '1' : error == ERROR_ALREADY_EXISTS ? '0' : 'x';
        }
    }
    // Written once, after the last name, and by the parent's choice of path outside the folder
    // under test, so it doesn't disturb the count of entries there.
    WriteLinuxFile(inArguments[4], results);
    return 0;
}

// "Create new" is one step across spellings, as on Windows: of two processes
// creating the same names at once, one in small letters and one in
// capitals, exactly one makes each name and the other is told it exists.
class Win32ShimCreateNew : public testing::TestWithParam<const char*> {};

// The parameter is passed on to both children and decides whether they create files or folders.
TEST_P(Win32ShimCreateNew, IsExclusiveAcrossSpellingsBetweenProcesses)
{
    const int cCount = 2000;
    const std::u16string base = TestFolder();
    const std::string linuxBase = Linux(base);
    std::filesystem::create_directories(linuxBase + "/Names");
    const std::string baseText = Win32Shim::ToUtf8(base);
    const std::vector<pid_t> children = {
        GTestSupport::StartChild("CreateNamesInOneCase", {baseText + "\\Names", GetParam(), "lower",
                                                          std::to_string(cCount), linuxBase + "/lower"}),
        GTestSupport::StartChild("CreateNamesInOneCase", {baseText + "\\Names", GetParam(), "upper",
                                                          std::to_string(cCount), linuxBase + "/upper"})};
    const GTestSupport::ChildScope scope(children);
    // The starting signal. It is given after both children have been started and lies in the
    // folder they fill, so the count at the end has to leave it out.
    WriteLinuxFile(linuxBase + "/Names/go", "");
    ASSERT_EQ(GTestSupport::WaitChildren(children), (std::vector<int>{0, 0}));
    // May be read only after the children have ended, because each writes its results as its last
    // act.
    const std::string lower = ReadLinuxFile(linuxBase + "/lower");
    const std::string upper = ReadLinuxFile(linuxBase + "/upper");
    // The loop below indexes both texts by the same number, so their lengths have to be right
    // before it runs.
    ASSERT_EQ(lower.size(), size_t(cCount));
    ASSERT_EQ(upper.size(), size_t(cCount));
    int bothMade = 0, noneMade = 0;
    for (int i = 0; i < cCount; ++i) {
        // One character from each child: "10" and "01" are the good outcomes. "11" raises both
        // counters, while "00" or a pair with an 'x' raises only the second.
        const std::string pair = {lower[i], upper[i]};
        bothMade += pair == "11";
        noneMade += pair != "10" && pair != "01";
    }
    EXPECT_EQ(bothMade, 0) << "names made in both spellings";
    EXPECT_EQ(noneMade, 0) << "names not made by exactly one process";
    size_t entries = 0;
    // A second check that doesn't rely on what the children reported: a name made in both
    // spellings would be two entries on Linux and push the count over 2000.
    for (const auto& entry : std::filesystem::directory_iterator(linuxBase + "/Names"))
        entries += entry.path().filename() != "go";
    EXPECT_EQ(entries, size_t(cCount));
}

INSTANTIATE_TEST_SUITE_P(Kinds, Win32ShimCreateNew, testing::Values("file", "folder"),
                         [](const testing::TestParamInfo<const char*>& inInfo) {
                             return std::string(inInfo.param) == "file" ? "Files" : "Folders";
                         });

TEST(Win32ShimFileNames, MissingObjectsAndBadNamesGiveWindowsErrors)
{
    const std::u16string base = TestFolder();
    WriteLinuxFile(Linux(base) + "/file.txt", "x");
    struct Case {
        std::u16string Path;
        DWORD Error;
    };
    // A missing last part is a missing file, a missing part before it a missing path. A file used
    // as a folder counts as a missing path as well, but a file name with a closing separator is an
    // invalid name.
    const Case cases[] = {
        {base + u"\\missing.txt", ERROR_FILE_NOT_FOUND},
        {base + u"\\missing\\x.txt", ERROR_PATH_NOT_FOUND},
        {base + u"\\file.txt\\x", ERROR_PATH_NOT_FOUND},
        {base + u"\\file.txt\\", ERROR_INVALID_NAME},
        {base + u"\\bad|name", ERROR_INVALID_NAME},
        {base + u"\\what?.txt", ERROR_INVALID_NAME},
        {u"Q:\\x", ERROR_PATH_NOT_FOUND},
        {u"", ERROR_PATH_NOT_FOUND},
        {u"\\\\nosuchserver\\share\\x", ERROR_BAD_NETPATH},
    };
    for (const Case& test : cases) {
        // Cleared so that a code left over from the case before can't pass for this one;
        // neighbouring cases expect the same error.
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesW(test.Path.c_str()), INVALID_FILE_ATTRIBUTES) << Win32Shim::ToUtf8(test.Path);
        EXPECT_EQ(GetLastError(), test.Error) << Win32Shim::ToUtf8(test.Path);
    }
    EXPECT_EQ(GetFileAttributesW(nullptr), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(Win32ShimFileNames, LongPathPrefixesAndSharesReachTheSameFiles)
{
    const std::u16string base = TestFolder();
    WriteLinuxFile(Linux(base) + "/f.txt", "drive");
    // The prefix switches off the normalising of the name, as the test of full names shows, but
    // not the lookup without regard to case: F.TXT still finds f.txt.
    File prefixed(u"\\\\?\\" + base + u"\\F.TXT", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_EQ(prefixed.Read(10), "drive");

    // Gives the Linux folder that stands for the share. The test fills it directly and then
    // reaches the same file through two UNC forms.
    const std::string share = Win32Shim::UncShareFolder("Server1", "Data");
    std::filesystem::create_directories(share + "/Docs");
    WriteLinuxFile(share + "/Docs/report.txt", "share");
    File unc(u"\\\\SERVER1\\data\\docs\\Report.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_EQ(unc.Read(10), "share");
    // In the prefixed form, "UNC\" takes the place of the two leading backslashes of \\server1.
    File uncPrefixed(u"\\\\?\\UNC\\server1\\Data\\Docs\\report.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_EQ(uncPrefixed.Read(10), "share");
    EXPECT_EQ(GetFileAttributesW(u"\\\\server1\\nosuchshare\\x"), INVALID_FILE_ATTRIBUTES);
    // The server is known here and just the share is missing, hence another code than the
    // ERROR_BAD_NETPATH of an unknown server.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_NET_NAME));
}

TEST(Win32ShimFileNames, TheCurrentFolderAnchorsRelativePaths)
{
    const std::u16string base = TestFolder();
    CreateDirectoryW((base + u"\\Work").c_str(), nullptr);
    WriteLinuxFile(Linux(base) + "/plain.txt", "x");
    {
        // Set in another case than on the disk and with a closing separator, to see which of the
        // two the layer keeps.
        CurrentFolder current(base + u"\\work\\");
        WCHAR buffer[512];
        const DWORD length = GetCurrentDirectoryW(512, buffer);
        // The separator is dropped, but the spelling is the caller's "work" and not the "Work" on
        // the disk.
        EXPECT_EQ(std::u16string(buffer, length), base + u"\\work");
        // With too small a buffer the result includes the terminator, so it is one more than the
        // length returned on success.
        EXPECT_EQ(GetCurrentDirectoryW(2, buffer), length + 1);

        File relative(u"note.txt", GENERIC_WRITE, 0, CREATE_NEW);
        EXPECT_TRUE(relative.IsOpen());
        // The file has to land in the existing "Work"; a second folder named "work" would be a
        // separate one on Linux.
        EXPECT_TRUE(LinuxExists(Linux(base) + "/Work/note.txt"));
        EXPECT_NE(GetFileAttributesW(u"..\\plain.txt"), INVALID_FILE_ATTRIBUTES);
    }
    // The block above has ended, so the old folder is back before these two calls, which are
    // expected to fail and change nothing.
    EXPECT_EQ(ErrorOf(SetCurrentDirectoryW((base + u"\\plain.txt").c_str())), DWORD(ERROR_DIRECTORY));
    EXPECT_EQ(ErrorOf(SetCurrentDirectoryW((base + u"\\missing").c_str())), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(Win32ShimFileNames, LongAndShortNamesAreTheGivenNamesOfExistingObjects)
{
    const std::u16string base = TestFolder();
    WriteLinuxFile(Linux(base) + "/A Long File Name.text", "x");
    // Spelled differently from the disk, so the checks below can tell the given name from the
    // stored one.
    const std::u16string path = base + u"\\a long file name.TEXT";
    WCHAR buffer[512];
    // No shortened form is made up: the short name is the given path in the caller's spelling,
    // just as the long name is.
    EXPECT_EQ(GetShortPathNameW(path.c_str(), buffer, 512), path.size());
    EXPECT_EQ(std::u16string(buffer), path);
    EXPECT_EQ(GetLongPathNameW(path.c_str(), buffer, 512), path.size());
    EXPECT_EQ(GetLongPathNameW(path.c_str(), buffer, 3), path.size() + 1);
    // Although the given name is simply handed back, the object has to exist; for a missing one
    // the result is 0.
    EXPECT_EQ(GetLongPathNameW((base + u"\\missing").c_str(), buffer, 512), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

}  // namespace

}  // namespace FileNamesTests
