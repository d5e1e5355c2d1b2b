// Creating a shortcut file with the shell-link object.
#include <windows.h>
#include <shobjidl.h>

#include <string>

#include "core/GExceptionLocation.h"
#include "core/GMessageIDs.h"
#include "core/GString.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemCalls.h"
#include "platform/win32/PWin32FileSystemImp.h"
#include "platform/win32/PWin32PathNameText.h"

namespace PWin32FileSystemCreateAliasLocal {

// Releases a COM interface at the end of a scope.
template <class Interface>
class ComInterface {
public:
    ComInterface() = default;
    ~ComInterface()
    {
        if (fInterface)
            fInterface->Release();
    }
    ComInterface(const ComInterface&) = delete;
    ComInterface& operator=(const ComInterface&) = delete;

    Interface* operator->() const { return fInterface; }
    void** Out() { return reinterpret_cast<void**>(&fInterface); }

private:
    Interface* fInterface = nullptr;
};

// The HRESULT rule for a failed step; success codes pass.
void CheckStep(HRESULT inResult)
{
    if (FAILED(inResult))
        PWin32FileSystemCalls::CheckHResult(inResult);
}

}  // namespace PWin32FileSystemCreateAliasLocal

void PWin32FileSystemImp::CreateAlias(GPathName& ioAlias, const GPathName& inTarget, const GString& inDescription)
{
    namespace L = PWin32FileSystemCreateAliasLocal;
    GExceptionLocation location(GMessageIDs::cCreatingAlias, ioAlias, inTarget);
    if (PWin32PathNameText::GetUnits(ioAlias.GetExtension()) != u"lnk") {
        GString leaf = ioAlias.GetLeaf();
        leaf += GString(".lnk");
        ioAlias.ReplaceLeaf(leaf);
    }

    L::ComInterface<IShellLinkW> link;
    L::CheckStep(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.Out()));
    // A link without a valid target must not be saved as if it were one.
    const std::u16string target = PWin32FileSystemCalls::GetNativeText(inTarget);
    L::CheckStep(link->SetPath(target.c_str()));
    // The description is a comment: a link without it is still a link.
    const std::u16string description = PWin32PathNameText::GetUnits(inDescription);
    link->SetDescription(description.c_str());

    L::ComInterface<IPersistFile> file;
    L::CheckStep(link->QueryInterface(IID_IPersistFile, file.Out()));
    const std::u16string alias = PWin32FileSystemCalls::GetNativeText(ioAlias);
    L::CheckStep(file->Save(alias.c_str(), TRUE));
}
