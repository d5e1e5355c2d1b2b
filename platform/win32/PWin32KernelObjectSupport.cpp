#include "platform/win32/PWin32KernelObjectSupport.h"

#include <windows.h>
#include <aclapi.h>

#include "platform/win32/PWin32KernelObjectException.h"
#include "platform/win32/PWin32KernelObjectSecurity.h"
#include "platform/win32/PWin32SecuritySupport.h"
#include "platform/win32/PWin32SystemException.h"
#include "platform/win32/PWinHandle.h"

#include "core/GErrorReporter.h"
#include "core/GException.h"
#include "io/GPlatformEncoding.h"

namespace PWin32KernelObjectSupportLocal {

const DWORD cUserDefaultLanguage = 0x400;  // neutral language, the user's default sublanguage

// The text FormatMessageA allocated, freed with LocalFree when the scope ends.
struct AllocatedText {
    LPSTR fText = nullptr;
    ~AllocatedText()
    {
        if (fText)
            LocalFree(fText);
    }
};

// Copies the SID of the calling thread's user (its token, else the
// process's) into outSid; false with the last error set when it cannot.
bool CopyCallerUserSid(BYTE* outSid, DWORD inSize)
{
    HANDLE rawToken = nullptr;
    try {
        rawToken = PWin32SecuritySupport::OpenCallerToken();
    } catch (const PWin32SystemException& inFailure) {
        SetLastError(static_cast<DWORD>(inFailure.GetSystemErrorCode()));  // why, for the caller
        return false;
    }
    const PWinHandle token(rawToken);
    alignas(TOKEN_USER) BYTE information[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD length = 0;
    if (!GetTokenInformation(token.Get(), TokenUser, information, sizeof information, &length))
        return false;
    return CopySid(inSize, outSid, reinterpret_cast<const TOKEN_USER*>(information)->User.Sid) != FALSE;
}

}  // namespace PWin32KernelObjectSupportLocal

GString PWin32KernelObjectSupport::GetErrorText(uint32_t inErrorCode)
{
    PWin32KernelObjectSupportLocal::AllocatedText text;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        inErrorCode, PWin32KernelObjectSupportLocal::cUserDefaultLanguage, reinterpret_cast<LPSTR>(&text.fText), 0,
        nullptr);
    const GPlatformEncoding* encoding = GPlatformEncoding::GetInstance();
    if (length == 0 || !text.fText || !encoding)
        return GString(inErrorCode);
    return GString(reinterpret_cast<const unsigned char*>(text.fText), static_cast<int32_t>(length), encoding);
}

void PWin32KernelObjectSupport::RecordFailure(const GString& inText) noexcept
{
    try {
        GErrorReporter::GetInstance()->Report(inText);
    } catch (...) {
        // Nothing is left to tell it to.
    }
}

void PWin32KernelObjectSupport::RecordFailure(const GException& inException) noexcept
{
    try {
        RecordFailure(inException.GetFullDescription());
    } catch (...) {
    }
}

GString PWin32KernelObjectSupport::GetLastErrorText()
{
    return GetErrorText(GetLastError());
}

PWin32KernelObjectSecurity::PWin32KernelObjectSecurity(bool inCurrentUserOnly)
{
    DWORD systemSize = sizeof fSystemSid;
    DWORD usersSize = sizeof fUsersSid;
    const bool users = inCurrentUserOnly
                           ? PWin32KernelObjectSupportLocal::CopyCallerUserSid(fUsersSid, usersSize)
                           : CreateWellKnownSid(WinAuthenticatedUserSid, nullptr, fUsersSid, &usersSize) != FALSE;
    const bool built =
        CreateWellKnownSid(WinLocalSystemSid, nullptr, fSystemSid, &systemSize) && users &&
        InitializeAcl(reinterpret_cast<PACL>(fAcl), sizeof fAcl, ACL_REVISION) &&
        AddAccessAllowedAce(reinterpret_cast<PACL>(fAcl), ACL_REVISION, GENERIC_ALL, fSystemSid) &&
        AddAccessAllowedAce(reinterpret_cast<PACL>(fAcl), ACL_REVISION, GENERIC_ALL, fUsersSid) &&
        InitializeSecurityDescriptor(&fDescriptor, SECURITY_DESCRIPTOR_REVISION) &&
        SetSecurityDescriptorDacl(&fDescriptor, TRUE, reinterpret_cast<PACL>(fAcl), FALSE);
    if (!built)
        throw PWin32KernelObjectException::FromLastError();
    fAttributes.nLength = sizeof fAttributes;
    fAttributes.lpSecurityDescriptor = &fDescriptor;
    fAttributes.bInheritHandle = FALSE;
}

bool PWin32KernelObjectSecurity::IsOwnedByCaller(HANDLE inObject)
{
    alignas(DWORD) BYTE caller[SECURITY_MAX_SID_SIZE];
    if (!PWin32KernelObjectSupportLocal::CopyCallerUserSid(caller, sizeof caller))
        throw PWin32KernelObjectException::FromLastError();
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error = GetSecurityInfo(inObject, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                        nullptr, nullptr, &descriptor);
    if (error != ERROR_SUCCESS)
        throw PWin32KernelObjectException(error);
    const PWin32SecuritySupport::LocalMemory release(descriptor);
    return owner && EqualSid(owner, caller);
}
