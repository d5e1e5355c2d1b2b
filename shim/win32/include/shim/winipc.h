// Named kernel objects shared between processes: mutexes and paging-file
// memory mappings of our Windows API subset.
//
// Names live in the Windows object namespaces: "Global\name" is seen by every
// session, "Session\<n>\name" by session n, "Local\name" and a plain name by
// the caller's session (Settings::SessionId); session 0's namespace is the
// global one, as on Windows since version 6. Names are case-sensitive and at
// most MAX_PATH characters. A mutex and a mapping cannot share a name
// (ERROR_INVALID_HANDLE). An object lives while any process holds a handle to
// it (or, for a mapping, a view of it): it disappears with its last holder,
// also when that holder's process ended without closing it.
//
// The objects are POSIX shared-memory objects whose names carry the layer's
// root folder, so layers with different roots never share objects. A
// security descriptor becomes the object's file modes: a null or missing
// access list, or one that grants access to everyone, to authenticated users
// or to the users group, lets every Linux user open the object (0666);
// otherwise, and without a descriptor, only the creating Linux user may
// (0600).
#pragma once

#include "shim/wintypes.h"
#include "shim/winmem.h"
#include "shim/winsecurity.h"

// --- Mutexes ----------------------------------------------------------------

#define MUTANT_QUERY_STATE 0x0001
#define MUTEX_MODIFY_STATE MUTANT_QUERY_STATE
#define MUTEX_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | MUTANT_QUERY_STATE)

// A mutex is owned by one thread at a time and recursive for that thread;
// WaitForSingleObject acquires it. When its owning thread or process ends
// without releasing it, the next wait acquires it and returns WAIT_ABANDONED.
// An existing name gives a handle to the existing mutex and ERROR_ALREADY_EXISTS
// (bInitialOwner is then ignored).
HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName);
HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
// ERROR_FILE_NOT_FOUND when no process holds a mutex of that name.
HANDLE WINAPI OpenMutexW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
HANDLE WINAPI OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
// Releases one ownership; ERROR_NOT_OWNER when the calling thread does not own it.
BOOL WINAPI ReleaseMutex(HANDLE hMutex);

// --- File mappings ----------------------------------------------------------

#define SECTION_QUERY 0x0001
#define SECTION_MAP_WRITE 0x0002
#define SECTION_MAP_READ 0x0004
#define SECTION_MAP_EXECUTE 0x0008
#define SECTION_EXTEND_SIZE 0x0010
#define SECTION_MAP_EXECUTE_EXPLICIT 0x0020
#define SECTION_ALL_ACCESS \
    (STANDARD_RIGHTS_REQUIRED | SECTION_QUERY | SECTION_MAP_WRITE | SECTION_MAP_READ | \
     SECTION_MAP_EXECUTE | SECTION_EXTEND_SIZE)

#define FILE_MAP_COPY SECTION_QUERY
#define FILE_MAP_WRITE SECTION_MAP_WRITE
#define FILE_MAP_READ SECTION_MAP_READ
#define FILE_MAP_ALL_ACCESS SECTION_ALL_ACCESS
#define FILE_MAP_EXECUTE SECTION_MAP_EXECUTE_EXPLICIT

#define SEC_IMAGE 0x01000000
#define SEC_RESERVE 0x04000000
#define SEC_COMMIT 0x08000000
#define SEC_NOCACHE 0x10000000
#define SEC_WRITECOMBINE 0x40000000
#define SEC_LARGE_PAGES 0x80000000

// Paging-file mappings only (hFile INVALID_HANDLE_VALUE); a new mapping is
// zero-filled, an existing one keeps its size and gives ERROR_ALREADY_EXISTS.
// Mappings of files are not part of this layer (ERROR_NOT_SUPPORTED).
HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes,
                                 DWORD flProtect, DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow,
                                 LPCWSTR lpName);
HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes,
                                 DWORD flProtect, DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow,
                                 LPCSTR lpName);
// ERROR_FILE_NOT_FOUND when no process holds a mapping of that name.
HANDLE WINAPI OpenFileMappingW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
HANDLE WINAPI OpenFileMappingA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
// The offset is a multiple of 65536 (ERROR_MAPPED_ALIGNMENT); 0 bytes maps
// to the end of the mapping. A view keeps its mapping alive after its
// handles are closed.
LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                            DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
// lpBaseAddress is the address MapViewOfFile returned (ERROR_INVALID_ADDRESS otherwise).
BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress);
BOOL WINAPI FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush);
