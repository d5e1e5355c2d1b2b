// The shell of our Windows API subset: special folders, file information,
// deletion to the recycle bin, and opening documents.
//
// Special folders lie below drive C: as on Windows: the user's profile is
// C:\Users\<user> (Settings::UserName), application data
// C:\Users\<user>\AppData\Roaming and ...\Local, common application data
// C:\ProgramData, the public folders C:\Users\Public, the Windows folder
// C:\Windows. The process is a 32-bit program: on 64-bit Windows
// (Settings::Wow64) its program-files folder is "C:\Program Files (x86)".
//
// The recycle bin of a volume is the folder "<volume>\$Recycle.Bin\<user SID>"
// (hidden and system), holding each deleted object as "$R<id><.ext>" and its
// record as "$I<id><.ext>": 8 bytes version (2), 8 bytes original size,
// 8 bytes deletion time (FILETIME), 4 bytes the length of the original path
// in characters with its NUL, the path in UTF-16. Fixed drives of the
// layer (those whose Linux folder lies below the layer's root) have a
// recycle bin; on other volumes deleting with FOF_ALLOWUNDO deletes for good.
//
// There is no desktop: nothing is ever shown, questions the shell would ask
// are taken as answered "yes", and documents are not opened but recorded
// (shim/Win32ShimShell.h).
#pragma once

#include "shim/wincom.h"
#include "shim/wintypes.h"

typedef WCHAR* PWSTR;
typedef const WCHAR* PCWSTR;
typedef struct HICON__* HICON;

// ---- Special folders -------------------------------------------------------------

#define CSIDL_DESKTOP 0x0000
#define CSIDL_INTERNET 0x0001
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_CONTROLS 0x0003
#define CSIDL_PRINTERS 0x0004
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_FAVORITES 0x0006
#define CSIDL_STARTUP 0x0007
#define CSIDL_RECENT 0x0008
#define CSIDL_SENDTO 0x0009
#define CSIDL_BITBUCKET 0x000a
#define CSIDL_STARTMENU 0x000b
#define CSIDL_MYMUSIC 0x000d
#define CSIDL_MYVIDEO 0x000e
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_DRIVES 0x0011
#define CSIDL_NETWORK 0x0012
#define CSIDL_NETHOOD 0x0013
#define CSIDL_FONTS 0x0014
#define CSIDL_TEMPLATES 0x0015
#define CSIDL_COMMON_STARTMENU 0x0016
#define CSIDL_COMMON_PROGRAMS 0x0017
#define CSIDL_COMMON_STARTUP 0x0018
#define CSIDL_COMMON_DESKTOPDIRECTORY 0x0019
#define CSIDL_APPDATA 0x001a
#define CSIDL_PRINTHOOD 0x001b
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_INTERNET_CACHE 0x0020
#define CSIDL_COOKIES 0x0021
#define CSIDL_HISTORY 0x0022
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_PROFILE 0x0028
#define CSIDL_SYSTEMX86 0x0029
#define CSIDL_PROGRAM_FILESX86 0x002a
#define CSIDL_PROGRAM_FILES_COMMON 0x002b
#define CSIDL_PROGRAM_FILES_COMMONX86 0x002c
#define CSIDL_COMMON_TEMPLATES 0x002d
#define CSIDL_COMMON_DOCUMENTS 0x002e
#define CSIDL_COMMON_ADMINTOOLS 0x002f
#define CSIDL_ADMINTOOLS 0x0030
#define CSIDL_COMMON_MUSIC 0x0035
#define CSIDL_COMMON_PICTURES 0x0036
#define CSIDL_COMMON_VIDEO 0x0037
#define CSIDL_RESOURCES 0x0038
#define CSIDL_CDBURN_AREA 0x003b

#define CSIDL_FLAG_PER_USER_INIT 0x0800
#define CSIDL_FLAG_NO_ALIAS 0x1000
#define CSIDL_FLAG_DONT_UNEXPAND 0x2000
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00

typedef enum { SHGFP_TYPE_CURRENT = 0, SHGFP_TYPE_DEFAULT = 1 } SHGFP_TYPE;

// The folder's path into pszPath (MAX_PATH characters). A folder that does
// not exist is made with CSIDL_FLAG_CREATE (an error making it is returned as
// its HRESULT), taken as it is with CSIDL_FLAG_DONT_VERIFY, and otherwise
// fails with E_FAIL. Folders without a path and unknown ids: E_INVALIDARG.
// hToken: null for the layer's user, (HANDLE)-1 for the default user's
// profile, or a token (whose user's profile is meant).
HRESULT WINAPI SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);
BOOL WINAPI SHGetSpecialFolderPathW(HWND hwndOwner, LPWSTR lpszPath, int csidl, BOOL fCreate);

typedef GUID KNOWNFOLDERID;
typedef const KNOWNFOLDERID& REFKNOWNFOLDERID;

extern const KNOWNFOLDERID FOLDERID_Profile;
extern const KNOWNFOLDERID FOLDERID_RoamingAppData;
extern const KNOWNFOLDERID FOLDERID_LocalAppData;
extern const KNOWNFOLDERID FOLDERID_ProgramData;
extern const KNOWNFOLDERID FOLDERID_Public;
extern const KNOWNFOLDERID FOLDERID_PublicDocuments;
extern const KNOWNFOLDERID FOLDERID_PublicDesktop;
extern const KNOWNFOLDERID FOLDERID_Windows;
extern const KNOWNFOLDERID FOLDERID_System;
extern const KNOWNFOLDERID FOLDERID_SystemX86;
extern const KNOWNFOLDERID FOLDERID_Fonts;
extern const KNOWNFOLDERID FOLDERID_ProgramFiles;
extern const KNOWNFOLDERID FOLDERID_ProgramFilesX86;
extern const KNOWNFOLDERID FOLDERID_ProgramFilesCommon;
extern const KNOWNFOLDERID FOLDERID_ProgramFilesCommonX86;
extern const KNOWNFOLDERID FOLDERID_Desktop;
extern const KNOWNFOLDERID FOLDERID_Documents;
extern const KNOWNFOLDERID FOLDERID_Downloads;
extern const KNOWNFOLDERID FOLDERID_Music;
extern const KNOWNFOLDERID FOLDERID_Pictures;
extern const KNOWNFOLDERID FOLDERID_Videos;
extern const KNOWNFOLDERID FOLDERID_Templates;
extern const KNOWNFOLDERID FOLDERID_StartMenu;
extern const KNOWNFOLDERID FOLDERID_Programs;
extern const KNOWNFOLDERID FOLDERID_Startup;
extern const KNOWNFOLDERID FOLDERID_CommonStartup;
extern const KNOWNFOLDERID FOLDERID_CDBurning;
extern const KNOWNFOLDERID FOLDERID_RecycleBinFolder;  // a folder without a path

typedef enum {
    KF_FLAG_DEFAULT = 0x00000000,
    KF_FLAG_SIMPLE_IDLIST = 0x00000100,
    KF_FLAG_NOT_PARENT_RELATIVE = 0x00000200,
    KF_FLAG_DEFAULT_PATH = 0x00000400,
    KF_FLAG_INIT = 0x00000800,
    KF_FLAG_NO_ALIAS = 0x00001000,
    KF_FLAG_DONT_UNEXPAND = 0x00002000,
    KF_FLAG_DONT_VERIFY = 0x00004000,
    KF_FLAG_CREATE = 0x00008000
} KNOWN_FOLDER_FLAG;

// The path in a CoTaskMemAlloc block (null on failure; free it in any
// case). A missing folder fails with HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
// unless KF_FLAG_CREATE or KF_FLAG_DONT_VERIFY is given; an unknown id with
// E_INVALIDARG, a folder without a path with E_FAIL.
HRESULT WINAPI SHGetKnownFolderPath(REFKNOWNFOLDERID rfid, DWORD dwFlags, HANDLE hToken, PWSTR* ppszPath);

// ---- File information ---------------------------------------------------------------

#define SHGFI_ICON 0x000000100
#define SHGFI_DISPLAYNAME 0x000000200
#define SHGFI_TYPENAME 0x000000400
#define SHGFI_ATTRIBUTES 0x000000800
#define SHGFI_ICONLOCATION 0x000001000
#define SHGFI_EXETYPE 0x000002000
#define SHGFI_SYSICONINDEX 0x000004000
#define SHGFI_LINKOVERLAY 0x000008000
#define SHGFI_SELECTED 0x000010000
#define SHGFI_ATTR_SPECIFIED 0x000020000
#define SHGFI_LARGEICON 0x000000000
#define SHGFI_SMALLICON 0x000000001
#define SHGFI_OPENICON 0x000000002
#define SHGFI_SHELLICONSIZE 0x000000004
#define SHGFI_PIDL 0x000000008
#define SHGFI_USEFILEATTRIBUTES 0x000000010

#define SFGAO_CANCOPY 0x00000001L
#define SFGAO_CANMOVE 0x00000002L
#define SFGAO_CANLINK 0x00000004L
#define SFGAO_STORAGE 0x00000008L
#define SFGAO_CANRENAME 0x00000010L
#define SFGAO_CANDELETE 0x00000020L
#define SFGAO_HASPROPSHEET 0x00000040L
#define SFGAO_DROPTARGET 0x00000100L
#define SFGAO_LINK 0x00010000L
#define SFGAO_SHARE 0x00020000L
#define SFGAO_READONLY 0x00040000L
#define SFGAO_GHOSTED 0x00080000L
#define SFGAO_HIDDEN 0x00080000L
#define SFGAO_STREAM 0x00400000L
#define SFGAO_STORAGEANCESTOR 0x00800000L
#define SFGAO_FILESYSANCESTOR 0x10000000L
#define SFGAO_FOLDER 0x20000000L
#define SFGAO_FILESYSTEM 0x40000000L
#define SFGAO_HASSUBFOLDER 0x80000000L

typedef struct _SHFILEINFOW {
    HICON hIcon;
    int iIcon;
    DWORD dwAttributes;
    WCHAR szDisplayName[MAX_PATH];
    WCHAR szTypeName[80];
} SHFILEINFOW;

// Attributes (SFGAO_...: a file named "*.lnk", in any case, is a link),
// display and type names, and the executable type (SHGFI_EXETYPE: the
// result is that of a console program, 0x4550 ("PE"), for what
// GetBinaryTypeW takes for a program, 0 for anything else). There are no
// icons: hIcon is null and iIcon 0. Returns 0 on failure (a missing object
// unless SHGFI_USEFILEATTRIBUTES), else nonzero.
DWORD_PTR WINAPI SHGetFileInfoW(LPCWSTR pszPath, DWORD dwFileAttributes, SHFILEINFOW* psfi, UINT cbFileInfo,
                                UINT uFlags);

// ---- File operations and the recycle bin ----------------------------------------------

#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004

typedef WORD FILEOP_FLAGS;
#define FOF_MULTIDESTFILES 0x0001
#define FOF_CONFIRMMOUSE 0x0002
#define FOF_SILENT 0x0004
#define FOF_RENAMEONCOLLISION 0x0008
#define FOF_NOCONFIRMATION 0x0010
#define FOF_WANTMAPPINGHANDLE 0x0020
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_SIMPLEPROGRESS 0x0100
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400
#define FOF_NOCOPYSECURITYATTRIBS 0x0800
#define FOF_NORECURSION 0x1000
#define FOF_NO_CONNECTED_ELEMENTS 0x2000
#define FOF_WANTNUKEWARNING 0x4000
#define FOF_NORECURSEREPARSE 0x8000
#define FOF_NO_UI (FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR)

// Results of SHFileOperationW besides the system's error codes.
#define DE_SAMEFILE 0x71
#define DE_MANYSRC1DEST 0x72
#define DE_DIFFDIR 0x73
#define DE_ROOTDIR 0x74
#define DE_OPCANCELLED 0x75
#define DE_DESTSUBTREE 0x76
#define DE_ACCESSDENIEDSRC 0x78
#define DE_PATHTOODEEP 0x79
#define DE_MANYDEST 0x7A
#define DE_INVALIDFILES 0x7C
#define DE_DESTSAMETREE 0x7D
#define DE_FLDDESTISFILE 0x7E
#define DE_FILEDESTISFLD 0x80
#define DE_FILENAMETOOLONG 0x81
#define DE_ERROR_MAX 0xB7

// The pointers make this 56 bytes on this platform.
typedef struct _SHFILEOPSTRUCTW {
    HWND hwnd;
    UINT wFunc;
    PCWSTR pFrom;  // names, each ending in a NUL, the list in a second NUL
    PCWSTR pTo;
    FILEOP_FLAGS fFlags;
    BOOL fAnyOperationsAborted;
    LPVOID hNameMappings;
    PCWSTR lpszProgressTitle;
} SHFILEOPSTRUCTW, *LPSHFILEOPSTRUCTW;

// FO_DELETE: every name of pFrom (a name's leaf may hold the wildcards "*"
// and "?"; FOF_FILESONLY leaves the folders they match alone) goes, with
// FOF_ALLOWUNDO, to its volume's recycle bin, or is deleted with everything
// below it; read-only files go as well. Names are checked first: a missing
// one fails with ERROR_FILE_NOT_FOUND and a volume root with DE_ROOTDIR before
// anything is done; otherwise the first failure (the system's error code)
// ends the operation. Returns 0 on success. The system uses no other
// operation: FO_COPY, FO_MOVE and FO_RENAME fail with ERROR_CALL_NOT_IMPLEMENTED.
int WINAPI SHFileOperationW(LPSHFILEOPSTRUCTW lpFileOp);
void WINAPI SHFreeNameMappings(HANDLE hNameMappings);

// cbSize is the size of the structure.
typedef struct _SHQUERYRBINFO {
    DWORD cbSize;
    int64_t i64Size;
    int64_t i64NumItems;
} SHQUERYRBINFO, *LPSHQUERYRBINFO;

#define SHERB_NOCONFIRMATION 0x00000001
#define SHERB_NOPROGRESSUI 0x00000002
#define SHERB_NOSOUND 0x00000004

// The objects in the user's recycle bin of the volume of pszRootPath (of
// every volume when it is null or empty) and their size in bytes.
HRESULT WINAPI SHQueryRecycleBinW(LPCWSTR pszRootPath, LPSHQUERYRBINFO pSHQueryRBInfo);
// Deletes them for good; E_UNEXPECTED, as on Windows, when there was nothing
// to delete.
HRESULT WINAPI SHEmptyRecycleBinW(HWND hwnd, LPCWSTR pszRootPath, DWORD dwFlags);

// ---- Opening documents ---------------------------------------------------------------

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_DLLNOTFOUND 32
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31

// Records the request (shim/Win32ShimShell.h) instead of starting a desktop
// program. The result is greater than 32 for the verbs null, "open",
// "edit", "explore", "print" and "runas" on an existing file or folder
// (relative names are taken from lpDirectory, else the current folder) or
// on a URL ("scheme:..."); SE_ERR_FNF for a missing file, SE_ERR_PNF for a
// missing folder, SE_ERR_NOASSOC for another verb. Failed requests are not
// recorded.
HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                               LPCWSTR lpDirectory, INT nShowCmd);

// The desktop's window: a handle that stands for "no owner window".
HWND WINAPI GetDesktopWindow();
