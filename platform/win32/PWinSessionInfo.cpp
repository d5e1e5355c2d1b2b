#include "platform/win32/PWinSessionInfo.h"

#include <windows.h>
#include <wtsapi32.h>

#include <cstring>

#include "platform/win32/PSystem.h"

PWinSessionInfo::PWinSessionInfo() : fCurrentSessionID(-1)
{
    if (HasNoSessionNamespaces())
        return;
    LPWSTR buffer = nullptr;
    DWORD bytes = 0;
    if (WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSSessionId, &buffer,
                                    &bytes)) {
        if (buffer && bytes >= sizeof(ULONG)) {
            ULONG session = 0;
            std::memcpy(&session, buffer, sizeof session);
            fCurrentSessionID = static_cast<int32_t>(session);
        }
        WTSFreeMemory(buffer);
    }
}

PWinSessionInfo::~PWinSessionInfo() = default;

bool PWinSessionInfo::HasNoSessionNamespaces()
{
    const int32_t code = PSystem::GetOSCode();
    return code >= 3003 && code <= 3007;
}

int32_t PWinSessionInfo::GetCurrentSessionID()
{
    return fCurrentSessionID;
}

void PWinSessionInfo::GetSessionIDs(GTable<int32_t>& outSessionIDs)
{
    outSessionIDs.RemoveAll();
    outSessionIDs.Append(-1);
    if (HasNoSessionNamespaces())
        return;
    // The list is freed also when appending runs out of memory.
    struct SessionList {
        PWTS_SESSION_INFOA fSessions = nullptr;
        ~SessionList()
        {
            if (fSessions)
                WTSFreeMemory(fSessions);
        }
    } list;
    DWORD count = 0;
    if (!WTSEnumerateSessionsA(WTS_CURRENT_SERVER_HANDLE, 0, 1, &list.fSessions, &count))
        return;
    for (DWORD i = 0; i < count; ++i)
        outSessionIDs.Append(static_cast<int32_t>(list.fSessions[i].SessionId));
}

GBuffer PWinSessionInfo::GetMemoryPath(int32_t inSessionID)
{
    GBuffer path;
    if (HasNoSessionNamespaces())
        return path;
    if (inSessionID < 0) {
        path = "Global\\";
    } else {
        path = "Session\\";
        path += GBuffer(inSessionID);
        path += "\\";
    }
    return path;
}
