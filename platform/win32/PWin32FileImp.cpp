/*
 * Carries out the system calls on one file handle and keeps the facade's cached position and
 * length in step with them. Reads and writes start at the system's own file pointer, not at the
 * cached position, so SetFilePosition has to run first when the two may differ. A cached value of
 * -1 means unknown: Read and Write then ask GetPosition instead of adding up, and an unknown
 * length stays unknown after a write.
 */
#include "platform/win32/PWin32FileImp.h"

#include <windows.h>

#include <string>
#include <vector>

#include "core/GBuffer.h"
#include "core/GExceptionLocation.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32PathNameText.h"
#include "platform/win32/PWin32SystemException.h"
#include "platform/win32/PWinFileReadRoom.h"

namespace PWin32FileImpLocal {

// The NUL-terminated UTF-16 text a Windows call takes for the path.
std::u16string APIPathOf(const GPathName& inPath)
{
    return PWin32PathNameText::GetUnits(inPath.GetWin32APIPathString());
}

// The low and high halves of a 64-bit value.
DWORD LowOf(int64_t inValue)
{
    return static_cast<DWORD>(static_cast<uint64_t>(inValue) & 0xFFFFFFFFu);
}

// With LowOf this splits 0x100000005 into high 1 and low 5; -1 gives 0xFFFFFFFF in both.
DWORD HighOf(int64_t inValue)
{
    return static_cast<DWORD>(static_cast<uint64_t>(inValue) >> 32);
}

}  // namespace PWin32FileImpLocal

PWin32FileImp::PWin32FileImp() : fHandle(INVALID_HANDLE_VALUE) {}

PWin32FileImp::~PWin32FileImp() = default;

void PWin32FileImp::Open(int32_t inMode)
{
    const GPathName& path = GetPathName();
    const std::u16string api = PWin32FileImpLocal::APIPathOf(path);

    DWORD access = 0;
    if (inMode & cOpenRead)
        access |= GENERIC_READ;
    if (inMode & cOpenWrite)
        access |= GENERIC_WRITE;

    DWORD disposition = OPEN_EXISTING;
    if (inMode & cOpenCreate) {
        // The facade makes the folder with every missing ancestor.
        const GPathName branch = path.GetBranch();
        if (!branch.IsEmpty() && !GFileSystem::FolderExists(branch))
            GFileSystem::CreateFolder(branch);
        // An existing file keeps its content here.
        disposition = OPEN_ALWAYS;
    }
    // Tested after cOpenCreate so that it wins: with 0x0E the parent folder is still made, but the
    // file is emptied.
    if (inMode & cOpenEmpty)
        disposition = CREATE_ALWAYS;

    // Others may read by default. 0x20 alone changes that to writing only, 0x30 allows both, and
    // 0x10 alone changes nothing.
    DWORD share = FILE_SHARE_READ;
    if (inMode & cOpenShareWrite)
        share = (inMode & cOpenShareRead) ? (FILE_SHARE_READ | FILE_SHARE_WRITE) : FILE_SHARE_WRITE;
    if (inMode & cOpenShareDelete)
        share |= FILE_SHARE_DELETE;

    // The file's own attributes: emptying a hidden or system file must
    // repeat them, or the system refuses with "access denied".
    DWORD flags = GetFileAttributesW(api.c_str());
    // The failure value has all bits set, so passing it on would switch on unrelated flags.
    if (flags == INVALID_FILE_ATTRIBUTES)
        flags = FILE_ATTRIBUTE_NORMAL;
    if (inMode & cOpenWriteThrough)
        flags |= FILE_FLAG_WRITE_THROUGH;

    const HANDLE handle = CreateFileW(api.c_str(), access, share, nullptr, disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        PWin32SystemException::CheckHandle(handle);
        // Reached only when the failure carried no error code; fHandle still holds the earlier
        // handle.
        return;
    }
    // The new handle is kept even when closing the old one fails, so that
    // neither is lost.
    const HANDLE old = fHandle;
    fHandle = handle;
    if (old != INVALID_HANDLE_VALUE)
        PWin32SystemException::CheckForErrors(CloseHandle(old));
}

void PWin32FileImp::Close()
{
    if (fHandle == INVALID_HANDLE_VALUE)
        return;
    const HANDLE handle = fHandle;
    // Cleared before the call, so that after a failed close a second Close cannot hit a handle
    // value the system has since given to something else.
    fHandle = INVALID_HANDLE_VALUE;
    PWin32SystemException::CheckForErrors(CloseHandle(handle));
}

void PWin32FileImp::Reopen(int32_t inMode)
{
    // The old handle's sharing would otherwise bind the new open: a second open for writing fails
    // while the first shares only reading. When Open fails after this, no file is open.
    Close();
    Open(inMode);
}

void PWin32FileImp::Flush() const
{
    (void)IsReopenPending();
}

int32_t PWin32FileImp::Read(GBuffer& outBuffer, int32_t inCount) const
{
    outBuffer.Clear();
    if (inCount <= 0)
        return 0;
    // Room for what the file holds from the position, not for the whole
    // count: a large count over a short file must not ask for memory.
    int32_t room = 0;
    PWin32SystemException::CheckForErrors(PWinFileReadRoom::Get(fHandle, inCount, room));
    outBuffer.Allocate(room);
    DWORD read = 0;
    PWin32SystemException::CheckForErrors(
        ReadFile(fHandle, outBuffer.GetWritePtr(), static_cast<DWORD>(room), &read, nullptr));
    // The system may deliver fewer bytes than there was room for, and 0 at the end of the file.
    outBuffer.SetLength(static_cast<int32_t>(read));

    const int64_t position = GetCachedPosition();
    if (position == -1)
        GetPosition();
    else
        Mutable().SetCachedPosition(position + read);
    return static_cast<int32_t>(read);
}

int32_t PWin32FileImp::Write(const GBuffer& inBuffer)
{
    const int32_t length = inBuffer.GetLength();
    DWORD written = 0;
    const BOOL done = WriteFile(fHandle, inBuffer.GetPtr(), static_cast<DWORD>(length), &written, nullptr);
    // Taken at once, because the cache calls below may make system calls that overwrite the
    // thread's last error.
    const DWORD error = done ? ERROR_SUCCESS : GetLastError();
    // A write that failed may have written a part (a disk that ran full),
    // which moved the file's pointer as far.
    if (done || written > 0) {
        int64_t position = GetCachedPosition();
        if (position == -1) {
            position = GetPosition();
        } else {
            position += done ? length : static_cast<int64_t>(written);
            SetCachedPosition(position);
        }
        const int64_t cachedLength = GetCachedLength();
        // The cached length only grows here: with length 100, 20 bytes written at 90 make it 110,
        // while 5 bytes leave it at 100.
        if (cachedLength != -1 && position > cachedLength)
            SetCachedLength(position);
    }
    // Thrown after the caches took in the partial write, so they agree with the file pointer when
    // the caller catches this.
    if (error != ERROR_SUCCESS)
        throw PWin32SystemException(static_cast<int32_t>(error));
    return length;
}

int64_t PWin32FileImp::GetLength() const
{
    if (fHandle != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size;
        size.QuadPart = 0;
        PWin32SystemException::CheckForErrors(GetFileSizeEx(fHandle, &size));
        return size.QuadPart;
    }
    WIN32_FIND_DATAW entry;
    // The search reads the folder entry without opening the file, so it also answers for a file
    // held open elsewhere without sharing.
    const HANDLE search = FindFirstFileW(PWin32FileImpLocal::APIPathOf(GetPathName()).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        PWin32SystemException::ThrowIfOutOfMemory(GetLastError());
        return -1;
    }
    FindClose(search);
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return static_cast<int64_t>((static_cast<uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow);
}

void PWin32FileImp::SetEndAtPosition()
{
    // SetEndOfFile cuts at the system's pointer, so that must first stand at the cached position.
    // With -1 it stays put, and the new length is read back from it.
    SetFilePosition();
    PWin32SystemException::CheckForErrors(SetEndOfFile(fHandle));
    SetCachedLength(GetCachedPosition() == -1 ? GetFilePosition() : GetCachedPosition());
}

void PWin32FileImp::SetRegionLocked(int64_t inOffset, int64_t inLength, bool inLock)
{
    GExceptionLocation location(GetPathName());
    const DWORD offsetLow = PWin32FileImpLocal::LowOf(inOffset);
    const DWORD offsetHigh = PWin32FileImpLocal::HighOf(inOffset);
    const DWORD lengthLow = PWin32FileImpLocal::LowOf(inLength);
    const DWORD lengthHigh = PWin32FileImpLocal::HighOf(inLength);
    // An unlock must name exactly the offset and length of an earlier lock; part of a locked range
    // cannot be released.
    if (inLock)
        PWin32SystemException::CheckForErrors(LockFile(fHandle, offsetLow, offsetHigh, lengthLow, lengthHigh));
    else
        PWin32SystemException::CheckForErrors(UnlockFile(fHandle, offsetLow, offsetHigh, lengthLow, lengthHigh));
}

int64_t PWin32FileImp::GetFilePosition() const
{
    LARGE_INTEGER distance;
    distance.QuadPart = 0;
    LARGE_INTEGER position;
    position.QuadPart = 0;
    // Moving by 0 from the current place changes nothing and reports the pointer.
    PWin32SystemException::CheckForErrors(SetFilePointerEx(fHandle, distance, &position, FILE_CURRENT));
    return position.QuadPart;
}

void PWin32FileImp::SetFilePosition() const
{
    // -1 stands for "wherever the system's pointer is".
    const int64_t wanted = GetCachedPosition();
    if (wanted == -1 || GetFilePosition() == wanted)
        return;
    LARGE_INTEGER distance;
    distance.QuadPart = wanted;
    PWin32SystemException::CheckForErrors(SetFilePointerEx(fHandle, distance, nullptr, FILE_BEGIN));
    Mutable().SetCachedPosition(wanted);
}

void PWin32FileImp::RemoveFile()
{
    // Works by path and leaves fHandle alone; a handle still open without cOpenShareDelete makes
    // the system refuse the deletion.
    GFileSystem::RemoveFile(GetPathName());
}
