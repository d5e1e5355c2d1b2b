// Network adapters and network connections of our Windows API subset.
//
// The adapters are those of the layer's settings (by default the host's
// Ethernet and wireless interfaces). Drives of the layer's drive map are
// local: the WNet functions answer ERROR_NOT_CONNECTED for them; only the
// drives the settings connect to network shares (NetworkDrives) have
// connections. These functions return their error code and also set it as
// the last error.
#pragma once

#include "shim/wintypes.h"

typedef ULONG* PULONG;

// ---- Connections (the multiple-provider router) -----------------------------

#define UNIVERSAL_NAME_INFO_LEVEL 0x00000001
#define REMOTE_NAME_INFO_LEVEL 0x00000002

typedef struct _UNIVERSAL_NAME_INFOW {
    LPWSTR lpUniversalName;
} UNIVERSAL_NAME_INFOW, *LPUNIVERSAL_NAME_INFOW;

typedef struct _REMOTE_NAME_INFOW {
    LPWSTR lpUniversalName;
    LPWSTR lpConnectionName;
    LPWSTR lpRemainingPath;
} REMOTE_NAME_INFOW, *LPREMOTE_NAME_INFOW;

// The network name of a path on a connected drive ("Q:\dir\a.txt" on a
// drive connected to \\srv\share gives \\srv\share\dir\a.txt), with the texts
// in the caller's buffer after the structure. Sizes in bytes; a too small
// buffer gives ERROR_MORE_DATA and the needed size.
DWORD WINAPI WNetGetUniversalNameW(LPCWSTR lpLocalPath, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpBufferSize);
// The network name of a connected drive ("Q:"). Sizes in characters with the
// NUL; a too small buffer gives ERROR_MORE_DATA and the needed size.
DWORD WINAPI WNetGetConnectionW(LPCWSTR lpLocalName, LPWSTR lpRemoteName, LPDWORD lpnLength);
// The user of a connection (a drive "Q:" or a network name); a null name is
// the current user. Sizes in characters with the NUL.
DWORD WINAPI WNetGetUserW(LPCWSTR lpName, LPWSTR lpUserName, LPDWORD lpnLength);
