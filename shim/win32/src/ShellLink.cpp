// The shell-link object (CLSID_ShellLink): IShellLinkW and IPersistFile over
// the layer's shortcut files (ShellLinkFormat.cpp). Shortcut files are read
// and written through the layer's own file functions, so share modes,
// read-only files and access lists apply to them as to any file.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "FileSystem.h"
#include "FolderListing.h"
#include "ShellLinkFormat.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "shim/wincomobj.h"
#include "shim/winerror.h"
#include "shim/winfile.h"
#include "shim/winsync.h"

// {0000010C-0000-0000-C000-000000000046}
const IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {0000010B-0000-0000-C000-000000000046}
const IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {000214F9-0000-0000-C000-000000000046}
const IID IID_IShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00021401-0000-0000-C000-000000000046}
const CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace Win32Shim {
namespace ShellLinks {
namespace ShellLinkLocal {

// Counted in UTF-16 units without the terminating NUL; TakeText accepts a text of exactly this
// length and refuses one unit more.
const size_t cMaxText = 1024;        // descriptions and arguments (INFOTIPSIZE)
const size_t cMaxPath = MAX_PATH - 1;  // paths, without their NUL

// Turns the thread's last error into a failing HRESULT. HRESULT_FROM_WIN32(0) would be S_OK, so a
// call that failed without recording an error is reported as ERROR_INVALID_FUNCTION instead of
// passing for success.
HRESULT LastErrorResult()
{
    const DWORD error = GetLastError();
    return HRESULT_FROM_WIN32(error ? error : ERROR_INVALID_FUNCTION);
}

// Shared by the text getters. The capacity counts the NUL, and a longer text is cut without an
// error: "abcdef" into a capacity of 4 gives "abc" and S_OK.
HRESULT CopyText(const std::u16string& inText, LPWSTR outBuffer, int inCapacity)
{
    if (!outBuffer || inCapacity <= 0)
        return E_INVALIDARG;
    // The check above keeps the capacity at 1 or more, so the subtraction cannot wrap; a capacity
    // of 1 yields just the NUL.
    const size_t length = std::min(inText.size(), static_cast<size_t>(inCapacity) - 1);
    std::memcpy(outBuffer, inText.data(), length * sizeof(WCHAR));
    outBuffer[length] = 0;
    return S_OK;
}

// Shared by the text setters. The stored text is replaced only after the length check, so a null
// or overlong argument leaves the old value in place. An empty string is accepted and clears the
// field.
HRESULT TakeText(LPCWSTR inText, size_t inMaxLength, std::u16string& outText)
{
    if (!inText)
        return E_INVALIDARG;
    const std::u16string text(inText);
    if (text.size() > inMaxLength)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    outText = text;
    return S_OK;
}

// Makes a path absolute, so that a stored path no longer depends on the current directory. outPath
// is assigned only on success.
HRESULT FullPath(LPCWSTR inPath, std::u16string& outPath)
{
    const DWORD needed = GetFullPathNameW(inPath, 0, nullptr, nullptr);
    if (needed == 0)
        return LastErrorResult();
    // The first call returns the size including the NUL. The second returns the length without it
    // when the text fits, so a result that reaches the buffer size means that the path grew
    // between the calls.
    std::vector<WCHAR> buffer(needed + 1);
    const DWORD length = GetFullPathNameW(inPath, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0 || length >= buffer.size())
        return LastErrorResult();
    outPath.assign(buffer.data(), length);
    return S_OK;
}

// What is known of a target now; false when it is not there.
bool DescribeTarget(const std::u16string& inPath, WIN32_FIND_DATAW& outData, std::string& outId)
{
    FileSystem::PathInfo info;
    if (FileSystem::ResolvePath(inPath.c_str(), info) != ERROR_SUCCESS || !info.Exists)
        return false;
    FileSystem::FillFindData(info.LinuxPath, info.Stat, info.IsVolumeRoot, outData);
    // Device and inode in decimal, for example "2049:131". FindMovedTarget builds its strings in
    // the same form and compares them as text, and the string is stored in shortcut files, so both
    // places must change together.
    outId = std::to_string(static_cast<unsigned long long>(info.Stat.st_dev)) + ":" +
            std::to_string(static_cast<unsigned long long>(info.Stat.st_ino));
    return true;
}

// Looks in the folder the target was in for the object the link was made
// for (same device and inode) under another name.
bool FindMovedTarget(const std::u16string& inOldPath, const std::string& inTargetId, std::u16string& outPath)
{
    const size_t slash = inOldPath.find_last_of(u'\\');
    if (inTargetId.empty() || slash == std::u16string::npos)
        return false;
    const std::u16string folder = inOldPath.substr(0, slash);
    FileSystem::PathInfo info;
    // For "C:\a.txt" the folder is "C:", which gets its backslash back for the lookup only. The
    // folder itself stays without one, so that joining it with a name below gives "C:\b.txt" and
    // not a doubled separator.
    const std::u16string lookup = folder.size() == 2 ? folder + u"\\" : folder;  // "C:" means the root
    if (FileSystem::ResolvePath(lookup.c_str(), info) != ERROR_SUCCESS || !info.Exists ||
        !S_ISDIR(info.Stat.st_mode))
        return false;
    FolderListing listing(info.LinuxPath.c_str());
    if (!listing)
        return false;
    bool found = false;
    while (dirent* entry = listing.Next()) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat entryStat;
        // The Linux root already ends in a slash, so no second one is added there.
        const std::string entryPath = info.LinuxPath + (info.LinuxPath == "/" ? "" : "/") + name;
        // lstat does not follow symbolic links, so a link in the folder is compared by its own
        // inode and not by that of the file it points to. An entry that vanishes during the
        // listing is skipped.
        if (lstat(entryPath.c_str(), &entryStat) != 0)
            continue;
        const std::string id = std::to_string(static_cast<unsigned long long>(entryStat.st_dev)) + ":" +
                               std::to_string(static_cast<unsigned long long>(entryStat.st_ino));
        if (id == inTargetId) {
            outPath = folder + u"\\" + FileSystem::WindowsName(name);
            found = true;
            break;
        }
    }
    return found;
}

// Finds characters that Windows forbids in file names. The colon and both slashes are left out of
// the set because a full path needs them.
bool HasInvalidPathUnit(const std::u16string& inPath)
{
    return inPath.find_first_of(u"<>\"|*?") != std::u16string::npos;
}

// Holds one shortcut in memory. The setters change fLink and mark it dirty, Save writes it through
// Format, and Load replaces it through Parse. The destructor is private, so an instance must live
// on the heap and ends through Release.
class ShellLink final : public IShellLinkW, public IPersistFile {
public:
    // IUnknown (both interfaces share it)
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override
    {
        if (!ppvObject)
            return E_POINTER;
        // The two bases sit at different addresses within the object, so each answer needs its own
        // cast. IUnknown must give the same pointer every time, because COM callers compare those
        // pointers to tell whether two interfaces belong to one object.
        if (riid == IID_IUnknown || riid == IID_IShellLinkW) {
            *ppvObject = static_cast<IShellLinkW*>(this);
        } else if (riid == IID_IPersistFile || riid == IID_IPersist) {
            *ppvObject = static_cast<IPersistFile*>(this);
        } else {
            *ppvObject = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++fCount; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local, since fCount is gone once the object has deleted
        // itself.
        const ULONG count = --fCount;
        if (count == 0)
            delete this;
        return count;
    }

    // IShellLinkW
    HRESULT STDMETHODCALLTYPE GetPath(LPWSTR pszFile, int cch, WIN32_FIND_DATAW* pfd, DWORD) override
    {
        const HRESULT result = CopyText(fLink.Path, pszFile, cch);
        if (FAILED(result))
            return result;
        // A link without a path succeeds with S_FALSE, an empty string and zeroed find data, so
        // nothing left from an earlier target reaches the caller.
        if (pfd)
            *pfd = fLink.Path.empty() ? WIN32_FIND_DATAW() : fLink.Target;
        return fLink.Path.empty() ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDList(PIDLIST_ABSOLUTE* ppidl) override
    {
        // The result is cleared even though the call fails, so the caller does not go on to use or
        // free an uninitialised pointer.
        if (ppidl)
            *ppidl = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetIDList(PCIDLIST_ABSOLUTE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDescription(LPWSTR pszName, int cch) override
    {
        return CopyText(fLink.Description, pszName, cch);
    }
    HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR pszName) override
    {
        return Changed(TakeText(pszName, cMaxText, fLink.Description));
    }
    HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPWSTR pszDir, int cch) override
    {
        return CopyText(fLink.WorkingDirectory, pszDir, cch);
    }
    HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCWSTR pszDir) override
    {
        return Changed(TakeText(pszDir, cMaxPath, fLink.WorkingDirectory));
    }
    HRESULT STDMETHODCALLTYPE GetArguments(LPWSTR pszArgs, int cch) override
    {
        return CopyText(fLink.Arguments, pszArgs, cch);
    }
    HRESULT STDMETHODCALLTYPE SetArguments(LPCWSTR pszArgs) override
    {
        return Changed(TakeText(pszArgs, cMaxText, fLink.Arguments));
    }
    HRESULT STDMETHODCALLTYPE GetHotkey(WORD* pwHotkey) override
    {
        if (!pwHotkey)
            return E_INVALIDARG;
        *pwHotkey = fLink.Hotkey;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHotkey(WORD wHotkey) override
    {
        fLink.Hotkey = wHotkey;
        return Changed(S_OK);
    }
    HRESULT STDMETHODCALLTYPE GetShowCmd(int* piShowCmd) override
    {
        if (!piShowCmd)
            return E_INVALIDARG;
        *piShowCmd = fLink.ShowCmd;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetShowCmd(int iShowCmd) override
    {
        fLink.ShowCmd = iShowCmd;
        return Changed(S_OK);
    }
    HRESULT STDMETHODCALLTYPE GetIconLocation(LPWSTR pszIconPath, int cch, int* piIcon) override
    {
        if (!piIcon)
            return E_INVALIDARG;
        *piIcon = fLink.IconIndex;
        return CopyText(fLink.IconLocation, pszIconPath, cch);
    }
    HRESULT STDMETHODCALLTYPE SetIconLocation(LPCWSTR pszIconPath, int iIcon) override
    {
        // Path and index change together: when the path is refused, the old index stays with the
        // old path.
        const HRESULT result = TakeText(pszIconPath, cMaxPath, fLink.IconLocation);
        if (SUCCEEDED(result))
            fLink.IconIndex = iIcon;
        return Changed(result);
    }
    HRESULT STDMETHODCALLTYPE SetRelativePath(LPCWSTR pszPathRel, DWORD) override
    {
        return Changed(TakeText(pszPathRel, cMaxPath, fLink.RelativePath));
    }
    // S_OK means that the target is there, either at the stored path or under a new name; S_FALSE
    // means that the path is empty or nothing was found. The window handle is not used, so no
    // dialog appears whatever the flags say.
    HRESULT STDMETHODCALLTYPE Resolve(HWND, DWORD fFlags) override
    {
        if (fLink.Path.empty())
            return S_FALSE;
        if (GetFileAttributesW(fLink.Path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return S_OK;
        std::u16string found;
        // Either flag rules out the folder search, which leaves the check of the stored path as
        // the only attempt.
        if ((fFlags & (SLR_NOSEARCH | SLR_NOTRACK)) || !FindMovedTarget(fLink.Path, fLink.TargetId, found))
            return S_FALSE;
        fLink.Path = found;
        DescribeTarget(found, fLink.Target, fLink.TargetId);
        // With SLR_NOUPDATE the new path is used in memory, but the link is not marked as changed
        // by it and no file is written.
        if (fFlags & SLR_NOUPDATE)
            return S_OK;
        fDirty = true;
        // Saving needs a file from an earlier Load or remembered Save. Without one the link just
        // stays dirty. If Save fails, its error is returned although the path in memory is already
        // the new one.
        if ((fFlags & SLR_UPDATE) && !fCurrentFile.empty())
            return Save(nullptr, TRUE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPath(LPCWSTR pszFile) override
    {
        // The characters are checked before the path is expanded, and an empty path is refused
        // here, so SetPath cannot be used to clear a link.
        if (!pszFile || !*pszFile || HasInvalidPathUnit(pszFile))
            return E_INVALIDARG;
        std::u16string path;
        HRESULT result = FullPath(pszFile, path);
        if (FAILED(result))
            return result;
        // The limit applies to the expanded path: a short relative name can still fail in a deep
        // current directory.
        if (path.size() > cMaxPath)
            return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
        fLink.Path = path;
        if (!DescribeTarget(path, fLink.Target, fLink.TargetId)) {
            fLink.Target = WIN32_FIND_DATAW();  // a target that is not there (yet)
            fLink.TargetId.clear();
        }
        return Changed(S_OK);
    }

    // IPersist
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClassID) override
    {
        if (!pClassID)
            return E_POINTER;
        *pClassID = CLSID_ShellLink;
        return S_OK;
    }

    // IPersistFile
    HRESULT STDMETHODCALLTYPE IsDirty() override { return fDirty ? S_OK : S_FALSE; }
    // Everything that can fail happens before the members are touched, so a failed Load leaves the
    // link, its current file and its dirty state as they were.
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR pszFileName, DWORD) override
    {
        if (!pszFileName)
            return E_INVALIDARG;
        std::u16string path;
        HRESULT result = FullPath(pszFileName, path);
        if (FAILED(result))
            return result;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return LastErrorResult();
        // One byte more than the limit is read at most. A file that is too large then fills the
        // buffer and is refused by Parse for its size, instead of being cut to a valid-looking
        // text.
        std::string text(cMaxLinkFileSize + 1, '\0');
        DWORD got = 0;
        size_t total = 0;
        BOOL read = TRUE;
        // ReadFile may deliver less than was asked for, so reading goes on until the buffer is
        // full, a read fails, or a read succeeds with zero bytes, which marks the end of the file.
        while (total < text.size() &&
               (read = ReadFile(file, &text[total], static_cast<DWORD>(text.size() - total), &got, nullptr)) &&
               got > 0)
            total += got;
        // The error is picked up before CloseHandle, which may change the last error.
        if (!read)
            result = LastErrorResult();
        CloseHandle(file);
        if (FAILED(result))
            return result;
        text.resize(total);
        LinkData link;
        if (!Parse(text, link))
            return E_FAIL;
        fLink = std::move(link);
        fCurrentFile = path;
        fDirty = false;
        return S_OK;
    }
    // A null name saves to the current file. With a name and fRemember FALSE a copy is written,
    // and both the current file and the dirty flag stay as they were.
    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR pszFileName, BOOL fRemember) override
    {
        std::u16string path = fCurrentFile;
        if (pszFileName) {
            const HRESULT result = FullPath(pszFileName, path);
            if (FAILED(result))
                return result;
        } else {
            fRemember = TRUE;
        }
        if (path.empty())
            return E_INVALIDARG;
        // The text is complete before the file is opened, because CREATE_ALWAYS empties an
        // existing file at once.
        const std::string text = Format(fLink);
        HANDLE file =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return LastErrorResult();
        DWORD written = 0;
        HRESULT result = S_OK;
        // A short write counts as a failure too, even when WriteFile itself reports success.
        if (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written != text.size())
            result = LastErrorResult();
        // A failed close also fails the save, but an earlier write error is kept as the more
        // telling one.
        if (!CloseHandle(file) && SUCCEEDED(result))
            result = LastErrorResult();
        if (FAILED(result))
            return result;
        if (fRemember) {
            fCurrentFile = path;
            fDirty = false;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* ppszFileName) override
    {
        if (!ppszFileName)
            return E_POINTER;
        // Without a current file the caller gets the default name pattern for a save dialog,
        // marked by S_FALSE. The string belongs to the caller, who frees it with CoTaskMemFree.
        const std::u16string name = fCurrentFile.empty() ? std::u16string(u"*.lnk") : fCurrentFile;
        WCHAR* copy = static_cast<WCHAR*>(CoTaskMemAlloc((name.size() + 1) * sizeof(WCHAR)));
        *ppszFileName = copy;
        if (!copy)
            return E_OUTOFMEMORY;
        std::memcpy(copy, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
        return fCurrentFile.empty() ? S_FALSE : S_OK;
    }

private:
    ~ShellLink() = default;

    // Passes a setter's result through and marks the link dirty only on success, so a refused
    // value does not make IsDirty report a change.
    HRESULT Changed(HRESULT inResult)
    {
        if (SUCCEEDED(inResult))
            fDirty = true;
        return inResult;
    }

    // Starts at 1 for the reference held by whoever creates the object.
    std::atomic<ULONG> fCount{1};
    LinkData fLink;
    // Full path from the last successful Load or remembered Save; empty before that.
    std::u16string fCurrentFile;
    bool fDirty = false;
};

// QueryInterface takes the caller's reference, then Release gives up the one from construction.
// For an unsupported interface that Release brings the count to zero and deletes the object, so
// nothing leaks.
HRESULT MakeShellLink(REFIID riid, void** ppv)
{
    ShellLink* link = new (std::nothrow) ShellLink;
    if (!link)
        return E_OUTOFMEMORY;
    const HRESULT result = link->QueryInterface(riid, ppv);
    link->Release();
    return result;
}

// The class is registered while the program starts. It is defined beside
// CLSID_ShellLink, so every program that names the class links it.
struct Registration {
    Registration() { RegisterComClass(CLSID_ShellLink, MakeShellLink); }
};
// Its constructor runs during static initialisation, which is what registers the class; nothing
// else refers to this object.
const Registration sRegistration;

}  // namespace ShellLinkLocal
}  // namespace ShellLinks
}  // namespace Win32Shim
