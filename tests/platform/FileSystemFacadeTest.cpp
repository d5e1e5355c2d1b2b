// GFileSystemBase: the absolute-path checks, the Try variants, unique names,
// aliases and the members that take a file type.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/GDateTime.h"
#include "core/GMessageIDs.h"
#include "core/GString.h"
#include "platform/GFileSystemBase.h"
#include "platform/GFileType.h"
#include "platform/GPathName.h"
#include "platform/GUniqueNameClaim.h"
#include "tests/platform/FileSystemTestSupport.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace FileSystemFacadeTestLocal {

using namespace FileSystemTestSupport;

// The tests go through GFileSystem, on real files that At() places under fRoot. Results on disk
// are mostly checked with the support helpers, so a facade call is not judged only by another
// facade call.
class FileSystemFacadeTest : public FileSystemTestBase {};

// ---- Absolute paths only ------------------------------------------------------------------

struct PathOperation {
    // Shown in the trace when a check fails. A trailing 1 or 2 tells which of two path arguments
    // receives the path under test.
    const char* name;
    // Takes only the path under test; the other arguments are already bound in the lambda.
    std::function<void(const GPathName&)> call;
};

// Every checked operation, given the path under test in one argument and
// absolute, existing paths in the others.
std::vector<PathOperation> CheckedOperations(const GPathName& inFile, const GPathName& inFolder)
{
    // These locals only serve as sources for the captures. Each [=] lambda keeps its own copies,
    // so the returned list stays valid after this function ends and no operation sees what another
    // one wrote.
    GPathName out;
    GPathName io;
    GDateTime date;
    int32_t major = 0;
    int32_t minor = 0;
    bool flag = false;
    // The lambdas that write to an out argument are mutable because they change their captured
    // copy. The arguments not under test are valid on purpose, so a refusal can only come from the
    // one path passed in. When an operation with a path is added to the facade, it needs a line
    // here for each path argument, or its check goes untested.
    return {
        {"FileExists", [](const GPathName& p) { GFileSystem::FileExists(p); }},
        {"FolderExists", [](const GPathName& p) { GFileSystem::FolderExists(p); }},
        {"IsAlias", [](const GPathName& p) { GFileSystem::IsAlias(p); }},
        {"GetAliasTarget", [=](const GPathName& p) mutable { GFileSystem::GetAliasTarget(p, out); }},
        {"AliasHasTarget", [=](const GPathName& p) mutable { GFileSystem::AliasHasTarget(p, out); }},
        {"CreateAlias 1", [=](const GPathName& p) { GFileSystem::CreateAlias(p, inFile, GString("d")); }},
        {"CreateAlias 2", [=](const GPathName& p) { GFileSystem::CreateAlias(inFolder / GPathName("l"), p, GString()); }},
        {"CreateFile", [](const GPathName& p) { GFileSystem::CreateFile(p); }},
        {"CreateFile type", [](const GPathName& p) { GPathName path(p); GFileSystem::CreateFile(path, nullptr, false); }},
        {"CreateFolder", [](const GPathName& p) { GFileSystem::CreateFolder(p); }},
        {"CreateUniqueFile", [=](const GPathName& p) mutable { GFileSystem::CreateUniqueFile(p, out, nullptr, false); }},
        {"CreateUniqueFolder", [=](const GPathName& p) mutable { GFileSystem::CreateUniqueFolder(p, out); }},
        {"CopyFileTo 1", [=](const GPathName& p) mutable { GFileSystem::CopyFileTo(p, inFolder, out, true); }},
        {"CopyFileTo 2", [=](const GPathName& p) mutable { GFileSystem::CopyFileTo(inFile, p, out, true); }},
        {"CopyAndRenameFile 1", [=](const GPathName& p) { GFileSystem::CopyAndRenameFile(p, inFolder / GPathName("c"), true, false); }},
        {"CopyAndRenameFile 2", [=](const GPathName& p) { GFileSystem::CopyAndRenameFile(inFile, p, true, false); }},
        {"CopyFolderTo 1", [=](const GPathName& p) mutable { GFileSystem::CopyFolderTo(p, inFolder, out, true); }},
        {"CopyFolderTo 2", [=](const GPathName& p) mutable { GFileSystem::CopyFolderTo(inFolder, p, out, true); }},
        {"CopyFolderContentsTo 1", [=](const GPathName& p) { GFileSystem::CopyFolderContentsTo(p, inFolder, true); }},
        {"CopyFolderContentsTo 2", [=](const GPathName& p) { GFileSystem::CopyFolderContentsTo(inFolder, p, true); }},
        {"MoveFileTo 1", [=](const GPathName& p) mutable { GFileSystem::MoveFileTo(p, inFolder, out, true); }},
        {"MoveFileTo 2", [=](const GPathName& p) mutable { GFileSystem::MoveFileTo(inFile, p, out, true); }},
        {"MoveFileTo short", [=](const GPathName& p) { GFileSystem::MoveFileTo(inFile, p, true); }},
        {"MoveFileOver 1", [=](const GPathName& p) { GFileSystem::MoveFileOver(p, inFolder / GPathName("m")); }},
        {"MoveFileOver 2", [=](const GPathName& p) { GFileSystem::MoveFileOver(inFile, p); }},
        {"MoveFolderTo", [=](const GPathName& p) mutable { GFileSystem::MoveFolderTo(inFolder, p, out, true); }},
        {"RenameFile", [=](const GPathName& p) mutable { io = p; GFileSystem::RenameFile(io, GString("n"), nullptr, false); }},
        {"RenameFolder", [=](const GPathName& p) mutable { io = p; GFileSystem::RenameFolder(io, GString("n")); }},
        {"RemoveFile", [](const GPathName& p) { GFileSystem::RemoveFile(p); }},
        {"RemoveFolderOnly", [](const GPathName& p) { GFileSystem::RemoveFolderOnly(p); }},
        {"RemoveFolder", [](const GPathName& p) { GFileSystem::RemoveFolder(p, -1, 10); }},
        {"RemoveFolderContent", [](const GPathName& p) { GFileSystem::RemoveFolderContent(p, -1, 10); }},
        {"MoveFileToTrash", [](const GPathName& p) { GFileSystem::MoveFileToTrash(p); }},
        {"MoveFolderToTrash", [](const GPathName& p) { GFileSystem::MoveFolderToTrash(p); }},
        {"GetCreationDateTime", [=](const GPathName& p) mutable { GFileSystem::GetCreationDateTime(p, date); }},
        {"GetModificationDateTime", [=](const GPathName& p) mutable { GFileSystem::GetModificationDateTime(p, date); }},
        {"SetCreationDateTime", [=](const GPathName& p) { GFileSystem::SetCreationDateTime(p, date); }},
        {"SetModificationDateTime", [=](const GPathName& p) { GFileSystem::SetModificationDateTime(p, date); }},
        {"CopyDateTimeInfo 1", [=](const GPathName& p) { GFileSystem::CopyDateTimeInfo(p, inFile); }},
        {"CopyDateTimeInfo 2", [=](const GPathName& p) { GFileSystem::CopyDateTimeInfo(inFile, p); }},
        {"CopyDateTimeInfoRecursive", [=](const GPathName& p) { GFileSystem::CopyDateTimeInfoRecursive(inFolder, p); }},
        {"IsHidden", [](const GPathName& p) { GFileSystem::IsHidden(p); }},
        {"SetHidden", [](const GPathName& p) { GFileSystem::SetHidden(p, true); }},
        {"GetObjectLocked", [](const GPathName& p) { GFileSystem::GetObjectLocked(p); }},
        {"GetAliasObjectLocked", [](const GPathName& p) { GFileSystem::GetAliasObjectLocked(p); }},
        {"SetObjectLocked", [](const GPathName& p) { GFileSystem::SetObjectLocked(p, true); }},
        {"SetAliasObjectLocked", [](const GPathName& p) { GFileSystem::SetAliasObjectLocked(p, true); }},
        {"IsNameLocked", [](const GPathName& p) { GFileSystem::IsNameLocked(p); }},
        {"SetNameLocked", [](const GPathName& p) { GFileSystem::SetNameLocked(p, true); }},
        {"IsBeingCopied", [](const GPathName& p) { GFileSystem::IsBeingCopied(p); }},
        {"FileInUse", [](const GPathName& p) { GFileSystem::FileInUse(p); }},
        {"IsApplication", [](const GPathName& p) { GFileSystem::IsApplication(p); }},
        {"GetApplicationVersion", [=](const GPathName& p) mutable { GFileSystem::GetApplicationVersion(p, major, minor); }},
        {"GetFileTypePtr", [](const GPathName& p) { GFileSystem::GetFileTypePtr(p); }},
        {"GetPermissions", [=](const GPathName& p) mutable { GFileSystem::GetPermissions(p, PWin32FileSystemImp::cUserOwner, &flag, nullptr, nullptr); }},
        {"GetAliasPermissions", [=](const GPathName& p) mutable { GFileSystem::GetAliasPermissions(p, PWin32FileSystemImp::cUserOwner, &flag, nullptr, nullptr); }},
        {"SetPermissions", [](const GPathName& p) { GFileSystem::SetPermissions(p, 1, true, true, true); }},
        {"SetAliasPermissions", [](const GPathName& p) { GFileSystem::SetAliasPermissions(p, 1, true, true, true); }},
        {"CopyPermissions 1", [=](const GPathName& p) { GFileSystem::CopyPermissions(p, inFile); }},
        {"CopyPermissions 2", [=](const GPathName& p) { GFileSystem::CopyPermissions(inFile, p); }},
        {"CopyAliasPermissions", [=](const GPathName& p) { GFileSystem::CopyAliasPermissions(inFile, p); }},
        {"CopyPermissionsRecursive", [=](const GPathName& p) { GFileSystem::CopyPermissionsRecursive(p, inFolder); }},
        {"CheckIfOwner", [](const GPathName& p) { GFileSystem::CheckIfOwner(p); }},
        {"CheckAliasIfOwner", [](const GPathName& p) { GFileSystem::CheckAliasIfOwner(p); }},
        {"IsWritable", [](const GPathName& p) { GFileSystem::IsWritable(p); }},
        {"SetWritable", [](const GPathName& p) { GFileSystem::SetWritable(p, false); }},
        {"GetVolumeType", [](const GPathName& p) { GFileSystem::GetVolumeType(p, true); }},
        {"IsOnSameVolume", [=](const GPathName& p) { GFileSystem::IsOnSameVolume(inFile, p); }},
        {"GetUNCPath", [=](const GPathName& p) mutable { GFileSystem::GetUNCPath(p, out); }},
        {"FindRealExecutable", [=](const GPathName& p) mutable { GFileSystem::FindRealExecutable(p, out); }},
    };
}

// Runs every operation of the list against four paths that lack a root name. The order matters for
// the final checks: file, folder and attributes are set up once and must come through all the
// calls unchanged.
TEST_F(FileSystemFacadeTest, EveryCheckedOperationRefusesAPathWithoutRootNameBeforeDoingAnything)
{
    MakeFile(At("file.txt"), "content");
    MakeFolder(At("folder"));
    MakeFile(At("folder/inside.txt"));
    // Taken before the calls so that an operation that hides or locks the file in spite of the
    // refusal shows up as a changed attribute word.
    const DWORD fileAttributes = AttributesOf(At("file.txt"));
    // The four kinds of path are a bare name, a path with a root directory but no drive, a
    // unique-name template inside a relative folder, and the empty path.
    for (const char* relative : {"a.txt", "/a.txt", "folder/XXXXX", ""}) {
        // The list is built anew for each relative path, so out values written in one round cannot
        // reach the next.
        for (const PathOperation& operation : CheckedOperations(At("file.txt"), At("folder"))) {
            SCOPED_TRACE(std::string(operation.name) + " '" + relative + "'");
            // The same message ID is expected for all of them: an operation that let the path
            // through to Windows would fail with another error, or not at all.
            EXPECT_EQ(ThrownID([&] { operation.call(GPathName(relative)); }), GMessageIDs::cInvalidPath);
        }
    }
    // Nothing was moved, copied, renamed, locked or removed on the way.
    EXPECT_EQ(ContentOf(At("file.txt")), "content");
    EXPECT_EQ(AttributesOf(At("file.txt")), fileAttributes);
    EXPECT_TRUE(Exists(At("folder/inside.txt")));
    EXPECT_FALSE(Exists(At("folder/file.txt")));
    // "CreateAlias 2" has a valid place for its shortcut and only a bad target, so this file would
    // exist if the target were checked too late.
    EXPECT_FALSE(Exists(At("folder/l.lnk")));
    EXPECT_FALSE(Exists(At("folder/folder")));
}

TEST_F(FileSystemFacadeTest, OperationsWithoutCheckForwardAsTheyAre)
{
    MakeFile(At("file.txt"));
    // The two spellings differ only in case and name the same file on disk.
    EXPECT_TRUE(GFileSystem::IsSameFileOrFolder(At("file.txt"), At("FILE.TXT"), false));
    // The argument is a volume name and not a path, so there is no root to check. The answer is a
    // plain false and no exception.
    EXPECT_FALSE(GFileSystem::VolumeNameExists(GString("C")));
}

// ---- Try variants -----------------------------------------------------------------------

TEST_F(FileSystemFacadeTest, TryVariantsAnswerFalseForRelativePathsWithoutThrowing)
{
    MakeFile(At("a.txt"));
    for (const char* relative : {"a.txt", "/a.txt", ""}) {
        SCOPED_TRACE(relative);
        const GPathName path(relative);
        // The variants take the path check inside their own handling: the refusal that the plain
        // operations throw arrives here as false.
        EXPECT_FALSE(GFileSystem::TryFileExists(path));
        EXPECT_FALSE(GFileSystem::TryFolderExists(path));
        // False here means the path was refused. For an absolute path with nothing behind it the
        // same call answers true, so callers can tell the two apart.
        EXPECT_FALSE(GFileSystem::TryToRemoveFile(path));
        EXPECT_FALSE(GFileSystem::TryToRemoveFolder(path, -1, 10));
        EXPECT_FALSE(GFileSystem::TryToRemoveFolderContent(path, -1, 10));
        EXPECT_FALSE(GFileSystem::TryMoveFileToTrash(path));
    }
}

// The existence variants pass on the answer to their question, while the removing variants only
// tell whether the operation ran to its end without an exception.
TEST_F(FileSystemFacadeTest, TryVariantsReportCompletionNotTheOperationsAnswer)
{
    MakeFile(At("a.txt"));
    MakeFolder(At("folder"));
    EXPECT_TRUE(GFileSystem::TryFileExists(At("a.txt")));
    // A folder is no file, so this is an ordinary "no" and not a failure turned into false.
    EXPECT_FALSE(GFileSystem::TryFileExists(At("folder")));
    EXPECT_TRUE(GFileSystem::TryFolderExists(At("folder")));
    EXPECT_FALSE(GFileSystem::TryFolderExists(At("missing")));

    // Nothing to remove is no failure.
    EXPECT_TRUE(GFileSystem::TryToRemoveFile(At("missing.txt")));
    // The plain RemoveFolder answers false for a missing folder. The Try variant drops that answer
    // and reports that nothing went wrong.
    EXPECT_TRUE(GFileSystem::TryToRemoveFolder(At("missing"), -1, 10));
    EXPECT_TRUE(GFileSystem::TryToRemoveFolderContent(At("missing"), -1, 10));

    EXPECT_TRUE(GFileSystem::TryToRemoveFile(At("a.txt")));
    EXPECT_FALSE(Exists(At("a.txt")));
    EXPECT_TRUE(GFileSystem::TryToRemoveFolder(At("folder"), -1, 10));
    EXPECT_FALSE(Exists(At("folder")));

    MakeFile(At("trash.txt"));
    // Only the disappearance from the old place is checked, not where the file went.
    EXPECT_TRUE(GFileSystem::TryMoveFileToTrash(At("trash.txt")));
    EXPECT_FALSE(Exists(At("trash.txt")));
}

TEST_F(FileSystemFacadeTest, TryVariantsTurnFrameworkExceptionsIntoFalse)
{
    // A file another process holds open without sharing cannot be deleted.
    MakeFile(At("held.txt"));
    // The folder holds a second held file, so that removing a tree also meets a file it cannot
    // delete on its way.
    MakeFolder(At("folder"));
    MakeFile(At("folder/held.txt"));
    // Each child process gets a scratch folder of its own, so the two cannot disturb each other.
    MakeFolder(At("scratch"));
    MakeFolder(At("scratch2"));
    {
        // The share mode 0 refuses every other open, including the one a deletion needs. The hold
        // lasts as long as this object, which is why it lives in a block of its own.
        HeldByChild held(At("held.txt"), 0, At("scratch"));
        // Without the hold the checks below would delete the files and prove nothing, so the test
        // stops here if the child is not ready.
        ASSERT_TRUE(held.IsReady());
        HeldByChild heldInside(At("folder/held.txt"), 0, At("scratch2"));
        ASSERT_TRUE(heldInside.IsReady());
        // The plain call shows that there really is an exception, so the false answers below come
        // from catching it.
        EXPECT_NE(ThrownID([&] { GFileSystem::RemoveFile(At("held.txt")); }), 0);
        EXPECT_FALSE(GFileSystem::TryToRemoveFile(At("held.txt")));
        EXPECT_FALSE(GFileSystem::TryToRemoveFolder(At("folder"), -1, 10));
        EXPECT_FALSE(GFileSystem::TryToRemoveFolderContent(At("folder"), -1, 10));
        EXPECT_TRUE(Exists(At("held.txt")));
        EXPECT_TRUE(Exists(At("folder/held.txt")));
    }
    // The children are gone after the block, and the same call now succeeds: the hold was the only
    // obstacle.
    EXPECT_TRUE(GFileSystem::TryToRemoveFile(At("held.txt")));
    EXPECT_FALSE(Exists(At("held.txt")));
}

// ---- Unique names ---------------------------------------------------------------------

// The leaf of the path as ASCII.
std::string LeafOf(const GPathName& inPath)
{
    // The names made in these tests are ASCII, so the leaf can be cut and compared byte by byte.
    return GTestSupport::AsciiOf(inPath.GetLeaf());
}

// The digits at [inStart, inStart + inCount) of the leaf as a number; -1 when
// any of them is no digit.
int32_t NumberIn(const std::string& inLeaf, size_t inStart, size_t inCount)
{
    // A leaf that is too short is rejected before any indexing, so the loop below never reads past
    // its end.
    if (inLeaf.size() < inStart + inCount)
        return -1;
    // Builds the number from the left: for "a_37_b.txt" with start 2 and count 2 it goes from 0 to
    // 3 to 37. Leading zeros are lost, so callers check the number of digits by the length of the
    // leaf.
    int32_t number = 0;
    for (size_t i = inStart; i < inStart + inCount; ++i) {
        if (inLeaf[i] < '0' || inLeaf[i] > '9')
            return -1;
        number = number * 10 + (inLeaf[i] - '0');
    }
    return number;
}

// Each template must yield prefix, digits and suffix in that order. A run of 'X' sets both the
// place and the number of digits; a template without one gets five digits.
TEST_F(FileSystemFacadeTest, UniqueNamesPutTheNumberWhereTheTemplateSays)
{
    struct Case {
        const char* leaf;
        // Selects the call, and with it the rule for templates without 'X': a file gets the number
        // before its extension, while a folder has no extension, so "notes.d" gets it at the very
        // end.
        bool file;
        const char* prefix;  // the leaf before the number
        // The length of the replaced run, as in 3 for "job_XXX.pdf", or 5 when the template has no
        // run.
        size_t digits;
        const char* suffix;  // the leaf after the number
    };
    const std::vector<Case> cases = {
        {"report.pdf", true, "report", 5, ".pdf"},       // no 'X': before the extension
        {"report", true, "report", 5, ""},               // no extension: at the end
        {"notes.d", false, "notes.d", 5, ""},            // a folder: at the end of the leaf
        {"job_XXX.pdf", true, "job_", 3, ".pdf"},
        {"a_XX_b.txt", true, "a_", 2, "_b.txt"},
        {"aX_XXX.txt", true, "aX_", 3, ".txt"},          // after "_X", not the first 'X'
        {"bXXc.txt", true, "b", 2, "c.txt"},             // the first 'X'
        {"axX.txt", true, "ax", 1, ".txt"},              // upper case only
        {"XXXXX", false, "", 5, ""},
        {"set_XXXXXXXXXXXX", false, "set_", 12, ""},     // longer than the counter: written in full
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaf);
        GPathName made;
        if (c.file)
            GFileSystem::CreateUniqueFile(At(c.leaf), made, nullptr, false);
        else
            GFileSystem::CreateUniqueFolder(At(c.leaf), made);
        // The number changes only the leaf; the object is made in the folder the template names.
        EXPECT_EQ(made.GetBranch(), fRoot);
        const std::string leaf = LeafOf(made);
        const std::string prefix = c.prefix;
        const std::string suffix = c.suffix;
        // Must hold before the cuts below, because substr throws when its start lies past the end.
        // For "a_XX_b.txt" the length is 2 + 2 + 6 = 10.
        ASSERT_EQ(leaf.size(), prefix.size() + c.digits + suffix.size()) << leaf;
        EXPECT_EQ(leaf.substr(0, prefix.size()), prefix);
        // NumberIn answers -1 as soon as one character is no digit, so 0 or more means the whole
        // run was filled with digits.
        EXPECT_GE(NumberIn(leaf, prefix.size(), c.digits), 0) << leaf;
        EXPECT_EQ(leaf.substr(prefix.size() + c.digits), suffix);
        const DWORD attributes = AttributesOf(made);
        // The failure value has every bit set, the directory bit included, so a missing object
        // would pass for a folder in the next check.
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, !c.file);
    }
}

// The starting number is not known to the test, so each expectation is derived from the name made
// before it. For example, if the first two folders are 00041 and 00042, 00043 is then blocked by
// hand and the third call must give 00044.
TEST_F(FileSystemFacadeTest, ConsecutiveUniqueNamesOfAKindTakeConsecutiveNumbers)
{
    GPathName first;
    GPathName second;
    GFileSystem::CreateUniqueFolder(At("XXXXX"), first);
    GFileSystem::CreateUniqueFolder(At("XXXXX"), second);
    EXPECT_NE(first, second);
    // The number wraps at the width of the run: 99999 is followed by 00000, and the remainder
    // keeps the check right when the calls straddle that point.
    EXPECT_EQ(NumberIn(LeafOf(second), 0, 5), (NumberIn(LeafOf(first), 0, 5) + 1) % 100000);

    // A taken number is passed over: the next call skips the existing one.
    const int32_t next = (NumberIn(LeafOf(second), 0, 5) + 1) % 100000;
    // Room for the five digits and the terminating zero.
    char taken[8];
    snprintf(taken, sizeof(taken), "%05d", static_cast<int>(next));
    MakeFolder(At(taken));
    GPathName third;
    GFileSystem::CreateUniqueFolder(At("XXXXX"), third);
    EXPECT_EQ(NumberIn(LeafOf(third), 0, 5), (next + 1) % 100000);

    // Files count on their own: the folder calls did not move them.
    GPathName fileOne;
    GPathName fileTwo;
    GFileSystem::CreateUniqueFile(At("f_XX.txt"), fileOne, nullptr, false);
    GFileSystem::CreateUniqueFile(At("f_XX.txt"), fileTwo, nullptr, false);
    // With two digits the wrap comes at 100, so f_99.txt is followed by f_00.txt. The number
    // starts at index 2, after "f_".
    EXPECT_EQ(NumberIn(LeafOf(fileTwo), 2, 2), (NumberIn(LeafOf(fileOne), 2, 2) + 1) % 100);
    // The file is really created, and empty, so the name is already taken when the caller gets it.
    EXPECT_EQ(ContentOf(fileOne), "");
}

TEST_F(FileSystemFacadeTest, UniqueNamesTryEveryNumberOnceAndFailWhenAllAreTaken)
{
    // Every number of a two-digit run but 37 is taken.
    for (int number = 0; number < 100; ++number) {
        // Leaving a single free number in the middle makes the search pass over taken ones and
        // wrap if it starts above 37. Stopping at 99 would miss it for such a start.
        if (number == 37)
            continue;
        char leaf[32];
        snprintf(leaf, sizeof(leaf), "a_%02d_b.txt", number);
        MakeFile(At(leaf));
    }
    GPathName made;
    // Wherever the counter stands, at most 100 attempts reach the free name.
    GFileSystem::CreateUniqueFile(At("a_XX_b.txt"), made, nullptr, false);
    EXPECT_EQ(LeafOf(made), "a_37_b.txt");

    // Now all 100 are taken: the out path is cleared.
    made = At("stale");
    // The path held another value before the call, so finding it empty afterwards shows that it
    // was cleared. A caller that handles the exception cannot mistake the old path for a new file.
    EXPECT_EQ(ThrownID([&] { GFileSystem::CreateUniqueFile(At("a_XX_b.txt"), made, nullptr, false); }),
              GMessageIDs::cNoUniqueName);
    EXPECT_TRUE(made.IsEmpty());

    // A one-digit folder run with files in the way of every number.
    for (int number = 0; number < 10; ++number)
        MakeFile(At(("d" + std::to_string(number)).c_str()));
    // A file and a folder cannot share a name in one place, so plain files are enough to block
    // every folder name.
    EXPECT_EQ(ThrownID([&] { GFileSystem::CreateUniqueFolder(At("dX"), made); }), GMessageIDs::cNoUniqueName);
    EXPECT_TRUE(made.IsEmpty());
    // Told in the folder whose names are all taken.
    EXPECT_EQ(FullDescriptionOf([&] { GFileSystem::CreateUniqueFolder(At("dX"), made); }),
              GTestSupport::AsciiOf(fRoot.GetNativePathString()) + ": Unique file or folder can't be created");
}

// A claim that records what it is told; the first name claimed is made by
// "another process" before the search gets to make it; with fFails the
// claim refuses.
class RecordingClaim final : public GUniqueNameClaim {
public:
    // Called by the search for a name it has found free, before the folder is made there.
    void Claim(const GPathName& inFolder) override
    {
        // Checks the order the search must keep: a name that is in use must be passed over without
        // ever reaching the claim.
        EXPECT_EQ(AttributesOf(inFolder), INVALID_FILE_ATTRIBUTES) << "claimed while something is there";
        // The refusal comes before anything is recorded or made, so a refusing claim leaves no
        // trace of its own.
        if (fFails)
            throw GSimpleException(GMessageIDs::cNoUniqueName);
        // Only the first claim finds the list empty. The folder made here makes the search's own
        // creation of that name fail, which plays the part of the faster process.
        if (fClaimed.empty())
            MakeFolder(inFolder);
        // Added after the test above; the other way round the list would never be empty there and
        // no collision would be staged.
        fClaimed.push_back(inFolder);
    }
    // Called when a claimed name was lost to something else; recording it lets the test compare it
    // with the claims.
    void Release(const GPathName& inFolder) override { fReleased.push_back(inFolder); }

    // Set by the test to make each claim throw.
    bool fFails = false;
    std::vector<GPathName> fClaimed;
    std::vector<GPathName> fReleased;
};

// A folder that must be known before it exists is claimed under its name
// first: names in use are passed over unclaimed, a claimed name that
// something else took meanwhile is released and the next free one claimed;
// a claim that fails makes nothing.
TEST_F(FileSystemFacadeTest, AClaimedUniqueFolderIsClaimedBeforeItIsMade)
{
    // Of a one-digit run only 2 and 6 are free.
    for (int number = 0; number < 10; ++number) {
        // Two free names are the least this test needs: one to lose to the staged collision and
        // one to succeed with.
        if (number != 2 && number != 6)
            MakeFile(At(("c" + std::to_string(number)).c_str()));
    }
    RecordingClaim refusing;
    refusing.fFails = true;
    GPathName made;
    // The claim's exception passes through to the caller. Its ID is also that of a run with no
    // free number, so the two checks below are needed to show that no folder was made.
    EXPECT_EQ(ThrownID([&] { GFileSystem::CreateUniqueFolder(At("cX"), made, &refusing); }),
              GMessageIDs::cNoUniqueName);
    EXPECT_EQ(AttributesOf(At("c2")), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(AttributesOf(At("c6")), INVALID_FILE_ATTRIBUTES);

    RecordingClaim claim;
    // If the counter reaches 2 first, c2 is claimed, taken by the staged process and released,
    // then c6 is claimed and made. If it reaches 6 first, the two names change roles.
    GFileSystem::CreateUniqueFolder(At("cX"), made, &claim);
    // Must hold before the list is indexed below.
    ASSERT_EQ(claim.fClaimed.size(), 2u);
    // Only the lost name is released. The claim on the folder that was made stays in force.
    EXPECT_EQ(claim.fReleased, std::vector<GPathName>{claim.fClaimed[0]});
    EXPECT_EQ(made, claim.fClaimed[1]);
    // Which of the two wins depends on where the counter stands, so both are accepted.
    EXPECT_TRUE(made == At("c2") || made == At("c6"));
    EXPECT_TRUE(GFileSystem::FolderExists(made));
}

TEST_F(FileSystemFacadeTest, AUniqueNameInAMissingFolderMakesTheFolderFirst)
{
    GPathName made;
    // Neither "new" nor "new/deeper" exists yet, so more than one level of folders has to be made
    // before the name is searched.
    GFileSystem::CreateUniqueFolder(At("new/deeper/XXX"), made);
    EXPECT_EQ(made.GetBranch(), At("new/deeper"));
    EXPECT_TRUE(GFileSystem::FolderExists(made));

    // The same holds for a file, here with a template without 'X' whose number goes before ".pdf".
    GFileSystem::CreateUniqueFile(At("other/report.pdf"), made, nullptr, false);
    EXPECT_EQ(made.GetBranch(), At("other"));
    EXPECT_TRUE(GFileSystem::FileExists(made));
}

// ---- Aliases, types and the rest ---------------------------------------------------------

TEST_F(FileSystemFacadeTest, CreateAliasReturnsThePathOfTheShortcutMade)
{
    MakeFolder(At("target"));
    // The layer rewrites the path it is given; the facade leaves its argument alone and returns
    // the path instead. Callers must use the returned path, since "link" itself does not exist.
    const GPathName alias = GFileSystem::CreateAlias(At("link"), At("target"), GString("to the target"));
    EXPECT_EQ(alias, At("link.lnk"));
    EXPECT_TRUE(GFileSystem::IsAlias(alias));
    GPathName target;
    GFileSystem::GetAliasTarget(alias, target);
    EXPECT_EQ(target, At("target"));
    // A name that already has the extension comes back unchanged.
    EXPECT_EQ(GFileSystem::CreateAlias(At("named.lnk"), At("target"), GString()), At("named.lnk"));
    // A finished shortcut does not count as a copy in progress.
    EXPECT_FALSE(GFileSystem::IsBeingCopied(alias));
}

// Adds the file type table to the fixture, for the tests that look up a GFileType.
class FileSystemFacadeTypeTest : public FileSystemFacadeTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first here and last in TearDown, so the types live entirely
        // within the lifetime of the test folder.
        FileSystemFacadeTest::SetUp();
        GFileType::Initialize();
    }
    void TearDown() override
    {
        // Type pointers obtained in a test must not be used after this.
        GFileType::Finalize();
        FileSystemFacadeTest::TearDown();
    }
};

TEST_F(FileSystemFacadeTypeTest, FileTypesMeanTheirExtensions)
{
    // The lookup takes the extension without its dot. The result is tested for null first because
    // it is dereferenced further down.
    const GFileType* pdf = GFileType::GetFromExtension(GString("pdf"));
    ASSERT_NE(pdf, nullptr);

    GPathName path = At("doc.txt");
    // The path is both input and output: with the flag true the type's extension replaces the
    // given one, and the file is made as doc.pdf only.
    EXPECT_TRUE(GFileSystem::CreateFile(path, pdf, true));
    EXPECT_EQ(path, At("doc.pdf"));
    EXPECT_TRUE(Exists(At("doc.pdf")));
    EXPECT_FALSE(Exists(At("doc.txt")));
    path = At("plain.txt");
    // With the flag false the type leaves the name alone.
    EXPECT_TRUE(GFileSystem::CreateFile(path, pdf, false));
    EXPECT_EQ(path, At("plain.txt"));
    path = At("untyped.txt");
    EXPECT_TRUE(GFileSystem::CreateFile(path, nullptr, true));  // no type: nothing to replace with
    EXPECT_EQ(path, At("untyped.txt"));

    // Types are compared by address: looking up the same type twice must give the same object.
    EXPECT_EQ(GFileSystem::GetFileTypePtr(At("doc.pdf")), pdf);
    // The extension is matched without regard to case, and nothing exists under this name, so the
    // type comes from the name alone.
    EXPECT_EQ(GFileSystem::GetFileTypePtr(At("other.PDF")), pdf);
    MakeAlias(At("doc link.lnk"), At("doc.pdf"));
    EXPECT_EQ(GFileSystem::GetFileTypePtr(At("doc link.lnk")), pdf);  // the alias's target

    path = At("plain.txt");
    // The extension is replaced in the new name and not in the old one: "renamed.txt" becomes
    // "renamed.pdf", and the path follows.
    GFileSystem::RenameFile(path, GString("renamed.txt"), pdf, true);
    EXPECT_EQ(path, At("renamed.pdf"));
    EXPECT_TRUE(Exists(At("renamed.pdf")));

    path = At("untyped.txt");
    // With the flag false neither the path nor the file changes.
    GFileSystem::SetFileType(path, *pdf, false);
    EXPECT_EQ(path, At("untyped.txt"));
    EXPECT_TRUE(Exists(At("untyped.txt")));
    // With the flag true the file on disk is renamed and the path is updated to match, so the old
    // name must be gone.
    GFileSystem::SetFileType(path, *pdf, true);
    EXPECT_EQ(path, At("untyped.pdf"));
    EXPECT_TRUE(Exists(At("untyped.pdf")));
    EXPECT_FALSE(Exists(At("untyped.txt")));

    // A unique file may take the type's extension too.
    GPathName made;
    // The template still decides the place and width of the number; only the extension comes from
    // the type, which gives names of the form u_NN.pdf.
    GFileSystem::CreateUniqueFile(At("u_XX.txt"), made, pdf, true);
    EXPECT_EQ(GTestSupport::AsciiOf(made.GetExtension()), "pdf");
    EXPECT_TRUE(Exists(made));
}

}  // namespace FileSystemFacadeTestLocal
}  // namespace
