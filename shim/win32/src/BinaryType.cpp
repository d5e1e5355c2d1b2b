// GetBinaryTypeW: what kind of program a file is.
//
// Windows images are told by their headers: a PE image by its machine
// (SCS_32BIT_BINARY, SCS_64BIT_BINARY), a 16-bit Windows image
// (SCS_WOW_BINARY), an OS/2 image (SCS_OS216_BINARY), other MZ images and
// ".com" files (SCS_DOS_BINARY), ".pif" files (SCS_PIF_BINARY). The programs
// of this platform are ELF files; they count as Windows binaries of their
// word size, so that the system's "is this an application" test holds for them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "FileSystem.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace FileSystem {
namespace BinaryTypeLocal {

uint32_t Little32(const unsigned char* inBytes)
{
    return uint32_t(inBytes[0]) | uint32_t(inBytes[1]) << 8 | uint32_t(inBytes[2]) << 16 |
           uint32_t(inBytes[3]) << 24;
}

uint16_t Little16(const unsigned char* inBytes)
{
    return static_cast<uint16_t>(inBytes[0] | inBytes[1] << 8);
}

// Reads up to inLength bytes at inOffset.
size_t ReadAt(int inFd, unsigned char* outBytes, size_t inLength, off_t inOffset)
{
    size_t total = 0;
    while (total < inLength) {
        const ssize_t got = pread(inFd, outBytes + total, inLength - total, inOffset + static_cast<off_t>(total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += static_cast<size_t>(got);
    }
    return total;
}

bool HasExtension(const std::string& inPath, const char* inExtension)
{
    const size_t dot = inPath.find_last_of('.');
    if (dot == std::string::npos || inPath.find('/', dot) != std::string::npos)
        return false;
    std::string extension = inPath.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension == inExtension;
}

// The binary type of an open file, or ERROR_BAD_EXE_FORMAT.
DWORD TypeOf(int inFd, const std::string& inPath, DWORD& outType)
{
    unsigned char header[64] = {};
    const size_t length = ReadAt(inFd, header, sizeof(header), 0);
    if (length >= 20 && std::memcmp(header, "\x7f" "ELF", 4) == 0 && (header[4] == 1 || header[4] == 2)) {
        outType = header[4] == 2 ? SCS_64BIT_BINARY : SCS_32BIT_BINARY;
        return ERROR_SUCCESS;
    }
    if (HasExtension(inPath, "pif")) {
        outType = SCS_PIF_BINARY;
        return ERROR_SUCCESS;
    }
    if (length >= 64 && header[0] == 'M' && header[1] == 'Z') {
        outType = SCS_DOS_BINARY;
        const uint32_t newHeader = Little32(header + 0x3C);
        unsigned char signature[6] = {};
        if (newHeader >= 64 && ReadAt(inFd, signature, sizeof(signature), newHeader) == sizeof(signature)) {
            if (std::memcmp(signature, "PE\0\0", 4) == 0) {
                const uint16_t machine = Little16(signature + 4);
                outType = (machine == 0x8664 || machine == 0xAA64 || machine == 0x0200) ? SCS_64BIT_BINARY
                                                                                       : SCS_32BIT_BINARY;
            } else if (signature[0] == 'N' && signature[1] == 'E') {
                outType = SCS_WOW_BINARY;
            } else if (signature[0] == 'L' && (signature[1] == 'E' || signature[1] == 'X')) {
                outType = SCS_OS216_BINARY;
            }
        }
        return ERROR_SUCCESS;
    }
    if (HasExtension(inPath, "com") && length > 0) {
        outType = SCS_DOS_BINARY;
        return ERROR_SUCCESS;
    }
    return ERROR_BAD_EXE_FORMAT;
}

}  // namespace BinaryTypeLocal
}  // namespace FileSystem
}  // namespace Win32Shim

BOOL WINAPI GetBinaryTypeW(LPCWSTR lpApplicationName, LPDWORD lpBinaryType)
{
    namespace FS = Win32Shim::FileSystem;
    if (!lpBinaryType)
        return FS::Fail(ERROR_INVALID_PARAMETER);
    FS::PathInfo info;
    DWORD error = FS::ResolvePath(lpApplicationName, info);
    if (error == ERROR_SUCCESS && (!info.Exists || info.HasStream))
        error = ERROR_FILE_NOT_FOUND;
    if (error == ERROR_SUCCESS && S_ISDIR(info.Stat.st_mode))
        error = ERROR_ACCESS_DENIED;
    if (error != ERROR_SUCCESS)
        return FS::Fail(error);
    const int fd = open(info.LinuxPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return FS::Fail(FS::ErrorFromErrno(errno));
    DWORD type = 0;
    error = FS::BinaryTypeLocal::TypeOf(fd, info.LinuxPath, type);
    close(fd);
    if (error != ERROR_SUCCESS)
        return FS::Fail(error);
    *lpBinaryType = type;
    return TRUE;
}
