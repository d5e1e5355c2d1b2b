// Security identifiers, access lists, descriptors and their text forms, and
// account names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "KernelTestSupport.h"
#include "SecurityTestSupport.h"
#include "SettingsTestSupport.h"
#include "shim/Win32Shim.h"

namespace SecurityTests {

using namespace KernelTestSupport;
using namespace SecurityTestSupport;
using namespace SettingsTestSupport;

namespace {

// Owns an identifier made from text. ConvertStringSidToSidW allocates it for LocalFree, unlike
// AllocateAndInitializeSid, whose result goes to FreeSid.
struct LocalSid {
    // A failed conversion is recorded with its text and leaves fSid null, so the destructor still
    // has something LocalFree accepts.
    explicit LocalSid(const char16_t* inText) { EXPECT_TRUE(ConvertStringSidToSidW(inText, &fSid)) << ToText(inText); }
    ~LocalSid() { LocalFree(fSid); }
    static std::string ToText(const char16_t* inText) { return Win32Shim::ToUtf8(inText); }
    PSID fSid = nullptr;
};

}  // namespace

TEST(Win32ShimSecurity, IdentifiersConvertToAndFromText)
{
    // A binary identifier takes 8 bytes plus 4 for each sub-authority: S-1-5 has none and takes 8,
    // S-1-5-21-1-2-3-1001 has five and takes 28. An authority too large for 32 bits is written in
    // hexadecimal. Two-letter aliases come back as their full form.
    const struct {
        const char16_t* Text;
        const char16_t* Canonical;
        DWORD Length;
    } cases[] = {
        {u"S-1-5-18", u"S-1-5-18", 12},
        {u"S-1-5-21-1-2-3-1001", u"S-1-5-21-1-2-3-1001", 28},
        {u"S-1-0x123456789ABC-7", u"S-1-0x123456789ABC-7", 12},
        {u"S-1-5", u"S-1-5", 8},
        {u"AU", u"S-1-5-11", 12},
        {u"WD", u"S-1-1-0", 12},
        {u"BA", u"S-1-5-32-544", 16},
    };
    for (const auto& c : cases) {
        LocalSid sid(c.Text);
        ASSERT_TRUE(IsValidSid(sid.fSid));
        EXPECT_EQ(c.Length, GetLengthSid(sid.fSid));
        EXPECT_EQ(std::u16string(c.Canonical), SidText(sid.fSid));
    }
    // In turn: an unknown revision, a wrong first letter, a sub-authority that is no number, a
    // missing authority, and sixteen sub-authorities where fifteen are the limit.
    const char16_t* bad[] = {u"S-2-5-18", u"X-1-5", u"S-1-5-x", u"S-1",
                             u"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16"};
    for (const char16_t* text : bad) {
        PSID sid = nullptr;
        EXPECT_FALSE(ConvertStringSidToSidW(text, &sid)) << Win32Shim::ToUtf8(text);
        EXPECT_EQ(DWORD(ERROR_INVALID_SID), GetLastError());
    }
}

TEST(Win32ShimSecurity, BuiltIdentifiersEqualTheirTextForms)
{
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID users = nullptr;
    // The call takes eight sub-authorities whatever the count; the 2 says that the first two are
    // used.
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0,
                                         0, &users));
    LocalSid text(u"BU");
    EXPECT_TRUE(EqualSid(users, text.fSid));
    // Has to follow EqualSid directly, as a later call may change the last error.
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetLastError());
    EXPECT_EQ(2, *GetSidSubAuthorityCount(users));
    // Index 1 is the second and last sub-authority.
    EXPECT_EQ(DWORD(DOMAIN_ALIAS_RID_USERS), *GetSidSubAuthority(users, 1));

    BYTE system[SECURITY_MAX_SID_SIZE];
    // Too small on purpose. The failed call writes the size it needs, 8 + 4 = 12 bytes, into size,
    // and the second call passes that on as the exact capacity.
    DWORD size = 4;
    EXPECT_FALSE(CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(12u, size);
    ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size));
    EXPECT_EQ(u"S-1-5-18", SidText(system));
    EXPECT_FALSE(EqualSid(users, system));

    BYTE copy[SECURITY_MAX_SID_SIZE];
    // The identifier has two sub-authorities and takes 16 bytes, so 8 are too few.
    EXPECT_FALSE(CopySid(8, copy, users));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_TRUE(CopySid(sizeof(copy), copy, users));
    EXPECT_TRUE(EqualSid(copy, users));
    EXPECT_EQ(nullptr, FreeSid(users));
}

TEST(Win32ShimSecurity, AccessListsHoldTheirEntriesInOrder)
{
    // An access list needs the alignment of a DWORD, which a plain BYTE array does not promise.
    alignas(4) BYTE buffer[256];
    PACL acl = reinterpret_cast<PACL>(buffer);
    ASSERT_TRUE(InitializeAcl(acl, sizeof(buffer), ACL_REVISION));
    LocalSid system(u"SY"), world(u"WD");
    // These calls append at the end and do not sort, so the denial stays behind the grant.
    // SetEntriesInAclW, in the next test, does put denials first.
    ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, system.fSid));
    ASSERT_TRUE(AddAccessDeniedAceEx(acl, ACL_REVISION, CONTAINER_INHERIT_ACE, WRITE_DAC, world.fSid));
    EXPECT_TRUE(IsValidAcl(acl));
    const std::vector<Entry> aces = EntriesOf(acl);
    ASSERT_EQ(2u, aces.size());
    EXPECT_EQ(ACCESS_DENIED_ACE_TYPE, aces[1].Type);
    EXPECT_EQ(CONTAINER_INHERIT_ACE, aces[1].Flags);
    EXPECT_EQ(DWORD(WRITE_DAC), aces[1].Mask);
    EXPECT_EQ(u"S-1-1-0", aces[1].Sid);
    LPVOID none = nullptr;
    // With two entries the valid indexes are 0 and 1.
    EXPECT_FALSE(GetAce(acl, 2, &none));

    // The list header takes 8 bytes and the entry 8 + 12 for the identifier, 28 in all, so 24 hold
    // the header but not the entry.
    alignas(4) BYTE small[24];
    PACL tight = reinterpret_cast<PACL>(small);
    ASSERT_TRUE(InitializeAcl(tight, sizeof(small), ACL_REVISION));
    EXPECT_FALSE(AddAccessAllowedAce(tight, ACL_REVISION, GENERIC_ALL, system.fSid));
    EXPECT_EQ(DWORD(ERROR_ALLOTTED_SPACE_EXCEEDED), GetLastError());
    // Less than the 8 bytes of the header alone.
    EXPECT_FALSE(InitializeAcl(tight, 4, ACL_REVISION));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
}

TEST(Win32ShimSecurity, SetEntriesInAclMergesTheRequests)
{
    alignas(4) BYTE buffer[128];
    PACL old = reinterpret_cast<PACL>(buffer);
    InitializeAcl(old, sizeof(buffer), ACL_REVISION);
    LocalSid system(u"SY"), world(u"WD"), users(u"AU");
    // The old list has one entry of its own, for the system, and one inherited, for Everyone. The
    // requests treat the two differently.
    AddAccessAllowedAce(old, ACL_REVISION, GENERIC_READ, system.fSid);
    AddAccessAllowedAceEx(old, ACL_REVISION, INHERITED_ACE, GENERIC_READ, world.fSid);

    EXPLICIT_ACCESS_W entries[3] = {};
    // The trustee is left zeroed here and filled in by the line after.
    entries[0] = {GENERIC_READ, GRANT_ACCESS, NO_INHERITANCE, {}};
    BuildTrusteeWithSidW(&entries[0].Trustee, users.fSid);
    entries[1] = {WRITE_DAC, DENY_ACCESS, NO_INHERITANCE, {}};
    BuildTrusteeWithSidW(&entries[1].Trustee, world.fSid);
    entries[2] = {GENERIC_ALL, SET_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT, {}};
    BuildTrusteeWithSidW(&entries[2].Trustee, system.fSid);
    PACL merged = nullptr;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), SetEntriesInAclW(3, entries, old, &merged));
    const std::vector<Entry> aces = EntriesOf(merged);
    // Two old entries and three requests make five, less the system's old GENERIC_READ, which
    // SET_ACCESS replaces.
    ASSERT_EQ(4u, aces.size());
    // Explicit denials, explicit grants, then the inherited entries.
    EXPECT_EQ(ACCESS_DENIED_ACE_TYPE, aces[0].Type);
    EXPECT_EQ(u"S-1-1-0", aces[0].Sid);
    // The grants follow the order of the requests: Authenticated Users, then the system.
    EXPECT_EQ(u"S-1-5-11", aces[1].Sid);
    EXPECT_EQ(u"S-1-5-18", aces[2].Sid);
    EXPECT_EQ(DWORD(GENERIC_ALL), aces[2].Mask) << "SET_ACCESS replaces the entry";
    EXPECT_EQ(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, aces[2].Flags);
    // Everyone's inherited grant stays at the end, although a denial for the same trustee was
    // added.
    EXPECT_EQ(INHERITED_ACE, aces[3].Flags);
    LocalFree(merged);
}

TEST(Win32ShimSecurity, DescriptorsAreReadFromTheirTextForm)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ULONG size = 0;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        u"O:BAG:SYD:P(A;OICI;GA;;;SY)(D;;WD;;;WD)(A;;0x1200a9;;;BU)", SDDL_REVISION_1, &descriptor, &size));
    EXPECT_TRUE(IsValidSecurityDescriptor(descriptor));
    EXPECT_EQ(size, GetSecurityDescriptorLength(descriptor));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    // Compared as a whole, so no further flag may be set. The P after D: gives SE_DACL_PROTECTED.
    EXPECT_EQ(SE_SELF_RELATIVE | SE_DACL_PRESENT | SE_DACL_PROTECTED, control);
    PSID owner = nullptr;
    BOOL defaulted = TRUE;
    ASSERT_TRUE(GetSecurityDescriptorOwner(descriptor, &owner, &defaulted));
    EXPECT_EQ(u"S-1-5-32-544", SidText(owner));
    BOOL present = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    EXPECT_TRUE(present);
    const std::vector<Entry> aces = EntriesOf(dacl);
    ASSERT_EQ(3u, aces.size());
    EXPECT_EQ(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, aces[0].Flags);
    // GA stays the generic right; reading the text does not turn it into the rights of some kind
    // of object.
    EXPECT_EQ(DWORD(GENERIC_ALL), aces[0].Mask);
    EXPECT_EQ(ACCESS_DENIED_ACE_TYPE, aces[1].Type);
    EXPECT_EQ(0x1200a9u, aces[2].Mask);
    // Its parts lie at offsets within one block, so it cannot refer to a list held elsewhere.
    EXPECT_FALSE(SetSecurityDescriptorDacl(descriptor, FALSE, nullptr, FALSE)) << "a self-relative descriptor";
    LocalFree(descriptor);

    // In turn: an unknown entry type, an unknown trustee, an unknown part, and an entry with five
    // fields instead of six.
    for (const char16_t* bad : {u"D:(X;;GA;;;SY)", u"D:(A;;GA;;;ZZ)", u"Q:xyz", u"D:(A;;GA;;SY)"}) {
        EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorW(bad, SDDL_REVISION_1, &descriptor, nullptr))
            << Win32Shim::ToUtf8(bad);
    }
    EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:", 2, &descriptor, nullptr));
    EXPECT_EQ(DWORD(ERROR_UNKNOWN_REVISION), GetLastError());
}

TEST(Win32ShimSecurity, AnAbsoluteDescriptorHoldsItsParts)
{
    SECURITY_DESCRIPTOR descriptor;
    EXPECT_FALSE(InitializeSecurityDescriptor(&descriptor, 2));
    EXPECT_EQ(DWORD(ERROR_UNKNOWN_REVISION), GetLastError());
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    // Both start as TRUE, so that a FALSE afterwards was written by the call.
    BOOL present = TRUE, defaulted = TRUE;
    // A filler that is never dereferenced.
    PACL dacl = reinterpret_cast<PACL>(1);
    ASSERT_TRUE(GetSecurityDescriptorDacl(&descriptor, &present, &dacl, &defaulted));
    EXPECT_FALSE(present);
    alignas(4) BYTE buffer[64];
    PACL acl = reinterpret_cast<PACL>(buffer);
    InitializeAcl(acl, sizeof(buffer), ACL_REVISION);
    // An absolute descriptor keeps the pointer and does not copy the list, which is why the same
    // address comes back below. The buffer must live as long as the descriptor is used.
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE));
    ASSERT_TRUE(GetSecurityDescriptorDacl(&descriptor, &present, &dacl, &defaulted));
    EXPECT_TRUE(present);
    EXPECT_EQ(acl, dacl);
    EXPECT_FALSE(defaulted);
    // Valid without an owner or a group.
    EXPECT_TRUE(IsValidSecurityDescriptor(&descriptor));
}

TEST(Win32ShimSecurity, AccountsHaveIdentifiersEveryProcessAgreesOn)
{
    SettingsScope scope;
    // Starts from the saved settings, so that just the three names differ.
    Win32Shim::Settings settings = scope.Saved();
    settings.UserName = "Tester";
    settings.ComputerName = "MACHINE";
    settings.UserDisplayName = "Test User";
    Win32Shim::SetSettings(settings);

    WCHAR name[64];
    // Too small on purpose. MACHINE, the backslash and Tester make 7 + 1 + 6 = 14 characters; a
    // failed call reports 15 with the terminator, a successful one 14 without it.
    ULONG size = 4;
    EXPECT_FALSE(GetUserNameExW(NameSamCompatible, name, &size));
    EXPECT_EQ(DWORD(ERROR_MORE_DATA), GetLastError());
    EXPECT_EQ(15u, size);
    ASSERT_TRUE(GetUserNameExW(NameSamCompatible, name, &size));
    EXPECT_EQ(u"MACHINE\\Tester", std::u16string(name));
    EXPECT_EQ(14u, size);
    size = 64;
    ASSERT_TRUE(GetUserNameExW(NameDisplay, name, &size));
    EXPECT_EQ(u"Test User", std::u16string(name));
    size = 64;
    EXPECT_FALSE(GetUserNameExW(NameUserPrincipal, name, &size));
    EXPECT_EQ(DWORD(ERROR_NONE_MAPPED), GetLastError());

    // The size query, then the lookup.
    DWORD sidSize = 0, domainSize = 0;
    SID_NAME_USE use;
    // No buffers and sizes of 0 make the call report what it needs: 8 + 5 * 4 = 28 bytes for the
    // identifier and 8 characters for MACHINE with its terminator.
    EXPECT_FALSE(LookupAccountNameW(nullptr, u"MACHINE\\Tester", nullptr, &sidSize, nullptr, &domainSize, &use));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(28u, sidSize);
    EXPECT_EQ(8u, domainSize);
    std::vector<BYTE> sid(sidSize);
    std::vector<WCHAR> domain(domainSize);
    // The name is in lower case and has no domain, and still finds the account.
    ASSERT_TRUE(LookupAccountNameW(nullptr, u"tester", sid.data(), &sidSize, domain.data(), &domainSize, &use));
    EXPECT_EQ(SidTypeUser, use);
    EXPECT_EQ(u"MACHINE", std::u16string(domain.data()));
    EXPECT_EQ(7u, domainSize);
    const std::u16string text = SidText(sid.data());
    EXPECT_EQ(u"S-1-5-21-", text.substr(0, 9));
    // The last number is 1000 plus the effective user id, so user 0 gets 1000. Processes of the
    // same user thus agree on it without sharing anything.
    EXPECT_EQ(Wide("-" + std::to_string(1000 + geteuid())), text.substr(text.rfind(u'-')));

    WCHAR account[64], accountDomain[64];
    DWORD accountSize = 64, accountDomainSize = 64;
    ASSERT_TRUE(LookupAccountSidW(nullptr, sid.data(), account, &accountSize, accountDomain, &accountDomainSize, &use));
    EXPECT_EQ(u"Tester", std::u16string(account));
    LocalSid users(u"AU");
    // The call before replaced both sizes with the lengths it wrote, so the capacities are set
    // again.
    accountSize = accountDomainSize = 64;
    ASSERT_TRUE(LookupAccountSidW(nullptr, users.fSid, account, &accountSize, accountDomain, &accountDomainSize, &use));
    EXPECT_EQ(u"Authenticated Users", std::u16string(account));
    EXPECT_EQ(u"NT AUTHORITY", std::u16string(accountDomain));
    EXPECT_EQ(SidTypeWellKnownGroup, use);

    sidSize = domainSize = 64;
    EXPECT_FALSE(LookupAccountNameW(nullptr, u"no-such-account-here", sid.data(), &sidSize, domain.data(), &domainSize,
                                    &use));
    EXPECT_EQ(DWORD(ERROR_NONE_MAPPED), GetLastError());
    // The account exists here, but the lookup names another machine, and the error tells that
    // apart from an unknown name.
    EXPECT_FALSE(LookupAccountNameW(u"\\\\OTHER", u"Tester", sid.data(), &sidSize, domain.data(), &domainSize, &use));
    EXPECT_EQ(DWORD(RPC_S_SERVER_UNAVAILABLE), GetLastError());
}

}  // namespace SecurityTests
