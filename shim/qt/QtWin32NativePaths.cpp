// The layer's drive paths for the Qt file classes that bypass file-engine
// handlers. QSaveFile and QTemporaryFile write through Qt's temporary-file
// engine and QLockFile opens its lock file itself, all with the C library
// on the path as given: "C:/dir/file" is then a relative Linux path (or the
// current folder followed by "/C:/dir/file" once Qt has made it absolute),
// and QSettings, which saves an INI file through both classes, cannot write.
//
// Programs that link this library whole define the C library's path calls
// that Qt Core's own file engine makes on files and folders: a path in one of those two forms
// whose drive the layer maps is passed on as the layer's Linux path, every
// other path as it stands. The temporary file, its rename over the target
// and the lock file then all happen in the drive's folder, so a save stays
// atomic and a lock excludes other writers; a default QDir that makes
// "C:/..." folders makes them on the drive too. The price: a Linux path
// "<current folder>/C:/..." names drive C as well.
//
// The definitions take effect where the program itself defines them (Qt's
// calls bind to the program first); a shared library loaded later, such as a
// plug-in, does not replace the C library's calls this way.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <string>

#include "QtWin32FileEngine.h"

namespace QtWin32Shim {

namespace {

bool IsDriveStart(const char* inText)
{
    const unsigned char letter = static_cast<unsigned char>(inText[0]);
    return ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) && inText[1] == ':' &&
           (inText[2] == '/' || inText[2] == '\\' || inText[2] == '\0');
}

// The drive path inside inPath: inPath itself when relative, the part after
// the current folder when absolute; nullptr when there is none.
const char* DrivePart(const char* inPath)
{
    if (inPath[0] != '/')
        return IsDriveStart(inPath) ? inPath : nullptr;
    char folder[PATH_MAX];
    if (getcwd(folder, sizeof folder) == nullptr)
        return nullptr;
    size_t length = std::strlen(folder);
    if (length == 1)
        length = 0;  // the root folder: "/C:/..."
    if (std::strncmp(inPath, folder, length) != 0 || inPath[length] != '/')
        return nullptr;
    const char* rest = inPath + length + 1;
    return IsDriveStart(rest) ? rest : nullptr;
}

// The path a C library call is given: the layer's Linux path for a mapped
// drive path, inPath otherwise. Leaves errno as it was. The calls are
// noexcept, as the C library's are: when the mapping fails for want of
// memory, Failed() says so and the call fails with ENOMEM (Fail) instead
// of reaching the unmapped path.
class NativePath {
public:
    explicit NativePath(const char* inPath) noexcept : mPath(inPath)
    {
        if (inPath == nullptr || std::strchr(inPath, ':') == nullptr)
            return;
        const int savedErrno = errno;
        try {
            const char* drivePart = DrivePart(inPath);
            QString linuxPath;
            if (drivePart != nullptr && TargetPath(QString::fromUtf8(drivePart), linuxPath)) {
                mMapped = linuxPath.toUtf8().toStdString();
                mPath = mMapped.c_str();
            }
        } catch (...) {
            mFailed = true;
        }
        errno = savedErrno;
    }

    // Only paths the call resolves against the current folder are mapped.
    NativePath(int inFolder, const char* inPath) noexcept
        : NativePath(inFolder == AT_FDCWD || (inPath != nullptr && inPath[0] == '/') ? inPath : nullptr)
    {
        if (mPath == nullptr)
            mPath = inPath;
    }

    operator const char*() const { return mPath; }
    bool Failed() const { return mFailed; }

    // The result of a call that could not map its path.
    template <typename Result>
    static Result Fail(Result inFailure)
    {
        errno = ENOMEM;
        return inFailure;
    }

private:
    const char* mPath;
    std::string mMapped;
    bool mFailed = false;
};

// The C library's own definition of inName.
template <typename Function>
Function Next(const char* inName)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, inName));
}

}  // namespace

}  // namespace QtWin32Shim

using QtWin32Shim::NativePath;
using QtWin32Shim::Next;

extern "C" {

int open64(const char* inPath, int inFlags, ...)
{
    mode_t mode = 0;
    if ((inFlags & O_CREAT) != 0 || (inFlags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, inFlags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    static const auto real = Next<int (*)(const char*, int, ...)>("open64");
    const NativePath path(inPath);
    return path.Failed() ? NativePath::Fail(-1) : real(path, inFlags, mode);
}

int stat64(const char* inPath, struct stat64* outStat) noexcept
{
    static const auto real = Next<int (*)(const char*, struct stat64*)>("stat64");
    const NativePath path(inPath);
    return path.Failed() ? NativePath::Fail(-1) : real(path, outStat);
}

int lstat64(const char* inPath, struct stat64* outStat) noexcept
{
    static const auto real = Next<int (*)(const char*, struct stat64*)>("lstat64");
    const NativePath path(inPath);
    return path.Failed() ? NativePath::Fail(-1) : real(path, outStat);
}

int statx(int inFolder, const char* inPath, int inFlags, unsigned int inMask, struct statx* outStat) noexcept
{
    static const auto real = Next<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
    const NativePath path(inFolder, inPath);
    return path.Failed() ? NativePath::Fail(-1) : real(inFolder, path, inFlags, inMask, outStat);
}

int access(const char* inPath, int inMode) noexcept
{
    static const auto real = Next<int (*)(const char*, int)>("access");
    const NativePath path(inPath);
    return path.Failed() ? NativePath::Fail(-1) : real(path, inMode);
}

int mkdir(const char* inPath, mode_t inMode) noexcept
{
    static const auto real = Next<int (*)(const char*, mode_t)>("mkdir");
    const NativePath path(inPath);
    return path.Failed() ? NativePath::Fail(-1) : real(path, inMode);
}

int rmdir(const char* inPath) noexcept
{
    static const auto real = Next<int (*)(const char*)>("rmdir");
    const NativePath path(inPath);
    return path.Failed() ? NativePath::Fail(-1) : real(path);
}

DIR* opendir(const char* inPath)
{
    static const auto real = Next<DIR* (*)(const char*)>("opendir");
    const NativePath path(inPath);
    return path.Failed() ? NativePath::Fail(static_cast<DIR*>(nullptr)) : real(path);
}

int chmod(const char* inPath, mode_t inMode) noexcept
{
    static const auto real = Next<int (*)(const char*, mode_t)>("chmod");
    const NativePath path(inPath);
    return path.Failed() ? NativePath::Fail(-1) : real(path, inMode);
}

int truncate64(const char* inPath, off64_t inLength) noexcept
{
    static const auto real = Next<int (*)(const char*, off64_t)>("truncate64");
    const NativePath path(inPath);
    return path.Failed() ? NativePath::Fail(-1) : real(path, inLength);
}

int statvfs64(const char* inPath, struct statvfs64* outStat) noexcept
{
    static const auto real = Next<int (*)(const char*, struct statvfs64*)>("statvfs64");
    const NativePath path(inPath);
    return path.Failed() ? NativePath::Fail(-1) : real(path, outStat);
}

ssize_t readlink(const char* inPath, char* outTarget, size_t inSize) noexcept
{
    static const auto real = Next<ssize_t (*)(const char*, char*, size_t)>("readlink");
    const NativePath path(inPath);
    return path.Failed() ? NativePath::Fail(static_cast<ssize_t>(-1)) : real(path, outTarget, inSize);
}

char* realpath(const char* inPath, char* outResolved) noexcept
{
    static const auto real = Next<char* (*)(const char*, char*)>("realpath");
    const NativePath path(inPath);
    return path.Failed() ? NativePath::Fail(static_cast<char*>(nullptr)) : real(path, outResolved);
}

int unlink(const char* inPath) noexcept
{
    static const auto real = Next<int (*)(const char*)>("unlink");
    const NativePath path(inPath);
    return path.Failed() ? NativePath::Fail(-1) : real(path);
}

int rename(const char* inOld, const char* inNew) noexcept
{
    static const auto real = Next<int (*)(const char*, const char*)>("rename");
    const NativePath from(inOld);
    const NativePath to(inNew);
    return from.Failed() || to.Failed() ? NativePath::Fail(-1) : real(from, to);
}

int renameat2(int inOldFolder, const char* inOld, int inNewFolder, const char* inNew, unsigned int inFlags) noexcept
{
    static const auto real = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    const NativePath from(inOldFolder, inOld);
    const NativePath to(inNewFolder, inNew);
    return from.Failed() || to.Failed() ? NativePath::Fail(-1) : real(inOldFolder, from, inNewFolder, to, inFlags);
}

int link(const char* inOld, const char* inNew) noexcept
{
    static const auto real = Next<int (*)(const char*, const char*)>("link");
    const NativePath from(inOld);
    const NativePath to(inNew);
    return from.Failed() || to.Failed() ? NativePath::Fail(-1) : real(from, to);
}

int linkat(int inOldFolder, const char* inOld, int inNewFolder, const char* inNew, int inFlags) noexcept
{
    static const auto real = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    const NativePath from(inOldFolder, inOld);
    const NativePath to(inNewFolder, inNew);
    return from.Failed() || to.Failed() ? NativePath::Fail(-1) : real(inOldFolder, from, inNewFolder, to, inFlags);
}

}  // extern "C"
