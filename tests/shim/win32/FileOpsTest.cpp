// Creating, removing, moving and copying through the Windows layer, with
// Windows' rules for read-only, hidden and open objects and for volumes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/shim/win32/FileTestSupport.h"
#include "tests/support/TestRoot.h"

namespace FileOpsTests {

using namespace FileTestSupport;

namespace {

// Writes the file from Linux, then gives it the attributes through the layer.
void MakeLinuxFile(const std::u16string& inPath, const std::string& inContent, DWORD inAttributes = 0)
{
    WriteLinuxFile(Linux(inPath), inContent);
    // The attributes come after the content, since the file must exist to receive them and a
    // read-only one might refuse the write. With 0 the file keeps what it got from Linux. A failed
    // assertion ends this helper but not the test that called it.
    if (inAttributes) {
        ASSERT_TRUE(SetFileAttributesW(inPath.c_str(), inAttributes));
    }
}

// If the call fails, the test is marked as failed and the result is the zeroed time, not a random
// value.
FILETIME LastWrite(const std::u16string& inPath)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    EXPECT_TRUE(GetFileAttributesExW(inPath.c_str(), GetFileExInfoStandard, &data));
    return data.ftLastWriteTime;
}

// Takes the two halves of a FILETIME. The null pointers leave the creation and access times as
// they are, and the file is opened with just the right to change attributes.
void SetLastWrite(const std::u16string& inPath, DWORD inLow, DWORD inHigh)
{
    File file(inPath, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, OPEN_EXISTING);
    const FILETIME time = {inLow, inHigh};
    ASSERT_TRUE(SetFileTime(file.Handle(), nullptr, nullptr, &time));
}

// Goes through the refusals of making and removing a folder one after another, each time changing
// just the one thing that caused the last refusal.
TEST(Win32ShimFileOps, FoldersAreMadeAndRemovedWithWindowsErrors)
{
    const std::u16string base = TestFolder();
    const std::u16string folder = base + u"\\Folder";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    MakeLinuxFile(base + u"\\file.txt", "x");
    EXPECT_EQ(ErrorOf(CreateDirectoryW((base + u"\\FOLDER").c_str(), nullptr)), DWORD(ERROR_ALREADY_EXISTS));
    // A file of that name blocks a folder with the same error that an existing folder gives.
    EXPECT_EQ(ErrorOf(CreateDirectoryW((base + u"\\file.txt").c_str(), nullptr)), DWORD(ERROR_ALREADY_EXISTS));
    // Creates one level at most: with "a" missing, "a\b" is refused and "a" isn't made along the
    // way.
    EXPECT_EQ(ErrorOf(CreateDirectoryW((base + u"\\a\\b").c_str(), nullptr)), DWORD(ERROR_PATH_NOT_FOUND));

    MakeLinuxFile(folder + u"\\inner.txt", "x");
    EXPECT_EQ(ErrorOf(RemoveDirectoryW(folder.c_str())), DWORD(ERROR_DIR_NOT_EMPTY));
    EXPECT_EQ(ErrorOf(RemoveDirectoryW((base + u"\\file.txt").c_str())), DWORD(ERROR_DIRECTORY));
    // The same split as for files: a missing last part gives "file not found", a missing part
    // before it "path not found".
    EXPECT_EQ(ErrorOf(RemoveDirectoryW((base + u"\\missing").c_str())), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ErrorOf(RemoveDirectoryW((base + u"\\missing\\x").c_str())), DWORD(ERROR_PATH_NOT_FOUND));
    // The folder has to be empty now, or the next refusal could come from its content and not from
    // the read-only attribute.
    ASSERT_TRUE(DeleteFileW((folder + u"\\inner.txt").c_str()));
    ASSERT_TRUE(SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ErrorOf(RemoveDirectoryW(folder.c_str())), DWORD(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
    EXPECT_FALSE(LinuxExists(Linux(folder)));

    // The current folder is in use.
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // Kept to leave the folder again. As long as it is the current one its removal is refused, and
    // the tests after this one rely on the old setting.
    WCHAR old[1024];
    GetCurrentDirectoryW(1024, old);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
    EXPECT_EQ(ErrorOf(RemoveDirectoryW(folder.c_str())), DWORD(ERROR_SHARING_VIOLATION));
    SetCurrentDirectoryW(old);
    EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
}

TEST(Win32ShimFileOps, DeleteFileRefusesFoldersAndReadOnlyFiles)
{
    const std::u16string base = TestFolder();
    MakeLinuxFile(base + u"\\locked.txt", "x", FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(ErrorOf(DeleteFileW((base + u"\\locked.txt").c_str())), DWORD(ERROR_ACCESS_DENIED));
    // The refusal must leave the file in place, which is checked on the Linux side.
    EXPECT_TRUE(LinuxExists(Linux(base + u"\\locked.txt")));
    ASSERT_TRUE(SetFileAttributesW((base + u"\\locked.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
    // Deleted under another spelling than it was made with, so deletion uses the same lookup
    // without regard to case as opening does.
    EXPECT_TRUE(DeleteFileW((base + u"\\LOCKED.TXT").c_str()));
    EXPECT_FALSE(LinuxExists(Linux(base + u"\\locked.txt")));
    EXPECT_EQ(ErrorOf(DeleteFileW((base + u"\\locked.txt").c_str())), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ErrorOf(DeleteFileW((base + u"\\missing\\x.txt").c_str())), DWORD(ERROR_PATH_NOT_FOUND));
    ASSERT_TRUE(CreateDirectoryW((base + u"\\Folder").c_str(), nullptr));
    // An existing folder is refused with "access denied", unlike a missing name.
    EXPECT_EQ(ErrorOf(DeleteFileW((base + u"\\Folder").c_str())), DWORD(ERROR_ACCESS_DENIED));
}

TEST(Win32ShimFileOps, MovesReplaceOnlyWhenAskedAndNeverFoldersOrReadOnlyFiles)
{
    const std::u16string base = TestFolder();
    MakeLinuxFile(base + u"\\source.txt", "source");
    MakeLinuxFile(base + u"\\target.txt", "target");
    ASSERT_TRUE(CreateDirectoryW((base + u"\\Folder").c_str(), nullptr));
    const std::u16string source = base + u"\\source.txt";
    const std::u16string target = base + u"\\target.txt";

    // The plain call has no way to ask for replacement, so an existing target stops it.
    EXPECT_EQ(ErrorOf(MoveFileW(source.c_str(), target.c_str())), DWORD(ERROR_ALREADY_EXISTS));
    // The flag permits replacing files, not folders: with a folder as the target the move is
    // refused even so.
    EXPECT_EQ(ErrorOf(MoveFileExW(source.c_str(), (base + u"\\Folder").c_str(), MOVEFILE_REPLACE_EXISTING)),
              DWORD(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ErrorOf(MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)),
              DWORD(ERROR_ACCESS_DENIED));
    // The content proves that the refused move didn't touch the read-only target.
    EXPECT_EQ(ReadLinuxFile(Linux(target)), "target");
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(ReadLinuxFile(Linux(target)), "source");
    EXPECT_FALSE(LinuxExists(Linux(source)));

    // The source went away with the successful move, so the same call now fails for a different
    // reason than at the start of the test.
    EXPECT_EQ(ErrorOf(MoveFileW(source.c_str(), target.c_str())), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ErrorOf(MoveFileW(target.c_str(), (base + u"\\missing\\t.txt").c_str())), DWORD(ERROR_PATH_NOT_FOUND));
    // A folder can't be moved into itself. The code expected here is a sharing violation, not a
    // bad path.
    EXPECT_EQ(ErrorOf(MoveFileExW((base + u"\\Folder").c_str(), (base + u"\\Folder\\Inner").c_str(), 0)),
              DWORD(ERROR_SHARING_VIOLATION));
}

TEST(Win32ShimFileOps, RenamesKeepTheNewSpellingAndTheReadOnlyAttribute)
{
    const std::u16string base = TestFolder();
    MakeLinuxFile(base + u"\\name.txt", "x", FILE_ATTRIBUTE_READONLY);
    // Without regard to case the new name already exists, as it is the source itself. The move
    // must see that and not answer ERROR_ALREADY_EXISTS; the read-only attribute doesn't stop it
    // either.
    ASSERT_TRUE(MoveFileW((base + u"\\name.txt").c_str(), (base + u"\\NAME.txt").c_str()));
    EXPECT_TRUE(LinuxExists(Linux(base) + "/NAME.txt"));
    // Asked from Linux, because through the layer the old spelling still finds the file, as the
    // next line shows.
    EXPECT_FALSE(LinuxExists(Linux(base) + "/name.txt"));
    // An exact comparison: a rename adds no archive attribute, unlike the copies in the tests
    // below.
    EXPECT_EQ(GetFileAttributesW((base + u"\\name.txt").c_str()), DWORD(FILE_ATTRIBUTE_READONLY));

    ASSERT_TRUE(CreateDirectoryW((base + u"\\Old").c_str(), nullptr));
    MakeLinuxFile(base + u"\\Old\\inside.txt", "inside");
    // The folder is named in another case than on the disk and moves together with its content.
    ASSERT_TRUE(MoveFileW((base + u"\\old").c_str(), (base + u"\\New Name").c_str()));
    EXPECT_EQ(ReadLinuxFile(Linux(base) + "/New Name/inside.txt"), "inside");
}

TEST(Win32ShimFileOps, MovesBetweenVolumesCopyFilesOnlyWhenAllowed)
{
    const std::u16string base = TestFolder();
    // A folder of the Linux root that the layer shows on drive Z:, while the test folder lies on
    // another drive, so a move between the two crosses volumes.
    const std::string otherLinux = GTestSupport::PrivateRootFolder() + "/other volume";
    std::filesystem::remove_all(otherLinux);  // a file moved there by an earlier run
    std::filesystem::create_directories(otherLinux);
    const std::u16string other = Win32Shim::ToWindowsPath(otherLinux);
    // Guards the point of the test: on the same drive the move would be a plain rename and nothing
    // would be copied.
    ASSERT_EQ(other.substr(0, 2), u"Z:");
    const std::u16string source = base + u"\\moved.txt";
    MakeLinuxFile(source, "payload");
    {
        // The part after the colon names a second data stream of the same file. The block closes
        // it before the time and the attributes are set.
        File stream(source + u":note", GENERIC_WRITE, 0, CREATE_NEW);
        ASSERT_TRUE(stream.Write("note"));
    }
    // Set after the last write, since writing would replace the time, and before the file becomes
    // read-only.
    SetLastWrite(source, 0x12345678, 0x01D00000);
    ASSERT_TRUE(SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_READONLY));

    const std::u16string target = other + u"\\moved.txt";
    // Without the flag that permits copying, a move to another volume is refused and the source
    // stays for the next call.
    EXPECT_EQ(ErrorOf(MoveFileExW(source.c_str(), target.c_str(), 0)), DWORD(ERROR_NOT_SAME_DEVICE));
    // The move becomes a copy followed by the removal of the source, which works although the
    // source is read-only.
    ASSERT_TRUE(MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_COPY_ALLOWED));
    EXPECT_FALSE(LinuxExists(Linux(source)));
    EXPECT_EQ(ReadLinuxFile(otherLinux + "/moved.txt"), "payload");
    // The target was written as a new file and so carries the archive attribute besides the
    // read-only one it took over.
    EXPECT_EQ(GetFileAttributesW(target.c_str()), DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    const FILETIME written = LastWrite(target);
    EXPECT_EQ(written.dwLowDateTime, 0x12345678u);
    EXPECT_EQ(written.dwHighDateTime, 0x01D00000u);
    File stream(target + u":note", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_EQ(stream.Read(10), "note");

    ASSERT_TRUE(CreateDirectoryW((base + u"\\Folder").c_str(), nullptr));
    // This call may copy a file across drives, as the tests of long names further down show, but a
    // folder is still refused.
    EXPECT_EQ(ErrorOf(MoveFileW((base + u"\\Folder").c_str(), (other + u"\\Folder").c_str())),
              DWORD(ERROR_NOT_SAME_DEVICE));
}

TEST(Win32ShimFileOps, CopiesCarryDataStreamsAttributesAndWriteTime)
{
    const std::u16string base = TestFolder();
    const std::u16string source = base + u"\\source.txt";
    MakeLinuxFile(source, "content");
    {
        File stream(source + u":extra", GENERIC_WRITE, 0, CREATE_NEW);
        ASSERT_TRUE(stream.Write("extra"));
    }
    SetLastWrite(source, 0x11111111, 0x01C00000);
    ASSERT_TRUE(SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

    const std::u16string copy = base + u"\\Copy.txt";
    // TRUE makes an existing target an error; the name is new here, so the copy goes through.
    ASSERT_TRUE(CopyFileW(source.c_str(), copy.c_str(), TRUE));
    EXPECT_EQ(ReadLinuxFile(Linux(base) + "/Copy.txt"), "content");
    // Read-only and hidden are carried over, the archive attribute is added for the newly written
    // file.
    EXPECT_EQ(GetFileAttributesW(copy.c_str()),
              DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    // Equal to the time set on the source, so the copy has to set it after writing the data;
    // otherwise it would show the moment of copying.
    EXPECT_EQ(LastWrite(copy).dwLowDateTime, 0x11111111u);
    // Made as "extra" and opened as "EXTRA": stream names are found without regard to case too.
    File stream(copy + u":EXTRA", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_EQ(stream.Read(10), "extra");
}

TEST(Win32ShimFileOps, CopiesFailWithWindowsErrors)
{
    const std::u16string base = TestFolder();
    const std::u16string source = base + u"\\source.txt";
    MakeLinuxFile(source, "new");
    MakeLinuxFile(base + u"\\plain.txt", "old");
    MakeLinuxFile(base + u"\\locked.txt", "old", FILE_ATTRIBUTE_READONLY);
    MakeLinuxFile(base + u"\\hidden.txt", "old", FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(CreateDirectoryW((base + u"\\Folder").c_str(), nullptr));
    struct Case {
        std::u16string Source;
        std::u16string Target;
        BOOL FailIfExists;
        DWORD Error;
    };
    // Each row is refused for one reason. With FALSE an existing target may be replaced, but not
    // if it is read-only, hidden or a folder. Copying a file onto itself is a sharing violation,
    // and a folder as the source is denied.
    const Case cases[] = {
        {source, base + u"\\plain.txt", TRUE, ERROR_FILE_EXISTS},
        {source, base + u"\\locked.txt", FALSE, ERROR_ACCESS_DENIED},
        {source, base + u"\\hidden.txt", FALSE, ERROR_ACCESS_DENIED},
        {source, base + u"\\Folder", FALSE, ERROR_ACCESS_DENIED},
        {source, source, FALSE, ERROR_SHARING_VIOLATION},
        {source, base + u"\\missing\\x.txt", FALSE, ERROR_PATH_NOT_FOUND},
        {base + u"\\missing.txt", base + u"\\x.txt", FALSE, ERROR_FILE_NOT_FOUND},
        {base + u"\\Folder", base + u"\\x.txt", FALSE, ERROR_ACCESS_DENIED},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(ErrorOf(CopyFileW(test.Source.c_str(), test.Target.c_str(), test.FailIfExists)), test.Error)
            << Win32Shim::ToUtf8(test.Target);
    }
    // One row copied this file onto itself. Opening it as the target must not have emptied it.
    EXPECT_EQ(ReadLinuxFile(Linux(source)), "new");
    for (const char* name : {"plain.txt", "locked.txt", "hidden.txt"})
        EXPECT_EQ(ReadLinuxFile(Linux(base) + "/" + name), "old") << name;
    // The first row again with just the flag changed, which shows that the flag alone caused that
    // refusal.
    ASSERT_TRUE(CopyFileW(source.c_str(), (base + u"\\plain.txt").c_str(), FALSE));
    EXPECT_EQ(ReadLinuxFile(Linux(base) + "/plain.txt"), "new");
}

// The state that a test shares with RecordProgress through the data pointer of the copy call. It
// has to live until that call returns. As set up here, it records and lets the copy run.
struct Progress {
    // The running total after each finished chunk, not the size of the chunk.
    std::vector<LONGLONG> Transferred;
    LONGLONG Total = 0;
    DWORD AnswerAfterChunks = PROGRESS_CONTINUE;
    // So many chunks are answered with "continue" before the answer above is given.
    size_t ChunksBeforeAnswer = 0;
};

// Checks that both handles are open files and notes the progress in the caller's Progress.
DWORD WINAPI RecordProgress(LARGE_INTEGER inTotal, LARGE_INTEGER inTransferred, LARGE_INTEGER, LARGE_INTEGER,
                            DWORD, DWORD inReason, HANDLE inSource, HANDLE inTarget, LPVOID inData)
{
    auto* progress = static_cast<Progress*>(inData);
    progress->Total = inTotal.QuadPart;
    EXPECT_EQ(GetFileType(inSource), DWORD(FILE_TYPE_DISK));
    EXPECT_EQ(GetFileType(inTarget), DWORD(FILE_TYPE_DISK));
    // Calls for another reason than a finished chunk are let through without a record, so they
    // don't shift the count of chunks.
    if (inReason != CALLBACK_CHUNK_FINISHED)
        return PROGRESS_CONTINUE;
    progress->Transferred.push_back(inTransferred.QuadPart);
    // The chunk is added before the comparison. With 1 chunk before the answer, the first gives 1
    // > 1, which is false, so the copy goes on; the second gives 2 > 1 and returns the answer.
    return progress->Transferred.size() > progress->ChunksBeforeAnswer ? progress->AnswerAfterChunks
                                                                       : PROGRESS_CONTINUE;
}

TEST(Win32ShimFileOps, CopyProgressIsReportedAndMayCancelTheCopy)
{
    const std::u16string base = TestFolder();
    const std::u16string source = base + u"\\big.bin";
    // 3 MiB and 5 bytes, or 3145733: three full chunks of 1 MiB and a short one, so that the last,
    // partial step is reported too.
    MakeLinuxFile(source, std::string(3 * (1 << 20) + 5, 'b'));
    Progress full;
    ASSERT_TRUE(CopyFileExW(source.c_str(), (base + u"\\copy.bin").c_str(), RecordProgress, &full, nullptr, 0));
    EXPECT_EQ(full.Total, 3 * (1 << 20) + 5);
    // The totals 1048576, 2097152, 3145728 and finally 3145733, which equals the size of the file.
    EXPECT_EQ(full.Transferred, (std::vector<LONGLONG>{1 << 20, 2 << 20, 3 << 20, (3 << 20) + 5}));

    Progress cancelled;
    cancelled.AnswerAfterChunks = PROGRESS_CANCEL;
    cancelled.ChunksBeforeAnswer = 1;
    EXPECT_EQ(ErrorOf(CopyFileExW(source.c_str(), (base + u"\\cancelled.bin").c_str(), RecordProgress, &cancelled,
                                  nullptr, 0)),
              DWORD(ERROR_REQUEST_ABORTED));
    // The cancelling chunk is counted as well: one was let through and the second gave the answer.
    EXPECT_EQ(cancelled.Transferred.size(), 2u);
    // A cancelled copy leaves no partial target behind, though at least one full chunk had been
    // transferred by then.
    EXPECT_FALSE(LinuxExists(Linux(base + u"\\cancelled.bin")));

    // Already set when the call begins, so the copy is stopped by the flag alone, without a
    // callback.
    BOOL cancel = TRUE;
    EXPECT_EQ(ErrorOf(CopyFileExW(source.c_str(), (base + u"\\flagged.bin").c_str(), nullptr, nullptr, &cancel,
                                  COPY_FILE_FAIL_IF_EXISTS)),
              DWORD(ERROR_REQUEST_ABORTED));
    EXPECT_FALSE(LinuxExists(Linux(base + u"\\flagged.bin")));
}

// ---- Names as long as a name may be -----------------------------------------------------------

// Copies and moves whose new name is as long as the file system allows
// (255 bytes): the copy made beside the target first has a name that fits
// the folder too, and the call ends as for any other name.
struct LongNameCall {
    const char* Name;
    bool Across;        // the target lies on another drive
    bool TargetExists;  // a file of the target's name is replaced
    bool SourceIsLink;  // a symbolic link is moved
    // A plain function pointer, which a lambda without captures converts to, so each row can
    // choose its own call and flags.
    BOOL (*Call)(LPCWSTR inSource, LPCWSTR inTarget);
};

// The row that stays on one drive is a copy and the three that cross drives are moves. The test
// relies on this when it works out what has to be left in the source folder.
const LongNameCall cLongNameCalls[] = {
    {"CopyToNewName", false, false, false, [](LPCWSTR s, LPCWSTR t) { return CopyFileW(s, t, TRUE); }},
    {"MoveToNewNameOnAnotherDrive", true, false, false, [](LPCWSTR s, LPCWSTR t) { return MoveFileW(s, t); }},
    {"MoveOverAFileOnAnotherDrive", true, true, false,
     [](LPCWSTR s, LPCWSTR t) { return MoveFileExW(s, t, MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING); }},
    {"MoveOfALinkOverAFileOnAnotherDrive", true, true, true,
     [](LPCWSTR s, LPCWSTR t) { return MoveFileExW(s, t, MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING); }},
};

void PrintTo(const LongNameCall& inCall, std::ostream* outStream)
{
    *outStream << inCall.Name;
}

// A name of that many bytes in UTF-8: ASCII, or three-byte characters.
struct LongName {
    const char* Name;
    // The length in UTF-8, since the limit of the file system counts bytes and not characters.
    size_t Bytes;
    bool Wide;
};

// The lengths leave 10, 5 and 0 bytes up to the limit of 255. A temporary name built by adding
// more than that to the target's name would be refused by the folder.
const LongName cLongNames[] = {
    {"Ascii245", 245, false}, {"Ascii250", 250, false}, {"Ascii255", 255, false}, {"ThreeByteCharacters255", 255, true}};

void PrintTo(const LongName& inName, std::ostream* outStream)
{
    *outStream << inName.Name;
}

// The character U+20AC takes three bytes, so 255 bytes are 85 characters; an ASCII name of 255
// bytes is 251 letters and ".txt". The byte count must be a multiple of 3 for wide names and at
// least 4 for the others, or the length comes out wrong.
std::u16string LongNameOf(const LongName& inName)
{
    if (inName.Wide)
        return std::u16string(inName.Bytes / 3, u'\u20AC');
    return std::u16string(inName.Bytes - 4, u'n') + u".txt";
}

// Maps each name to the content of the file, or to "-> " and the target for a symbolic link. Links
// are told apart first, because one that points nowhere can't be read. Comparing the whole map
// also reveals leftover temporary files.
std::map<std::string, std::string> LinuxFolderContent(const std::string& inFolder)
{
    std::map<std::string, std::string> content;
    for (const auto& entry : std::filesystem::directory_iterator(inFolder))
        content[entry.path().filename().string()] =
            entry.is_symlink() ? "-> " + std::filesystem::read_symlink(entry.path()).string()
                               : ReadLinuxFile(entry.path().string());
    return content;
}

class Win32ShimLongNames : public testing::TestWithParam<std::tuple<LongNameCall, LongName>> {};

TEST_P(Win32ShimLongNames, TheCallTakesTheName)
{
    const LongNameCall& call = std::get<0>(GetParam());
    const std::u16string name = LongNameOf(std::get<1>(GetParam()));
    const std::string linuxName = Win32Shim::ToUtf8(name);
    // Makes sure that the name built really has the length that the row promises.
    ASSERT_EQ(linuxName.size(), std::get<1>(GetParam()).Bytes);
    const std::u16string base = TestFolder();
    const std::string from = Linux(base) + "/from";
    // Another volume: a folder of the Linux root, reached through drive Z:.
    const std::string to = call.Across ? GTestSupport::PrivateRootFolder() + "/long names" : Linux(base) + "/to";
    std::filesystem::remove_all(to);  // what an earlier run moved there
    std::filesystem::create_directories(from);
    std::filesystem::create_directories(to);
    const std::u16string toFolder = Win32Shim::ToWindowsPath(to);
    // Confirms that the two folders lie on different drives exactly when the row asks for it.
    ASSERT_EQ(toFolder.substr(0, 2), call.Across ? u"Z:" : u"C:");
    // What the target folder must hold under the name afterwards, in the form that
    // LinuxFolderContent returns.
    std::string moved = "payload";
    if (call.SourceIsLink) {
        // The link's target is never created, so the move succeeds only if it handles the link
        // itself and doesn't open what it points to.
        std::filesystem::create_symlink(from + "/elsewhere", from + "/" + linuxName);
        moved = "-> " + from + "/elsewhere";
    } else {
        WriteLinuxFile(from + "/" + linuxName, "payload");
    }
    if (call.TargetExists)
        WriteLinuxFile(to + "/" + linuxName, "old");

    ASSERT_TRUE(call.Call((base + u"\\from\\" + name).c_str(), (toFolder + u"\\" + name).c_str())) << GetLastError();
    // Nothing is left after a move across drives, while the copy within one drive keeps its
    // source. A new row that moves within a drive would need another rule here.
    const std::map<std::string, std::string> sourceLeft =
        call.Across ? std::map<std::string, std::string>{} : std::map<std::string, std::string>{{linuxName, moved}};
    EXPECT_EQ(LinuxFolderContent(from), sourceLeft);
    // Exactly one entry may remain: the old content is gone and so is the copy that was made
    // beside the target.
    EXPECT_EQ(LinuxFolderContent(to), (std::map<std::string, std::string>{{linuxName, moved}}));
}

// Pairs each of the 4 calls with each of the 4 names, which gives 16 tests with names such as
// "CopyToNewName_Ascii245".
INSTANTIATE_TEST_SUITE_P(Names, Win32ShimLongNames,
                         testing::Combine(testing::ValuesIn(cLongNameCalls), testing::ValuesIn(cLongNames)),
                         [](const testing::TestParamInfo<std::tuple<LongNameCall, LongName>>& inInfo) {
                             return std::string(std::get<0>(inInfo.param).Name) + "_" +
                                    std::get<1>(inInfo.param).Name;
                         });

}  // namespace

}  // namespace FileOpsTests
