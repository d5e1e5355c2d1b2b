// A private root folder of the Windows layer for one test program, so test
// programs run side by side without sharing drives, registry or object names.
#pragma once

#include <string>

namespace GTestSupport {

// Makes a fresh root below the system's temporary folder, installs it in the
// layer's settings and exports it to child processes. Called by the test main.
void InstallPrivateRoot();
// Removes the root made by InstallPrivateRoot, with its kernel objects (at
// the end of the program).
void RemovePrivateRoot();
const std::string& PrivateRootFolder();

// Removes the kernel objects (their files in the root's object store) that
// the layer made for the root and that are left, by processes killed while
// holding them.
void RemoveRootObjects(const std::string& inRoot);

// Another program's clean-up of the machine's shared memory, limited to this
// root: removes every file in /dev/shm under a name the layer gives the
// objects of the root of the current settings, as removing the files of
// /dev/shm or a logout's removal of a user's shared memory removes them.
// The layer keeps its objects out of their reach, so a clean-up may find
// nothing to remove.
void CleanSharedMemory();

}  // namespace GTestSupport
