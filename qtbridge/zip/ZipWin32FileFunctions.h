// The zip library's file functions over the Windows file API with wide
// (UTF-16) path names, as the library's Windows build offers them: the path
// handed to zipOpen2_64 and unzOpen2_64 is UTF-16 ending in a zero unit (see
// ZipHelper::toChar). A long-path prefix "\\?\" (or "\\?\UNC\") is taken off
// before the path reaches CreateFileW. Only a file on a disk is opened
// (GetFileType gives FILE_TYPE_DISK): the library seeks in the archive, and a
// pipe or a device opens as no file at all. A file written through them
// ends, when closed, where the farthest bytes written end (the library's
// records come last): nothing of an earlier, longer tail stays behind them.
// No exception leaves them into the library: a file that cannot be opened
// for want of memory gives no stream, with ERROR_NOT_ENOUGH_MEMORY.
#pragma once

#include <minizip/ioapi.h>

#include <cstdint>

namespace Orlavex {

// The file under an archive that the zip library opened through these
// functions, for reads beside the library's own: the entry reader reads an
// entry's data itself, within the sizes it found, where the library would
// read by sizes it could not take (those of a zip64 field) and past the
// entry. Filled when the library opens the file, emptied when it closes it.
class ZipArchiveFile {
public:
    ZipArchiveFile() = default;
    ZipArchiveFile(const ZipArchiveFile&) = delete;
    ZipArchiveFile& operator=(const ZipArchiveFile&) = delete;

    // Reads up to inSize bytes at inOffset of the file: the bytes read, fewer
    // at the file's end, or -1 when the file is not open or cannot be read.
    // The library's own position in the file stays where it was.
    int ReadAt(ZPOS64_T inOffset, void* outBuffer, unsigned inSize) const;
    // The Windows error with which the library's last open of the file
    // failed (ERROR_NOT_ENOUGH_MEMORY, ERROR_SHARING_VIOLATION, ...); 0 when
    // the file opened, or before an open.
    uint32_t GetOpenError() const { return fOpenError; }
    // The Windows error with which the library's last use of the file
    // failed: a read, a write, a seek or the close (ERROR_DISK_FULL for a
    // write that found no room, ...), kept once the library has closed it;
    // the open's failure when the file did not open; 0 when nothing failed.
    uint32_t GetError() const;

private:
    friend struct ZipArchiveFileAccess;
    void* fStream = nullptr;
    uint32_t fOpenError = 0;
    uint32_t fClosedError = 0;  // the error of the file the library last closed
};

}  // namespace Orlavex

// inFile, when given, is told the file the library opens and closes through
// these functions, and why an open or a use of it failed (its errors are
// cleared here);
// it must outlive the library's handle.
void fill_win32_filefunc64W(zlib_filefunc64_def* outFunctions, Orlavex::ZipArchiveFile* inFile = nullptr);
