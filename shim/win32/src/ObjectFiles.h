// The files of named objects in the layer's object store as an opener finds
// them (KernelObjects.h): how they are opened and how their holders are told,
// shared by the lookups in the users' folders and in the store itself
// (EarlierObjects.h).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "ScopedDescriptor.h"

namespace Win32Shim {
namespace KernelObjects {

// The flags every object file is opened with: a link is not followed, a pipe
// or a device is opened without waiting for a peer or becoming a terminal,
// and no child process inherits the descriptor.
const int cOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The file of a live object of a name, as the opener found it.
struct Found {
    std::string Path;             // of the file
    ScopedDescriptor Descriptor;  // when this process may open the file
    bool Writable = false;
    bool Own = false;  // the file is the caller's user's
    // Where an earlier version keeps objects (EarlierObjects.h): its holder
    // makes its new objects there too.
    bool Earlier = false;
    struct stat Status {};
};

// A lock of inType over the first byte of a file.
inline struct flock FirstByte(short inType)
{
    struct flock range {};
    range.l_type = inType;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 1;
    return range;
}

// Whether another descriptor than inDescriptor (another process, as a
// process holds an object by one descriptor) holds the object's file: every
// holder keeps a read lock on its first byte. A failed question counts as
// held.
inline bool HeldByOthers(int inDescriptor)
{
    struct flock range = FirstByte(F_WRLCK);
    if (fcntl(inDescriptor, F_OFD_GETLK, &range) != 0)
        return true;
    return range.l_type != F_UNLCK;
}

}  // namespace KernelObjects
}  // namespace Win32Shim
