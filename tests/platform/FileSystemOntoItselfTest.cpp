// GFileSystemBase: every move, copy and rename of a file, a folder or a
// shortcut onto itself, with the target spelled as the source is and in
// capitals (names are compared without case). Such a call does nothing or is
// refused; whatever it does, nothing is lost: no file, no shortcut, no
// read-only attribute.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <functional>
#include <string>
#include <tuple>

#include "core/GException.h"
#include "core/GString.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "tests/platform/FileSystemTestSupport.h"

namespace {
namespace FileSystemOntoItselfTestLocal {

using namespace FileSystemTestSupport;

// A path below the test's folder, as the source is spelled or in capitals;
// a shortcut keeps its lower-case extension (else it would be no shortcut).
typedef std::function<GPathName(const std::string&)> Spelling;

struct OntoItselfCase {
    const char* fName;
    // Whether the call is refused (raises a framework exception) rather than
    // done as nothing.
    bool fRefused;
    std::function<void(const GPathName& inRoot, const Spelling& inSpelled)> fCall;
};

void PrintTo(const OntoItselfCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.fName;
}

GPathName At(const GPathName& inRoot, const char* inRelative)
{
    return inRoot / GPathName(inRelative);
}

// The calls, over 'mv/doc.txt' (read-only), its shortcut 'mv/link.lnk', the
// folder 'mv/proj' (read-only) with a hidden file and a sub-folder, and its
// shortcut 'mv/dirlink.lnk'.
const OntoItselfCase cCases[] = {
    // A file.
    {"MoveFileToReplacing", false,
     [](const GPathName& r, const Spelling& s) {
         GPathName result;
         GFileSystem::MoveFileTo(At(r, "mv/doc.txt"), s("mv"), result, true);
     }},
    {"MoveFileToKeeping", false,
     [](const GPathName& r, const Spelling& s) { GFileSystem::MoveFileTo(At(r, "mv/doc.txt"), s("mv"), false); }},
    {"MoveFileOver", false,
     [](const GPathName& r, const Spelling& s) { GFileSystem::MoveFileOver(At(r, "mv/doc.txt"), s("mv/doc.txt")); }},
    {"CopyFileTo", true,
     [](const GPathName& r, const Spelling& s) {
         GPathName result;
         GFileSystem::CopyFileTo(At(r, "mv/doc.txt"), s("mv"), result, true);
     }},
    {"CopyAndRenameFile", true,
     [](const GPathName& r, const Spelling& s) {
         GFileSystem::CopyAndRenameFile(At(r, "mv/doc.txt"), s("mv/doc.txt"), true, false);
     }},
    {"RenameFile", false,
     [](const GPathName& r, const Spelling& s) {
         GPathName path = At(r, "mv/doc.txt");
         GFileSystem::RenameFile(path, s("mv/doc.txt").GetLeaf(), nullptr, false);
     }},
    // A folder.
    {"MoveFolderToReplacing", false,
     [](const GPathName& r, const Spelling& s) {
         GPathName result;
         GFileSystem::MoveFolderTo(At(r, "mv/proj"), s("mv"), result, true);
     }},
    {"MoveFolderToKeeping", true,
     [](const GPathName& r, const Spelling& s) {
         GPathName result;
         GFileSystem::MoveFolderTo(At(r, "mv/proj"), s("mv"), result, false);
     }},
    {"CopyFolderTo", true,
     [](const GPathName& r, const Spelling& s) {
         GPathName result;
         GFileSystem::CopyFolderTo(At(r, "mv/proj"), s("mv"), result, true);
     }},
    {"CopyFolderContentsTo", true,
     [](const GPathName& r, const Spelling& s) {
         GFileSystem::CopyFolderContentsTo(At(r, "mv/proj"), s("mv/proj"), true);
     }},
    {"RenameFolder", false,
     [](const GPathName& r, const Spelling& s) {
         GPathName path = At(r, "mv/proj");
         GFileSystem::RenameFolder(path, s("mv/proj").GetLeaf());
     }},
    // A shortcut to the file.
    {"MoveShortcutToReplacing", false,
     [](const GPathName& r, const Spelling& s) { GFileSystem::MoveFileTo(At(r, "mv/link.lnk"), s("mv"), true); }},
    {"CopyShortcut", true,
     [](const GPathName& r, const Spelling& s) {
         GFileSystem::CopyAndRenameFile(At(r, "mv/link.lnk"), s("mv/link.lnk"), true, false);
     }},
    {"CopyShortcutToItsNameWithoutExtension", true,
     [](const GPathName& r, const Spelling& s) {
         GFileSystem::CopyAndRenameFile(At(r, "mv/link.lnk"), s("mv/link"), true, false);
     }},
    {"CopyShortcutFollowingIt", true,
     [](const GPathName& r, const Spelling& s) {
         GFileSystem::CopyAndRenameFile(At(r, "mv/link.lnk"), s("mv/link.lnk"), true, true);
     }},
    {"RenameShortcut", false,
     [](const GPathName& r, const Spelling& s) {
         GPathName path = At(r, "mv/link.lnk");
         GFileSystem::RenameFile(path, s("mv/link").GetLeaf(), nullptr, false);
     }},
    // A shortcut to the folder.
    {"MoveFolderShortcutReplacing", false,
     [](const GPathName& r, const Spelling& s) {
         GPathName result;
         GFileSystem::MoveFolderTo(At(r, "mv/dirlink.lnk"), s("mv"), result, true);
     }},
    {"RenameFolderShortcut", false,
     [](const GPathName& r, const Spelling& s) {
         GPathName path = At(r, "mv/dirlink.lnk");
         GFileSystem::RenameFolder(path, s("mv/dirlink").GetLeaf());
     }},
};

class FileSystemOntoItselfTest : public FileSystemTestBase,
                                 public testing::WithParamInterface<std::tuple<OntoItselfCase, bool>> {
protected:
    void SetUp() override
    {
        FileSystemTestBase::SetUp();
        MakeFolder(At("mv"));
        MakeFile(At("mv/doc.txt"), "doc");
        AddAttributes(At("mv/doc.txt"), FILE_ATTRIBUTE_READONLY);
        MakeAlias(At("mv/link.lnk"), At("mv/doc.txt"));
        MakeFolder(At("mv/proj"));
        MakeFile(At("mv/proj/a.txt"), "a");
        MakeFile(At("mv/proj/h.txt"), "h");
        AddAttributes(At("mv/proj/h.txt"), FILE_ATTRIBUTE_HIDDEN);
        MakeFolder(At("mv/proj/sub"));
        MakeFile(At("mv/proj/sub/b.txt"), "b");
        MakeAlias(At("mv/dirlink.lnk"), At("mv/proj"));
        AddAttributes(At("mv/proj"), FILE_ATTRIBUTE_READONLY);
    }

    // The path below the test's folder as the case spells it.
    GPathName Spelled(const std::string& inRelative) const
    {
        if (!std::get<1>(GetParam()))
            return At(inRelative.c_str());
        std::string text = TextOf(At(inRelative.c_str()));
        const bool shortcut = text.size() > 4 && text.compare(text.size() - 4, 4, ".lnk") == 0;
        for (size_t i = 0; i < text.size() - (shortcut ? 4 : 0); ++i)
            text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        return GPathName(text.c_str());
    }

    void ExpectShortcut(const char* inShortcut, const char* inTarget)
    {
        SCOPED_TRACE(inShortcut);
        ASSERT_TRUE(GFileSystem::IsAlias(At(inShortcut)));
        GPathName target;
        GFileSystem::GetAliasTarget(At(inShortcut), target);
        EXPECT_EQ(TextOf(target), TextOf(At(inTarget)));
    }
};

TEST_P(FileSystemOntoItselfTest, NothingIsLost)
{
    const OntoItselfCase& onto = std::get<0>(GetParam());
    bool refused = false;
    try {
        onto.fCall(fRoot, [this](const std::string& inRelative) { return Spelled(inRelative); });
    } catch (const GException&) {
        refused = true;
    }
    EXPECT_EQ(refused, onto.fRefused);

    EXPECT_EQ(ContentOf(At("mv/doc.txt")), "doc");
    EXPECT_TRUE(IsReadOnly(At("mv/doc.txt")));
    EXPECT_TRUE(IsReadOnly(At("mv/proj")));
    EXPECT_EQ(ContentOf(At("mv/proj/a.txt")), "a");
    EXPECT_EQ(ContentOf(At("mv/proj/h.txt")), "h");
    EXPECT_EQ(ContentOf(At("mv/proj/sub/b.txt")), "b");
    ExpectShortcut("mv/link.lnk", "mv/doc.txt");
    ExpectShortcut("mv/dirlink.lnk", "mv/proj");
}

INSTANTIATE_TEST_SUITE_P(Calls, FileSystemOntoItselfTest, testing::Combine(testing::ValuesIn(cCases), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<OntoItselfCase, bool>>& inInfo) {
                             return std::string(std::get<0>(inInfo.param).fName) +
                                    (std::get<1>(inInfo.param) ? "_OtherCase" : "_SameCase");
                         });

}  // namespace FileSystemOntoItselfTestLocal
}  // namespace
