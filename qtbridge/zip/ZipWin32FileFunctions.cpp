#include "qtbridge/zip/ZipWin32FileFunctions.h"

#include <windows.h>

#include <QString>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "qtbridge/zip/ZipLocalFile.h"

namespace {

// The zip library reads headers a byte or a few bytes at a time, seeking
// before each block of data: reads are served from windows of the file, and
// seeks only move the logical position, as a C runtime stream's buffer does
// for the library's own file functions. There are two windows, refilled
// least recently used first: a walk through the archive reads each entry's
// record in the central directory at the end of the file and then its data
// near the start, and with one window every entry would refill it twice.
const DWORD cWindowSize = 65536;
const int cWindowCount = 2;

struct Win32ZipWindow {
    int64_t fStart = 0;
    DWORD fLength = 0;
    char fBytes[cWindowSize];
};

struct Win32ZipStream {
    HANDLE fFile;
    DWORD fError = 0;
    int64_t fPosition = 0;     // the logical position
    int64_t fPhysical = 0;     // where the handle's file pointer is
    int64_t fWrittenEnd = -1;  // the farthest end of the bytes written; -1 before any
    int fRecent = 0;           // the window read last
    Win32ZipWindow fWindows[cWindowCount];

    explicit Win32ZipStream(HANDLE inFile) : fFile(inFile) {}

    bool MovePhysical()
    {
        if (fPhysical == fPosition)
            return true;
        LARGE_INTEGER distance = {};
        distance.QuadPart = fPosition;
        if (!SetFilePointerEx(fFile, distance, nullptr, FILE_BEGIN)) {
            fError = GetLastError();
            return false;
        }
        fPhysical = fPosition;
        return true;
    }

    // Reads at the logical position straight into outBuffer.
    DWORD ReadDirect(void* outBuffer, DWORD inSize)
    {
        DWORD got = 0;
        if (!MovePhysical())
            return 0;
        if (!ReadFile(fFile, outBuffer, inSize, &got, nullptr)) {
            fError = GetLastError();
            if (fError == ERROR_HANDLE_EOF)
                fError = 0;
        }
        fPhysical += got;
        fPosition += got;
        return got;
    }

    // The window that holds the logical position, or null.
    Win32ZipWindow* WindowAtPosition()
    {
        for (int i = 0; i < cWindowCount; ++i) {
            const int index = (fRecent + i) % cWindowCount;
            Win32ZipWindow& window = fWindows[index];
            const int64_t offset = fPosition - window.fStart;
            if (offset >= 0 && offset < window.fLength) {
                fRecent = index;
                return &window;
            }
        }
        return nullptr;
    }

    DWORD Read(char* outBuffer, DWORD inSize)
    {
        DWORD total = 0;
        while (total < inSize) {
            if (Win32ZipWindow* window = WindowAtPosition()) {
                const DWORD offset = static_cast<DWORD>(fPosition - window->fStart);
                const DWORD part = std::min<DWORD>(inSize - total, window->fLength - offset);
                memcpy(outBuffer + total, window->fBytes + offset, part);
                total += part;
                fPosition += part;
                continue;
            }
            if (inSize - total >= cWindowSize)
                return total + ReadDirect(outBuffer + total, inSize - total);
            fRecent = (fRecent + 1) % cWindowCount;
            Win32ZipWindow& window = fWindows[fRecent];
            window.fStart = fPosition;
            window.fLength = ReadDirect(window.fBytes, cWindowSize);
            fPosition = window.fStart;
            if (window.fLength == 0)
                break;
        }
        return total;
    }

    DWORD Write(const void* inBuffer, DWORD inSize)
    {
        for (Win32ZipWindow& window : fWindows)
            window.fLength = 0;
        DWORD written = 0;
        if (!MovePhysical())
            return 0;
        if (!WriteFile(fFile, inBuffer, inSize, &written, nullptr))
            fError = GetLastError();
        fPhysical += written;
        fPosition += written;
        if (written > 0)
            fWrittenEnd = std::max(fWrittenEnd, fPosition);
        return written;
    }

    // Ends the file where what was written ends. The library writes an
    // archive's central directory and end records last and farthest; an
    // append that adds nothing (or less than the records it replaces) writes
    // a shorter tail over the old one, and the old tail's rest would stay
    // behind it, with the old end record last in the file, for readers to
    // take as the archive's. A file only read, or one that ends there
    // already, is left as it is.
    bool EndAtWrittenEnd()
    {
        if (fWrittenEnd < 0)
            return true;
        LARGE_INTEGER size = {};
        if (!GetFileSizeEx(fFile, &size)) {
            fError = GetLastError();
            return false;
        }
        if (size.QuadPart <= fWrittenEnd)
            return true;
        fPosition = fWrittenEnd;
        if (!MovePhysical())
            return false;
        if (!SetEndOfFile(fFile)) {
            fError = GetLastError();
            return false;
        }
        return true;
    }
};

}  // namespace

namespace Orlavex {

// The stream of an archive file, set and read here only.
struct ZipArchiveFileAccess {
    static void*& Stream(ZipArchiveFile& ioFile) { return ioFile.fStream; }
    static uint32_t& OpenError(ZipArchiveFile& ioFile) { return ioFile.fOpenError; }
    static uint32_t& ClosedError(ZipArchiveFile& ioFile) { return ioFile.fClosedError; }
    static Win32ZipStream* Stream(const ZipArchiveFile& inFile) { return static_cast<Win32ZipStream*>(inFile.fStream); }
};

uint32_t ZipArchiveFile::GetError() const
{
    if (const Win32ZipStream* stream = ZipArchiveFileAccess::Stream(*this))
        return stream->fError;
    return fOpenError != 0 ? fOpenError : fClosedError;
}

int ZipArchiveFile::ReadAt(ZPOS64_T inOffset, void* outBuffer, unsigned inSize) const
{
    Win32ZipStream* stream = ZipArchiveFileAccess::Stream(*this);
    if (stream == nullptr || inOffset > static_cast<ZPOS64_T>(INT64_MAX) || inSize > static_cast<unsigned>(INT_MAX))
        return -1;
    const int64_t libraryPosition = stream->fPosition;
    const DWORD error = stream->fError;
    stream->fPosition = static_cast<int64_t>(inOffset);
    stream->fError = 0;
    const DWORD got = stream->Read(static_cast<char*>(outBuffer), static_cast<DWORD>(inSize));
    const bool failed = stream->fError != 0;
    stream->fPosition = libraryPosition;
    stream->fError = error;
    return failed ? -1 : static_cast<int>(got);
}

}  // namespace Orlavex

namespace {

// The stream of the file opened in the mode; null with the last error set.
Win32ZipStream* OpenStream(const void* inFileName, int inMode)
{
    if (inFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD access = 0;
    DWORD share = 0;
    DWORD disposition = 0;
    if ((inMode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ) {
        access = GENERIC_READ;
        disposition = OPEN_EXISTING;
        share = FILE_SHARE_READ;
    } else if (inMode & ZLIB_FILEFUNC_MODE_EXISTING) {
        access = GENERIC_WRITE | GENERIC_READ;
        disposition = OPEN_EXISTING;
    } else if (inMode & ZLIB_FILEFUNC_MODE_CREATE) {
        access = GENERIC_WRITE | GENERIC_READ;
        disposition = CREATE_ALWAYS;
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const QString path =
        Orlavex::ZipPathWithoutLongPrefix(QString::fromUtf16(static_cast<const char16_t*>(inFileName)));
    const HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), access, share, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    // An archive is read and written by seeking in it: only a file on a disk
    // has places to seek to. A pipe (one a process serves without ever
    // answering) would keep the first read waiting for good, and a device
    // gives no archive either.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        SetLastError(ERROR_INVALID_FUNCTION);
        return nullptr;
    }
    auto* stream = new (std::nothrow) Win32ZipStream(file);
    if (stream == nullptr) {
        CloseHandle(file);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return stream;
}

voidpf ZCALLBACK Win32Open(voidpf inFile, const void* inFileName, int inMode)
{
    Win32ZipStream* stream = nullptr;
    try {
        stream = OpenStream(inFileName, inMode);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);  // the path's text
    }
    if (inFile != nullptr) {
        auto& file = *static_cast<Orlavex::ZipArchiveFile*>(inFile);
        Orlavex::ZipArchiveFileAccess::OpenError(file) = stream != nullptr ? 0 : GetLastError();
        Orlavex::ZipArchiveFileAccess::ClosedError(file) = 0;
        if (stream != nullptr)
            Orlavex::ZipArchiveFileAccess::Stream(file) = stream;
    }
    return stream;
}

uLong ZCALLBACK Win32Read(voidpf, voidpf inStream, void* outBuffer, uLong inSize)
{
    return static_cast<Win32ZipStream*>(inStream)->Read(static_cast<char*>(outBuffer), static_cast<DWORD>(inSize));
}

uLong ZCALLBACK Win32Write(voidpf, voidpf inStream, const void* inBuffer, uLong inSize)
{
    return static_cast<Win32ZipStream*>(inStream)->Write(inBuffer, static_cast<DWORD>(inSize));
}

ZPOS64_T ZCALLBACK Win32Tell(voidpf, voidpf inStream)
{
    return static_cast<ZPOS64_T>(static_cast<Win32ZipStream*>(inStream)->fPosition);
}

long ZCALLBACK Win32Seek(voidpf, voidpf inStream, ZPOS64_T inOffset, int inOrigin)
{
    auto* stream = static_cast<Win32ZipStream*>(inStream);
    int64_t base = 0;
    switch (inOrigin) {
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = stream->fPosition;
        break;
    case ZLIB_FILEFUNC_SEEK_END: {
        LARGE_INTEGER size = {};
        if (!GetFileSizeEx(stream->fFile, &size)) {
            stream->fError = GetLastError();
            return -1;
        }
        base = size.QuadPart;
        break;
    }
    case ZLIB_FILEFUNC_SEEK_SET:
        break;
    default:
        return -1;
    }
    const int64_t position = base + static_cast<int64_t>(inOffset);
    if (position < 0)
        return -1;
    stream->fPosition = position;
    return 0;
}

int ZCALLBACK Win32Close(voidpf inFile, voidpf inStream)
{
    auto* stream = static_cast<Win32ZipStream*>(inStream);
    // A file whose end could not be set is not the archive the library wrote:
    // the close fails (zipClose reports it).
    const bool ended = stream->EndAtWrittenEnd();
    const bool closed = CloseHandle(stream->fFile) != 0;
    if (!closed && stream->fError == 0)
        stream->fError = GetLastError();
    if (inFile != nullptr) {
        auto& file = *static_cast<Orlavex::ZipArchiveFile*>(inFile);
        void*& recorded = Orlavex::ZipArchiveFileAccess::Stream(file);
        if (recorded == stream) {
            recorded = nullptr;
            Orlavex::ZipArchiveFileAccess::ClosedError(file) = stream->fError;
        }
    }
    const int result = closed && ended ? 0 : -1;
    delete stream;
    return result;
}

int ZCALLBACK Win32Error(voidpf, voidpf inStream)
{
    return static_cast<int>(static_cast<Win32ZipStream*>(inStream)->fError);
}

}  // namespace

void fill_win32_filefunc64W(zlib_filefunc64_def* outFunctions, Orlavex::ZipArchiveFile* inFile)
{
    outFunctions->zopen64_file = Win32Open;
    outFunctions->zread_file = Win32Read;
    outFunctions->zwrite_file = Win32Write;
    outFunctions->ztell64_file = Win32Tell;
    outFunctions->zseek64_file = Win32Seek;
    outFunctions->zclose_file = Win32Close;
    outFunctions->zerror_file = Win32Error;
    outFunctions->opaque = inFile;
    if (inFile != nullptr) {
        Orlavex::ZipArchiveFileAccess::OpenError(*inFile) = 0;
        Orlavex::ZipArchiveFileAccess::ClosedError(*inFile) = 0;
    }
}
