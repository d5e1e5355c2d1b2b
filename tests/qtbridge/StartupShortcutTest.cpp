// The start-up shortcut: read back through the shell link object.
#include <shlobj.h>

#include "qtbridge/StartupShortcut.h"
#include "tests/qtbridge/FileHandlerTestSupport.h"

namespace StartupShortcutTests {

using namespace FileHandlerTestSupport;

namespace {

// The numbers start at -1, so an expected icon index of 0 shows that it was really read.
struct Link {
    std::u16string path, arguments, description, icon, folder;
    int iconIndex = -1;
    int show = -1;
};

// Loads a shortcut file through IShellLinkW.
bool LoadLink(const QString& inPath, Link& outLink)
{
    // A successful call has to be paired with CoUninitialize, so from here on a failure only
    // clears ok and the function runs to its end.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return false;
    IShellLinkW* link = nullptr;
    bool ok = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                         reinterpret_cast<void**>(&link)));
    IPersistFile* file = nullptr;
    // Each step runs only if the ones before it succeeded, so a null link or file is never called.
    ok = ok && SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
    ok = ok && SUCCEEDED(file->Load(WindowsOf(inPath).c_str(), STGM_READ));
    if (ok) {
        // One buffer serves all the texts; each is copied into outLink before the next call
        // overwrites it.
        WCHAR text[1024];
        link->GetPath(text, 1024, nullptr, 0);
        outLink.path = text;
        link->GetArguments(text, 1024);
        outLink.arguments = text;
        link->GetDescription(text, 1024);
        outLink.description = text;
        link->GetIconLocation(text, 1024, &outLink.iconIndex);
        outLink.icon = text;
        link->GetWorkingDirectory(text, 1024);
        outLink.folder = text;
        link->GetShowCmd(&outLink.show);
    }
    // Both interfaces are released before CoUninitialize, which may unload the code behind them.
    // Either is still null if its step was not reached or failed.
    if (file)
        file->Release();
    if (link)
        link->Release();
    CoUninitialize();
    return ok;
}

// The interpreter in the layer's system folder.
std::u16string MakeInterpreter()
{
    // The folder is made through its Linux path first, because CreateFileW makes the file but not
    // the folders above it. An empty file is enough, as it is never run.
    WCHAR folder[MAX_PATH] = {};
    EXPECT_GT(GetSystemDirectoryW(folder, MAX_PATH), 0u);
    std::string linuxFolder;
    EXPECT_TRUE(Win32Shim::ToLinuxPath(folder, linuxFolder));
    QDir().mkpath(QString::fromStdString(linuxFolder));
    const std::u16string path = std::u16string(folder) + u"\\cmd.exe";
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    return path;
}

TEST_F(FileHandlerTest, TheShortcutStartsTheProgramFromItsFolder)
{
    const std::u16string interpreter = MakeInterpreter();
    // The name has a space, and the folder has spaces, an ampersand and forward slashes, so the
    // expected texts below cover both the quoting and the change to backslashes.
    ASSERT_TRUE(Orlavex::createStartupShortcut("My Tool", "C:/Program Files/A & B", Path("start.lnk")));
    Link link;
    ASSERT_TRUE(LoadLink(Path("start.lnk"), link));
    EXPECT_EQ(link.path, interpreter);
    // The quotes keep the ampersand in the folder from ending the cd command, and /d lets cd
    // change the drive too. The empty quotes after start are the window title; without them start
    // would take the quoted program name as the title.
    EXPECT_EQ(link.arguments, u"/C cd /d \"C:\\Program Files\\A & B\" && start \"\" \"My Tool.exe\"");
    EXPECT_EQ(link.description, u"My Tool");
    EXPECT_EQ(link.icon, u"C:\\Program Files\\A & B\\My Tool.exe");
    EXPECT_EQ(link.iconIndex, 0);
    EXPECT_EQ(link.show, SW_SHOWMINNOACTIVE);
    EXPECT_EQ(link.folder, u"C:\\Program Files\\A & B");
}

TEST_F(FileHandlerTest, TheShortcutRefusesWhatQuotesCannotHoldAndComFailures)
{
    MakeInterpreter();
    // A quote in the name would end the quoted part, and what follows the ampersand would run as a
    // command. In the next case quotes do not help either, since the command interpreter expands
    // %PATH% inside them.
    EXPECT_FALSE(Orlavex::createStartupShortcut("x\" & del", "C:/a", Path("a.lnk")));
    EXPECT_FALSE(Orlavex::createStartupShortcut("x", "C:/%PATH%", Path("b.lnk")));
    EXPECT_FALSE(Exists("a.lnk") || Exists("b.lnk"));

    // A thread in a multithreaded apartment cannot have the shell link.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    EXPECT_FALSE(Orlavex::createStartupShortcut("x", "C:/a", Path("c.lnk")));
    // Pairs with the initialisation above. If the thread stayed in the multithreaded apartment,
    // LoadLink could not enter its own apartment in a later test on this thread.
    CoUninitialize();
    EXPECT_FALSE(Exists("c.lnk"));
}

TEST(StartupFolder, IsTheShellsStartupFolder)
{
    WCHAR expected[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_STARTUP, nullptr, SHGFP_TYPE_CURRENT, expected)));
    EXPECT_EQ(Orlavex::getStartupFolderPath(), QString::fromUtf16(reinterpret_cast<const ushort*>(expected)));
    // Two empty strings would pass the comparison above, so this rules them out.
    EXPECT_FALSE(Orlavex::getStartupFolderPath().isEmpty());
}

}  // namespace

}  // namespace StartupShortcutTests
