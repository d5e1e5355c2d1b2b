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

// The Linux file that backs a named kernel object (a mutex or a file
// mapping, named as Windows names it, namespace included) that the calling
// Linux user makes, in the current settings' root, whether or not it exists;
// empty for a name the layer refuses. Tests read its owner and mode from it.
// Every user keeps the files of its objects in a folder of its own in the
// object store.
std::string KernelObjectFile(const std::u16string& inName);
// The same for an object that the Linux user inUser makes.
std::string KernelObjectFileOf(const std::u16string& inName, uid_t inUser);
// The object store of the current settings' root, which holds the users'
// folders, made when it is missing; empty when it cannot be made.
std::string KernelObjectStore();
// The calling user's folder in that store, made when it is missing; empty
// when it cannot be made.
std::string KernelObjectFolder();
// From now on in this process, each listing of the object store counts as
// taking at least inCost, as listing a store that another user filled with
// a hundred thousand folders takes: how often the store is listed again
// while it changes is then that of such a store, whatever the machine's
// speed and however few entries the store holds.
void CountObjectStoreListingsAsTaking(std::chrono::milliseconds inCost);
// Drops this process's listing of the object store, as a process that
// starts has none: its next lookup of a name lists the store first.
void ForgetObjectStoreListing();
// The longest this process held the lock of the named objects at a stretch
// since it last asked (0 when it did not take it meanwhile).
std::chrono::nanoseconds TakeLongestObjectsLockHold();
// The handles of the process's table that are open (its objects, searches,
// snapshots, threads and processes), the pseudo-handles not among them.
size_t OpenHandleCount();

// Makes the folders that the users of the current settings' root share
// (win32shim-share-root): the kernel folder, the object store and the lock
// of the objects, drive C:'s profiles folder and common application data,
// owned by the caller (root or the root's owner) and open to every user with
// the sticky bit, and the folder of the machine's registry keys, which the
// caller alone writes. False with outMessage saying what stopped it.
bool PrepareSharedRoot(std::string& outMessage);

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
