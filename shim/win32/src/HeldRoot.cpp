// The user's default root as this process holds it: a descriptor kept open,
// reached by the kernel's name of it.
#include "HeldRoot.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace Win32Shim {
namespace HeldRoot {

namespace HeldRootLocal {

// The folder held, the root's spelling it was judged for, and the kernel's
// name of the descriptor. Fixed storage: the root is reached where nothing
// may be allocated.
struct Held {
    std::mutex Lock;
    int Folder = -1;
    // The folder's identity when it was kept.
    dev_t Device = 0;
    ino_t Inode = 0;
    // Whether it is given no more (Open).
    bool Gone = false;
    bool GroupMayBeHers = false;
    char Root[PATH_MAX] = {};
    char Name[cNameSize] = {};
};

Held& TheHeld()
{
    alignas(Held) static unsigned char storage[sizeof(Held)];
    static Held* held = new (storage) Held;
    return *held;
}

bool IsFor(const Held& inHeld, const char* inRoot)
{
    return inHeld.Folder >= 0 && !inHeld.Gone && std::strcmp(inHeld.Root, inRoot) == 0;
}

// The length of the held folder's name at the beginning of the text: in a
// path, followed by a separator or the path's end; in a text, by anything
// but a digit (which would make it another descriptor's).
size_t NameLengthIn(const Held& inHeld, const char* inText, bool inPath)
{
    if (inHeld.Folder < 0)
        return 0;
    const size_t length = std::strlen(inHeld.Name);
    if (std::strncmp(inText, inHeld.Name, length) != 0)
        return 0;
    const char after = inText[length];
    const bool ends = inPath ? after == '/' || after == '\0' : after < '0' || after > '9';
    return ends ? length : 0;
}

}  // namespace HeldRootLocal

void Keep(const char* inRoot, int inFolder, bool inGroupMayBeHers)
{
    using namespace HeldRootLocal;
    const size_t length = std::strlen(inRoot);
    if (length >= PATH_MAX)
        return;
    const int folder = fcntl(inFolder, F_DUPFD_CLOEXEC, 0);
    if (folder < 0)
        return;
    // Only where the kernel's name reaches the folder (a system without
    // /proc has none): else the root is reached by its path, as before.
    char name[cNameSize];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", folder);
    struct stat named {};
    struct stat opened {};
    if (stat(name, &named) != 0 || fstat(folder, &opened) != 0 || named.st_dev != opened.st_dev ||
        named.st_ino != opened.st_ino) {
        close(folder);
        return;
    }
    Held& held = TheHeld();
    std::lock_guard<std::mutex> guard(held.Lock);
    held.Folder = folder;
    held.Device = opened.st_dev;
    held.Inode = opened.st_ino;
    held.Gone = false;
    held.GroupMayBeHers = inGroupMayBeHers;
    std::memcpy(held.Root, inRoot, length + 1);
    std::memcpy(held.Name, name, sizeof held.Name);
}

int Open(const char* inRoot, struct stat& outStatus, bool& outGroupMayBeHers)
{
    using namespace HeldRootLocal;
    Held& held = TheHeld();
    std::lock_guard<std::mutex> guard(held.Lock);
    if (!IsFor(held, inRoot))
        return -1;
    // A folder removed since (its user cleared her root while the program
    // ran), or a descriptor that is no longer the folder kept, is given no
    // more: the root is judged, and made where it is to be, afresh. The
    // descriptor stays open, as paths made through it may still be in use.
    struct stat status {};
    if (fstat(held.Folder, &status) != 0 || status.st_nlink == 0 || status.st_dev != held.Device ||
        status.st_ino != held.Inode) {
        held.Gone = true;
        return -1;
    }
    const int folder = openat(held.Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0 && fstat(folder, &outStatus) != 0) {
        close(folder);
        return -1;
    }
    outGroupMayBeHers = held.GroupMayBeHers;
    return folder;
}

bool Name(const char* inRoot, char (&outName)[cNameSize])
{
    using namespace HeldRootLocal;
    Held& held = TheHeld();
    std::lock_guard<std::mutex> guard(held.Lock);
    if (!IsFor(held, inRoot))
        return false;
    std::memcpy(outName, held.Name, sizeof outName);
    return true;
}

size_t NameLength(const char* inPath)
{
    using namespace HeldRootLocal;
    Held& held = TheHeld();
    std::lock_guard<std::mutex> guard(held.Lock);
    return NameLengthIn(held, inPath, true);
}

std::string Shown(const std::string& inText)
{
    using namespace HeldRootLocal;
    Held& held = TheHeld();
    std::lock_guard<std::mutex> guard(held.Lock);
    if (held.Folder < 0)
        return inText;
    std::string text;
    for (size_t at = 0; at < inText.size();) {
        const size_t length = NameLengthIn(held, inText.c_str() + at, false);
        if (length != 0) {
            text += held.Root;
            at += length;
        } else {
            text += inText[at++];
        }
    }
    return text;
}

std::string ShownPath(const std::string& inPath)
{
    using namespace HeldRootLocal;
    Held& held = TheHeld();
    std::lock_guard<std::mutex> guard(held.Lock);
    const size_t length = NameLengthIn(held, inPath.c_str(), true);
    return length == 0 ? inPath : held.Root + inPath.substr(length);
}

std::string KernelPath(const std::string& inPath)
{
    using namespace HeldRootLocal;
    Held& held = TheHeld();
    std::lock_guard<std::mutex> guard(held.Lock);
    const size_t length = NameLengthIn(held, inPath.c_str(), true);
    if (length == 0)
        return inPath;
    char now[PATH_MAX];
    const ssize_t read = readlink(held.Name, now, sizeof now - 1);
    if (read <= 0)
        return inPath;
    return std::string(now, static_cast<size_t>(read)) + inPath.substr(length);
}

}  // namespace HeldRoot
}  // namespace Win32Shim
