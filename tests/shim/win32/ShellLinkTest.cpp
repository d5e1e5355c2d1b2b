// The shell-link object (IShellLinkW, IPersistFile) over the layer's
// shortcut files, and what the shell tells about files (SHGetFileInfoW).
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <windows.h>
#include <shellapi.h>
#include <shobjidl.h>

#include "FileTestSupport.h"
#include "shim/Win32Shim.h"

namespace ShellLinkTests {

using namespace FileTestSupport;

namespace {

// COM on the test's thread, undone at its end.
class ComScope {
public:
    ComScope() { EXPECT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    // The tests declare their ComScope before a Link, so it is destroyed last and the interfaces
    // are released while COM is still up. Keep that order.
    ~ComScope() { CoUninitialize(); }
};

// A shell-link object with both its interfaces.
class Link {
public:
    // A failure is kept in fResult rather than reported. Both pointers can be used when Result
    // gives a success code; after a failure one or both may be null.
    Link()
    {
        fResult = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&fLink));
        if (SUCCEEDED(fResult))
            fResult = fLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&fFile));
    }
    ~Link()
    {
        if (fFile)
            fFile->Release();
        if (fLink)
            fLink->Release();
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    IShellLinkW* operator->() const { return fLink; }
    IPersistFile* File() const { return fFile; }
    HRESULT Result() const { return fResult; }

    // The buffer starts with 'x' so that a GetPath which writes nothing gives "x" and not an empty
    // string; a link without a target has to write the empty text itself. The rest is zero, so the
    // string is terminated either way.
    std::u16string Path(HRESULT* outResult = nullptr) const
    {
        WCHAR buffer[32766] = {u'x'};
        const HRESULT result = fLink->GetPath(buffer, 32766, nullptr, 0);
        if (outResult)
            *outResult = result;
        return buffer;
    }

private:
    IShellLinkW* fLink = nullptr;
    IPersistFile* fFile = nullptr;
    HRESULT fResult = E_FAIL;
};

// What the file-system operations do to read an alias's target; the result
// is that of the first failing step, else that of Resolve.
HRESULT ReadTarget(const std::u16string& inAlias, std::u16string& outTarget)
{
    Link link;
    // A step runs if those before it succeeded, so a null interface is not used when creation
    // failed. SUCCEEDED also accepts S_FALSE: when Resolve cannot find the target, the path is
    // still copied out and S_FALSE returned.
    HRESULT result = link.Result();
    if (SUCCEEDED(result))
        result = link.File()->Load(inAlias.c_str(), 0);
    if (SUCCEEDED(result))
        result = link->Resolve(GetDesktopWindow(), SLR_NO_UI | SLR_ANY_MATCH);
    if (SUCCEEDED(result)) {
        // A failing GetPath replaces the result, but its S_FALSE does not, so the caller sees what
        // Resolve said. After an earlier failure outTarget keeps its old value.
        HRESULT pathResult = S_OK;
        outTarget = link.Path(&pathResult);
        if (FAILED(pathResult))
            result = pathResult;
    }
    return result;
}

}  // namespace

TEST(Win32ShimShellLink, TheObjectNeedsComOnTheThread)
{
    // COM is set up per thread, so the check runs on a new one that has made no CoInitializeEx
    // call, whatever was done on the test's own thread.
    std::thread([] {
        // The output pointer starts at 1, which is no object's address, so a null afterwards shows
        // that the failing call cleared it.
        IShellLinkW* link = reinterpret_cast<IShellLinkW*>(1);
        EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(link, nullptr);
    }).join();

    ComScope com;
    Link link;
    ASSERT_EQ(link.Result(), S_OK);
    // COM asks that IUnknown queries on one object give one pointer. The comparison goes further
    // and wants it equal to the IShellLinkW pointer, so handing out another interface as IUnknown
    // would fail here.
    IUnknown* unknown = nullptr;
    EXPECT_EQ(link.File()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(link.operator->()));  // one identity
    unknown->Release();
    void* other = reinterpret_cast<void*>(1);
    const IID unknownInterface = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
    EXPECT_EQ(link->QueryInterface(unknownInterface, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    CLSID id = {};
    EXPECT_EQ(link.File()->GetClassID(&id), S_OK);
    EXPECT_TRUE(id == CLSID_ShellLink);
    EXPECT_EQ(CLSID_ShellLink.Data1, 0x00021401u);
}

TEST(Win32ShimShellLink, ALinkSavedAndLoadedKeepsWhatWasSet)
{
    ComScope com;
    const std::u16string folder = TestFolder();
    const std::u16string target = MakeFile(folder + u"\\target.txt", "twelve bytes");
    const std::u16string alias = folder + u"\\target.lnk";
    {
        // The block ends this object before the file is read back, so the values checked below
        // come from the file and not from memory.
        Link link;
        ASSERT_EQ(link->SetPath(target.c_str()), S_OK);
        // The backslash and the line break need escaping in a file made of text lines: written
        // raw, the break would end the field and cut off the x.
        ASSERT_EQ(link->SetArguments(u"/C cd \\d && start\nx"), S_OK);
        ASSERT_EQ(link->SetDescription(u"Caf\u00e9 report"), S_OK);
        ASSERT_EQ(link->SetWorkingDirectory(folder.c_str()), S_OK);
        ASSERT_EQ(link->SetIconLocation(u"C:\\icons.dll", 3), S_OK);
        ASSERT_EQ(link->SetShowCmd(SW_SHOWMINNOACTIVE), S_OK);
        ASSERT_EQ(link->SetHotkey(0x0241), S_OK);
        // IsDirty answers with two success codes, S_OK for unsaved changes and S_FALSE for none.
        // SUCCEEDED could not tell them apart, so the exact code is compared.
        EXPECT_EQ(link.File()->IsDirty(), S_OK);
        // TRUE makes the alias the object's current file, which is why the dirty state clears and
        // GetCurFile reports this name.
        ASSERT_EQ(link.File()->Save(alias.c_str(), TRUE), S_OK);
        EXPECT_EQ(link.File()->IsDirty(), S_FALSE);
        LPOLESTR current = nullptr;
        EXPECT_EQ(link.File()->GetCurFile(&current), S_OK);
        EXPECT_EQ(std::u16string(current), alias);
        CoTaskMemFree(current);
    }
    EXPECT_EQ(ReadLinuxFile(Linux(alias)).rfind("[Win32Shim Shell Link]\n", 0), 0u);

    Link link;
    ASSERT_EQ(link.File()->Load(alias.c_str(), STGM_READ), S_OK);
    EXPECT_EQ(link.File()->IsDirty(), S_FALSE);
    WIN32_FIND_DATAW data = {};
    WCHAR buffer[MAX_PATH];
    ASSERT_EQ(link->GetPath(buffer, MAX_PATH, &data, 0), S_OK);
    EXPECT_EQ(std::u16string(buffer), target);
    EXPECT_EQ(std::u16string(data.cFileName), u"target.txt");
    EXPECT_EQ(data.nFileSizeLow, 12u);
    EXPECT_EQ(link->GetArguments(buffer, MAX_PATH), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"/C cd \\d && start\nx");
    EXPECT_EQ(link->GetDescription(buffer, MAX_PATH), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"Caf\u00e9 report");
    EXPECT_EQ(link->GetWorkingDirectory(buffer, MAX_PATH), S_OK);
    EXPECT_EQ(std::u16string(buffer), folder);
    int icon = 0, show = 0;
    WORD hotkey = 0;
    EXPECT_EQ(link->GetIconLocation(buffer, MAX_PATH, &icon), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"C:\\icons.dll");
    EXPECT_EQ(icon, 3);
    EXPECT_EQ(link->GetShowCmd(&show), S_OK);
    EXPECT_EQ(show, SW_SHOWMINNOACTIVE);
    EXPECT_EQ(link->GetHotkey(&hotkey), S_OK);
    EXPECT_EQ(hotkey, 0x0241);

    // A short buffer gets the start of the text.
    WCHAR small[5];
    // The count of 5 includes the terminating NUL, so four characters fit, and the cut still
    // returns S_OK.
    EXPECT_EQ(link->GetPath(small, 5, nullptr, 0), S_OK);
    EXPECT_EQ(std::u16string(small), target.substr(0, 4));

    // Copying a link: load and save under another name keeps the target.
    const std::u16string copy = folder + u"\\copy.lnk";
    ASSERT_EQ(link.File()->Save(copy.c_str(), TRUE), S_OK);
    std::u16string copied;
    EXPECT_EQ(ReadTarget(copy, copied), S_OK);
    EXPECT_EQ(copied, target);
}

TEST(Win32ShimShellLink, SettingAndReadingRefuseWhatCannotBeALink)
{
    ComScope com;
    const std::u16string folder = TestFolder();
    Link link;
    HRESULT result = S_OK;
    EXPECT_EQ(link.Path(&result), u"");
    EXPECT_EQ(result, S_FALSE);  // no target yet
    for (const char16_t* bad : {u"", u"C:\\a|b.txt", u"C:\\what?.txt"})
        EXPECT_EQ(link->SetPath(bad), E_INVALIDARG) << Win32Shim::ToUtf8(bad);
    EXPECT_EQ(link->SetPath(nullptr), E_INVALIDARG);
    EXPECT_EQ(link->SetDescription(std::u16string(1025, u'd').c_str()), HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(link->SetPath((u"C:\\" + std::u16string(300, u'p')).c_str()),
              HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(link.File()->Save(nullptr, TRUE), E_INVALIDARG);  // no current file

    // A relative path is taken from the current folder; a target need not exist.
    WCHAR current[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, current), 0u);
    // The current folder belongs to the whole process, so it is put back afterwards. The steps in
    // between use EXPECT, since a failing ASSERT would leave the test before the restore.
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
    EXPECT_EQ(link->SetPath(u"later.txt"), S_OK);
    EXPECT_EQ(link.Path(), folder + u"\\later.txt");
    SetCurrentDirectoryW(current);

    // The order of the rows matters, because one Link object goes through them. dos.lnk, with CRLF
    // line ends, sets C:\w; newer.lnk, with an extra field that is passed over, replaces it with
    // C:\x; the failing loads after that must leave C:\x in place. Backslashes are doubled inside
    // the files.
    const struct {
        std::u16string File;
        HRESULT Result;
    } loads[] = {
        {MakeFile(folder + u"\\plain.lnk", "not a shortcut"), E_FAIL},
        {MakeFile(folder + u"\\huge.lnk", "[Win32Shim Shell Link]\n" + std::string(70000, 'x')), E_FAIL},
        {MakeFile(folder + u"\\bad.lnk", "[Win32Shim Shell Link]\nIconIndex=many\n"), E_FAIL},
        {MakeFile(folder + u"\\dos.lnk", "[Win32Shim Shell Link]\r\nPath=C:\\\\w\r\n"), S_OK},
        {MakeFile(folder + u"\\newer.lnk", "[Win32Shim Shell Link]\nPath=C:\\\\x\nFutureField=1\n"), S_OK},
        {folder + u"\\missing.lnk", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {folder + u"\\no\\such.lnk", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
        {folder, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
    };
    for (const auto& load : loads)
        EXPECT_EQ(link.File()->Load(load.File.c_str(), STGM_READ), load.Result) << Win32Shim::ToUtf8(load.File);
    EXPECT_EQ(link.Path(), u"C:\\x");  // the one good load

    // Saving obeys the file's rules: a read-only shortcut is not replaced.
    const std::u16string locked = MakeFile(folder + u"\\locked.lnk", "data");
    ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(link.File()->Save(locked.c_str(), TRUE), E_ACCESSDENIED);
    EXPECT_EQ(ReadLinuxFile(Linux(locked)), "data");
}

TEST(Win32ShimShellLink, ResolvingFindsARenamedTargetInItsFolder)
{
    ComScope com;
    const std::u16string folder = TestFolder();
    const std::u16string target = MakeFile(folder + u"\\first.txt", "data");
    const std::u16string alias = folder + u"\\first.lnk";
    {
        Link link;
        ASSERT_EQ(link->SetPath(target.c_str()), S_OK);
        ASSERT_EQ(link.File()->Save(alias.c_str(), TRUE), S_OK);
    }
    std::u16string resolved;
    EXPECT_EQ(ReadTarget(alias, resolved), S_OK);
    EXPECT_EQ(resolved, target);

    const std::u16string renamed = folder + u"\\Second.txt";
    ASSERT_TRUE(MoveFileW(target.c_str(), renamed.c_str()));
    {
        Link link;
        ASSERT_EQ(link.File()->Load(alias.c_str(), 0), S_OK);
        // SLR_NOSEARCH forbids looking for the renamed file, so the target counts as not found,
        // which S_FALSE reports as a success code. The next Resolve may search.
        EXPECT_EQ(link->Resolve(nullptr, SLR_NO_UI | SLR_NOSEARCH), S_FALSE);
        EXPECT_EQ(link.Path(), target);  // left as it was
        EXPECT_EQ(link->Resolve(nullptr, SLR_NO_UI | SLR_UPDATE), S_OK);
        EXPECT_EQ(link.Path(), renamed);
        EXPECT_EQ(link.File()->IsDirty(), S_FALSE);  // SLR_UPDATE saved it
    }
    EXPECT_EQ(ReadTarget(alias, resolved), S_OK);
    EXPECT_EQ(resolved, renamed);

    // A target that is gone: the link still names it, so it reads as a file
    // that is not there.
    ASSERT_TRUE(DeleteFileW(renamed.c_str()));
    // With no file left to find, ReadTarget can give just the path stored in the shortcut. Getting
    // the renamed path, not first.txt, shows that SLR_UPDATE wrote it to disk.
    EXPECT_EQ(ReadTarget(alias, resolved), S_FALSE);
    EXPECT_EQ(resolved, renamed);
}

TEST(Win32ShimShellLink, TheShellTellsShortcutsAndFoldersApart)
{
    ComScope com;
    const std::u16string folder = TestFolder();
    const std::u16string plain = MakeFile(folder + u"\\notes.txt", "data");
    // Both .lnk files hold "data" and no shortcut header, so the expected answers rest on the
    // extension, in either letter case, not on the contents.
    const std::u16string alias = MakeFile(folder + u"\\notes.lnk", "data");
    const std::u16string upper = MakeFile(folder + u"\\NOTES2.LNK", "data");
    ASSERT_TRUE(SetFileAttributesW(plain.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

    // Bits in Set must be on and bits in Clear off; others are not checked. A null Display skips
    // the name check, as for the test folder.
    const struct {
        std::u16string Path;
        DWORD Set;
        DWORD Clear;
        const char16_t* Display;
        const char16_t* Type;
    } cases[] = {
        {alias, SFGAO_LINK | SFGAO_FILESYSTEM | SFGAO_STREAM, SFGAO_FOLDER, u"notes", u"Shortcut"},
        {upper, SFGAO_LINK, SFGAO_FOLDER, u"NOTES2", u"Shortcut"},
        {plain, SFGAO_READONLY | SFGAO_HIDDEN, SFGAO_LINK | SFGAO_FOLDER, u"notes.txt", u"TXT File"},
        {folder, SFGAO_FOLDER | SFGAO_FILESYSTEM, SFGAO_LINK | SFGAO_STREAM, nullptr, u"File folder"},
    };
    for (const auto& c : cases) {
        SHFILEINFOW info = {};
        ASSERT_NE(SHGetFileInfoW(c.Path.c_str(), 0, &info, sizeof(info),
                                 SHGFI_ATTRIBUTES | SHGFI_DISPLAYNAME | SHGFI_TYPENAME),
                  0u)
            << Win32Shim::ToUtf8(c.Path);
        EXPECT_EQ(info.dwAttributes & c.Set, c.Set) << Win32Shim::ToUtf8(c.Path);
        EXPECT_EQ(info.dwAttributes & c.Clear, 0u) << Win32Shim::ToUtf8(c.Path);
        if (c.Display) {
            EXPECT_EQ(std::u16string(info.szDisplayName), c.Display);
        }
        EXPECT_EQ(std::u16string(info.szTypeName), c.Type);
        EXPECT_EQ(info.hIcon, nullptr);
    }
    SHFILEINFOW info = {};
    EXPECT_EQ(SHGetFileInfoW((folder + u"\\missing.lnk").c_str(), 0, &info, sizeof(info), SHGFI_ATTRIBUTES), 0u);
    // Without looking at the file.
    EXPECT_NE(SHGetFileInfoW((folder + u"\\missing.lnk").c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                             SHGFI_ATTRIBUTES | SHGFI_USEFILEATTRIBUTES),
              0u);
    EXPECT_TRUE(info.dwAttributes & SFGAO_LINK);
    // SHGFI_ATTR_SPECIFIED makes dwAttributes an input that names the bits asked for. The alias
    // also has SFGAO_FILESYSTEM and SFGAO_STREAM, as the table shows, but they must not appear
    // here.
    info.dwAttributes = SFGAO_LINK;
    EXPECT_NE(SHGetFileInfoW(alias.c_str(), 0, &info, sizeof(info), SHGFI_ATTRIBUTES | SHGFI_ATTR_SPECIFIED), 0u);
    EXPECT_EQ(info.dwAttributes, DWORD(SFGAO_LINK));
    // SHGFI_EXETYPE answers through the return value, so no structure is passed; 0 means that the
    // text file is not an executable.
    EXPECT_EQ(SHGetFileInfoW(plain.c_str(), 0, nullptr, 0, SHGFI_EXETYPE), 0u);
}

}  // namespace ShellLinkTests
