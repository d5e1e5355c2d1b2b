// GSessionInfo: the Terminal Services session of the process, the list of
// sessions to search for peers and the kernel-object namespace path of a
// session. One process-wide instance, the Windows implementation
// PWinSessionInfo, made on first use and kept until the library unloads; it
// cannot be replaced.
//
// Session ids: -1 stands for the global namespace (objects every session
// sees); 0 and above are Terminal Services session numbers.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GTable.h"

class GSessionInfo {
public:
    virtual ~GSessionInfo();

    GSessionInfo(const GSessionInfo&) = delete;
    GSessionInfo& operator=(const GSessionInfo&) = delete;

    // The session of the calling process, or -1 when it is not known.
    virtual int32_t GetCurrentSessionID() = 0;
    // Empties the table, then fills it with the sessions to search: -1 (the
    // global namespace) first, then the sessions of the machine in the
    // system's order.
    virtual void GetSessionIDs(GTable<int32_t>& outSessionIDs) = 0;
    // The namespace path that puts a kernel object into the session's
    // namespace: "Global\" for a session below 0, "Session\<n>\" for session
    // n; empty where the system has no such namespaces.
    virtual GBuffer GetMemoryPath(int32_t inSessionID) = 0;
    // The same path into a caller's buffer.
    void GetMemoryPath(GBuffer& outPath, int32_t inSessionID) { outPath = GetMemoryPath(inSessionID); }

    // The process-wide instance, made by the first call. That call must not
    // race with another first call.
    static GSessionInfo* GetInstance();

protected:
    GSessionInfo() = default;
};
