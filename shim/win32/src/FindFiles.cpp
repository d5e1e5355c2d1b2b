// Folder listings: FindFirstFileW, FindFirstFileExW, FindNextFileW, FindClose.
//
// The last name of the search path is a pattern with Windows' wildcards:
// "*" matches any run of characters and "?" any one, ignoring case;
// "*.*" matches every name, a pattern ending in ".*" also matches the name
// without an extension ("a.*" finds "a"), and one ending in "." only names
// without a dot. A search takes the folder's matching names when it starts
// (sorted by their upper-cased form, as NTFS lists them, with "." and ".."
// first except in a volume's root) and reads each entry's data when it is
// returned; an entry removed meanwhile is skipped. A search path without
// wildcards names one object and finds that object itself. A symbolic link
// is found as the link, with its reparse tag, whether its target exists or
// not.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "CallBoundary.h"
#include "CallFaults.h"
#include "FileSystem.h"
#include "FolderListing.h"
#include "shim/Win32Shim.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace FileSystem {

namespace FindFilesLocal {

class FindObject : public KernelObject {
public:
    std::string Folder;              // Linux folder of the entries
    std::vector<std::string> Names;  // Linux names, in listing order
    size_t Next = 0;
    bool Basic = false;  // FindExInfoBasic: no short name
    std::mutex Lock;
};

// Matches inName against inPattern (both upper-cased); '*' and '?' wild.
bool Glob(const std::u16string& inPattern, size_t inP, const std::u16string& inName, size_t inN)
{
    size_t starP = std::u16string::npos;
    size_t starN = 0;
    while (inN < inName.size()) {
        if (inP < inPattern.size() && (inPattern[inP] == u'?' || inPattern[inP] == inName[inN])) {
            ++inP;
            ++inN;
        } else if (inP < inPattern.size() && inPattern[inP] == u'*') {
            starP = inP++;
            starN = inN;
        } else if (starP != std::u16string::npos) {
            inP = starP + 1;
            inN = ++starN;
        } else {
            return false;
        }
    }
    while (inP < inPattern.size() && inPattern[inP] == u'*')
        ++inP;
    return inP == inPattern.size();
}

bool Matches(const std::u16string& inPattern, const std::u16string& inName)
{
    if (inPattern == u"*" || inPattern == u"*.*")
        return true;
    if (Glob(inPattern, 0, inName, 0))
        return true;
    const size_t length = inPattern.size();
    if (length >= 2 && inPattern.compare(length - 2, 2, u".*") == 0 &&
        Glob(inPattern.substr(0, length - 2), 0, inName, 0))
        return true;
    if (length >= 1 && inPattern.back() == u'.' && inName.find(u'.') == std::u16string::npos &&
        Glob(inPattern.substr(0, length - 1), 0, inName, 0))
        return true;
    return false;
}

bool HasWildcards(const std::u16string& inPattern)
{
    return inPattern.find_first_of(u"*?") != std::u16string::npos;
}

// Fills outData for one entry (a symbolic link as the link itself); false
// when it is gone.
bool FillEntry(const std::string& inFolder, const std::string& inName, bool inIsVolumeRoot, WIN32_FIND_DATAW& outData)
{
    const std::string path = inName == "." ? inFolder : (inFolder == "/" ? "/" : inFolder + "/") + inName;
    struct stat entryStat;
    if (lstat(path.c_str(), &entryStat) != 0)
        return false;
    if (S_ISLNK(entryStat.st_mode) && inName != "." && inName != "..") {
        struct stat targetStat;
        FillLinkFindData(path, stat(path.c_str(), &targetStat) == 0 ? targetStat : entryStat, outData);
    } else {
        if (S_ISLNK(entryStat.st_mode) && stat(path.c_str(), &entryStat) != 0)
            return false;
        FillFindData(path, entryStat, inIsVolumeRoot, outData);
    }
    const std::u16string name = WindowsName(inName);
    const size_t length = std::min(name.size(), size_t(MAX_PATH - 1));
    std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length), outData.cFileName);
    return true;
}

// Moves the search to its next entry that still exists. An entry passes only
// once read: a read that fails (an allocation) leaves it the next.
bool NextEntry(FindObject& ioFind, WIN32_FIND_DATAW& outData)
{
    std::lock_guard<std::mutex> guard(ioFind.Lock);
    while (ioFind.Next < ioFind.Names.size()) {
        const bool filled = FillEntry(ioFind.Folder, ioFind.Names[ioFind.Next], false, outData);
        ++ioFind.Next;
        if (filled)
            return true;
    }
    return false;
}

HANDLE Fail(DWORD inError)
{
    SetLastError(inError);
    return INVALID_HANDLE_VALUE;
}

}  // namespace FindFilesLocal

}  // namespace FileSystem
}  // namespace Win32Shim

HANDLE WINAPI FindFirstFileExW(LPCWSTR lpFileName, FINDEX_INFO_LEVELS fInfoLevelId, LPVOID lpFindFileData,
                               FINDEX_SEARCH_OPS fSearchOp, LPVOID lpSearchFilter, DWORD dwAdditionalFlags)
{
    WIN32SHIM_FAULT_POINT("FindFirstFileExW", INVALID_HANDLE_VALUE);
    namespace FS = Win32Shim::FileSystem;
    namespace Local = Win32Shim::FileSystem::FindFilesLocal;
    return Win32Shim::WithoutExceptions<HANDLE>(INVALID_HANDLE_VALUE, [&]() -> HANDLE {
        if (!lpFileName || !lpFindFileData || lpSearchFilter ||
            (fInfoLevelId != FindExInfoStandard && fInfoLevelId != FindExInfoBasic) ||
            (fSearchOp != FindExSearchNameMatch && fSearchOp != FindExSearchLimitToDirectories) ||
            (dwAdditionalFlags & ~DWORD(FIND_FIRST_EX_CASE_SENSITIVE | FIND_FIRST_EX_LARGE_FETCH)))
            return Local::Fail(ERROR_INVALID_PARAMETER);
        auto* data = static_cast<WIN32_FIND_DATAW*>(lpFindFileData);
        const std::u16string path(lpFileName);
        const size_t separator = path.find_last_of(u"\\/");
        const std::u16string pattern = separator == std::u16string::npos ? path : path.substr(separator + 1);
        const bool caseSensitive = (dwAdditionalFlags & FIND_FIRST_EX_CASE_SENSITIVE) != 0;
        auto find = std::make_shared<Local::FindObject>();
        find->Basic = fInfoLevelId == FindExInfoBasic;

        if (!Local::HasWildcards(pattern)) {
            // One object: the entry of that very path.
            if (pattern.empty())
                return Local::Fail(ERROR_FILE_NOT_FOUND);
            FS::PathInfo info;
            DWORD error = FS::ResolvePath(lpFileName, info);
            if (error == ERROR_SUCCESS && info.HasStream)
                error = ERROR_INVALID_NAME;
            if (error == ERROR_SUCCESS && (!info.Exists || info.IsVolumeRoot))
                error = ERROR_FILE_NOT_FOUND;
            if (error != ERROR_SUCCESS)
                return Local::Fail(error);
            find->Folder = info.ParentLinuxPath;
            find->Names.push_back(info.LinuxPath.substr(info.LinuxPath.find_last_of('/') + 1));
        } else {
            const std::u16string folderPath = separator == std::u16string::npos ? u"." : path.substr(0, separator + 1);
            FS::PathInfo folder;
            DWORD error = FS::ResolvePath(folderPath.c_str(), folder);
            if (error == ERROR_SUCCESS && (!folder.Exists || folder.HasStream || !S_ISDIR(folder.Stat.st_mode)))
                error = ERROR_PATH_NOT_FOUND;
            if (error == ERROR_INVALID_NAME && pattern.find(u':') == std::u16string::npos)
                error = ERROR_PATH_NOT_FOUND;
            if (error != ERROR_SUCCESS)
                return Local::Fail(error);
            for (char16_t unit : pattern)
                if (unit < 0x20 || unit == u'<' || unit == u'>' || unit == u'"' || unit == u'|' || unit == u':')
                    return Local::Fail(ERROR_INVALID_NAME);
            Win32Shim::FolderListing listing(folder.LinuxPath.c_str());
            if (!listing)
                return Local::Fail(FS::ErrorFromErrno(errno, true));
            const std::u16string wanted = caseSensitive ? pattern : FS::UpcaseName(pattern);
            std::vector<std::pair<std::u16string, std::string>> entries;  // (sort key, Linux name)
            while (dirent* entry = listing.Next()) {
                const std::string name = entry->d_name;
                const bool dots = name == "." || name == "..";
                if (dots && folder.IsVolumeRoot)
                    continue;
                const std::u16string windowsName = FS::WindowsName(name);
                const std::u16string key = FS::UpcaseName(windowsName);
                if (!Local::Matches(wanted, caseSensitive ? windowsName : key))
                    continue;
                entries.emplace_back(dots ? std::u16string(name == "." ? u"\x01" : u"\x02") : key, name);
            }
            std::sort(entries.begin(), entries.end());
            if (entries.empty())
                return Local::Fail(ERROR_FILE_NOT_FOUND);
            find->Folder = folder.LinuxPath;
            for (const auto& entry : entries)
                find->Names.push_back(entry.second);
        }
        if (!Local::NextEntry(*find, *data))
            return Local::Fail(ERROR_FILE_NOT_FOUND);
        return Win32Shim::AddHandle(find);
    });
}

HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData)
{
    return FindFirstFileExW(lpFileName, FindExInfoStandard, lpFindFileData, FindExSearchNameMatch, nullptr, 0);
}

BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData)
{
    WIN32SHIM_FAULT_POINT("FindNextFileW", FALSE);
    namespace Local = Win32Shim::FileSystem::FindFilesLocal;
    auto find = Win32Shim::FindHandleOf<Local::FindObject>(hFindFile);
    if (!find)
        return Win32Shim::FileSystem::Fail(ERROR_INVALID_HANDLE);
    if (!lpFindFileData)
        return Win32Shim::FileSystem::Fail(ERROR_INVALID_PARAMETER);
    return Win32Shim::WithoutExceptions<BOOL>(FALSE, [&]() -> BOOL {
        if (!Local::NextEntry(*find, *lpFindFileData))
            return Win32Shim::FileSystem::Fail(ERROR_NO_MORE_FILES);
        return TRUE;
    });
}

BOOL WINAPI FindClose(HANDLE hFindFile)
{
    namespace Local = Win32Shim::FileSystem::FindFilesLocal;
    if (!Win32Shim::FindHandleOf<Local::FindObject>(hFindFile) || !Win32Shim::RemoveHandle(hFindFile))
        return Win32Shim::FileSystem::Fail(ERROR_INVALID_HANDLE);
    return TRUE;
}
