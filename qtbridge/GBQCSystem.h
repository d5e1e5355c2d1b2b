// System questions of the Qt utility library: memory use of the process,
// special folders, the process id, 32-bit code on 64-bit Windows, and how
// many processes run under a given name.
#pragma once

#include <QString>

#include <cstdint>

namespace GBQCSystem {

// The working-set size and the page-file usage of the process in bytes; both
// 0 when they cannot be read.
void GetMemoryInfo(unsigned long long& outWorkingSetSize, unsigned long long& outPagefileUsage);

// The current path of a special folder (a CSIDL value); empty on failure.
QString GetWindowsSpecialFolder(int inFolderID);
QString GetApplicationsFolder();
QString GetOSFolder();
QString GetSystemFolder();
QString GetFontsFolder();
QString GetAppDataPath();
QString GetCommonAppDataPath();
// A null string on failure.
QString GetMyDocumentsPath();

int64_t GetPid();
// True when the process runs as 32-bit code on 64-bit Windows (WOW64).
bool Supports64bit();
// The number of processes of the local server with that process name, letter
// case ignored; 0 when they cannot be listed.
int GetProcessesCount(const QString& inProcessName);

}  // namespace GBQCSystem
