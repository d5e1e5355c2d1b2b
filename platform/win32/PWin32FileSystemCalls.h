// Helpers of the Windows file-system implementation (PWin32FileSystemImp and
// the folder iterator): path texts for Windows calls, the error rules, and the
// services these classes take from their neighbours (system sleep and version,
// current folder), each behind one named call. The facade's own checks and
// operations (GFileSystem, GFileSystemSupport) are called directly.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class GPathName;

namespace PWin32FileSystemCalls {

// ---- Path texts ---------------------------------------------------------------------

// The API form (long-path prefix from 247 characters on) as UTF-16 units;
// c_str() is the NUL-terminated text a Windows call takes.
std::u16string GetAPIText(const GPathName& inPath);
// The native form (backslashes, never a prefix), for the shell and COM.
std::u16string GetNativeText(const GPathName& inPath);

// ---- Errors ---------------------------------------------------------------------------

// The system error exception (40073) carrying the code.
[[noreturn]] void ThrowSystemError(DWORD inError);
// The HRESULT rule: a FACILITY_WIN32 result raises the system error with the
// whole HRESULT as its code, any other non-zero result 40071 "A Win32 Hresult
// Error has occurred"; 0 raises nothing.
void CheckHResult(HRESULT inResult);

// ---- Services of other platform classes ---------------------------------------------

// Suspends the calling thread (the system's millisecond sleep).
void MilliSleep(int32_t inMilliseconds);
// Whether folder searches ask for large fetches: on Windows 7 (6.1) and later.
bool SearchesUseLargeFetch();
// The current folder of the process.
GPathName GetCurrentFolder();

}  // namespace PWin32FileSystemCalls
