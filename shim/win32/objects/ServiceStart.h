// The start of a root's object service, in the root's kernel folder: its
// lock, held for its life, so that one service at a time serves a root; the
// object store of an earlier version, looked at and removed (EarlierStore.h);
// its socket, bound anew.
#pragma once

#include <sys/stat.h>

#include <string>

#include "ObjectProtocol.h"

namespace Win32Shim {
namespace ObjectService {

struct Started {
    int Lock = -1;
    int Listener = -1;
    struct stat Socket {};
};

// Starts the service in the kernel folder open as inKernel, which the caller
// owns; outText says what stopped it (the path met, the errno of a lock the
// file system does not keep, or the system's reason).
StartOutcome StartService(int inKernel, Started& outStarted, std::string& outText);

}  // namespace ObjectService
}  // namespace Win32Shim
