// System settings' tools and test interface of our Windows API subset (the
// settings themselves are in shim/Win32Shim.h).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "shim/Win32Shim.h"
#include "shim/wincom.h"

namespace Win32Shim {

// Gives a file a version resource: appends the version text (the format of
// shim/winver.h) as a trailer, replacing an earlier trailer. For test files
// and tools; the build stamps its programs with an ELF section instead
// (cmake/GVersionResource.cmake). False when the file cannot be written.
bool AttachVersionResource(const std::string& inLinuxFile, const std::string& inText);

// The memory figures GlobalMemoryStatusEx reports: those of the settings
// (Settings::Memory), the host's live figures where a setting is 0. The page
// file is physical memory plus swap, as Windows counts its commit limit; the
// virtual address space is that of a 32-bit process (2 GiB less 128 KiB).
MemoryStatus CurrentMemoryStatus();
// Percentage of physical memory in use (MEMORYSTATUSEX::dwMemoryLoad).
DWORD MemoryLoad(const MemoryStatus& inStatus);

// COM classes the layer provides (shell links, ...) register here so that
// CoCreateInstance can make them. The factory makes an object and asks it
// for riid, as IClassFactory::CreateInstance does. A null factory removes
// the class. Registering takes no memory (a program's start registers), and
// fails (false) only when the layer's table of 16 classes is full.
typedef HRESULT (*ComClassFactory)(REFIID riid, void** ppv);
bool RegisterComClass(REFCLSID inClass, ComClassFactory inFactory);
// Whether COM is initialised on the calling thread (CoInitializeEx).
bool IsComInitializedOnThisThread();

// The handles of the process's table that are open (its objects, searches,
// snapshots, threads and processes), the pseudo-handles not among them.
size_t OpenHandleCount();

// Makes the folders that the users of the current settings' root share
// (win32shim-share-root): the kernel folder, its object service's account
// inAccount's (group inGroup), drive C:'s profiles folder and common
// application data, owned by the caller (root or the root's owner) and open
// to every user with the sticky bit, and the folder of the machine's
// registry keys, which the caller alone writes. False with outMessage
// saying what stopped it.
bool PrepareSharedRoot(uid_t inAccount, gid_t inGroup, std::string& outMessage);

// The Linux file of the registry's hive of the current settings: the
// machine's keys (below the root, whether or not the file exists), or with
// inUsersOwn the calling user's (in the user's profile, which is made when
// it is missing). Empty when the hive has no file the layer would read.
std::string RegistryHiveFile(bool inUsersOwn);
// Reads the text as the registry reads a hive's file and writes the keys
// read in outWritten as the registry writes that file: false for a text
// the registry takes as damaged.
bool RewriteRegistryText(const std::string& inText, std::string& outWritten);

}  // namespace Win32Shim
