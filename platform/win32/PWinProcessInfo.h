// PWinProcessInfo: the process-information service on Windows.
//
// - Memory figures come from GlobalMemoryStatusEx (0 when the system cannot
//   give them).
// - Liveness and child processes come from a process snapshot of the
//   tool-help functions; a snapshot that cannot be taken raises the system
//   error (PWin32SystemException, 40073).
// - The listings by name come in two forms. For all users: the snapshot,
//   every process opened with the rights to query it and read its memory
//   (processes that refuse, such as other users' and protected ones, are
//   skipped), named by the leaf of its executable's full path. For the
//   current user only: the terminal services' list of all processes of the
//   machine, kept where the owner is the calling thread's user; when the list
//   or the user cannot be had, nothing is listed.
//
// Texts are strings in the framework's Unicode encoding, so the listings and
// GetApplicationPath need the framework's encodings installed.
#pragma once

#include "platform/GPathName.h"
#include "platform/GProcessInfo.h"

class PWinProcessInfo : public GProcessInfo {
public:
    PWinProcessInfo();
    ~PWinProcessInfo() override;

    int64_t GetTotalPhysicalMemory() override;
    int64_t GetAvailablePhysicalMemory() override;
    // The available physical memory (GetAvailablePhysicalMemory, called
    // virtually).
    int64_t GetFreeMemory() override;

    void GetProcessIDs(const GString& inName, GTable<int32_t>& outIDs, bool inCurrentUserOnly) override;
    void GetProcessNames(GTable<GString>& outNames, bool inCurrentUserOnly) override;
    int32_t GetCurrentProcessID() override;
    bool IsProcessRunning(int32_t inProcessID) override;
    // In snapshot order; empty for a process without children.
    GTable<int32_t> GetChildProcessIDs(int32_t inProcessID) override;

    // The full path of the process's executable (at most 32,766 characters);
    // an empty path when the system cannot give it.
    virtual GPathName GetApplicationPath();

private:
    // The listed processes in listing order: their ids and leaf names.
    static void ListAllProcesses(GTable<int32_t>& outIDs, GTable<GString>& outNames);
    static void ListCurrentUserProcesses(GTable<int32_t>& outIDs, GTable<GString>& outNames);
    static void ListProcesses(bool inCurrentUserOnly, GTable<int32_t>& outIDs, GTable<GString>& outNames);
};
