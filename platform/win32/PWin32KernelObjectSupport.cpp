#include "platform/win32/PWin32KernelObjectSupport.h"

#include <windows.h>

#include "core/GMessageIDs.h"
#include "platform/win32/PWin32KernelObjectSecurity.h"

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

PWin32KernelObjectSecurity::PWin32KernelObjectSecurity()
{
    DWORD systemSize = sizeof fSystemSid;
    DWORD usersSize = sizeof fUsersSid;
    const bool built =
        CreateWellKnownSid(WinLocalSystemSid, nullptr, fSystemSid, &systemSize) &&
        CreateWellKnownSid(WinAuthenticatedUserSid, nullptr, fUsersSid, &usersSize) &&
        InitializeAcl(reinterpret_cast<PACL>(fAcl), sizeof fAcl, ACL_REVISION) &&
        AddAccessAllowedAce(reinterpret_cast<PACL>(fAcl), ACL_REVISION, GENERIC_ALL, fSystemSid) &&
        AddAccessAllowedAce(reinterpret_cast<PACL>(fAcl), ACL_REVISION, GENERIC_ALL, fUsersSid) &&
        InitializeSecurityDescriptor(&fDescriptor, SECURITY_DESCRIPTOR_REVISION) &&
        SetSecurityDescriptorDacl(&fDescriptor, TRUE, reinterpret_cast<PACL>(fAcl), FALSE);
    if (!built)
        throw GCustomException(GMessageIDs::cGeneralException, PWin32KernelObjectSupport::GetLastErrorText());
    fAttributes.nLength = sizeof fAttributes;
    fAttributes.lpSecurityDescriptor = &fDescriptor;
    fAttributes.bInheritHandle = FALSE;
}
