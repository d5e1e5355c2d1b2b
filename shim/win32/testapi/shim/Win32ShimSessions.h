// Session settings and test interface of our Windows API subset.
//
// The sessions of the layer's machine are kept in the file "kernel/sessions"
// below the layer's root folder, so every process of the layer agrees on them.
// Without that file the machine has session 0 ("Services", disconnected) and
// the caller's own session ("Console", active); so it has with one that is
// not a regular file of root or of the root's owner (every user may make
// files in the kernel folder), or that is a link, another name of a file
// elsewhere or longer than a list, which a process tells once on its
// standard error. A process's own session needs no list.
#pragma once

#include <string>
#include <vector>

#include "shim/wintypes.h"

namespace Win32Shim {

struct SessionEntry {
    DWORD Id;
    std::string WinStationName;  // UTF-8
    int State;                   // a WTS_CONNECTSTATE_CLASS value
};

// The session list in force, in its order.
std::vector<SessionEntry> GetSessionList();
// Test interface: writes the session list of the layer's root (for every
// process of that root); an empty list removes the file, restoring the default.
void SetSessionList(const std::vector<SessionEntry>& inSessions);

}  // namespace Win32Shim
