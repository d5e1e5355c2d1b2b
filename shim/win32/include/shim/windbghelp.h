// The image-help library of our Windows API subset: symbol lookup for stack
// dumps. The stack walk itself (CaptureStackBackTrace) is in shim/winbase.h.
//
// Symbols are those the dynamic loader can see: exported ones (functions of a
// program linked without an export table are not found). With SYMOPT_UNDNAME
// names are demangled (undecorated); module names are the loaded files'
// Windows paths (through the drive map). The process handle is not used.
#pragma once

#include "shim/wintypes.h"

#define SYMOPT_UNDNAME 0x00000002
#define SYMOPT_DEFERRED_LOADS 0x00000004
#define MAX_SYM_NAME 2000

typedef struct _SYMBOL_INFO {
    ULONG SizeOfStruct;  // sizeof(SYMBOL_INFO), without the name's extra room
    ULONG TypeIndex;
    DWORD64 Reserved[2];
    ULONG Index;
    ULONG Size;
    DWORD64 ModBase;     // the base address of the symbol's module
    ULONG Flags;
    DWORD64 Value;
    DWORD64 Address;     // the symbol's start
    ULONG Register;
    ULONG Scope;
    ULONG Tag;
    ULONG NameLen;       // units of the name, without its NUL
    ULONG MaxNameLen;    // room of Name, with its NUL
    CHAR Name[1];
} SYMBOL_INFO, *PSYMBOL_INFO;

typedef struct _IMAGEHLP_MODULEW64 {
    DWORD SizeOfStruct;
    DWORD64 BaseOfImage;
    DWORD ImageSize;
    DWORD TimeDateStamp;
    DWORD CheckSum;
    DWORD NumSyms;
    DWORD SymType;
    WCHAR ModuleName[32];        // the leaf name without extension, cut
    WCHAR ImageName[256];        // the full path, cut
    WCHAR LoadedImageName[256];  // the same
} IMAGEHLP_MODULEW64, *PIMAGEHLP_MODULEW64;

DWORD WINAPI SymSetOptions(DWORD SymOptions);
DWORD WINAPI SymGetOptions();
BOOL WINAPI SymInitialize(HANDLE hProcess, LPCSTR UserSearchPath, BOOL fInvadeProcess);
BOOL WINAPI SymCleanup(HANDLE hProcess);
// The symbol that holds the address, and the distance from its start. FALSE
// with ERROR_MOD_NOT_FOUND when no symbol is known there.
BOOL WINAPI SymFromAddr(HANDLE hProcess, DWORD64 Address, DWORD64* Displacement, PSYMBOL_INFO Symbol);
// The module that holds the address. FALSE with ERROR_MOD_NOT_FOUND when none.
BOOL WINAPI SymGetModuleInfoW64(HANDLE hProcess, DWORD64 qwAddr, PIMAGEHLP_MODULEW64 ModuleInfo);
