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

// ---- Adapters (the IP helper) -----------------------------------------------

#define MAX_ADAPTER_DESCRIPTION_LENGTH 128
#define MAX_ADAPTER_NAME_LENGTH 256
#define MAX_ADAPTER_ADDRESS_LENGTH 8

#define MIB_IF_TYPE_OTHER 1
#define MIB_IF_TYPE_ETHERNET 6
#define MIB_IF_TYPE_TOKENRING 9
#define MIB_IF_TYPE_FDDI 15
#define MIB_IF_TYPE_PPP 23
#define MIB_IF_TYPE_LOOPBACK 24
#define MIB_IF_TYPE_SLIP 28
#define IF_TYPE_IEEE80211 71

typedef struct {
    char String[4 * 4];
} IP_ADDRESS_STRING, *PIP_ADDRESS_STRING, IP_MASK_STRING, *PIP_MASK_STRING;

// The Next pointers are 64 bits here, so a record is larger than on 32-bit
// Windows (704 bytes instead of 640).
typedef struct _IP_ADDR_STRING {
    struct _IP_ADDR_STRING* Next;
    IP_ADDRESS_STRING IpAddress;
    IP_MASK_STRING IpMask;
    DWORD Context;
} IP_ADDR_STRING, *PIP_ADDR_STRING;

typedef struct _IP_ADAPTER_INFO {
    struct _IP_ADAPTER_INFO* Next;
    DWORD ComboIndex;
    char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
    char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
    UINT AddressLength;
    BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
    DWORD Index;
    UINT Type;
    UINT DhcpEnabled;
    PIP_ADDR_STRING CurrentIpAddress;
    IP_ADDR_STRING IpAddressList;
    IP_ADDR_STRING GatewayList;
    IP_ADDR_STRING DhcpServer;
    BOOL HaveWins;
    IP_ADDR_STRING PrimaryWinsServer;
    IP_ADDR_STRING SecondaryWinsServer;
    int64_t LeaseObtained;  // time_t of the 64-bit C runtime
    int64_t LeaseExpires;
} IP_ADAPTER_INFO, *PIP_ADAPTER_INFO;

// Fills pAdapterInfo with one record per adapter, linked by Next, in the
// caller's buffer. ERROR_BUFFER_OVERFLOW with the needed size when the buffer
// is too small (or null), ERROR_NO_DATA when there is no adapter.
DWORD WINAPI GetAdaptersInfo(PIP_ADAPTER_INFO pAdapterInfo, PULONG pOutBufLen);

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
