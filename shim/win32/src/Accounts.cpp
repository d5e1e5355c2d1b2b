// Account names and their security identifiers.
//
// The layer's user (Settings::UserName) is the Linux user the process runs as
// (its effective user id); the other local accounts are the host's users.
// The machine is its own domain, named by the computer name: its identifier
// S-1-5-21-a-b-c is derived from that name, and a local account's identifier
// is the machine's followed by 1000 + the Linux user id. The well-known
// accounts (Everyone, SYSTEM, Authenticated Users, Administrators, ...) have
// their Windows identifiers.
#include <pwd.h>
#include <unistd.h>

#include <cstring>

#include "Accounts.h"
#include "NameHash.h"
#include "Security.h"
#include "shim/Win32Shim.h"
#include "shim/winerror.h"
#include "shim/winsecurity.h"

namespace Win32Shim {
namespace Accounts {

// File-local: the layer's sources are compiled together.
namespace AccountsLocal {

const DWORD cFirstUserRid = 1000;

struct WellKnownAccount {
    const char* Sid;
    const char* Domain;
    const char* Name;
    SID_NAME_USE Use;
};

const WellKnownAccount cWellKnown[] = {
    {"S-1-1-0", "", "Everyone", SidTypeWellKnownGroup},
    {"S-1-2-0", "", "LOCAL", SidTypeWellKnownGroup},
    {"S-1-3-0", "", "CREATOR OWNER", SidTypeWellKnownGroup},
    {"S-1-3-1", "", "CREATOR GROUP", SidTypeWellKnownGroup},
    {"S-1-5-2", "NT AUTHORITY", "NETWORK", SidTypeWellKnownGroup},
    {"S-1-5-4", "NT AUTHORITY", "INTERACTIVE", SidTypeWellKnownGroup},
    {"S-1-5-11", "NT AUTHORITY", "Authenticated Users", SidTypeWellKnownGroup},
    {"S-1-5-18", "NT AUTHORITY", "SYSTEM", SidTypeWellKnownGroup},
    {"S-1-5-19", "NT AUTHORITY", "LOCAL SERVICE", SidTypeWellKnownGroup},
    {"S-1-5-20", "NT AUTHORITY", "NETWORK SERVICE", SidTypeWellKnownGroup},
    {"S-1-5-32-544", "BUILTIN", "Administrators", SidTypeAlias},
    {"S-1-5-32-545", "BUILTIN", "Users", SidTypeAlias},
    {"S-1-5-32-546", "BUILTIN", "Guests", SidTypeAlias},
};

std::string Upper(std::string inText)
{
    for (char& c : inText)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return inText;
}

bool SameIgnoringCase(const std::string& inA, const std::string& inB)
{
    return Upper(inA) == Upper(inB);
}

std::vector<DWORD> MachineSubAuthorities()
{
    const uint64_t first = Fnv1a(Upper(GetSettings().ComputerName));
    const uint64_t second = Fnv1a(Upper(GetSettings().ComputerName) + "#");
    return {SECURITY_NT_NON_UNIQUE, static_cast<DWORD>(first >> 32), static_cast<DWORD>(first),
            static_cast<DWORD>(second >> 32)};
}

// The account of the layer's user, or a host user by Linux name.
bool UserIdOfName(const std::string& inName, uid_t& outUser)
{
    if (SameIgnoringCase(inName, GetSettings().UserName)) {
        outUser = geteuid();
        return true;
    }
    if (passwd* entry = getpwnam(inName.c_str())) {
        outUser = entry->pw_uid;
        return true;
    }
    return false;
}

bool NameOfUserId(uid_t inUser, std::string& outName)
{
    if (inUser == geteuid()) {
        outName = GetSettings().UserName;
        return true;
    }
    if (passwd* entry = getpwuid(inUser)) {
        outName = entry->pw_name;
        return true;
    }
    return false;
}

// Copies a text with its NUL when it fits; otherwise sets the size needed.
bool FitText(const std::u16string& inText, LPWSTR outBuffer, DWORD inCapacity)
{
    if (!outBuffer || inCapacity < inText.size() + 1)
        return false;
    std::memcpy(outBuffer, inText.c_str(), (inText.size() + 1) * sizeof(WCHAR));
    return true;
}

}  // namespace AccountsLocal

Security::SidBytes MachineSid()
{
    return Security::MakeSid(5, AccountsLocal::MachineSubAuthorities());
}

Security::SidBytes UserSid(uid_t inUser)
{
    std::vector<DWORD> parts = AccountsLocal::MachineSubAuthorities();
    parts.push_back(AccountsLocal::cFirstUserRid + static_cast<DWORD>(inUser));
    return Security::MakeSid(5, parts);
}

bool LookupName(const std::string& inAccount, Security::SidBytes& outSid, std::string& outDomain,
                SID_NAME_USE& outUse)
{
    using namespace AccountsLocal;
    std::string domain, name = inAccount;
    const size_t backslash = inAccount.find('\\');
    if (backslash != std::string::npos) {
        domain = inAccount.substr(0, backslash);
        name = inAccount.substr(backslash + 1);
    }
    const std::string computer = GetSettings().ComputerName;
    if (name.empty() || SameIgnoringCase(name, computer)) {
        if (!domain.empty() && !name.empty())
            return false;
        outSid = MachineSid();
        outDomain = computer;
        outUse = SidTypeDomain;
        return true;
    }
    for (const WellKnownAccount& account : cWellKnown) {
        if (SameIgnoringCase(name, account.Name) && (domain.empty() || SameIgnoringCase(domain, account.Domain))) {
            Security::FromText(ToUtf16(account.Sid), outSid);
            outDomain = account.Domain;
            outUse = account.Use;
            return true;
        }
    }
    if (!domain.empty() && !SameIgnoringCase(domain, computer))
        return false;
    uid_t user = 0;
    if (!UserIdOfName(name, user))
        return false;
    outSid = UserSid(user);
    outDomain = computer;
    outUse = SidTypeUser;
    return true;
}

bool LookupSid(const void* inSid, std::string& outName, std::string& outDomain, SID_NAME_USE& outUse)
{
    using namespace AccountsLocal;
    for (const WellKnownAccount& account : cWellKnown) {
        Security::SidBytes sid;
        Security::FromText(ToUtf16(account.Sid), sid);
        if (Security::Equal(inSid, sid.data())) {
            outName = account.Name;
            outDomain = account.Domain;
            outUse = account.Use;
            return true;
        }
    }
    const Security::SidBytes machine = MachineSid();
    const SID* sid = static_cast<const SID*>(inSid);
    if (Security::Equal(inSid, machine.data())) {
        outName = outDomain = GetSettings().ComputerName;
        outUse = SidTypeDomain;
        return true;
    }
    // A local account: the machine's identifier and one more part.
    const size_t machineLength = machine.size();
    if (Security::Length(inSid) != machineLength + 4 || sid->SubAuthorityCount != machine[1] + 1 ||
        std::memcmp(static_cast<const BYTE*>(inSid) + 2, machine.data() + 2, machineLength - 2) != 0)
        return false;
    DWORD rid;
    std::memcpy(&rid, static_cast<const BYTE*>(inSid) + machineLength, 4);
    if (rid < cFirstUserRid || !NameOfUserId(static_cast<uid_t>(rid - cFirstUserRid), outName))
        return false;
    outDomain = GetSettings().ComputerName;
    outUse = SidTypeUser;
    return true;
}

}  // namespace Accounts
}  // namespace Win32Shim

namespace AccountsApiLocal {

// Only the local machine answers: no name, its own name, or "\\" and its name.
bool IsLocalSystem(LPCWSTR inSystemName)
{
    if (!inSystemName || !*inSystemName)
        return true;
    std::string name = Win32Shim::ToUtf8(inSystemName);
    if (name.compare(0, 2, "\\\\") == 0)
        name.erase(0, 2);
    return Win32Shim::Accounts::AccountsLocal::SameIgnoringCase(name, Win32Shim::GetSettings().ComputerName);
}

}  // namespace AccountsApiLocal

BOOL WINAPI GetUserNameExW(EXTENDED_NAME_FORMAT NameFormat, LPWSTR lpNameBuffer, PULONG nSize)
{
    if (!nSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Win32Shim::Settings& settings = Win32Shim::GetSettings();
    std::u16string name;
    switch (NameFormat) {
    case NameSamCompatible:
        name = Win32Shim::ToUtf16(settings.ComputerName + "\\" + settings.UserName);
        break;
    case NameDisplay:
        if (settings.UserDisplayName.empty()) {
            SetLastError(ERROR_NONE_MAPPED);
            return FALSE;
        }
        name = Win32Shim::ToUtf16(settings.UserDisplayName);
        break;
    case NameUnknown:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    default:
        SetLastError(ERROR_NONE_MAPPED);  // the machine belongs to no directory domain
        return FALSE;
    }
    if (!Win32Shim::Accounts::AccountsLocal::FitText(name, lpNameBuffer, *nSize)) {
        *nSize = static_cast<ULONG>(name.size() + 1);
        SetLastError(ERROR_MORE_DATA);
        return FALSE;
    }
    *nSize = static_cast<ULONG>(name.size());
    return TRUE;
}

BOOL WINAPI LookupAccountNameW(LPCWSTR lpSystemName, LPCWSTR lpAccountName, PSID Sid, LPDWORD cbSid,
                               LPWSTR ReferencedDomainName, LPDWORD cchReferencedDomainName, PSID_NAME_USE peUse)
{
    if (!lpAccountName || !cbSid || !cchReferencedDomainName || !peUse) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!AccountsApiLocal::IsLocalSystem(lpSystemName)) {
        SetLastError(RPC_S_SERVER_UNAVAILABLE);
        return FALSE;
    }
    Win32Shim::Security::SidBytes sid;
    std::string domain;
    SID_NAME_USE use;
    if (!Win32Shim::Accounts::LookupName(Win32Shim::ToUtf8(lpAccountName), sid, domain, use)) {
        SetLastError(ERROR_NONE_MAPPED);
        return FALSE;
    }
    const std::u16string wideDomain = Win32Shim::ToUtf16(domain);
    if (!Sid || *cbSid < sid.size() || !ReferencedDomainName || *cchReferencedDomainName < wideDomain.size() + 1) {
        *cbSid = static_cast<DWORD>(sid.size());
        *cchReferencedDomainName = static_cast<DWORD>(wideDomain.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(Sid, sid.data(), sid.size());
    *cbSid = static_cast<DWORD>(sid.size());
    Win32Shim::Accounts::AccountsLocal::FitText(wideDomain, ReferencedDomainName, *cchReferencedDomainName);
    *cchReferencedDomainName = static_cast<DWORD>(wideDomain.size());
    *peUse = use;
    return TRUE;
}

BOOL WINAPI LookupAccountSidW(LPCWSTR lpSystemName, PSID Sid, LPWSTR Name, LPDWORD cchName,
                              LPWSTR ReferencedDomainName, LPDWORD cchReferencedDomainName, PSID_NAME_USE peUse)
{
    if (!cchName || !cchReferencedDomainName || !peUse) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!Win32Shim::Security::IsValid(Sid)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    if (!AccountsApiLocal::IsLocalSystem(lpSystemName)) {
        SetLastError(RPC_S_SERVER_UNAVAILABLE);
        return FALSE;
    }
    std::string name, domain;
    SID_NAME_USE use;
    if (!Win32Shim::Accounts::LookupSid(Sid, name, domain, use)) {
        SetLastError(ERROR_NONE_MAPPED);
        return FALSE;
    }
    const std::u16string wideName = Win32Shim::ToUtf16(name), wideDomain = Win32Shim::ToUtf16(domain);
    if (!Name || *cchName < wideName.size() + 1 || !ReferencedDomainName ||
        *cchReferencedDomainName < wideDomain.size() + 1) {
        *cchName = static_cast<DWORD>(wideName.size() + 1);
        *cchReferencedDomainName = static_cast<DWORD>(wideDomain.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    Win32Shim::Accounts::AccountsLocal::FitText(wideName, Name, *cchName);
    Win32Shim::Accounts::AccountsLocal::FitText(wideDomain, ReferencedDomainName, *cchReferencedDomainName);
    *cchName = static_cast<DWORD>(wideName.size());
    *cchReferencedDomainName = static_cast<DWORD>(wideDomain.size());
    *peUse = use;
    return TRUE;
}
