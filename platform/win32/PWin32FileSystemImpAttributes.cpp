// Attributes, object locks and dates of files and folders.
#include <windows.h>

#include "core/GDateTime.h"
#include "core/GExceptionLocation.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemCalls.h"
#include "platform/win32/PWin32FileSystemImp.h"
#include "platform/win32/PWin32SystemException.h"
#include "platform/win32/PWinHandle.h"

namespace PWin32FileSystemAttributesLocal {

// Every time the framework writes carries these milliseconds.
const WORD cWrittenMilliseconds = 777;

// The item's attributes; false when the call fails without an error code
// (nothing to read), an exception when it fails with one.
bool ReadAttributes(const std::u16string& inAPIPath, DWORD& outAttributes)
{
    outAttributes = GetFileAttributesW(inAPIPath.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so it must be ruled out before a caller tests a
    // mask; otherwise a failed read would look like an item with all attributes.
    if (outAttributes != INVALID_FILE_ATTRIBUTES)
        return true;
    const DWORD error = GetLastError();
    if (error != ERROR_SUCCESS)
        PWin32FileSystemCalls::ThrowSystemError(error);
    return false;
}

}  // namespace PWin32FileSystemAttributesLocal

// ---- Attributes -------------------------------------------------------------------------

bool PWin32FileSystemImp::GetFileAttribute(const GPathName& inPath, int32_t inMask, bool inFollowAlias)
{
    const GPathName path = inFollowAlias ? ResolveAliasPathName(inPath) : inPath;
    DWORD attributes = 0;
    // One matching bit of the mask is enough: attributes 0x21 with mask 0x03 give 0x01, hence
    // true. A read that returns false ends the test before the mask is applied.
    return PWin32FileSystemAttributesLocal::ReadAttributes(PWin32FileSystemCalls::GetAPIText(path), attributes)
           && (attributes & static_cast<DWORD>(inMask)) != 0;
}

void PWin32FileSystemImp::SetFileAttribute(const GPathName& inPath, int32_t inMask, bool inSet, bool inFollowAlias)
{
    const GPathName path = inFollowAlias ? ResolveAliasPathName(inPath) : inPath;
    const std::u16string api = PWin32FileSystemCalls::GetAPIText(path);
    DWORD attributes = 0;
    if (!PWin32FileSystemAttributesLocal::ReadAttributes(api, attributes))
        return;
    const DWORD mask = static_cast<DWORD>(inMask);
    // Bits outside the mask keep their value. Clearing mask 0x01 from 0x21 gives 0x20 and is
    // written; setting it on 0x21 gives 0x21 again, so the system call is skipped.
    const DWORD changed = inSet ? (attributes | mask) : (attributes & ~mask);
    if (changed != attributes && !SetFileAttributesW(api.c_str(), changed))
        PWin32FileSystemCalls::ThrowSystemError(GetLastError());
}

// Puts the read-only attribute back after a removal or move that had cleared it. Its own system
// calls may fail without an exception, so the caller still reports the error it saved beforehand.
void PWin32FileSystemImp::RestoreReadOnly(const GPathName& inPath)
{
    const std::u16string api = PWin32FileSystemCalls::GetAPIText(inPath);
    const DWORD attributes = GetFileAttributesW(api.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(api.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
}

bool PWin32FileSystemImp::IsHidden(const GPathName& inPath)
{
    GExceptionLocation location(inPath);
    // The alias is not followed: a shortcut file has its own hidden attribute, independent of its
    // target's.
    return GetFileAttribute(inPath, FILE_ATTRIBUTE_HIDDEN, false);
}

void PWin32FileSystemImp::SetHidden(const GPathName& inPath, bool inHidden)
{
    GExceptionLocation location(inPath);
    SetFileAttribute(inPath, FILE_ATTRIBUTE_HIDDEN, inHidden, false);
}

// The object lock is the read-only attribute. For an alias this asks about the target, while
// GetAliasObjectLocked asks about the shortcut file itself.
PWin32FileSystemImp::LockedStatus PWin32FileSystemImp::GetObjectLocked(const GPathName& inPath)
{
    GExceptionLocation location(inPath);
    return GetFileAttribute(inPath, FILE_ATTRIBUTE_READONLY, true) ? cObjectLocked : cObjectUnlocked;
}

PWin32FileSystemImp::LockedStatus PWin32FileSystemImp::GetAliasObjectLocked(const GPathName& inPath)
{
    GExceptionLocation location(inPath);
    return GetFileAttribute(inPath, FILE_ATTRIBUTE_READONLY, false) ? cObjectLocked : cObjectUnlocked;
}

void PWin32FileSystemImp::SetObjectLocked(const GPathName& inPath, bool inLocked)
{
    GExceptionLocation location(inPath);
    SetFileAttribute(inPath, FILE_ATTRIBUTE_READONLY, inLocked, true);
}

void PWin32FileSystemImp::SetAliasObjectLocked(const GPathName& inPath, bool inLocked)
{
    GExceptionLocation location(inPath);
    SetFileAttribute(inPath, FILE_ATTRIBUTE_READONLY, inLocked, false);
}

// Names have no lock here: SetNameLocked does nothing, so the answer stays false even after a call
// that sets it.
bool PWin32FileSystemImp::IsNameLocked(const GPathName&)
{
    return false;
}

void PWin32FileSystemImp::SetNameLocked(const GPathName&, bool) {}

// ---- Dates ---------------------------------------------------------------------------------

void PWin32FileSystemImp::ReadFileTime(const GPathName& inPath, bool inCreation, GDateTime& ioDate)
{
    const std::u16string api = PWin32FileSystemCalls::GetAPIText(inPath);
    WIN32_FIND_DATAW data = {};
    // A directory search yields the times without opening the item, so a file that another process
    // holds without sharing can still be read, and folders need no special flag.
    const HANDLE search = FindFirstFileW(api.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        PWin32SystemException::ThrowIfOutOfMemory(error);
        if (error != ERROR_SUCCESS)
            PWin32FileSystemCalls::ThrowSystemError(error);
        // Without an error code the caller's date stays as it was.
        return;
    }
    // The search is closed before the conversion, so an exception from there cannot leak the
    // handle.
    if (!FindClose(search))
        PWin32FileSystemCalls::ThrowSystemError(GetLastError());
    SYSTEMTIME time = {};
    if (!FileTimeToSystemTime(inCreation ? &data.ftCreationTime : &data.ftLastWriteTime, &time))
        PWin32FileSystemCalls::ThrowSystemError(GetLastError());
    // The fields are in UTC, and the milliseconds are dropped: a stored 12:30:15.777 is read as
    // 12:30:15.
    ioDate.Set(time.wDay, time.wMonth, time.wYear, time.wHour, time.wMinute, time.wSecond, true);
}

void PWin32FileSystemImp::WriteFileTime(const GPathName& inPath, bool inCreation, const GDateTime& inDate)
{
    if (const uint32_t error = TryWriteFileTime(inPath, inCreation, inDate))
        PWin32FileSystemCalls::ThrowSystemError(error);
}

// Hands a failed system call back as its error code, 0 meaning success. WriteFileTime turns that
// code into an exception; MoveFileTo ignores it, because the file has already moved.
uint32_t PWin32FileSystemImp::TryWriteFileTime(const GPathName& inPath, bool inCreation, const GDateTime& inDate)
{
    namespace L = PWin32FileSystemAttributesLocal;
    const bool folder = GFileSystem::FolderExists(inPath);
    const std::u16string api = PWin32FileSystemCalls::GetAPIText(inPath);
    // A folder can be opened only with FILE_FLAG_BACKUP_SEMANTICS. Write access is refused on a
    // read-only file, which is why MoveFileTo clears that attribute first. Share mode 0 makes the
    // open fail while another handle has the file open for reading or writing.
    const HANDLE file = CreateFileW(api.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    folder ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    const PWinHandle closer(file);
    SYSTEMTIME time = {};
    time.wYear = static_cast<WORD>(inDate.GetYear());
    time.wMonth = static_cast<WORD>(inDate.GetMonth());
    time.wDayOfWeek = 0;
    time.wDay = static_cast<WORD>(inDate.GetDay());
    time.wHour = static_cast<WORD>(inDate.GetHour());
    time.wMinute = static_cast<WORD>(inDate.GetMinute());
    time.wSecond = static_cast<WORD>(inDate.GetSecond());
    time.wMilliseconds = L::cWrittenMilliseconds;
    FILETIME fileTime = {};
    // Impossible dates such as 30 February, and years before 1601, are refused here; wDayOfWeek is
    // ignored by the conversion.
    if (!SystemTimeToFileTime(&time, &fileTime))
        return GetLastError();
    // A null pointer leaves that time unchanged, so the last access time and the date not asked
    // for survive.
    const BOOL written = inCreation ? SetFileTime(file, &fileTime, nullptr, nullptr)
                                    : SetFileTime(file, nullptr, nullptr, &fileTime);
    return written ? ERROR_SUCCESS : GetLastError();
}

void PWin32FileSystemImp::GetCreationDateTime(const GPathName& inPath, GDateTime& outDate)
{
    GExceptionLocation location(inPath);
    // ReadFileTime does not follow aliases itself, so the path is resolved here and a shortcut
    // reports its target's date.
    ReadFileTime(ResolveAliasPathName(inPath), true, outDate);
}

void PWin32FileSystemImp::GetModificationDateTime(const GPathName& inPath, GDateTime& outDate)
{
    GExceptionLocation location(inPath);
    ReadFileTime(ResolveAliasPathName(inPath), false, outDate);
}

void PWin32FileSystemImp::SetCreationDateTime(const GPathName& inPath, const GDateTime& inDate)
{
    GExceptionLocation location(inPath);
    WriteFileTime(ResolveAliasPathName(inPath), true, inDate);
}

void PWin32FileSystemImp::SetModificationDateTime(const GPathName& inPath, const GDateTime& inDate)
{
    GExceptionLocation location(inPath);
    // The date goes to the target of an alias, never to the shortcut file. A read-only target file
    // cannot be opened for writing, so the call throws.
    WriteFileTime(ResolveAliasPathName(inPath), false, inDate);
}
