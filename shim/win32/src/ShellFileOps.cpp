// The shell's file operation: SHFileOperationW (deletion, to the recycle bin
// where the volume has one) and SHFreeNameMappings.
#include <string>
#include <vector>

#include "RecycleBin.h"
#include "shim/winerror.h"
#include "shim/winfile.h"
#include "shim/winshell.h"

namespace Win32Shim {
namespace ShellFileOpsLocal {

// The names of a list that ends in two NULs.
std::vector<std::u16string> SplitList(PCWSTR inList)
{
    std::vector<std::u16string> names;
    for (PCWSTR name = inList; name && *name; name += names.back().size() + 1)
        names.push_back(name);
    return names;
}

bool HasWildcard(const std::u16string& inName)
{
    const size_t slash = inName.find_last_of(u"\\/");
    const std::u16string leaf = slash == std::u16string::npos ? inName : inName.substr(slash + 1);
    return leaf.find_first_of(u"*?") != std::u16string::npos;
}

// The objects a name stands for: itself, or the entries its wildcards
// match. Returns a Windows error or DE_ROOTDIR.
DWORD Expand(const std::u16string& inName, bool inFilesOnly, std::vector<FileSystem::PathInfo>& ioObjects)
{
    std::vector<std::u16string> paths;
    if (HasWildcard(inName)) {
        WIN32_FIND_DATAW data;
        HANDLE search = FindFirstFileW(inName.c_str(), &data);
        if (search == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : error;
        }
        const size_t slash = inName.find_last_of(u"\\/");
        const std::u16string folder = slash == std::u16string::npos ? std::u16string() : inName.substr(0, slash + 1);
        do {
            const std::u16string leaf(data.cFileName);
            if (leaf == u"." || leaf == u"..")
                continue;
            if (inFilesOnly && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                continue;
            paths.push_back(folder + leaf);
        } while (FindNextFileW(search, &data));
        FindClose(search);
    } else {
        paths.push_back(inName);
    }
    for (const std::u16string& path : paths) {
        FileSystem::PathInfo info;
        const DWORD error = FileSystem::ResolvePath(path.c_str(), info);
        if (error != ERROR_SUCCESS)
            return error;
        if (info.IsVolumeRoot)
            return DE_ROOTDIR;
        if (!info.Exists)
            return ERROR_FILE_NOT_FOUND;
        ioObjects.push_back(info);
    }
    return ERROR_SUCCESS;
}

DWORD Delete(const std::vector<std::u16string>& inNames, FILEOP_FLAGS inFlags)
{
    std::vector<FileSystem::PathInfo> objects;
    for (const std::u16string& name : inNames) {
        const DWORD error = Expand(name, (inFlags & FOF_FILESONLY) != 0, objects);
        if (error != ERROR_SUCCESS)
            return error;
    }
    for (const FileSystem::PathInfo& object : objects) {
        std::u16string bin;
        const bool toBin =
            (inFlags & FOF_ALLOWUNDO) && !RecycleBin::IsInsideBin(object) && RecycleBin::BinFolderOf(object, bin);
        const DWORD error = toBin ? RecycleBin::Recycle(object, bin) : RecycleBin::RemoveTree(object.FullPath);
        if (error != ERROR_SUCCESS)
            return error;
    }
    return ERROR_SUCCESS;
}

}  // namespace ShellFileOpsLocal
}  // namespace Win32Shim

int WINAPI SHFileOperationW(LPSHFILEOPSTRUCTW lpFileOp)
{
    namespace Local = Win32Shim::ShellFileOpsLocal;
    if (!lpFileOp)
        return ERROR_INVALID_PARAMETER;
    lpFileOp->fAnyOperationsAborted = FALSE;
    lpFileOp->hNameMappings = nullptr;
    if (lpFileOp->wFunc != FO_DELETE)
        return lpFileOp->wFunc >= FO_MOVE && lpFileOp->wFunc <= FO_RENAME ? ERROR_CALL_NOT_IMPLEMENTED
                                                                           : ERROR_INVALID_PARAMETER;
    const std::vector<std::u16string> names = Local::SplitList(lpFileOp->pFrom);
    if (names.empty())
        return ERROR_INVALID_PARAMETER;
    return static_cast<int>(Local::Delete(names, lpFileOp->fFlags));
}

void WINAPI SHFreeNameMappings(HANDLE)
{
    // No operation of the layer hands out name mappings.
}
