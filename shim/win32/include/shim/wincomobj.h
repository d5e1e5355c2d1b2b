// COM objects of our Windows API subset: the shell-link object
// (CLSID_ShellLink) with its IShellLinkW and IPersistFile interfaces.
// CoCreateInstance (shim/wincom.h) makes it on threads that initialised COM.
//
// Shortcut files (".lnk") have a format of the layer's own: UTF-8 text
// lines ending in LF. The first line is "[Win32Shim Shell Link]"; each
// further line is "Name=Value", where the value escapes a backslash as
// "\\", a line feed as "\n", a carriage return as "\r" and a tab as "\t".
// The names: Path (the target's full path), Arguments, WorkingDirectory,
// Description, IconLocation, IconIndex, ShowCmd and Hotkey (decimal),
// RelativePath, and what is known of the target when the path was set:
// TargetAttributes (decimal), TargetSize (decimal), TargetCreated,
// TargetWritten and TargetAccessed (FILETIME values in decimal) and
// TargetId (the Linux device and inode, "device:inode", by which a moved
// target is found again in its folder). Unknown names are skipped; a file
// without the first line, or larger than 64 KiB, is not a shortcut.
#pragma once

#include "shim/wincom.h"
#include "shim/winfile.h"

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

// The layer has no item-identifier lists: GetIDList and SetIDList answer
// E_NOTIMPL.
typedef struct _ITEMIDLIST ITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;

#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L
#define STGM_SHARE_EXCLUSIVE 0x00000010L
#define STGM_SHARE_DENY_WRITE 0x00000020L
#define STGM_SHARE_DENY_READ 0x00000030L
#define STGM_SHARE_DENY_NONE 0x00000040L
#define STGM_CREATE 0x00001000L

// {0000010C-0000-0000-C000-000000000046}
extern const IID IID_IPersist;
// {0000010B-0000-0000-C000-000000000046}
extern const IID IID_IPersistFile;
// {000214F9-0000-0000-C000-000000000046}
extern const IID IID_IShellLinkW;
// {00021401-0000-0000-C000-000000000046}
extern const CLSID CLSID_ShellLink;

struct IPersist : IUnknown {
    STDMETHOD(GetClassID)(CLSID* pClassID) = 0;

protected:
    ~IPersist() = default;
};

struct IPersistFile : IPersist {
    // S_OK when the object changed since it was loaded or saved, else S_FALSE.
    STDMETHOD(IsDirty)() = 0;
    // Reads a shortcut file: HRESULT_FROM_WIN32 of the file's error, E_FAIL
    // for a file that is not a shortcut.
    STDMETHOD(Load)(LPCOLESTR pszFileName, DWORD dwMode) = 0;
    // Writes the shortcut file, replacing one that exists (the file's rules
    // apply: a read-only file refuses, E_ACCESSDENIED); a null name saves to
    // the current file. With fRemember the name becomes the current file.
    STDMETHOD(Save)(LPCOLESTR pszFileName, BOOL fRemember) = 0;
    STDMETHOD(SaveCompleted)(LPCOLESTR pszFileName) = 0;
    // The current file in a CoTaskMemAlloc block; without one, S_FALSE and
    // the default name "*.lnk".
    STDMETHOD(GetCurFile)(LPOLESTR* ppszFileName) = 0;

protected:
    ~IPersistFile() = default;
};

typedef enum {
    SLR_NO_UI = 0x0001,
    SLR_ANY_MATCH = 0x0002,
    SLR_UPDATE = 0x0004,
    SLR_NOUPDATE = 0x0008,
    SLR_NOSEARCH = 0x0010,
    SLR_NOTRACK = 0x0020,
    SLR_NOLINKINFO = 0x0040,
    SLR_INVOKE_MSI = 0x0080
} SLR_FLAGS;

typedef enum {
    SLGP_SHORTPATH = 0x0001,
    SLGP_UNCPRIORITY = 0x0002,
    SLGP_RAWPATH = 0x0004,
    SLGP_RELATIVEPRIORITY = 0x0008
} SLGP_FLAGS;

// The texts are copied into buffers of cch characters, cut to fit with a
// NUL. Setting a text may fail with E_INVALIDARG (null) or, for texts longer
// than the 1024 characters a link holds (the path: MAX_PATH), with
// HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE).
struct IShellLinkW : IUnknown {
    // The target's path; S_FALSE and an empty text when the link has none.
    // pfd, when given, receives what was known of the target when the path
    // was set.
    STDMETHOD(GetPath)(LPWSTR pszFile, int cch, WIN32_FIND_DATAW* pfd, DWORD fFlags) = 0;
    STDMETHOD(GetIDList)(PIDLIST_ABSOLUTE* ppidl) = 0;
    STDMETHOD(SetIDList)(PCIDLIST_ABSOLUTE pidl) = 0;
    STDMETHOD(GetDescription)(LPWSTR pszName, int cch) = 0;
    STDMETHOD(SetDescription)(LPCWSTR pszName) = 0;
    STDMETHOD(GetWorkingDirectory)(LPWSTR pszDir, int cch) = 0;
    STDMETHOD(SetWorkingDirectory)(LPCWSTR pszDir) = 0;
    STDMETHOD(GetArguments)(LPWSTR pszArgs, int cch) = 0;
    STDMETHOD(SetArguments)(LPCWSTR pszArgs) = 0;
    STDMETHOD(GetHotkey)(WORD* pwHotkey) = 0;
    STDMETHOD(SetHotkey)(WORD wHotkey) = 0;
    STDMETHOD(GetShowCmd)(int* piShowCmd) = 0;
    STDMETHOD(SetShowCmd)(int iShowCmd) = 0;
    STDMETHOD(GetIconLocation)(LPWSTR pszIconPath, int cch, int* piIcon) = 0;
    STDMETHOD(SetIconLocation)(LPCWSTR pszIconPath, int iIcon) = 0;
    STDMETHOD(SetRelativePath)(LPCWSTR pszPathRel, DWORD dwReserved) = 0;
    // Finds the target: S_OK when it is there or was found again in its
    // folder under another name (the link then points to it and, with
    // SLR_UPDATE, is saved); S_FALSE when it cannot be found (the link is
    // left as it is). Nothing is ever shown.
    STDMETHOD(Resolve)(HWND hwnd, DWORD fFlags) = 0;
    // The target; a relative path is made full against the current folder.
    // An empty path, or one with characters no name may hold (<>"|*?), is
    // refused with E_INVALIDARG.
    STDMETHOD(SetPath)(LPCWSTR pszFile) = 0;

protected:
    ~IShellLinkW() = default;
};
