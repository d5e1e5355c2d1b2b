// Access tokens, membership, impersonation and access checks of descriptors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "KernelTestSupport.h"
#include "SecurityTestSupport.h"
#include "SettingsTestSupport.h"
#include "shim/Win32Shim.h"

namespace SecurityTokenTests {

using namespace KernelTestSupport;
using namespace SecurityTestSupport;
using namespace SettingsTestSupport;

namespace {

// The layer's user as LookupAccountNameW gives it.
std::vector<BYTE> AccountSid()
{
    // SECURITY_MAX_SID_SIZE is the room the largest identifier takes, so the lookup needs no first
    // call to ask for the size.
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof(sid);
    WCHAR domain[256];
    DWORD domainSize = 256;
    SID_NAME_USE use;
    const std::u16string name = Win32Shim::ToUtf16(Win32Shim::GetSettings().UserName);
    EXPECT_TRUE(LookupAccountNameW(nullptr, name.c_str(), sid, &sidSize, domain, &domainSize, &use));
    // The copy ends where the lookup says the identifier ends, as sidSize goes in as the room of
    // the buffer and is read back here as the length.
    return std::vector<BYTE>(sid, sid + sidSize);
}

// Gives the token's groups as text, in the token's order. The handle must carry TOKEN_QUERY, or
// the size query fails with another error than the one expected here.
std::vector<std::u16string> GroupsOf(HANDLE inToken)
{
    DWORD needed = 0;
    // The list varies in length, so a call without a buffer is made to fail first and leaves the
    // bytes needed; the second call fills a buffer of exactly that size.
    EXPECT_FALSE(GetTokenInformation(inToken, TokenGroups, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(GetTokenInformation(inToken, TokenGroups, buffer.data(), needed, &needed));
    // The identifiers the entries point to lie in the same buffer, so they are turned into text
    // before it goes.
    const TOKEN_GROUPS* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    std::vector<std::u16string> result;
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        // A token may list a group that is not enabled and so grants nothing; presence in the list
        // alone would not show that the group counts.
        EXPECT_TRUE(groups->Groups[i].Attributes & SE_GROUP_ENABLED);
        result.push_back(SidText(groups->Groups[i].Sid));
    }
    return result;
}

bool Contains(const std::vector<std::u16string>& inList, const std::u16string& inItem)
{
    for (const std::u16string& item : inList)
        if (item == inItem)
            return true;
    return false;
}

}  // namespace

// Reads the process token class by class: the user is compared with what the account lookup gives,
// then the fixed-size classes are asked with right and wrong sizes, and last the groups and the
// elevation are read under both administrator settings.
TEST(Win32ShimSecurityTokens, TheProcessTokenNamesTheUserAndTheGroups)
{
    OwnedHandle token;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive()));

    DWORD needed = 0;
    EXPECT_FALSE(GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetTokenInformation(token.Get(), TokenUser, buffer.data(), needed, &needed));
    // The pointer leads into buffer, which therefore has to stay unchanged until the last use of
    // user.
    PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    ASSERT_TRUE(IsValidSid(user));
    std::vector<BYTE> expected = AccountSid();
    EXPECT_TRUE(EqualSid(user, expected.data()));
    const std::u16string text = SidText(user);
    // A backward search that starts at position 0 can match only there, so this asks whether the
    // text begins with the prefix.
    EXPECT_EQ(text.rfind(u"S-1-5-21-", 0), 0u);
    // The last part of the identifier is 1000 plus the effective user id: user 0 gives "1000",
    // user 1000 gives "2000".
    EXPECT_EQ(text.substr(text.rfind(u'-') + 1), Win32Shim::ToUtf16(std::to_string(1000 + geteuid())));

    DWORD type = 0;
    EXPECT_TRUE(GetTokenInformation(token.Get(), TokenType, &type, sizeof(type), &needed));
    EXPECT_EQ(type, DWORD(TokenPrimary));
    // TokenType has a fixed size, and two bytes cannot hold its four. The error is
    // ERROR_BAD_LENGTH here, unlike the ERROR_INSUFFICIENT_BUFFER of the user and the groups, but
    // the size needed is told all the same.
    WORD tooSmall = 0;
    EXPECT_FALSE(GetTokenInformation(token.Get(), TokenType, &tooSmall, sizeof(tooSmall), &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_LENGTH));
    EXPECT_EQ(needed, DWORD(sizeof(DWORD)));
    EXPECT_FALSE(GetTokenInformation(token.Get(), TokenImpersonationLevel, &type, sizeof(type), &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));  // a primary token has no level

    for (bool administrator : {false, true}) {
        // The setting is applied before the token is opened, so that the groups and the elevation
        // are read from a token opened under it; it ends with the pass, before the next one sets
        // its own.
        AdministratorSetting setting(administrator);
        OwnedHandle current;
        ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, current.Receive()));
        const std::vector<std::u16string> groups = GroupsOf(current.Get());
        for (const char16_t* group : {u"S-1-1-0", u"S-1-5-11", u"S-1-5-32-545"})
            EXPECT_TRUE(Contains(groups, group)) << Win32Shim::ToUtf8(group);
        EXPECT_EQ(Contains(groups, u"S-1-5-32-544"), administrator);
        // Starts at 2, which is neither answer, so a call that succeeds without writing the value
        // fails the comparison in both passes.
        DWORD elevated = 2;
        EXPECT_TRUE(GetTokenInformation(current.Get(), TokenElevation, &elevated, sizeof(elevated), &needed));
        EXPECT_EQ(elevated, administrator ? 1u : 0u);
    }
}

TEST(Win32ShimSecurityTokens, TokensRefuseWhatTheirHandleMayNotDo)
{
    OwnedHandle token;
    // The handle is valid but lacks TOKEN_QUERY. The buffer below is large enough for any user
    // identifier, so the refusal comes from the missing right and not from the size.
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE, token.Receive()));
    BYTE buffer[256];
    DWORD needed = 0;
    EXPECT_FALSE(GetTokenInformation(token.Get(), TokenUser, buffer, sizeof(buffer), &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

    HANDLE none = nullptr;
    // The number must not be that of an open handle of the process; otherwise the calls would fail
    // for another reason, or not at all.
    EXPECT_FALSE(OpenProcessToken(reinterpret_cast<HANDLE>(0x7FF0), TOKEN_QUERY, &none));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(GetTokenInformation(reinterpret_cast<HANDLE>(0x7FF0), TokenUser, buffer, sizeof(buffer), &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Win32ShimSecurityTokens, ImpersonationBelongsToTheThreadUntilItReverts)
{
    HANDLE token = nullptr;
    // A thread that does not impersonate has no token of its own, and the call does not fall back
    // to the process token. This needs a thread on which earlier tests have reverted.
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_TOKEN));

    ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
    {
        OwnedHandle own;
        ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, own.Receive()));
        DWORD value = 0, needed = 0;
        EXPECT_TRUE(GetTokenInformation(own.Get(), TokenType, &value, sizeof(value), &needed));
        EXPECT_EQ(value, DWORD(TokenImpersonation));
        EXPECT_TRUE(GetTokenInformation(own.Get(), TokenImpersonationLevel, &value, sizeof(value), &needed));
        EXPECT_EQ(value, DWORD(SecurityImpersonation));

        DWORD otherError = 0;
        // The new thread only records its error, and the comparison waits for the join. Should the
        // open succeed there, otherError stays 0 and the comparison fails.
        std::thread([&] {
            HANDLE other = nullptr;
            if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &other))
                otherError = GetLastError();
            else
                CloseHandle(other);
        }).join();
        EXPECT_EQ(otherError, DWORD(ERROR_NO_TOKEN));
    }
    EXPECT_TRUE(RevertToSelf());
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_TOKEN));

    // Impersonating at the anonymous level succeeds, but the token cannot be opened; the error
    // differs from ERROR_NO_TOKEN, which tells this state from not impersonating at all.
    ASSERT_TRUE(ImpersonateSelf(SecurityAnonymous));
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANT_OPEN_ANONYMOUS));
    // Without this the thread would stay anonymous, and later tests on it would be checked as that
    // identity instead of the process's user.
    RevertToSelf();
}

TEST(Win32ShimSecurityTokens, MembershipFollowsTheUserAndTheAdministratorSetting)
{
    const std::vector<BYTE> user = AccountSid();
    const struct {
        const char16_t* Sid;
        bool AsUser;
        bool AsAdministrator;
    } cases[] = {
        {u"S-1-1-0", true, true},        // Everyone
        {u"S-1-5-11", true, true},       // Authenticated Users
        {u"S-1-5-32-545", true, true},   // Users
        {u"S-1-5-32-544", false, true},  // Administrators
        {u"S-1-5-18", false, false},     // Local System
    };
    for (bool administrator : {false, true}) {
        AdministratorSetting setting(administrator);
        EXPECT_EQ(IsUserAnAdmin() == TRUE, administrator);
        BOOL member = FALSE;
        // With no token given, the check uses the identity of the calling thread, which is the
        // process's user as long as the thread does not impersonate.
        ASSERT_TRUE(CheckTokenMembership(nullptr, const_cast<BYTE*>(user.data()), &member));
        EXPECT_TRUE(member);
        for (const auto& c : cases) {
            std::vector<BYTE> sid = SidOf(c.Sid);
            // Starts as the opposite of the expected answer, so a call that leaves it unwritten is
            // caught. For Administrators without the setting, false is expected and member starts
            // as true.
            member = !(administrator ? c.AsAdministrator : c.AsUser);
            ASSERT_TRUE(CheckTokenMembership(nullptr, sid.data(), &member));
            EXPECT_EQ(member == TRUE, administrator ? c.AsAdministrator : c.AsUser) << Win32Shim::ToUtf8(c.Sid);
        }
    }

    // A token given must be one to impersonate with.
    OwnedHandle primary;
    // TOKEN_DUPLICATE is what DuplicateToken below needs of this handle; TOKEN_QUERY alone would
    // not do.
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, primary.Receive()));
    BOOL member = FALSE;
    EXPECT_FALSE(CheckTokenMembership(primary.Get(), const_cast<BYTE*>(user.data()), &member));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_IMPERSONATION_TOKEN));
    OwnedHandle duplicate;
    // The identification level is enough here: a membership check asks who the token stands for
    // and does not act in its name.
    ASSERT_TRUE(DuplicateToken(primary.Get(), SecurityIdentification, duplicate.Receive()));
    EXPECT_TRUE(CheckTokenMembership(duplicate.Get(), const_cast<BYTE*>(user.data()), &member));
    EXPECT_TRUE(member);
    // The first byte of an identifier is its revision, which is 1 in a valid one; 9 makes the
    // check refuse it before any group is compared.
    BYTE invalid[8] = {9};
    EXPECT_FALSE(CheckTokenMembership(nullptr, invalid, &member));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_SID));
}

namespace {

// Holds a descriptor made from its text form for one scope. The conversion allocates it and the
// destructor frees it with LocalFree; after a failed conversion the pointer is still null, which
// LocalFree accepts.
struct Descriptor {
    explicit Descriptor(const std::u16string& inText)
    {
        EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(inText.c_str(), SDDL_REVISION_1, &fDescriptor,
                                                                         nullptr))
            << Win32Shim::ToUtf8(inText);
    }
    ~Descriptor() { LocalFree(fDescriptor); }
    PSECURITY_DESCRIPTOR fDescriptor = nullptr;
};

}  // namespace

// Each row is asked for reading, writing and executing through CallerMay, which is true only if
// all the bits of the mapped right are granted. Entries are taken from first to last, and a bit
// once granted or denied is settled.
TEST(Win32ShimSecurityTokens, AccessCheckTakesTheEntriesInOrder)
{
    const std::vector<BYTE> user = AccountSid();
    const std::u16string me = SidText(const_cast<BYTE*>(user.data()));
    const std::u16string other = u"S-1-5-21-1-2-3-1500";
    // The mask 0xD0176 of the deny entries shares no bit with cRead (0x120089), shares 0x20 with
    // cExecute (0x1200A0) and 0xD0156 with cWrite (0x1F0156). Placed first, it therefore leaves
    // reading whole and breaks the other two.
    const struct {
        std::u16string Text;
        bool Read, Write, Execute;
    } cases[] = {
        // Granted to the user, to a group of the user, not to someone else.
        {u"O:" + me + u"G:BUD:(A;;0x120089;;;" + me + u")", true, false, false},
        {u"O:" + other + u"G:BUD:(A;;0x1F01FF;;;WD)", true, true, true},
        {u"O:" + other + u"G:BUD:(A;;0x1F01FF;;;" + other + u")", false, false, false},
        // A deny entry before the allowing one wins (this one refuses what
        // writing and executing need beyond reading); after it, it comes too late.
        {u"O:" + other + u"G:BUD:(D;;0xD0176;;;" + me + u")(A;;0x1F01FF;;;WD)", true, false, false},
        {u"O:" + other + u"G:BUD:(A;;0x1F01FF;;;WD)(D;;0xD0176;;;" + me + u")", true, true, true},
        // Generic rights in an entry count as what they map to.
        {u"O:" + other + u"G:BUD:(A;;GR;;;AU)", true, false, false},
        // An inherit-only entry does not apply to the object itself.
        {u"O:" + other + u"G:BUD:(A;OICIIO;0x1F01FF;;;WD)", false, false, false},
        // No list at all: everything.
        {u"O:" + other + u"G:BU", true, true, true},
    };
    for (const auto& c : cases) {
        Descriptor descriptor(c.Text);
        EXPECT_EQ(CallerMay(descriptor.fDescriptor, GENERIC_READ), c.Read) << Win32Shim::ToUtf8(c.Text);
        EXPECT_EQ(CallerMay(descriptor.fDescriptor, GENERIC_WRITE), c.Write) << Win32Shim::ToUtf8(c.Text);
        EXPECT_EQ(CallerMay(descriptor.fDescriptor, GENERIC_EXECUTE), c.Execute) << Win32Shim::ToUtf8(c.Text);
    }

    // The owner may always read and change the list; MAXIMUM_ALLOWED tells
    // everything granted.
    Descriptor owned(u"O:" + me + u"G:BUD:(A;;0x120089;;;" + me + u")");
    DWORD granted = 0;
    // The entry grants READ_CONTROL as part of 0x120089 but not WRITE_DAC, which comes from owning
    // the object alone.
    EXPECT_TRUE(CallerMay(owned.fDescriptor, READ_CONTROL | WRITE_DAC));
    EXPECT_TRUE(CallerMay(owned.fDescriptor, MAXIMUM_ALLOWED, &granted));
    // 0x120089 from the entry and 0x40000 (WRITE_DAC) from ownership make 0x160089.
    EXPECT_EQ(granted, DWORD(cRead | WRITE_DAC));
}

TEST(Win32ShimSecurityTokens, AccessCheckRefusesBadArguments)
{
    // The list grants everyone everything, so the failures with this descriptor come from the
    // argument at fault and not from a lack of rights.
    Descriptor descriptor(u"O:BAG:BAD:(A;;0x1F01FF;;;WD)");
    OwnedHandle primary;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, primary.Receive()));
    OwnedHandle impersonation;
    ASSERT_TRUE(DuplicateToken(primary.Get(), SecurityImpersonation, impersonation.Receive()));
    // A privilege set with room for one privilege takes 20 bytes: 4 for the count, 4 for the
    // control flags and 12 for the entry.
    BYTE privileges[20];
    DWORD granted = 0;
    BOOL status = FALSE;

    DWORD length = sizeof(privileges);
    EXPECT_FALSE(AccessCheck(descriptor.fDescriptor, primary.Get(), cRead, &cMapping,
                             reinterpret_cast<PPRIVILEGE_SET>(privileges), &length, &granted, &status));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_IMPERSONATION_TOKEN));
    // The mapping passed along serves the entries of the list, not the right asked for. The caller
    // has to map a generic right first, as CallerMay does with MapGenericMask.
    EXPECT_FALSE(AccessCheck(descriptor.fDescriptor, impersonation.Get(), GENERIC_READ, &cMapping,
                             reinterpret_cast<PPRIVILEGE_SET>(privileges), &length, &granted, &status));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_GENERIC_NOT_MAPPED));
    // The length goes in as the room and comes back as the size needed. The refused call raises it
    // from 4 to 20, which the two checks after it rely on, as they do not set it again.
    length = 4;
    EXPECT_FALSE(AccessCheck(descriptor.fDescriptor, impersonation.Get(), cRead, &cMapping,
                             reinterpret_cast<PPRIVILEGE_SET>(privileges), &length, &granted, &status));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(length, 20u);
    Descriptor noOwner(u"D:(A;;0x1F01FF;;;WD)");
    EXPECT_FALSE(AccessCheck(noOwner.fDescriptor, impersonation.Get(), cRead, &cMapping,
                             reinterpret_cast<PPRIVILEGE_SET>(privileges), &length, &granted, &status));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_SECURITY_DESCR));
    // The same token and descriptor now pass with every argument in order, which shows that the
    // refusals above came from what each call changed.
    EXPECT_TRUE(AccessCheck(descriptor.fDescriptor, impersonation.Get(), cRead, &cMapping,
                            reinterpret_cast<PPRIVILEGE_SET>(privileges), &length, &granted, &status));
    EXPECT_TRUE(status);
    EXPECT_EQ(granted, cRead);
}

TEST(Win32ShimSecurityTokens, EffectiveRightsCountTheTrusteesGroups)
{
    const std::vector<BYTE> user = AccountSid();
    const std::u16string me = SidText(const_cast<BYTE*>(user.data()));
    Descriptor descriptor(u"D:(A;;0x120089;;;WD)(A;;0x1200A0;;;AU)(A;;0x1F0156;;;" + me + u")");
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    // The list lies inside the descriptor, so descriptor must outlive every use of dacl.
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.fDescriptor, &present, &dacl, &defaulted));

    // The user's three entries add up: 0x120089, 0x1200A0 and 0x1F0156 together make 0x1F01FF.
    // S-1-5-18 gets nothing from the entry of Authenticated Users, so 0x120089 is left.
    const struct {
        std::vector<BYTE> Sid;
        ACCESS_MASK Rights;
    } cases[] = {
        {user, cRead | cExecute | cWrite},         // the user: its own entry and its groups'
        {SidOf(u"S-1-1-0"), cRead},                // Everyone: its own entry only
        {SidOf(u"S-1-5-18"), cRead},               // another account: what Everyone has
    };
    for (const auto& c : cases) {
        TRUSTEE_W trustee;
        // The trustee keeps a pointer to the identifier and no copy, so the bytes in cases have to
        // stay in place until the rights are read.
        BuildTrusteeWithSidW(&trustee, const_cast<BYTE*>(c.Sid.data()));
        ACCESS_MASK rights = 0;
        // This function returns its error code itself; GetLastError is not the place to look for
        // it.
        EXPECT_EQ(GetEffectiveRightsFromAclW(dacl, &trustee, &rights), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(rights, c.Rights) << Win32Shim::ToUtf8(SidText(const_cast<BYTE*>(c.Sid.data())));
    }
    // A trustee given by name has to be resolved to an identifier first; a name that no account
    // bears fails there, before the list matters.
    TRUSTEE_W byName = {nullptr, NO_MULTIPLE_TRUSTEE, TRUSTEE_IS_NAME, TRUSTEE_IS_USER,
                        const_cast<LPWSTR>(u"nobody-of-this-machine")};
    ACCESS_MASK rights = 0;
    EXPECT_EQ(GetEffectiveRightsFromAclW(dacl, &byName, &rights), DWORD(ERROR_NONE_MAPPED));
}

}  // namespace SecurityTokenTests
