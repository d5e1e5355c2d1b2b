// The SID holders: the owner of a file, everyone, the current user.
#include "platform/win32/PSIDHolder.h"

#include <windows.h>
#include <aclapi.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/GExceptionLocation.h"
#include "platform/GFileSystemSupport.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemCalls.h"
#include "platform/win32/PWin32FileSystemImp.h"
#include "platform/win32/PWin32SecuritySupport.h"
#include "platform/win32/PWin32SystemException.h"
#include "platform/win32/PWinHandle.h"

namespace PSIDHolderLocal {

[[noreturn]] void ThrowError(DWORD inError)
{
    throw PWin32SystemException(static_cast<int32_t>(inError));
}

[[noreturn]] void ThrowLastError()
{
    ThrowError(GetLastError());
}

}  // namespace PSIDHolderLocal

PSIDHolder::~PSIDHolder() {}

// ---- Owner ---------------------------------------------------------------------------------

OwnerPSID::OwnerPSID(const GPathName& inPath) : fDescriptor(nullptr)
{
    GExceptionLocation location(inPath);
    const std::u16string api = PWin32FileSystemCalls::GetAPIText(inPath);
    PSID owner = nullptr;
    const DWORD result = GetNamedSecurityInfoW(api.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                               nullptr, nullptr, nullptr, &fDescriptor);
    if (result != ERROR_SUCCESS)
        PSIDHolderLocal::ThrowError(result);
    if (!IsValidSid(owner)) {
        LocalFree(fDescriptor);
        PSIDHolderLocal::ThrowError(ERROR_INVALID_SID);
    }
    fSID = owner;
}

OwnerPSID::~OwnerPSID()
{
    if (fDescriptor)
        LocalFree(fDescriptor);
}

// ---- Everyone ------------------------------------------------------------------------------

WorldPSID::WorldPSID()
{
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID sid = nullptr;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &sid))
        PSIDHolderLocal::ThrowLastError();
    if (!IsValidSid(sid)) {
        FreeSid(sid);
        PSIDHolderLocal::ThrowError(ERROR_INVALID_SID);
    }
    fSID = sid;
}

WorldPSID::~WorldPSID()
{
    if (fSID)
        FreeSid(fSID);
}

// ---- The current user ----------------------------------------------------------------------

CurrentUserPSID::CurrentUserPSID(const GPathName& inPath)
{
    unsigned char* sid = CreateNetworkUserSID(inPath);
    fSID = sid ? sid : CreateProcessUserSID();
}

CurrentUserPSID::~CurrentUserPSID()
{
    delete[] static_cast<unsigned char*>(fSID);
}

unsigned char* CurrentUserPSID::CreateNetworkUserSID(const GPathName& inPath)
{
    GPathName root;
    if (!PWin32FileSystemImp::GetVolumeRoot(inPath, root))
        return nullptr;
    GFileSystemSupport::ThrowIfRelative(root);
    if (PWin32FileSystemImp::GetVolumeType(root, false) != PWin32FileSystemImp::cVolumeNetwork)
        return nullptr;

    // The user the volume's connection was made for.
    const std::u16string rootText = PWin32FileSystemCalls::GetAPIText(root);
    DWORD userLength = 0;
    if (WNetGetUserW(rootText.c_str(), nullptr, &userLength) != ERROR_MORE_DATA || userLength == 0)
        return nullptr;
    std::vector<WCHAR> user(userLength, 0);
    if (WNetGetUserW(rootText.c_str(), user.data(), &userLength) != NO_ERROR)
        return nullptr;
    user.push_back(0);  // a terminator also for a name that fills the buffer

    // That account on the server of the path's network form.
    GPathName unc;
    GFileSystemSupport::ThrowIfRelative(inPath);
    PWin32FileSystemImp::GetUNCPath(inPath, unc);
    std::u16string server = PWin32FileSystemCalls::GetNativeText(unc.GetRootName());
    if (server.compare(0, 2, u"\\\\") == 0)
        server.erase(0, 2);
    DWORD sidLength = 0;
    DWORD domainLength = 0;
    SID_NAME_USE use = SidTypeUnknown;
    if (LookupAccountNameW(server.c_str(), user.data(), nullptr, &sidLength, nullptr, &domainLength, &use) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || sidLength == 0)
        return nullptr;
    std::unique_ptr<unsigned char[]> sid(new unsigned char[sidLength]);
    std::memset(sid.get(), 0, sidLength);
    std::vector<WCHAR> domain(domainLength + 1, 0);
    if (!LookupAccountNameW(server.c_str(), user.data(), sid.get(), &sidLength, domain.data(), &domainLength, &use))
        return nullptr;
    return sid.release();
}

unsigned char* CurrentUserPSID::CreateProcessUserSID()
{
    namespace S = PWin32SecuritySupport;
    S::SelfImpersonation impersonation;
    std::vector<unsigned char> information;
    PWinHandle token(S::OpenCallerToken());
    // First the size, then the user into a zeroed block of that size.
    DWORD length = 0;
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &length);
    if (length == 0)
        PSIDHolderLocal::ThrowLastError();
    information.assign(length, 0);
    if (!GetTokenInformation(token.Get(), TokenUser, information.data(), length, &length))
        PSIDHolderLocal::ThrowLastError();
    if (!token.Close())
        PSIDHolderLocal::ThrowLastError();
    const PSID user = reinterpret_cast<const TOKEN_USER*>(information.data())->User.Sid;
    if (!IsValidSid(user))
        PSIDHolderLocal::ThrowError(ERROR_INVALID_SID);
    const DWORD sidLength = GetLengthSid(user);
    std::unique_ptr<unsigned char[]> sid(new unsigned char[sidLength]);
    if (!CopySid(sidLength, sid.get(), user))
        PSIDHolderLocal::ThrowLastError();
    return sid.release();
}
