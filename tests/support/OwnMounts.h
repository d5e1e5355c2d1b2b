// Mounts of a test child's own: the child enters a mount namespace of its
// own, in which it may lay a small memory file system over a folder, fill
// it, or make a folder read-only, while every other process sees nothing of
// it. The processes the child starts share its mounts.
#pragma once

#include <cstddef>
#include <string>

namespace GTestSupport {

// Enters a mount namespace of the calling process's own (as root, or else
// in a user namespace of its own that maps the caller's user and group to
// themselves), whose mounts stay in it. Empty, or why the machine permits
// neither.
std::string EnterOwnMountNamespace();

// In such a namespace: mounts a memory file system of inBytes bytes and
// inFiles files over the folder (mode 1777), nosuid and nodev, and noexec
// where asked (as hardening guides ask it for /home and /tmp). Empty, or why
// not.
std::string MountMemoryFileSystem(const std::string& inFolder, size_t inBytes, size_t inFiles, bool inNoExec = false);

// Enters such a namespace and mounts a memory file system over the folder
// there (MountMemoryFileSystem). Empty, or why not.
std::string EnterOwnMemoryFileSystem(const std::string& inFolder, size_t inBytes, size_t inFiles,
                                     bool inNoExec = false);

// In such a namespace: lays the folder over another (a bind mount), so that
// the child and the processes it starts find it there (a system folder of
// the test's own, as /tmp). False when it cannot.
bool LayFolderOver(const std::string& inFolder, const std::string& inOver);

// In such a namespace: mounts a memory file system that keeps modes and
// locks but no user attributes (ramfs) over the folder (mode 1777). Empty,
// or why not.
std::string MountFileSystemWithoutAttributes(const std::string& inFolder);

// In a namespace entered as a user other than root (in a user namespace of
// its own, where the process holds every capability over its own files):
// gives up those capabilities, so that the process meets the permissions
// of its files as its user does. False when it cannot.
bool DropCapabilities();

// In such a namespace: makes the folder read-only (a read-only bind mount
// of it over itself, made at the first call: ioBound), or writable again.
bool SetFolderReadOnly(const std::string& inFolder, bool inReadOnly, bool& ioBound);

// Fills the file system with the file (made anew) but inLeft bytes: true
// when the file system was full, the room left given back.
bool FillFileSystem(const std::string& inFile, size_t inLeft = 0);

}  // namespace GTestSupport
