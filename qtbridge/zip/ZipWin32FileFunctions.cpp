#include "qtbridge/zip/ZipWin32FileFunctions.h"

#include <windows.h>

#include <QString>

#include "qtbridge/zip/ZipLocalFile.h"

namespace {

struct Win32ZipStream {
    HANDLE fFile;
    DWORD fError;
};

voidpf ZCALLBACK Win32Open(voidpf, const void* inFileName, int inMode)
{
    if (inFileName == nullptr)
        return nullptr;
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
        return nullptr;
    }
    const QString path =
        Orlavex::ZipPathWithoutLongPrefix(QString::fromUtf16(static_cast<const char16_t*>(inFileName)));
    const HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), access, share, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    return new Win32ZipStream{file, 0};
}

uLong ZCALLBACK Win32Read(voidpf, voidpf inStream, void* outBuffer, uLong inSize)
{
    auto* stream = static_cast<Win32ZipStream*>(inStream);
    DWORD got = 0;
    if (!ReadFile(stream->fFile, outBuffer, static_cast<DWORD>(inSize), &got, nullptr)) {
        stream->fError = GetLastError();
        if (stream->fError == ERROR_HANDLE_EOF)
            stream->fError = 0;
    }
    return got;
}

uLong ZCALLBACK Win32Write(voidpf, voidpf inStream, const void* inBuffer, uLong inSize)
{
    auto* stream = static_cast<Win32ZipStream*>(inStream);
    DWORD written = 0;
    if (!WriteFile(stream->fFile, inBuffer, static_cast<DWORD>(inSize), &written, nullptr))
        stream->fError = GetLastError();
    return written;
}

ZPOS64_T ZCALLBACK Win32Tell(voidpf, voidpf inStream)
{
    auto* stream = static_cast<Win32ZipStream*>(inStream);
    LARGE_INTEGER zero = {};
    LARGE_INTEGER position = {};
    if (!SetFilePointerEx(stream->fFile, zero, &position, FILE_CURRENT)) {
        stream->fError = GetLastError();
        return static_cast<ZPOS64_T>(-1);
    }
    return static_cast<ZPOS64_T>(position.QuadPart);
}

long ZCALLBACK Win32Seek(voidpf, voidpf inStream, ZPOS64_T inOffset, int inOrigin)
{
    auto* stream = static_cast<Win32ZipStream*>(inStream);
    DWORD method = FILE_BEGIN;
    switch (inOrigin) {
    case ZLIB_FILEFUNC_SEEK_CUR:
        method = FILE_CURRENT;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        method = FILE_END;
        break;
    case ZLIB_FILEFUNC_SEEK_SET:
        method = FILE_BEGIN;
        break;
    default:
        return -1;
    }
    LARGE_INTEGER distance = {};
    distance.QuadPart = static_cast<LONGLONG>(inOffset);
    if (!SetFilePointerEx(stream->fFile, distance, nullptr, method)) {
        stream->fError = GetLastError();
        return -1;
    }
    return 0;
}

int ZCALLBACK Win32Close(voidpf, voidpf inStream)
{
    auto* stream = static_cast<Win32ZipStream*>(inStream);
    const int result = CloseHandle(stream->fFile) ? 0 : -1;
    delete stream;
    return result;
}

int ZCALLBACK Win32Error(voidpf, voidpf inStream)
{
    return static_cast<int>(static_cast<Win32ZipStream*>(inStream)->fError);
}

}  // namespace

void fill_win32_filefunc64W(zlib_filefunc64_def* outFunctions)
{
    outFunctions->zopen64_file = Win32Open;
    outFunctions->zread_file = Win32Read;
    outFunctions->zwrite_file = Win32Write;
    outFunctions->ztell64_file = Win32Tell;
    outFunctions->zseek64_file = Win32Seek;
    outFunctions->zclose_file = Win32Close;
    outFunctions->zerror_file = Win32Error;
    outFunctions->opaque = nullptr;
}
