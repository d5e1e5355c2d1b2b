// How the plug-in tells of a preference file it shares with other programs
// and hosts (its own list of temporary files, the printer processor's
// registry of Relvoxes) whose lock another of them kept for the whole of a
// wait: the framework ends the wait with a GLockBusyException, 40092
// "Internal error. Could not lock.", which says neither which file nor that
// another program holds it. The plug-in tells it under the file's path with
// its message 30060106, "The file is in use by another program or host. Try
// again when it is done.", registered as the English default that a string
// file of the language keeps precedence over. A lock that cannot be had at
// all (a read-only lock file, a folder that takes no new file) is no busy
// lock: its own 40092, which names the lock file and the system's reason,
// passes to the user as it is.
#pragma once

#include "io/GLockByFile.h"

class GPathName;

namespace SharedFileSupport {

enum { cFileInUse = 30060106 };

// Throws the message under the file's path.
[[noreturn]] void ThrowFileInUse(const GPathName& inFile);

// Runs the work, which waits for the file's lock: a wait that runs out is
// thrown as ThrowFileInUse, every other failure as it is.
template <class Work>
decltype(auto) TellBusyLockAsInUse(const GPathName& inFile, Work&& inWork)
{
    try {
        return inWork();
    } catch (const GLockBusyException&) {
        ThrowFileInUse(inFile);
    }
}

}  // namespace SharedFileSupport
