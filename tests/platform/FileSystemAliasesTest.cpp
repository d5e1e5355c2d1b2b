// PWin32FileSystemImp::CreateAlias: shortcut files made with the shell-link
// object.
#include <gtest/gtest.h>
#include <windows.h>
#include <shobjidl.h>

#include <string>
#include <thread>
#include <vector>

#include "core/GMessageIDs.h"
#include "core/GString.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemImp.h"
#include "tests/platform/FileSystemTestSupport.h"

namespace {
namespace FileSystemAliasesTestLocal {

using namespace FileSystemTestSupport;
// These tests call the Windows layer directly, without the GFileSystem facade in between, so the
// error codes and rewritten paths seen here are the layer's own.
typedef PWin32FileSystemImp FS;

// The HRESULT of a failure of the system (FACILITY_WIN32) as the system
// error exception carries it.
int32_t Win32Result(DWORD inError)
{
    // The macro puts the Win32 code under the prefix 0x8007: ERROR_PATH_NOT_FOUND, which is 3,
    // becomes 0x80070003. The cast makes that the negative int32_t the exception is compared with.
    return static_cast<int32_t>(HRESULT_FROM_WIN32(inError));
}

// The description the shortcut file holds; "<unreadable>" when it cannot be
// loaded.
std::u16string DescriptionOf(const GPathName& inAlias)
{
    // The shortcut is read back through COM itself, not through the class under test. The calling
    // thread must have COM initialised, or the object cannot be made and the answer is
    // "<unreadable>".
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return u"<unreadable>";
    IPersistFile* file = nullptr;
    std::u16string description = u"<unreadable>";
    // Loading goes through a second interface of the same object. Each interface pointer holds its
    // own reference, so both are released.
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        const std::u16string native = Units(inAlias.GetNativePathString());
        // The buffer starts zeroed and limits what is read to 1024 units. A shortcut with no
        // description gives an empty string, which stays distinct from "<unreadable>".
        WCHAR buffer[1024] = {};
        if (SUCCEEDED(file->Load(native.c_str(), STGM_READ)) && SUCCEEDED(link->GetDescription(buffer, 1024)))
            description = buffer;
        file->Release();
    }
    link->Release();
    return description;
}

class FileSystemAliasesTest : public FileSystemTestBase {};

TEST_F(FileSystemAliasesTest, TheAliasGetsTheShortcutExtensionUnlessItHasIt)
{
    MakeFile(At("target.txt"));
    struct Case {
        const char* given;
        const char* made;
    };
    const std::vector<Case> cases = {
        {"plain", "plain.lnk"},
        {"report.pdf", "report.pdf.lnk"},
        {"kept.lnk", "kept.lnk"},
        {"upper.LNK", "upper.LNK.lnk"},  // only the exact lower-case extension marks a shortcut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // CreateAlias writes the name it really used back into this path, so the checks below
        // follow the rewritten path, such as "plain.lnk" for "plain".
        GPathName alias = At(c.given);
        FS::CreateAlias(alias, At("target.txt"), GString("A shortcut"));
        EXPECT_EQ(TextOf(alias), TextOf(At(c.made)));
        EXPECT_TRUE(FS::IsAlias(alias));
        GPathName target;
        FS::GetAliasTarget(alias, target);
        EXPECT_EQ(TextOf(target), TextOf(At("target.txt")));
        EXPECT_EQ(DescriptionOf(alias), u"A shortcut");
    }
    // Nothing may be left behind under the name without the extension.
    EXPECT_FALSE(Exists(At("plain")));
}

TEST_F(FileSystemAliasesTest, AnAliasOfAFolderCountsAsAFolder)
{
    MakeFolder(At("folder"));
    GPathName alias = At("to folder");
    FS::CreateAlias(alias, At("folder"), GString());
    // The existence checks look through the shortcut at its target: the .lnk itself is a file on
    // disk, yet it counts as a folder here.
    EXPECT_TRUE(FS::FolderExists(alias));
    EXPECT_FALSE(FS::FileExists(alias));
    EXPECT_EQ(DescriptionOf(alias), u"");
}

TEST_F(FileSystemAliasesTest, AnExistingShortcutIsReplaced)
{
    MakeFile(At("first.txt"));
    MakeFile(At("second.txt"));
    GPathName alias = At("link.lnk");
    FS::CreateAlias(alias, At("first.txt"), GString("first"));
    // The path already ends in ".lnk", so the second call lands on the same file and must replace
    // both target and description.
    FS::CreateAlias(alias, At("second.txt"), GString("second"));
    GPathName target;
    FS::GetAliasTarget(alias, target);
    EXPECT_EQ(TextOf(target), TextOf(At("second.txt")));
    EXPECT_EQ(DescriptionOf(alias), u"second");
}

TEST_F(FileSystemAliasesTest, ATargetThatDoesNotExistYetIsKept)
{
    GPathName alias = At("later");
    FS::CreateAlias(alias, At("made later.txt"), GString());
    GPathName target;
    // The target is never made in this test. The answer is still true, because it depends on the
    // path the shortcut stores and not on what is on disk.
    EXPECT_TRUE(FS::AliasHasTarget(alias, target));
    EXPECT_EQ(TextOf(target), TextOf(At("made later.txt")));
}

TEST_F(FileSystemAliasesTest, ATargetTheShellRefusesWritesNoShortcut)
{
    // An empty target would make a shortcut that leads nowhere.
    GPathName alias = At("nowhere");
    EXPECT_EQ(SystemErrorOf([&] { FS::CreateAlias(alias, GPathName(), GString("d")); }),
              static_cast<int32_t>(E_INVALIDARG));
    EXPECT_FALSE(Exists(At("nowhere.lnk")));

    const std::string context =
        FullDescriptionOf([&] { FS::CreateAlias(alias, GPathName(), GString("d")); });
    // The description must name the operation and the path with ".lnk" added, so the extension is
    // in place before the failure is reported.
    EXPECT_NE(context.find("Creating Alias"), std::string::npos) << context;
    EXPECT_NE(context.find("nowhere.lnk"), std::string::npos) << context;
}

TEST_F(FileSystemAliasesTest, SavingFailuresAreSystemErrors)
{
    MakeFile(At("target.txt"));
    // The folder "missing" is never made, so the link object can be filled but its file cannot be
    // saved.
    GPathName inMissingFolder = At("missing/alias");
    EXPECT_EQ(SystemErrorOf([&] { FS::CreateAlias(inMissingFolder, At("target.txt"), GString()); }),
              Win32Result(ERROR_PATH_NOT_FOUND));

    GPathName readOnly = At("locked.lnk");
    MakeFile(readOnly, "old");
    // The read-only attribute blocks the overwrite. The old content must survive, so a failed
    // replacement does not cost the caller the existing file.
    AddAttributes(readOnly, FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(SystemErrorOf([&] { FS::CreateAlias(readOnly, At("target.txt"), GString()); }),
              Win32Result(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ContentOf(readOnly), "old");
}

TEST_F(FileSystemAliasesTest, WithoutCOMTheShellLinkCannotBeMade)
{
    MakeFile(At("target.txt"));
    int32_t thrown = 0;
    // COM is initialised per thread, so a new thread starts without it whatever the test's own
    // thread has done. ThrownID catches inside the thread, since an exception leaving a
    // std::thread ends the process.
    std::thread withoutCOM([&] {
        GPathName alias = At("alias");
        thrown = ThrownID([&] { FS::CreateAlias(alias, At("target.txt"), GString()); });
    });
    // The join comes before the result is read, so the plain int32_t needs no lock.
    withoutCOM.join();
    EXPECT_EQ(thrown, GMessageIDs::cWin32HResultError);
    EXPECT_FALSE(Exists(At("alias.lnk")));
}

}  // namespace FileSystemAliasesTestLocal
}  // namespace
