// Process, thread, time and module services of our Windows API subset.
#pragma once

#include "shim/wintypes.h"

DWORD WINAPI GetCurrentProcessId();
DWORD WINAPI GetCurrentThreadId();
HANDLE WINAPI GetCurrentProcess();
HANDLE WINAPI GetCurrentThread();

// Fiber-local storage: one value of an index per thread (the layer has no
// fibers). The index's callback gets a thread's value, when it is not null,
// as that thread ends. FlsSetValue fails with ERROR_NOT_ENOUGH_MEMORY when the
// value cannot be kept. FlsFree drops the index: its callback is not called
// any more, and values that living threads still hold stay theirs (Windows
// calls the callback for each of them): a library frees its index as it is
// unloaded, and no thread may run its code afterwards.
typedef VOID(WINAPI* PFLS_CALLBACK_FUNCTION)(PVOID lpFlsData);
#define FLS_OUT_OF_INDEXES ((DWORD)0xFFFFFFFF)
DWORD WINAPI FlsAlloc(PFLS_CALLBACK_FUNCTION lpCallback);
BOOL WINAPI FlsFree(DWORD dwFlsIndex);
PVOID WINAPI FlsGetValue(DWORD dwFlsIndex);
BOOL WINAPI FlsSetValue(DWORD dwFlsIndex, PVOID lpFlsData);

void WINAPI Sleep(DWORD dwMilliseconds);
DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL bAlertable);
DWORD WINAPI GetTickCount();
ULONGLONG WINAPI GetTickCount64();
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL WINAPI FreeLibrary(HMODULE hLibModule);
HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);
// The system libraries "ntdll.dll" (NtQueryInformationFile) and
// "kernel32.dll" (GetNativeSystemInfo, IsWow64Process) are the layer's own
// modules, loaded in every process.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, lpModuleName is an address in
// the module wanted (a library finds its own handle this way); then, without
// GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT or _PIN, the caller holds one
// load that FreeLibrary releases. Without FROM_ADDRESS it is GetModuleHandleW
// (no load is taken).
#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004
BOOL WINAPI GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule);
// The executable for a null module, otherwise the file of the loaded library.
// Returns the number of units copied without the NUL; a too small buffer is
// filled with a truncated, terminated name and fails with ERROR_INSUFFICIENT_BUFFER.
DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

// The calling thread's stack walk: the return addresses of at most
// FramesToCapture frames, innermost first, after skipping FramesToSkip frames
// (the caller's own frame is the first). Returns the number written; the hash
// is the sum of the addresses when asked for.
USHORT WINAPI RtlCaptureStackBackTrace(ULONG FramesToSkip, ULONG FramesToCapture, PVOID* BackTrace,
                                       ULONG* BackTraceHash);
#define CaptureStackBackTrace RtlCaptureStackBackTrace
// The same in the ANSI code page: nSize and the result count bytes.
DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

// The logon name of the calling thread's user. pcbBuffer counts characters with
// the NUL both ways: on success it is the length plus 1; a too small buffer
// fails with ERROR_INSUFFICIENT_BUFFER and the size needed.
BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer);
