// File attributes: GetFileAttributesW, SetFileAttributesW, GetFileAttributesExW.
//
// Linux has no read-only, hidden, system or archive bits, and its
// permissions do not bind root. The layer keeps the Windows attribute word
// of an object in the object's extended attribute "user.win32shim.attributes"
// (4 bytes, little-endian), which follows the object through renames and
// goes with it; the layer's own functions enforce what the bits mean (a
// read-only file refuses writing, replacing and deleting with
// ERROR_ACCESS_DENIED whoever the Linux user is). An object without the
// extended attribute is a plain file with the archive bit, or a plain folder.
// On a file system that stores no extended attributes (exFAT, NFSv3, CIFS
// without them), a file's read-only bit lives in its modes, as FAT's does
// under Linux: a file nobody may write is read-only, and setting or clearing
// the bit takes or gives back the write permission; the other bits have no
// place there, so they are not kept and the object reads as a plain one.
// Whoever owns a file may always set and clear its attributes, as on
// Windows, whatever its modes (ExtendedAttributes::SetAsOwner); where even
// the modes keep nothing (exFAT over FUSE), setting the read-only bit fails
// with ERROR_NOT_SUPPORTED.
//
// A symbolic link is described as Windows describes a link (a reparse
// point), never as its target: GetFileAttributesW, GetFileAttributesExW and
// the find functions report the link itself, so that whoever walks or
// removes a tree can tell a link from a folder it may enter.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "CallFaults.h"
#include "ExtendedAttributes.h"
#include "FileSystem.h"
#include "shim/Win32Shim.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace FileSystem {

namespace FileAttributesLocal {

const char* const cAttributesName = "user.win32shim.attributes";

}  // namespace FileAttributesLocal

std::string DescriptorPath(int inFd)
{
    return "/proc/self/fd/" + std::to_string(inFd);
}

DWORD ReadAttributes(const std::string& inLinuxPath, const struct stat& inStat, bool inIsVolumeRoot, bool* outUnstored)
{
    if (inIsVolumeRoot)
        return FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
    const bool isFolder = S_ISDIR(inStat.st_mode);
    unsigned char bytes[4] = {};
    DWORD attributes = isFolder ? 0 : FILE_ATTRIBUTE_ARCHIVE;
    const ssize_t length =
        ExtendedAttributes::Get(inLinuxPath, FileAttributesLocal::cAttributesName, bytes, sizeof(bytes));
    if (length == static_cast<ssize_t>(sizeof(bytes))) {
        attributes = (DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24) &
                     cSettableAttributes;
    } else if (length < 0 && ExtendedAttributes::Unsupported(errno)) {
        if (outUnstored)
            *outUnstored = true;
        if (S_ISREG(inStat.st_mode) && !(inStat.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
            attributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (isFolder)
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

namespace FileAttributesLocal {

// Changes the modes of an object. A test can give a folder the file system
// of one that takes a change of modes and keeps nothing, as exFAT over FUSE
// does (the call "FileModes" of the layer's call faults): the call then
// succeeds and changes nothing.
int ChangeModes(const std::string& inLinuxPath, mode_t inModes)
{
    static CallFaults::Site sSite("FileModes", true);
    if (CallFaults::gActive.load(std::memory_order_relaxed)) {
        const DWORD lastError = GetLastError();
        const bool ignored = CallFaults::CountAndCheckPath(sSite, inLinuxPath.c_str());
        SetLastError(lastError);
        if (ignored)
            return 0;
    }
    return chmod(inLinuxPath.c_str(), inModes);
}

// Keeps a file's read-only bit in its modes, where its file system stores
// no extended attributes: read-only takes every write permission, clearing
// it gives the owner's back. Folders keep their modes. A file system whose
// modes do not take the change cannot keep the bit (ERROR_NOT_SUPPORTED).
DWORD KeepReadOnlyInModes(const std::string& inLinuxPath, bool inReadOnly)
{
    struct stat objectStat;
    if (stat(inLinuxPath.c_str(), &objectStat) != 0)
        return ErrorFromErrno(errno);
    if (!S_ISREG(objectStat.st_mode))
        return ERROR_SUCCESS;
    const mode_t writable = S_IWUSR | S_IWGRP | S_IWOTH;
    const mode_t mode = objectStat.st_mode & 07777;
    mode_t wanted = mode;
    if (inReadOnly)
        wanted &= ~writable;
    else if (!(mode & writable))
        wanted |= S_IWUSR;
    if (wanted == mode)
        return ERROR_SUCCESS;
    if (ChangeModes(inLinuxPath, wanted) != 0 || stat(inLinuxPath.c_str(), &objectStat) != 0)
        return ErrorFromErrno(errno);
    if (((objectStat.st_mode & writable) == 0) != inReadOnly)
        return ERROR_NOT_SUPPORTED;
    return ERROR_SUCCESS;
}

}  // namespace FileAttributesLocal

DWORD WriteAttributes(const std::string& inLinuxPath, DWORD inAttributes, bool inUnstored)
{
    const DWORD value = inAttributes & cSettableAttributes;
    if (!inUnstored) {
        const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                        static_cast<unsigned char>(value >> 16),
                                        static_cast<unsigned char>(value >> 24)};
        if (ExtendedAttributes::SetAsOwner(inLinuxPath, FileAttributesLocal::cAttributesName, bytes, sizeof(bytes)) ==
            0)
            return ERROR_SUCCESS;
        if (!ExtendedAttributes::Unsupported(errno))
            return ErrorFromErrno(errno);
    }
    return FileAttributesLocal::KeepReadOnlyInModes(inLinuxPath, (value & FILE_ATTRIBUTE_READONLY) != 0);
}

DWORD WriteNewFileAttributes(const std::string& inLinuxPath, DWORD inAttributes, bool inUnstored)
{
    const DWORD error = WriteAttributes(inLinuxPath, inAttributes, inUnstored);
    return error == ERROR_NOT_SUPPORTED ? ERROR_SUCCESS : error;
}

namespace FileAttributesLocal {

// The find data of an object described by inData (no name, no reparse tag).
void FindDataOf(const WIN32_FILE_ATTRIBUTE_DATA& inData, WIN32_FIND_DATAW& outData)
{
    outData = WIN32_FIND_DATAW();
    outData.dwFileAttributes = inData.dwFileAttributes;
    outData.ftCreationTime = inData.ftCreationTime;
    outData.ftLastAccessTime = inData.ftLastAccessTime;
    outData.ftLastWriteTime = inData.ftLastWriteTime;
    outData.nFileSizeHigh = inData.nFileSizeHigh;
    outData.nFileSizeLow = inData.nFileSizeLow;
}

}  // namespace FileAttributesLocal

void FillAttributeData(const std::string& inLinuxPath, const struct stat& inStat, bool inIsVolumeRoot,
                       WIN32_FILE_ATTRIBUTE_DATA& outData)
{
    outData.dwFileAttributes = ReadAttributes(inLinuxPath, inStat, inIsVolumeRoot);
    outData.ftCreationTime = ReadCreationTime(inLinuxPath, inStat);
    outData.ftLastAccessTime = FileTimeFromTimespec(inStat.st_atim);
    outData.ftLastWriteTime = FileTimeFromTimespec(inStat.st_mtim);
    const ULONGLONG size = S_ISDIR(inStat.st_mode) ? 0 : static_cast<ULONGLONG>(inStat.st_size);
    outData.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    outData.nFileSizeLow = static_cast<DWORD>(size);
}

void FillFindData(const std::string& inLinuxPath, const struct stat& inStat, bool inIsVolumeRoot,
                  WIN32_FIND_DATAW& outData)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    FillAttributeData(inLinuxPath, inStat, inIsVolumeRoot, data);
    FileAttributesLocal::FindDataOf(data, outData);
}

DWORD LinkAttributes(const struct stat& inTargetStat)
{
    return FILE_ATTRIBUTE_REPARSE_POINT |
           (S_ISDIR(inTargetStat.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE);
}

void FillLinkData(const std::string& inLinuxPath, const struct stat& inTargetStat, WIN32_FILE_ATTRIBUTE_DATA& outData)
{
    struct stat linkStat;
    if (lstat(inLinuxPath.c_str(), &linkStat) != 0)
        linkStat = inTargetStat;
    outData = WIN32_FILE_ATTRIBUTE_DATA();
    outData.dwFileAttributes = LinkAttributes(inTargetStat);
    outData.ftCreationTime = ReadLinkCreationTime(inLinuxPath, linkStat);
    outData.ftLastAccessTime = FileTimeFromTimespec(linkStat.st_atim);
    outData.ftLastWriteTime = FileTimeFromTimespec(linkStat.st_mtim);
}

void FillLinkFindData(const std::string& inLinuxPath, const struct stat& inTargetStat, WIN32_FIND_DATAW& outData)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    FillLinkData(inLinuxPath, inTargetStat, data);
    FileAttributesLocal::FindDataOf(data, outData);
    outData.dwReserved0 = IO_REPARSE_TAG_SYMLINK;
}

DWORD AttributesOf(const PathInfo& inInfo)
{
    if (inInfo.IsLink && !inInfo.HasStream)
        return LinkAttributes(inInfo.Stat);
    return ReadAttributes(inInfo.LinuxPath, inInfo.Stat, inInfo.IsVolumeRoot);
}

}  // namespace FileSystem
}  // namespace Win32Shim

DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName)
{
    WIN32SHIM_FAULT_POINT("GetFileAttributesW", INVALID_FILE_ATTRIBUTES);
    Win32Shim::FileSystem::PathInfo info;
    DWORD error = Win32Shim::FileSystem::ResolvePath(lpFileName, info);
    if (error == ERROR_SUCCESS && !info.Exists)
        error = ERROR_FILE_NOT_FOUND;
    if (error == ERROR_SUCCESS && info.HasStream) {
        std::string streamPath;
        bool streamExists = false;
        error = Win32Shim::FileSystem::StreamFile(info.LinuxPath, info.StreamName, false, streamPath, streamExists);
        if (error == ERROR_SUCCESS && !streamExists)
            error = ERROR_FILE_NOT_FOUND;
    }
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return INVALID_FILE_ATTRIBUTES;
    }
    return Win32Shim::FileSystem::AttributesOf(info);
}

BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes)
{
    WIN32SHIM_FAULT_POINT("SetFileAttributesW", FALSE);
    Win32Shim::FileSystem::PathInfo info;
    DWORD error = Win32Shim::FileSystem::ResolvePath(lpFileName, info);
    if (error == ERROR_SUCCESS && !info.Exists)
        error = ERROR_FILE_NOT_FOUND;
    if (error == ERROR_SUCCESS && info.HasStream)
        error = ERROR_INVALID_NAME;
    if (error == ERROR_SUCCESS && info.IsVolumeRoot)
        error = ERROR_ACCESS_DENIED;
    if (error == ERROR_SUCCESS)
        error = Win32Shim::FileSystem::WriteAttributes(info.LinuxPath, dwFileAttributes);
    if (error != ERROR_SUCCESS)
        return Win32Shim::FileSystem::Fail(error);
    return TRUE;
}

BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation)
{
    WIN32SHIM_FAULT_POINT("GetFileAttributesExW", FALSE);
    if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation)
        return Win32Shim::FileSystem::Fail(ERROR_INVALID_PARAMETER);
    Win32Shim::FileSystem::PathInfo info;
    DWORD error = Win32Shim::FileSystem::ResolvePath(lpFileName, info);
    if (error == ERROR_SUCCESS && !info.Exists)
        error = ERROR_FILE_NOT_FOUND;
    std::string streamPath;
    if (error == ERROR_SUCCESS && info.HasStream) {
        bool streamExists = false;
        error = Win32Shim::FileSystem::StreamFile(info.LinuxPath, info.StreamName, false, streamPath, streamExists);
        if (error == ERROR_SUCCESS && !streamExists)
            error = ERROR_FILE_NOT_FOUND;
    }
    if (error != ERROR_SUCCESS)
        return Win32Shim::FileSystem::Fail(error);
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
    if (info.IsLink && !info.HasStream) {
        Win32Shim::FileSystem::FillLinkData(info.LinuxPath, info.Stat, *data);
        return TRUE;
    }
    Win32Shim::FileSystem::FillAttributeData(info.LinuxPath, info.Stat, info.IsVolumeRoot, *data);
    struct stat streamStat;
    if (!streamPath.empty() && stat(streamPath.c_str(), &streamStat) == 0) {
        data->nFileSizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(streamStat.st_size) >> 32);
        data->nFileSizeLow = static_cast<DWORD>(streamStat.st_size);
    }
    return TRUE;
}
