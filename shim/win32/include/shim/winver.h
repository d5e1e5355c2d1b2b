// Version resources of program files in our Windows API subset.
//
// A Linux program file carries its version resource as text, in one of two
// places the layer reads:
// - an ELF section named ".win32shim.ver" (what the build stamps, see
//   cmake/GVersionResource.cmake and WIN32SHIM_VERSION_RESOURCE below), or
// - a trailer at the end of any file: the text followed by the line
//   "#WIN32SHIM VERSIONINFO " + its length in 10 decimal digits + "\n"
//   (what Win32Shim::AttachVersionResource writes).
// The text is UTF-8 lines of "key=value" ('#' starts a comment line):
//   FileVersion=1.2.3.4          the fixed information's file version
//   ProductVersion=1.2.3.4       its product version (FileVersion when missing)
//   FileFlagsMask=0x3F  FileFlags=0  FileOS=0x40004  FileType=1  FileSubtype=0
//   Translation=0409 04B0        a language and code page pair (hexadecimal); repeatable
//   String.040904B0.FileVersion=1.2.3.4    a value of a string table
// The escapes \n, \t and \\ stand for a line feed, a tab and a backslash in values.
// GetFileVersionInfoW gives the resource in the Windows binary layout
// (VS_VERSIONINFO with VS_FIXEDFILEINFO, StringFileInfo and VarFileInfo), so
// VerQueryValueW reads it as it reads Windows' own.
#pragma once

#include "shim/wintypes.h"

typedef UINT* PUINT;

#define VS_FFI_SIGNATURE 0xFEEF04BDL
#define VS_FFI_STRUCVERSION 0x00010000L
#define VS_FFI_FILEFLAGSMASK 0x0000003FL

#define VS_FF_DEBUG 0x00000001L
#define VS_FF_PRERELEASE 0x00000002L
#define VS_FF_PATCHED 0x00000004L
#define VS_FF_PRIVATEBUILD 0x00000008L
#define VS_FF_INFOINFERRED 0x00000010L
#define VS_FF_SPECIALBUILD 0x00000020L

#define VOS_UNKNOWN 0x00000000L
#define VOS_NT 0x00040000L
#define VOS__WINDOWS32 0x00000004L
#define VOS_NT_WINDOWS32 0x00040004L

#define VFT_UNKNOWN 0x00000000L
#define VFT_APP 0x00000001L
#define VFT_DLL 0x00000002L
#define VFT_DRV 0x00000003L
#define VFT_FONT 0x00000004L
#define VFT_STATIC_LIB 0x00000007L

typedef struct tagVS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

// The size of the file's version information; 0 when it has none:
// ERROR_RESOURCE_DATA_NOT_FOUND for a program without version resource,
// ERROR_BAD_EXE_FORMAT for another file without trailer,
// ERROR_RESOURCE_TYPE_NOT_FOUND for a version text that names nothing,
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND for a missing file.
// *lpdwHandle is set to 0.
DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
// Copies the version information into lpData; a buffer smaller than the size
// above receives the information cut to dwLen bytes.
BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// Finds a value in version information: "\" (the VS_FIXEDFILEINFO),
// "\VarFileInfo\Translation" (language and code page pairs, puLen in bytes),
// "\StringFileInfo\<language><code page>\<name>" (a text, puLen in
// characters with the NUL). Names compare ignoring case.
BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);

// Stamps a version resource into the program that contains this line (see
// above); cmake/GVersionResource.cmake generates it for a target.
#define WIN32SHIM_VERSION_SECTION ".win32shim.ver"
#define WIN32SHIM_VERSION_RESOURCE(inText)                                                  \
    extern "C" __attribute__((used, section(WIN32SHIM_VERSION_SECTION)))                    \
    const char Win32ShimVersionResource[] = inText
