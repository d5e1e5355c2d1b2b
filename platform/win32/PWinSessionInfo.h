// The Windows session service: the process's session from Terminal Services,
// the sessions of the local server, and the namespace paths "Global\" and
// "Session\<n>\".
//
// The Windows 5.x versions (OS codes 3003 to 3007) have no per-session
// namespaces the framework uses: there the session is -1, the list holds only
// -1 and every path is empty. Nothing here reports a failure of Terminal
// Services: the session stays -1 and the list holds only -1.
#pragma once

#include <cstdint>

#include "platform/GSessionInfo.h"

class PWinSessionInfo : public GSessionInfo {
public:
    // Asks for the session of the calling process once, except on OS codes
    // 3003 to 3007.
    PWinSessionInfo();
    ~PWinSessionInfo() override;

    using GSessionInfo::GetMemoryPath;

    // The session asked for at construction (never asked again).
    int32_t GetCurrentSessionID() override;
    void GetSessionIDs(GTable<int32_t>& outSessionIDs) override;
    GBuffer GetMemoryPath(int32_t inSessionID) override;

    // Whether the OS code is one of the 5.x codes without session namespaces
    // (3003 to 3007).
    static bool HasNoSessionNamespaces();

private:
    int32_t fCurrentSessionID;  // -1 until known
};
