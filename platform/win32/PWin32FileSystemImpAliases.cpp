// Aliases: recognising shortcut files, reading their targets through the
// shell-link object, resolving a path one level, and copying a shortcut;
// recognising symbolic links and junctions.
#include <windows.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <vector>

#include "core/GException.h"
#include "core/GExceptionLocation.h"
#include "core/GMessageIDs.h"
#include "core/GString.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemCalls.h"
#include "platform/win32/PWin32FileSystemImp.h"
#include "platform/win32/PWin32PathNameText.h"
#include "platform/win32/PWin32SystemException.h"

namespace PWin32FileSystemAliasesLocal {

// The room GetPath is given, in characters.
const int cTargetBuffer = 32766;

// Releases a COM interface at the end of a scope.
template <class Interface>
class InterfaceHolder {
public:
    InterfaceHolder() = default;
    ~InterfaceHolder()
    {
        if (fInterface)
            fInterface->Release();
    }
    InterfaceHolder(const InterfaceHolder&) = delete;
    InterfaceHolder& operator=(const InterfaceHolder&) = delete;

    Interface* operator->() const { return fInterface; }
    void** Out() { return reinterpret_cast<void**>(&fInterface); }

private:
    Interface* fInterface = nullptr;
};

// The shell-link object with its file interface. The HRESULT of the first
// step that failed (or of the last step) is kept.
struct ShellLink {
    InterfaceHolder<IShellLinkW> Link;
    InterfaceHolder<IPersistFile> File;

    HRESULT Create()
    {
        HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, Link.Out());
        if (SUCCEEDED(result))
            result = Link->QueryInterface(IID_IPersistFile, File.Out());
        return result;
    }
};

bool IsLinkExtension(const GPathName& inPath)
{
    return PWin32PathNameText::GetUnits(inPath.GetExtension()) == u"lnk";
}

bool IsSystemFileExtension(const GPathName& inPath)
{
    return PWin32PathNameText::GetUnits(inPath.GetExtension()) == u"sys";
}

}  // namespace PWin32FileSystemAliasesLocal

bool PWin32FileSystemImp::IsAliasWithAttributes(const GPathName& inPath, int32_t inAttributes)
{
    namespace L = PWin32FileSystemAliasesLocal;
    if (inAttributes == FILE_ATTRIBUTE_DIRECTORY)
        return false;
    if (!L::IsLinkExtension(inPath))
        return false;
    const std::u16string api = PWin32FileSystemCalls::GetAPIText(inPath);
    SHFILEINFOW info = {};
    if (SHGetFileInfoW(api.c_str(), 0, &info, sizeof(info), SHGFI_ATTRIBUTES) == 0)
        throw GSimpleException(GMessageIDs::cWin32ShellError);
    return (info.dwAttributes & SFGAO_LINK) != 0;
}

bool PWin32FileSystemImp::IsAlias(const GPathName& inPath)
{
    namespace L = PWin32FileSystemAliasesLocal;
    GExceptionLocation location(inPath);
    const std::u16string api = PWin32FileSystemCalls::GetAPIText(inPath);
    const DWORD attributes = GetFileAttributesW(api.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // System files such as the paging file refuse to be described; they
        // are simply not aliases.
        const DWORD error = GetLastError();
        if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
            !L::IsSystemFileExtension(inPath))
            PWin32FileSystemCalls::ThrowSystemError(error);
        return false;
    }
    return IsAliasWithAttributes(inPath, static_cast<int32_t>(attributes));
}

void PWin32FileSystemImp::GetAliasTarget(const GPathName& inAlias, GPathName& outTarget)
{
    namespace L = PWin32FileSystemAliasesLocal;
    GExceptionLocation location(inAlias);
    std::vector<WCHAR> target(L::cTargetBuffer, 0);
    {
        L::ShellLink link;
        HRESULT result = link.Create();
        if (SUCCEEDED(result)) {
            const std::u16string native = PWin32FileSystemCalls::GetNativeText(inAlias);
            result = link.File->Load(native.c_str(), STGM_READ);
        }
        if (SUCCEEDED(result))
            result = link.Link->Resolve(GetDesktopWindow(), SLR_NO_UI | SLR_ANY_MATCH);
        if (SUCCEEDED(result))
            result = link.Link->GetPath(target.data(), L::cTargetBuffer, nullptr, 0);
        if (FAILED(result))
            PWin32FileSystemCalls::CheckHResult(result);
    }
    size_t length = 0;
    while (length < target.size() && target[length] != 0)
        ++length;
    outTarget.SetNativePathString(PWin32PathNameText::MakeUnicodeString(std::u16string(target.data(), length)));
}

bool PWin32FileSystemImp::AliasHasTarget(const GPathName& inAlias, GPathName& outTarget)
{
    try {
        GetAliasTarget(inAlias, outTarget);
        return !outTarget.IsEmpty();
    } catch (const GException&) {
        return false;
    }
}

GPathName PWin32FileSystemImp::ResolveAliasPathName(const GPathName& inPath)
{
    GPathName resolved(inPath);
    if (GFileSystem::IsAlias(inPath))
        GFileSystem::GetAliasTarget(inPath, resolved);
    return resolved;
}

bool PWin32FileSystemImp::IsLink(const GPathName& inPath)
{
    GExceptionLocation location(inPath);
    const std::u16string api = PWin32FileSystemCalls::GetAPIText(inPath);
    const DWORD attributes = GetFileAttributesW(api.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return false;
    // The reparse tag tells a link from other reparse points (such as files
    // a storage service keeps elsewhere), which are plain files and folders.
    // A reparse point that cannot be described is taken for a link: it is
    // then never entered.
    WIN32_FIND_DATAW data;
    const HANDLE search = FindFirstFileW(api.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        PWin32SystemException::ThrowIfOutOfMemory(GetLastError());
        return true;
    }
    FindClose(search);
    return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(data.dwReserved0);
}

void PWin32FileSystemImp::CopyAlias(const GPathName& inSource, const GPathName& inTarget)
{
    namespace L = PWin32FileSystemAliasesLocal;
    GExceptionLocation location(inSource);
    L::ShellLink link;
    PWin32FileSystemCalls::CheckHResult(link.Create());
    const std::u16string source = PWin32FileSystemCalls::GetNativeText(inSource);
    PWin32FileSystemCalls::CheckHResult(link.File->Load(source.c_str(), STGM_READ));
    const std::u16string target = PWin32FileSystemCalls::GetNativeText(inTarget);
    PWin32FileSystemCalls::CheckHResult(link.File->Save(target.c_str(), TRUE));
}
