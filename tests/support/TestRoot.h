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

// Removes the kernel objects (their files under /dev/shm) that the layer made
// for the root and that are left, by processes killed while holding them.
void RemoveRootObjects(const std::string& inRoot);

}  // namespace GTestSupport
