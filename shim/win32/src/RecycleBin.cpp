// The recycle bin: moving objects into it, SHQueryRecycleBinW,
// SHEmptyRecycleBinW, and removing whole trees.
#include "RecycleBin.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "SecurityTokens.h"
#include "SharedFolders.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimShell.h"
#include "shim/winbase.h"
#include "shim/winerror.h"
#include "shim/winfile.h"
#include "shim/winshell.h"
#include "shim/winsync.h"

namespace Win32Shim {
namespace RecycleBin {

namespace RecycleBinLocal {

// Joined straight onto a volume root, which already ends in a backslash: "C:\" gives
// "C:\$Recycle.Bin". IsInsideBin compares against the same constant, so both sides change
// together.
const char16_t* const cBinName = u"$Recycle.Bin";
const ULONGLONG cRecordVersion = 2;

bool SameIgnoringCase(const std::u16string& inFirst, const std::u16string& inSecond)
{
    return FileSystem::SameNameIgnoringCase(inFirst, inSecond);
}

// A fixed drive of the layer's own (its folder below the layer's root).
bool HasBin(const std::u16string& inVolumeRoot, const std::string& inVolumeFolder)
{
    // A drive root such as "C:\" is exactly three units long with the colon in second place.
    if (inVolumeRoot.size() != 3 || inVolumeRoot[1] != u':')
        return false;  // shares have none
    if (GetDriveTypeW(inVolumeRoot.c_str()) != DRIVE_FIXED)
        return false;
    std::string root = GetSettings().RootFolder;
    // Trailing slashes go so that the separator test below looks at the right position; a root of
    // "/" alone is kept.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    // The volume's folder is reached as the layer reaches the root.
    if (SharedFolders::ReachRoot(root) != ERROR_SUCCESS)
        return false;
    // The slash test keeps a sibling with the same prefix out: for root "/srv/w", "/srv/w/c"
    // passes while "/srv/wide" matches the prefix but has 'i' where the slash must be.
    return inVolumeFolder.size() > root.size() && inVolumeFolder.compare(0, root.size(), root) == 0 &&
           inVolumeFolder[root.size()] == '/';
}

// Only builds the path; the folder may not exist yet. The user part is read from the current
// identity at each call, so the result follows whoever is current.
std::u16string UserBinFolder(const std::u16string& inVolumeRoot)
{
    return inVolumeRoot + cBinName + u"\\" + Security::ToText(Tokens::CurrentIdentity().User.data());
}

// Makes a folder of the bin, hidden and system as Windows keeps them.
DWORD MakeBinFolder(const std::u16string& inFolder)
{
    if (CreateDirectoryW(inFolder.c_str(), nullptr)) {
        // Attributes are set only on a folder created here; one that already exists keeps what it
        // has. The result is not checked, so a folder without these attributes still serves as a
        // bin.
        SetFileAttributesW(inFolder.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        return ERROR_SUCCESS;
    }
    // The error is saved before the attribute query, which can overwrite the last error.
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(inFolder.c_str());
    // An existing folder counts as success, so repeated or concurrent calls agree. A plain file
    // holding the name still yields ERROR_ALREADY_EXISTS.
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ERROR_SUCCESS;
    return error;
}

// A path without a backslash is returned whole, and one ending in a backslash gives an empty leaf.
std::u16string Leaf(const std::u16string& inPath)
{
    const size_t slash = inPath.find_last_of(u'\\');
    return slash == std::u16string::npos ? inPath : inPath.substr(slash + 1);
}

// The extension a bin entry keeps: the leaf's last ".xyz" (not a leading dot).
std::u16string Extension(const std::u16string& inLeaf)
{
    const size_t dot = inLeaf.find_last_of(u'.');
    return dot == std::u16string::npos || dot == 0 ? std::u16string() : inLeaf.substr(dot);
}

// Six random letters or digits. The bytes come from the kernel's random
// source, so no thread keeps a generator; should it fail, from a process-wide
// sequence mixed with the clock and the thread (the caller goes on to another
// name while one is taken).
std::u16string RandomId()
{
    static const char16_t cDigits[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<uint64_t> sSequence{0};
    uint64_t bits = 0;
    // GRND_NONBLOCK makes the call fail instead of waiting while the kernel's source is not ready.
    // A short read also takes the fallback.
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        // The multiplication binds tighter than the xor, so the sequence number is spread over the
        // word first. It is what separates two calls by one thread within the same clock tick.
        bits = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (static_cast<uint64_t>(GetCurrentThreadId()) << 32) ^ sSequence.fetch_add(1) * 0x9E3779B97F4A7C15ull;
        // The shifts and the multiplication carry high bits, where the thread id sits, down into
        // the low ones before the digits are drawn.
        bits ^= bits >> 31;
        bits *= 0xBF58476D1CE4E5B9ull;
        bits ^= bits >> 27;
    }
    std::u16string id;
    // Base 36 digits, lowest first: bits of 37 gives 'B' (37 % 36 = 1), then 'B' (37 / 36 = 1),
    // then four times 'A'.
    for (int i = 0; i < 6; ++i, bits /= 36)
        id += cDigits[bits % 36];
    return id;
}

// Appends the low inSize bytes, lowest first, whatever the host's byte order: 0x0102 with size 2
// becomes 02 01. inSize must not exceed 8, or the shift would pass the width of the value.
void AppendValue(std::vector<BYTE>& ioBytes, ULONGLONG inValue, size_t inSize)
{
    for (size_t i = 0; i < inSize; ++i)
        ioBytes.push_back(static_cast<BYTE>(inValue >> (8 * i)));
}

// The record of a deleted object: version, size, deletion time, path.
std::vector<BYTE> Record(const std::u16string& inOriginalPath, ULONGLONG inSize)
{
    std::vector<BYTE> bytes;
    AppendValue(bytes, cRecordVersion, 8);
    AppendValue(bytes, inSize, 8);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    AppendValue(bytes, (ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime, 8);
    // The count is in UTF-16 units and includes the terminating zero appended at the end. For
    // "C:\a.txt" it is 9, and the record takes 8 + 8 + 8 + 4 + 18 = 46 bytes.
    AppendValue(bytes, inOriginalPath.size() + 1, 4);
    for (char16_t unit : inOriginalPath)
        AppendValue(bytes, unit, 2);
    AppendValue(bytes, 0, 2);
    return bytes;
}

// CREATE_NEW refuses a name already in use, so an existing record is never overwritten.
DWORD WriteNewFile(const std::u16string& inPath, const std::vector<BYTE>& inBytes)
{
    HANDLE file = CreateFileW(inPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    DWORD written = 0;
    DWORD error = ERROR_SUCCESS;
    if (!WriteFile(file, inBytes.data(), static_cast<DWORD>(inBytes.size()), &written, nullptr))
        error = GetLastError();
    CloseHandle(file);
    return error;
}

// A folder that cannot be searched gives the same empty list as an empty one. Callers therefore
// see a bin that was never created as a bin without entries.
std::vector<std::u16string> ListFolder(const std::u16string& inFolder)
{
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data;
    const std::u16string pattern = inFolder + u"\\*";
    HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::u16string name(data.cFileName);
        if (name != u"." && name != u"..")
            names.push_back(name);
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return names;
}

// The bins a root path names: its volume's, or, for no root, those of every drive.
HRESULT BinsOf(LPCWSTR inRootPath, std::vector<std::u16string>& outBins)
{
    if (inRootPath && *inRootPath) {
        FileSystem::PathInfo info;
        const DWORD error = FileSystem::ResolvePath(inRootPath, info);
        if (error != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(error);
        std::u16string bin;
        if (BinFolderOf(info, bin))
            outBins.push_back(bin);
        return S_OK;
    }
    for (const Drive& drive : GetSettings().Drives) {
        const std::u16string bin = RecycleBinFolder(drive.Letter);
        if (!bin.empty())
            outBins.push_back(bin);
    }
    return S_OK;
}

// Each recycled object has a "$R" entry holding the data and normally a "$I" entry holding the
// record. Counting just the first kind makes the pair one object; a bare "$R" has no id and is not
// counted.
bool IsDeletedObject(const std::u16string& inName)
{
    return inName.size() > 2 && inName[0] == u'$' && (inName[1] == u'R' || inName[1] == u'r');
}

}  // namespace RecycleBinLocal

// Leaves outFolder untouched when it returns false, and does not check that the folder exists.
bool BinFolderOf(const FileSystem::PathInfo& inInfo, std::u16string& outFolder)
{
    if (!RecycleBinLocal::HasBin(inInfo.VolumeRoot, inInfo.VolumeFolder))
        return false;
    outFolder = RecycleBinLocal::UserBinFolder(inInfo.VolumeRoot);
    return true;
}

// Looks at the first component below the volume root, so the bin folder itself and every user's
// folder under it count as inside. The volume root itself does not.
bool IsInsideBin(const FileSystem::PathInfo& inInfo)
{
    const std::u16string& root = inInfo.VolumeRoot;
    const std::u16string& path = inInfo.FullPath;
    if (path.size() <= root.size())
        return false;
    std::u16string first = path.substr(root.size());
    // Without a further backslash, find returns npos and the whole remainder is kept.
    first = first.substr(0, first.find(u'\\'));
    return RecycleBinLocal::SameIgnoringCase(first, RecycleBinLocal::cBinName);
}

DWORD Recycle(const FileSystem::PathInfo& inInfo, const std::u16string& inBinFolder)
{
    namespace Local = RecycleBinLocal;
    // The outer folder comes first because CreateDirectoryW makes one level at a time.
    DWORD error = Local::MakeBinFolder(inInfo.VolumeRoot + Local::cBinName);
    if (error == ERROR_SUCCESS)
        error = Local::MakeBinFolder(inBinFolder);
    if (error != ERROR_SUCCESS)
        return error;
    // Measured before the move, since afterwards the original path no longer leads to the object.
    const ULONGLONG size = TreeSize(inInfo.FullPath);
    const std::u16string extension = Local::Extension(Local::Leaf(inInfo.FullPath));
    std::u16string id;
    do {
        // Both names have to be free: the object and its record share one id, and a leftover "$I"
        // would make the record's CREATE_NEW fail.
        id = Local::RandomId() + extension;
    } while (GetFileAttributesW((inBinFolder + u"\\$R" + id).c_str()) != INVALID_FILE_ATTRIBUTES ||
             GetFileAttributesW((inBinFolder + u"\\$I" + id).c_str()) != INVALID_FILE_ATTRIBUTES);
    const std::u16string target = inBinFolder + u"\\$R" + id;
    // With no flags the move neither replaces an existing target nor falls back to copying to
    // another volume. If the name is taken after the check above, the move fails and the object
    // stays where it was.
    if (!MoveFileExW(inInfo.FullPath.c_str(), target.c_str(), 0))
        return GetLastError();
    // The object is in the bin; a record that cannot be written leaves it
    // there without one.
    Local::WriteNewFile(inBinFolder + u"\\$I" + id, Local::Record(inInfo.FullPath, size));
    return ERROR_SUCCESS;
}

// Works depth first and stops at the first error, so a failure can leave the tree partly removed.
DWORD RemoveTree(const std::u16string& inPath)
{
    const DWORD attributes = GetFileAttributesW(inPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError();
    // DeleteFileW refuses a read-only file, so the attribute is cleared beforehand.
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        if (!SetFileAttributesW(inPath.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY)))
            return GetLastError();
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return DeleteFileW(inPath.c_str()) ? ERROR_SUCCESS : GetLastError();
    // A link to a folder goes itself; what it leads to is never entered.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return RemoveDirectoryW(inPath.c_str()) ? ERROR_SUCCESS : GetLastError();
    // The listing is complete before anything goes.
    for (const std::u16string& name : RecycleBinLocal::ListFolder(inPath)) {
        const DWORD error = RemoveTree(inPath + u"\\" + name);
        if (error != ERROR_SUCCESS)
            return error;
    }
    return RemoveDirectoryW(inPath.c_str()) ? ERROR_SUCCESS : GetLastError();
}

std::vector<std::u16string> BinEntries(const std::u16string& inBinFolder)
{
    return RecycleBinLocal::ListFolder(inBinFolder);
}

// Adds up the lengths of regular files, not the space they occupy on disk. A missing path counts
// as 0, and a walk that hits an error ends with the sum reached so far.
ULONGLONG TreeSize(const std::u16string& inPath)
{
    FileSystem::PathInfo info;
    if (FileSystem::ResolvePath(inPath.c_str(), info) != ERROR_SUCCESS || !info.Exists || info.IsLink)
        return 0;  // a link holds no data of its own
    if (!S_ISDIR(info.Stat.st_mode))
        return static_cast<ULONGLONG>(info.Stat.st_size);
    ULONGLONG size = 0;
    std::error_code error;
    // By default the iterator does not descend into linked folders, so nothing outside the tree is
    // counted and a link cannot cause a loop.
    for (std::filesystem::recursive_directory_iterator entry(info.LinuxPath, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code ignored;
        // is_regular_file follows links, so the second test is what keeps a linked file's target
        // out of the sum.
        if (entry->is_regular_file(ignored) && !entry->is_symlink(ignored))
            size += entry->file_size(ignored);
    }
    return size;
}

}  // namespace RecycleBin

// For 'C' it resolves "C:\" and returns that volume's bin for the current user. An empty string
// stands for both an unresolvable drive and one without a bin.
std::u16string RecycleBinFolder(char inDriveLetter)
{
    const std::u16string root = std::u16string(1, static_cast<char16_t>(inDriveLetter)) + u":\\";
    FileSystem::PathInfo info;
    if (FileSystem::ResolvePath(root.c_str(), info) != ERROR_SUCCESS)
        return std::u16string();
    std::u16string folder;
    return RecycleBin::BinFolderOf(info, folder) ? folder : std::u16string();
}

}  // namespace Win32Shim

HRESULT WINAPI SHQueryRecycleBinW(LPCWSTR pszRootPath, LPSHQUERYRBINFO pSHQueryRBInfo)
{
    namespace Bin = Win32Shim::RecycleBin;
    // The caller has to fill in cbSize before the call. The two result fields are written only on
    // success.
    if (!pSHQueryRBInfo || pSHQueryRBInfo->cbSize != sizeof(SHQUERYRBINFO))
        return E_INVALIDARG;
    std::vector<std::u16string> bins;
    const HRESULT result = Bin::RecycleBinLocal::BinsOf(pszRootPath, bins);
    if (FAILED(result))
        return result;
    int64_t count = 0;
    int64_t size = 0;
    for (const std::u16string& bin : bins) {
        for (const std::u16string& name : Bin::BinEntries(bin)) {
            if (!Bin::RecycleBinLocal::IsDeletedObject(name))
                continue;
            ++count;
            size += static_cast<int64_t>(Bin::TreeSize(bin + u"\\" + name));
        }
    }
    pSHQueryRBInfo->i64NumItems = count;
    pSHQueryRBInfo->i64Size = size;
    return S_OK;
}

// The window and the flags are ignored, so nothing is asked or shown. The bin folders themselves
// stay; just their contents go.
HRESULT WINAPI SHEmptyRecycleBinW(HWND, LPCWSTR pszRootPath, DWORD)
{
    namespace Bin = Win32Shim::RecycleBin;
    std::vector<std::u16string> bins;
    const HRESULT result = Bin::RecycleBinLocal::BinsOf(pszRootPath, bins);
    if (FAILED(result))
        return result;
    bool deleted = false;
    for (const std::u16string& bin : bins) {
        for (const std::u16string& name : Bin::BinEntries(bin)) {
            const DWORD error = Bin::RemoveTree(bin + u"\\" + name);
            // The first failure ends the call, with the entries before it already gone and later
            // bins untouched.
            if (error != ERROR_SUCCESS)
                return HRESULT_FROM_WIN32(error);
            // Every entry is removed, records and stray files included, but only a "$R" entry
            // counts as a deletion. A bin holding nothing but a leftover "$I" is cleared and still
            // reports E_UNEXPECTED, as an empty one does.
            deleted = deleted || Bin::RecycleBinLocal::IsDeletedObject(name);
        }
    }
    return deleted ? S_OK : E_UNEXPECTED;
}
