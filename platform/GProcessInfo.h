// GProcessInfo: the framework's process-information service, a replaceable
// singleton. The platform start-up installs the Windows implementation
// (PWinProcessInfo) and the platform shut-down removes it; between the two,
// GetInstance never answers null.
//
// The operations keep no state of their own and may be called from any
// thread. Installing and removing are start-up and shut-down work, done
// while no other thread uses the service.
#pragma once

#include <cstdint>

#include "core/GString.h"
#include "core/GTable.h"

class GProcessInfo {
public:
    virtual ~GProcessInfo();

    // Physical memory of the machine in bytes: all of it, and what is
    // available now.
    virtual int64_t GetTotalPhysicalMemory() = 0;
    virtual int64_t GetAvailablePhysicalMemory() = 0;
    virtual int64_t GetFreeMemory() = 0;

    // Empties outIDs, then appends the id of every listed process whose
    // executable leaf name equals inName exactly (case included). With
    // inCurrentUserOnly only the calling user's processes are listed;
    // without, every process the caller may open.
    virtual void GetProcessIDs(const GString& inName, GTable<int32_t>& outIDs, bool inCurrentUserOnly) = 0;
    // Empties outNames, then appends the executable leaf name of every
    // listed process, in listing order, duplicates kept.
    virtual void GetProcessNames(GTable<GString>& outNames, bool inCurrentUserOnly) = 0;
    // The system's id of the calling process.
    virtual int32_t GetCurrentProcessID() = 0;
    // Whether a process with the id runs now.
    virtual bool IsProcessRunning(int32_t inProcessID) = 0;
    // The ids of the processes whose parent is the given process.
    virtual GTable<int32_t> GetChildProcessIDs(int32_t inProcessID) = 0;

    // The installed service; null before the platform start-up and after
    // its shut-down.
    static GProcessInfo* GetInstance() { return sProcessInfo; }
    // Installs the service (owned from now on) and deletes the one
    // installed before; null removes it.
    static void SetInstance(GProcessInfo* inProcessInfo);

    static GProcessInfo* sProcessInfo;
};
