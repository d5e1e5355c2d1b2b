// Moving files and folders to the recycle bin.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "core/GException.h"
#include "core/GExceptionLocation.h"
#include "core/GMessageIDs.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemCalls.h"
#include "platform/win32/PWin32FileSystemImp.h"

namespace PWin32FileSystemTrashLocal {

// Silent, renaming on a collision in the bin, without confirmation, with
// undo (to the recycle bin), without asking to make folders, without error
// messages: no dialog is ever shown.
const FILEOP_FLAGS cTrashFlags =
    FOF_SILENT | FOF_RENAMEONCOLLISION | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;

// The shell's deletion with undo of the one object. Where the volume has no
// recycle bin the shell deletes it.
void MoveToTrash(const GPathName& inPath)
{
    GExceptionLocation location(inPath);
    // A list of one name: the name's NUL and the list's second NUL.
    std::u16string list = PWin32FileSystemCalls::GetNativeText(inPath);
    list.push_back(0);
    list.push_back(0);
    SHFILEOPSTRUCTW operation = {};
    operation.hwnd = nullptr;
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.data();
    operation.pTo = nullptr;
    operation.fFlags = cTrashFlags;
    operation.lpszProgressTitle = nullptr;
    if (SHFileOperationW(&operation) != 0)
        throw GSimpleException(GMessageIDs::cWin32ShellError);
}

}  // namespace PWin32FileSystemTrashLocal

void PWin32FileSystemImp::MoveFileToTrash(const GPathName& inPath)
{
    PWin32FileSystemTrashLocal::MoveToTrash(inPath);
}

void PWin32FileSystemImp::MoveFolderToTrash(const GPathName& inPath)
{
    PWin32FileSystemTrashLocal::MoveToTrash(inPath);
}
