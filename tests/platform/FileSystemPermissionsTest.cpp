// PWin32FileSystemImp access rights: reading, setting and copying the rights
// of the owner, everyone and the current user; ownership; writability.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/GString.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemImp.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimFiles.h"
#include "tests/platform/FileSystemTestSupport.h"
#include "tests/support/ShimSettingsScope.h"

namespace {
namespace FileSystemPermissionsTestLocal {

using namespace FileSystemTestSupport;
// Checks the access-right functions of PWin32FileSystemImp in two ways: through the flags they
// read back, and through the raw entries of an object's access list. ExplicitEntries reads that
// list with plain Windows calls, while EntriesFor and Ordered build the list a test expects.
// Accounts are compared as SID text, so owners and entries need only string comparison. Tests that
// need another owner, an administrator or network drives change the layer's settings, which the
// fixture restores in TearDown. The helpers that read lists and owners take a path as it stands,
// so a shortcut and its target can be examined apart.
typedef PWin32FileSystemImp FS;

// The three masks overlap: all of them contain 0x120000, and read and execute also share 0x80. A
// denied right therefore cannot simply deny its whole mask, or it would take bits away from a
// right that is granted; EntriesFor removes those bits.
const DWORD cRead = 0x120089;
const DWORD cWrite = 0x1F0156;
const DWORD cExecute = 0x1200A0;

// One explicit entry of an access list, its SID as text.
struct AccessEntry {
    BYTE type;
    BYTE flags;
    DWORD mask;
    std::string sid;

    bool operator==(const AccessEntry& inOther) const
    {
        return type == inOther.type && flags == inOther.flags && mask == inOther.mask && sid == inOther.sid;
    }
};

std::ostream& operator<<(std::ostream& ioStream, const AccessEntry& inEntry)
{
    // The flags are a BYTE, which a stream would print as a character, hence the int. Both numbers
    // come out in hexadecimal, and std::dec at the end keeps that setting from leaking into later
    // output.
    return ioStream << (inEntry.type == ACCESS_DENIED_ACE_TYPE ? "deny " : "allow ") << inEntry.sid << " 0x"
                    << std::hex << inEntry.mask << " flags " << int(inEntry.flags) << std::dec;
}

std::string SidText(PSID inSid)
{
    LPWSTR text = nullptr;
    // The function allocates the text itself, and the caller must release it with LocalFree. On
    // failure nothing was allocated, so the early return has nothing to free.
    if (!ConvertSidToStringSidW(inSid, &text))
        return "<invalid>";
    const std::string result = Win32Shim::ToUtf8(text);
    LocalFree(text);
    return result;
}

// The entries the object's own list holds (not those it inherits), in order.
std::vector<AccessEntry> ExplicitEntries(const GPathName& inPath)
{
    std::vector<AccessEntry> entries;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::u16string api = ApiOf(inPath);
    // The list returned here points into the descriptor, so only the descriptor is freed, and only
    // after the entries have been read. A failed call gives an empty result, the same as an object
    // without entries of its own.
    if (GetNamedSecurityInfoW(api.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return entries;
    // An object can have no list at all, in which case the pointer is null although the call
    // succeeded; the loop then does not run.
    for (DWORD i = 0; list && i < list->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(list, i, &ace))
            break;
        // Allowing and denying entries have the same layout (header, mask, SID), so one cast
        // serves for both and the header's type tells them apart.
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        if (allowed->Header.AceFlags & INHERITED_ACE)
            continue;
        // SidStart is only the first DWORD of a SID of variable length that continues behind it,
        // so its address is the SID. SidText turns it into a string of its own, which stays valid
        // after the descriptor is freed.
        entries.push_back({allowed->Header.AceType, allowed->Header.AceFlags, allowed->Mask,
                           SidText(const_cast<DWORD*>(&allowed->SidStart))});
    }
    LocalFree(descriptor);
    return entries;
}

// The owner of the object as text.
std::string OwnerOf(const GPathName& inPath)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::u16string api = ApiOf(inPath);
    if (GetNamedSecurityInfoW(api.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return "<unreadable>";
    // The owner's SID lies inside the descriptor, so the text must be made before LocalFree.
    const std::string text = SidText(owner);
    LocalFree(descriptor);
    return text;
}

// The SID of an account of the layer, as text.
std::string AccountSid(const char16_t* inName)
{
    BYTE sid[SECURITY_MAX_SID_SIZE];
    // Both sizes go in as the room available and come back changed by the call: bytes for the SID,
    // characters for the domain. The domain and the kind of account are not used, but the call
    // asks for them.
    DWORD sidSize = sizeof(sid);
    WCHAR domain[256];
    DWORD domainSize = 256;
    SID_NAME_USE use;
    if (!LookupAccountNameW(nullptr, inName, sid, &sidSize, domain, &domainSize, &use))
        return "<unknown>";
    return SidText(sid);
}

std::string CurrentUserSid()
{
    // The name is read from the settings on each call, so the result follows a change of the
    // layer's user.
    return AccountSid(Win32Shim::ToUtf16(Win32Shim::GetSettings().UserName).c_str());
}

// The three rights as one value, so that a test compares them in one check and a failure prints
// them in the short form "r-x".
struct Rights {
    bool read;
    bool write;
    bool execute;
    bool operator==(const Rights& inOther) const
    {
        return read == inOther.read && write == inOther.write && execute == inOther.execute;
    }
};

std::ostream& operator<<(std::ostream& ioStream, const Rights& inRights)
{
    return ioStream << (inRights.read ? "r" : "-") << (inRights.write ? "w" : "-") << (inRights.execute ? "x" : "-");
}

Rights RightsOf(const GPathName& inPath, int32_t inUserType)
{
    // Starting from false means that a right the call leaves unwritten counts as not granted.
    // Errors thrown by GetPermissions pass through to the caller, which the tests for missing
    // objects rely on.
    Rights rights = {false, false, false};
    FS::GetPermissions(inPath, inUserType, &rights.read, &rights.write, &rights.execute);
    return rights;
}

// The allow and deny entries of one trustee for the rights asked for.
std::vector<AccessEntry> EntriesFor(const std::string& inSid, bool inRead, bool inWrite, bool inExecute, BYTE inFlags)
{
    // For read and write without execute this gives 0x120089 | 0x1F0156 = 0x1F01DF.
    const DWORD granted = (inRead ? cRead : 0) | (inWrite ? cWrite : 0) | (inExecute ? cExecute : 0);
    // Bits that a granted right needs are taken out of the denial, since a denying entry comes
    // first and would win. For read and write without execute, 0x1200A0 less 0x1F01DF leaves just
    // 0x20 to deny.
    const DWORD denied = ((inRead ? 0 : cRead) | (inWrite ? 0 : cWrite) | (inExecute ? 0 : cExecute)) & ~granted;
    std::vector<AccessEntry> entries;
    // An entry with an empty mask is left out: with all three rights granted there is one allowing
    // entry of 0x1F01FF, with none there is one denying entry of that same mask.
    if (denied)
        entries.push_back({ACCESS_DENIED_ACE_TYPE, inFlags, denied, inSid});
    if (granted)
        entries.push_back({ACCESS_ALLOWED_ACE_TYPE, inFlags, granted, inSid});
    return entries;
}

// Entries in the order the system keeps them: every denying entry before the
// allowing ones, each kind in the order given.
std::vector<AccessEntry> Ordered(const std::vector<std::vector<AccessEntry>>& inGroups)
{
    std::vector<AccessEntry> ordered;
    // The type is the outer loop, so the groups are walked twice. Three groups of one denial and
    // one grant each come out as three denials followed by three grants, the groups keeping their
    // order within each kind.
    for (BYTE type : {BYTE(ACCESS_DENIED_ACE_TYPE), BYTE(ACCESS_ALLOWED_ACE_TYPE)})
        for (const std::vector<AccessEntry>& group : inGroups)
            for (const AccessEntry& entry : group)
                if (entry.type == type)
                    ordered.push_back(entry);
    return ordered;
}

class FileSystemPermissionsTest : public FileSystemTestBase {
protected:
    void SetUp() override
    {
        FileSystemTestBase::SetUp();
    }
    void TearDown() override
    {
        // The settings go back before the base class cleans up, and also after a test that stopped
        // at a failed ASSERT, since TearDown still runs then.
        fSettings.Restore();
        FileSystemTestBase::TearDown();
    }

    // The layer's user becomes an administrator: Administrators have full
    // control of the objects of drive C:, also of those of other owners.
    void BecomeAdministrator()
    {
        // GetSettings is copied, changed and handed back as a whole, so the other settings keep
        // their values.
        Win32Shim::Settings settings = Win32Shim::GetSettings();
        settings.UserIsAdmin = true;
        Win32Shim::SetSettings(settings);
    }

    // Gives the object to another account (an administrator may).
    void GiveTo(const GPathName& inPath, const char16_t* inAccount)
    {
        // The earlier state is remembered because the administrator's rights are needed only for
        // changing the owner. A test that wants them afterwards has to call BecomeAdministrator
        // again.
        const bool wasAdministrator = Win32Shim::GetSettings().UserIsAdmin;
        BecomeAdministrator();
        Win32Shim::Settings settings = Win32Shim::GetSettings();
        BYTE sid[SECURITY_MAX_SID_SIZE];
        DWORD sidSize = sizeof(sid);
        WCHAR domain[256];
        DWORD domainSize = 256;
        SID_NAME_USE use;
        ASSERT_TRUE(LookupAccountNameW(nullptr, inAccount, sid, &sidSize, domain, &domainSize, &use));
        std::u16string api = ApiOf(inPath);
        // The function takes a pointer to non-const characters, hence a string of its own and
        // &api[0] in place of c_str().
        ASSERT_EQ(SetNamedSecurityInfoW(&api[0], SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, sid, nullptr, nullptr,
                                        nullptr),
                  DWORD(ERROR_SUCCESS));
        settings.UserIsAdmin = wasAdministrator;
        Win32Shim::SetSettings(settings);
    }

    GTestSupport::ShimSettingsScope fSettings;
};

// ---- Setting and reading ---------------------------------------------------------------------

TEST_F(FileSystemPermissionsTest, TheOwnersRightsReadBackAsSet)
{
    MakeFile(At("a.txt"));
    const std::string owner = OwnerOf(At("a.txt"));
    // The bits 1, 2 and 4 stand for read, write and execute, so 5 is "r-x" and the loop covers all
    // eight combinations. It begins with everything denied; the next round can still change the
    // list because Windows always lets an owner do so.
    for (int bits = 0; bits < 8; ++bits) {
        const Rights wanted = {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        SCOPED_TRACE(testing::Message() << wanted);
        FS::SetPermissions(At("a.txt"), FS::cUserOwner, wanted.read, wanted.write, wanted.execute);
        EXPECT_EQ(RightsOf(At("a.txt"), FS::cUserOwner), wanted);
        // The owner's entries are replaced, never piled up.
        EXPECT_EQ(ExplicitEntries(At("a.txt")), EntriesFor(owner, wanted.read, wanted.write, wanted.execute, 0));
    }
}

// The expected masks are written out instead of taken from EntriesFor, which checks that
// arithmetic independently. Write and execute together are 0x1F01F6; without the bits of read,
// 0x120089, this leaves 0x0D0176 to deny.
TEST_F(FileSystemPermissionsTest, ReadOnlyForTheOwnerDeniesTheRestOfWriteAndExecute)
{
    MakeFile(At("a.txt"));
    FS::SetPermissions(At("a.txt"), FS::cUserOwner, true, false, false);
    const std::string owner = OwnerOf(At("a.txt"));
    // Synchronize and read control belong to read and stay granted.
    const std::vector<AccessEntry> expected = {{ACCESS_DENIED_ACE_TYPE, 0, 0x0D0176, owner},
                                         {ACCESS_ALLOWED_ACE_TYPE, 0, cRead, owner}};
    EXPECT_EQ(ExplicitEntries(At("a.txt")), expected);
}

TEST_F(FileSystemPermissionsTest, EveryoneMeansOwnerCurrentUserAndTheWorld)
{
    MakeFile(At("a.txt"));
    GiveTo(At("a.txt"), u"nobody");
    const std::string owner = AccountSid(u"nobody");
    ASSERT_EQ(OwnerOf(At("a.txt")), owner);
    // Owner and current user must be different accounts here, otherwise their entries could not be
    // told apart and the list below would prove less.
    ASSERT_NE(owner, CurrentUserSid());
    // Changing the list of another owner's file needs the administrator's
    // full control.
    BecomeAdministrator();
    // Write stays granted: a user who is not the owner needs it to change
    // the list once the user's own entries are set.
    FS::SetPermissions(At("a.txt"), FS::cUserEveryone, true, true, false);
    // Three trustees with the same rights give three denials of 0x20 and then three grants of
    // 0x1F01DF, in the order owner, current user, world. S-1-1-0 is the well-known SID of
    // Everyone.
    EXPECT_EQ(ExplicitEntries(At("a.txt")),
              Ordered({EntriesFor(owner, true, true, false, 0), EntriesFor(CurrentUserSid(), true, true, false, 0),
                       EntriesFor("S-1-1-0", true, true, false, 0)}));
    EXPECT_EQ(RightsOf(At("a.txt"), FS::cUserEveryone), (Rights{true, true, false}));
    EXPECT_EQ(RightsOf(At("a.txt"), FS::cUserOwner), (Rights{true, true, false}));
    EXPECT_EQ(RightsOf(At("a.txt"), FS::cUserCurrent), (Rights{true, true, false}));
    // Being an administrator with full control does not make the user the owner.
    EXPECT_FALSE(FS::CheckIfOwner(At("a.txt")));
}

TEST_F(FileSystemPermissionsTest, TheCurrentUsersRightsComeFromAnAccessCheck)
{
    MakeFile(At("a.txt"));
    // No entry has been set yet, so these rights come from what the new file has by default.
    EXPECT_EQ(RightsOf(At("a.txt"), FS::cUserCurrent), (Rights{true, true, true}));
    FS::SetPermissions(At("a.txt"), FS::cUserCurrent, true, false, true);
    EXPECT_EQ(ExplicitEntries(At("a.txt")), EntriesFor(CurrentUserSid(), true, false, true, 0));
    EXPECT_EQ(RightsOf(At("a.txt"), FS::cUserCurrent), (Rights{true, false, true}));
    // Null outputs are allowed and not written.
    bool write = true;
    FS::GetPermissions(At("a.txt"), FS::cUserCurrent, nullptr, &write, nullptr);
    EXPECT_FALSE(write);
}

TEST_F(FileSystemPermissionsTest, EveryoneHasNoRightsUntilGivenSome)
{
    MakeFile(At("a.txt"));
    // A new file gives its current user all three rights, as the test above shows, yet none of
    // them counts as a right of everyone.
    EXPECT_EQ(RightsOf(At("a.txt"), FS::cUserEveryone), (Rights{false, false, false}));
    FS::SetPermissions(At("a.txt"), FS::cUserEveryone, true, true, true);
    EXPECT_EQ(RightsOf(At("a.txt"), FS::cUserEveryone), (Rights{true, true, true}));
}

TEST_F(FileSystemPermissionsTest, GroupAndOthersAreRejectedWhenReadAndIgnoredWhenSet)
{
    MakeFile(At("a.txt"));
    for (int32_t type : std::vector<int32_t>{FS::cUserGroup, FS::cUserOthers, 3, 0}) {
        SCOPED_TRACE(type);
        // The value starts as true so that a call that fails but still clears its output would be
        // noticed.
        bool read = true;
        EXPECT_EQ(SystemErrorOf([&] { FS::GetPermissions(At("a.txt"), type, &read, nullptr, nullptr); }),
                  static_cast<int32_t>(E_FAIL));
        EXPECT_TRUE(read);
    }
    for (int32_t mask : std::vector<int32_t>{FS::cUserGroup, FS::cUserOthers, FS::cUserGroup | FS::cUserOthers}) {
        SCOPED_TRACE(mask);
        // Asking for no rights at all makes an ignored call visible: had it taken effect, a
        // denying entry would be in the list.
        FS::SetPermissions(At("a.txt"), mask, false, false, false);
        EXPECT_TRUE(ExplicitEntries(At("a.txt")).empty());
    }
}

TEST_F(FileSystemPermissionsTest, AFoldersEntriesAreInheritedBelowIt)
{
    MakeFolder(At("folder"));
    MakeFolder(At("folder/sub"));
    MakeFile(At("folder/sub/a.txt"));
    // The subfolder and the file exist before the rights are set, so the change has to reach
    // objects already there and not just new ones.
    FS::SetPermissions(At("folder"), FS::cUserOwner, true, false, true);
    // The two flags pass an entry on to files and to subfolders. Entries set on a file carry 0
    // instead, as a file has nothing below it.
    const BYTE inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    EXPECT_EQ(ExplicitEntries(At("folder")), EntriesFor(OwnerOf(At("folder")), true, false, true, inherit));
    // The file lies two levels down, so the entries must travel through the subfolder as well.
    EXPECT_EQ(RightsOf(At("folder/sub/a.txt"), FS::cUserOwner), (Rights{true, false, true}));
    EXPECT_EQ(RightsOf(At("folder/sub"), FS::cUserCurrent), (Rights{true, false, true}));
}

TEST_F(FileSystemPermissionsTest, RightsOfMissingObjectsAreSystemErrors)
{
    // RightsOf returns nothing here; the error comes out of GetPermissions as an exception, whose
    // system code SystemErrorOf hands back.
    EXPECT_EQ(SystemErrorOf([&] { RightsOf(At("missing.txt"), FS::cUserOwner); }), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SystemErrorOf([&] { FS::SetPermissions(At("missing.txt"), FS::cUserOwner, true, true, true); }),
              ERROR_FILE_NOT_FOUND);
    const std::string description = FullDescriptionOf([&] { RightsOf(At("missing.txt"), FS::cUserCurrent); });
    EXPECT_NE(description.find("missing.txt"), std::string::npos) << description;
}

// ---- Aliases --------------------------------------------------------------------------------

TEST_F(FileSystemPermissionsTest, AliasesAreFollowedUnlessTheAliasItselfIsMeant)
{
    MakeFile(At("target.txt"));
    MakeAlias(At("link.lnk"), At("target.txt"));
    // The target's owner also serves for the shortcut further down, since the same user made both.
    const std::string owner = OwnerOf(At("target.txt"));

    FS::SetPermissions(At("link.lnk"), FS::cUserOwner, true, false, false);
    EXPECT_EQ(ExplicitEntries(At("target.txt")), EntriesFor(owner, true, false, false, 0));
    // The shortcut's own list is read directly here and shows that only the target was changed.
    EXPECT_TRUE(ExplicitEntries(At("link.lnk")).empty());
    EXPECT_EQ(RightsOf(At("link.lnk"), FS::cUserOwner), (Rights{true, false, false}));

    // The shortcut stays readable, so that it can still be followed.
    FS::SetAliasPermissions(At("link.lnk"), FS::cUserOwner, true, false, true);
    EXPECT_EQ(ExplicitEntries(At("link.lnk")), EntriesFor(owner, true, false, true, 0));
    Rights alias = {false, false, false};
    FS::GetAliasPermissions(At("link.lnk"), FS::cUserOwner, &alias.read, &alias.write, &alias.execute);
    EXPECT_EQ(alias, (Rights{true, false, true}));
    // The target still has its "r--" while the shortcut has "r-x", so the two calls worked on
    // different objects.
    EXPECT_EQ(RightsOf(At("link.lnk"), FS::cUserOwner), (Rights{true, false, false}));
}

// ---- Copying --------------------------------------------------------------------------------

TEST_F(FileSystemPermissionsTest, CopyingGivesTheTargetTheSourcesEntries)
{
    MakeFile(At("source.txt"));
    MakeFile(At("target.txt"));
    // The target first gets entries of its own for several trustees, so that a copy that merely
    // added to the list would be caught.
    FS::SetPermissions(At("target.txt"), FS::cUserEveryone, true, true, true);
    FS::SetPermissions(At("source.txt"), FS::cUserOwner, true, false, false);
    FS::CopyPermissions(At("source.txt"), At("target.txt"));
    EXPECT_EQ(ExplicitEntries(At("target.txt")), ExplicitEntries(At("source.txt")));
    EXPECT_EQ(RightsOf(At("target.txt"), FS::cUserOwner), (Rights{true, false, false}));
    // The entry for everyone has gone from the target, because the source has none.
    EXPECT_EQ(RightsOf(At("target.txt"), FS::cUserEveryone), (Rights{false, false, false}));

    const std::string description =
        FullDescriptionOf([&] { FS::CopyPermissions(At("missing.txt"), At("target.txt")); });
    EXPECT_NE(description.find("Copying permissions from"), std::string::npos) << description;
    EXPECT_NE(description.find("missing.txt"), std::string::npos) << description;
}

TEST_F(FileSystemPermissionsTest, CopyingThroughAliasesUsesTheirTargets)
{
    MakeFile(At("source.txt"));
    MakeFile(At("target.txt"));
    MakeAlias(At("to source.lnk"), At("source.txt"));
    MakeAlias(At("to target.lnk"), At("target.txt"));
    // Read is denied, but the mask of write includes read control, so the source's access list can
    // still be read for copying.
    FS::SetPermissions(At("source.txt"), FS::cUserOwner, false, true, false);
    FS::CopyPermissions(At("to source.lnk"), At("to target.lnk"));
    EXPECT_EQ(ExplicitEntries(At("target.txt")), ExplicitEntries(At("source.txt")));
    // This must be checked before the next call, which gives the shortcut entries of its own.
    EXPECT_TRUE(ExplicitEntries(At("to target.lnk")).empty());
    FS::CopyAliasPermissions(At("source.txt"), At("to target.lnk"));
    EXPECT_EQ(ExplicitEntries(At("to target.lnk")), ExplicitEntries(At("source.txt")));
}

// ---- Ownership and writability -----------------------------------------------------------------

TEST_F(FileSystemPermissionsTest, TheCreatorOwnsTheFile)
{
    MakeFile(At("mine.txt"));
    EXPECT_EQ(OwnerOf(At("mine.txt")), CurrentUserSid());
    EXPECT_TRUE(FS::CheckIfOwner(At("mine.txt")));
    EXPECT_TRUE(FS::CheckAliasIfOwner(At("mine.txt")));
    MakeFile(At("theirs.txt"));
    GiveTo(At("theirs.txt"), u"nobody");
    // GiveTo has switched back to the ordinary user by now, so the shortcut belongs to the current
    // user although its target does not. That difference is what the two checks below depend on.
    MakeAlias(At("to theirs.lnk"), At("theirs.txt"));
    EXPECT_FALSE(FS::CheckIfOwner(At("to theirs.lnk")));
    EXPECT_TRUE(FS::CheckAliasIfOwner(At("to theirs.lnk")));
    EXPECT_EQ(SystemErrorOf([&] { FS::CheckIfOwner(At("missing.txt")); }), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileSystemPermissionsTest, MakingAFileNotWritableSetsTheAttributeAndDeniesWriting)
{
    MakeFile(At("a.txt"));
    EXPECT_TRUE(FS::IsWritable(At("a.txt")));

    FS::SetWritable(At("a.txt"), false);
    EXPECT_TRUE(IsReadOnly(At("a.txt")));
    // Only write is taken away: the denial is 0x0D0156, and the grant of 0x1200A9 keeps read and
    // execute.
    EXPECT_EQ(ExplicitEntries(At("a.txt")), EntriesFor(CurrentUserSid(), true, false, true, 0));
    EXPECT_FALSE(FS::IsWritable(At("a.txt")));

    FS::SetWritable(At("a.txt"), true);
    EXPECT_FALSE(IsReadOnly(At("a.txt")));
    // With all rights granted a single allowing entry remains, so the earlier denial was replaced
    // and not just outweighed.
    EXPECT_EQ(ExplicitEntries(At("a.txt")), EntriesFor(CurrentUserSid(), true, true, true, 0));
    EXPECT_TRUE(FS::IsWritable(At("a.txt")));
}

TEST_F(FileSystemPermissionsTest, WritabilityFollowsTheAttributeAndTheRight)
{
    MakeFile(At("attribute.txt"));
    AddAttributes(At("attribute.txt"), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(FS::IsWritable(At("attribute.txt")));
    // Read-only by attribute only: the right is granted too when made writable.
    FS::SetWritable(At("attribute.txt"), true);
    EXPECT_FALSE(IsReadOnly(At("attribute.txt")));
    EXPECT_TRUE(FS::IsWritable(At("attribute.txt")));

    MakeFile(At("right.txt"));
    // This file has no read-only attribute, so the missing right alone must make it not writable.
    FS::SetPermissions(At("right.txt"), FS::cUserCurrent, true, false, false);
    EXPECT_FALSE(FS::IsWritable(At("right.txt")));
    FS::SetWritable(At("right.txt"), true);
    EXPECT_FALSE(IsReadOnly(At("right.txt")));
    EXPECT_TRUE(FS::IsWritable(At("right.txt")));
    // Execute was denied before and stays denied: making a file writable adds write and leaves the
    // other rights alone.
    EXPECT_EQ(RightsOf(At("right.txt"), FS::cUserCurrent), (Rights{true, true, false}));
}

TEST_F(FileSystemPermissionsTest, WritabilityOfAnAliasIsItsTargets)
{
    MakeFile(At("target.txt"));
    MakeAlias(At("link.lnk"), At("target.txt"));
    FS::SetWritable(At("link.lnk"), false);
    EXPECT_TRUE(IsReadOnly(At("target.txt")));
    // The attribute is set on the target only, as with the access list.
    EXPECT_FALSE(IsReadOnly(At("link.lnk")));
    EXPECT_FALSE(FS::IsWritable(At("link.lnk")));
    EXPECT_FALSE(FS::IsWritable(At("target.txt")));
}

// ---- The network user ------------------------------------------------------------------------

// On a drive connected to a share of this computer for another account, the
// "current user" of the volume is that account.
TEST_F(FileSystemPermissionsTest, OnANetworkVolumeTheCurrentUserIsTheConnectionsUser)
{
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    // Using the computer's own name makes Q: a share of this computer, while S: points to another
    // server. Both connections name the same account, so only the server can explain the different
    // results below.
    const std::string server = settings.ComputerName;
    settings.NetworkDrives.push_back({'Q', "\\\\" + server + "\\perm", "nobody"});
    settings.NetworkDrives.push_back({'S', "\\\\ELSEWHERE\\perm", "nobody"});
    Win32Shim::SetSettings(settings);
    // The shares afresh: an earlier run leaves its files read-only there.
    for (const std::string& share : {Win32Shim::UncShareFolder(server, "perm"), Win32Shim::UncShareFolder("ELSEWHERE", "perm")}) {
        std::filesystem::remove_all(share);
        std::filesystem::create_directories(share);
    }

    MakeFile(GPathName("Q:/shared.txt"));
    FS::SetPermissions(GPathName("Q:/shared.txt"), FS::cUserCurrent, true, false, false);
    EXPECT_EQ(ExplicitEntries(GPathName("Q:/shared.txt")), EntriesFor(AccountSid(u"nobody"), true, false, false, 0));

    // A server that cannot be asked leaves the process's own user.
    MakeFile(GPathName("S:/shared.txt"));
    FS::SetPermissions(GPathName("S:/shared.txt"), FS::cUserCurrent, true, false, false);
    // Although the connection to S: also names "nobody", the entries belong to the process's user.
    EXPECT_EQ(ExplicitEntries(GPathName("S:/shared.txt")), EntriesFor(CurrentUserSid(), true, false, false, 0));
}

}  // namespace FileSystemPermissionsTestLocal
}  // namespace
