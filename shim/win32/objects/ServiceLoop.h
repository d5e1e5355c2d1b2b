// The object service's loop: takes the connections of the programs at its
// socket, reads their requests, has the table (ObjectTable.h) answer them,
// and sends the replies, never waiting on any caller: every socket is
// non-blocking, a connection's requests are read only while its earlier
// replies are sent and it waits for no mutex, so what a caller does not read
// stays with that caller, and each turn reads at most one request of each
// connection, so that no caller's flood delays another's call. A message
// that breaks the protocol, or a descriptor a caller sends, closes that
// caller's connection.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>

#include "ObjectTable.h"

namespace Win32Shim {
namespace ObjectService {

struct LoopOptions {
    Limits Quota;
    // Ends the service once no connection is left for that long (a service
    // started on demand for a root only its user reaches), as long as only
    // its user reaches the root: a root its owner has since shared with the
    // layer's tool keeps its service, as every shared root's runs until it
    // is stopped; zero: never.
    std::chrono::milliseconds IdleEnd{0};
    // How often it looks whether its socket is still the one in the kernel
    // folder: once the root or its socket is removed or replaced, the
    // service ends.
    std::chrono::milliseconds SocketCheck{1000};
};

// Serves the listening socket inListener, bound as inSocketLeaf in the
// kernel folder open as inKernelFolder (inSocket: its status when bound),
// until SIGTERM or SIGINT, an idle end or its socket's removal; the socket's
// name is removed when the service ends while it is still its own. The
// exit code of the service: 0.
int RunLoop(int inListener, int inKernelFolder, const struct stat& inSocket, const LoopOptions& inOptions);

}  // namespace ObjectService
}  // namespace Win32Shim
