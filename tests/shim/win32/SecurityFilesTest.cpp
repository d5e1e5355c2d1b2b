// The security of files and folders: owners, access lists that read back,
// inheritance from folders, and the access lists' hold on CreateFileW.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "FileTestSupport.h"
#include "SecurityTestSupport.h"
#include "SettingsTestSupport.h"
#include "shim/Win32Shim.h"
#include "tests/support/ChildProcess.h"

namespace SecurityFilesTests {

using namespace FileTestSupport;
using namespace SecurityTestSupport;
using namespace SettingsTestSupport;

namespace {

// A binary identifier held as bytes, so that it copies and frees itself like any vector. The Win32
// calls take a non-const pointer, hence the const_cast wherever a const Sid is handed over.
typedef std::vector<BYTE> Sid;

// Keeps the entries without INHERITED_ACE, in their list order: those set on the object itself. A
// list of a denial with flags 0 and a grant with INHERITED_ACE gives back just the denial.
std::vector<Entry> Explicit(const std::vector<Entry>& inEntries)
{
    std::vector<Entry> result;
    for (const Entry& entry : inEntries)
        if (!(entry.Flags & INHERITED_ACE))
            result.push_back(entry);
    return result;
}

// The security of an object, read as the file-system operations read it.
struct Security {
    // The result goes into Error instead of being asserted on, since a test may expect the read to
    // be refused. The pointers mean something just when Error is ERROR_SUCCESS.
    explicit Security(const std::u16string& inPath)
    {
        Error = GetNamedSecurityInfoW(inPath.c_str(), SE_FILE_OBJECT,
                                      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                          DACL_SECURITY_INFORMATION,
                                      &Owner, &Group, &Dacl, nullptr, &Descriptor);
    }
    // The descriptor is one block that also holds the owner, the group and the list, so this call
    // frees them together. After a refused read it is still null, which LocalFree accepts.
    ~Security() { LocalFree(Descriptor); }
    // A copy would free the same descriptor a second time.
    Security(const Security&) = delete;
    Security& operator=(const Security&) = delete;

    std::vector<Entry> Entries() const { return EntriesOf(Dacl); }
    // Asks what the list grants the trustee, whoever the caller is. The trustee structure holds a
    // pointer to the bytes of inTrustee, not a copy, so those bytes must outlive the query.
    ACCESS_MASK RightsOf(const Sid& inTrustee) const
    {
        TRUSTEE_W trustee;
        BuildTrusteeWithSidW(&trustee, const_cast<BYTE*>(inTrustee.data()));
        ACCESS_MASK rights = 0;
        // ASSERT_EQ returns without a value and so cannot stand in a function that returns one. A
        // failure is recorded and the test goes on.
        EXPECT_EQ(GetEffectiveRightsFromAclW(Dacl, &trustee, &rights), DWORD(ERROR_SUCCESS));
        return rights;
    }
    // The caller's own access check.
    bool CallerMay(DWORD inRight) const { return SecurityTestSupport::CallerMay(Descriptor, inRight); }

    DWORD Error;
    // Points into Descriptor, as Group and Dacl do, and is valid no longer than this object.
    PSID Owner = nullptr;
    PSID Group = nullptr;
    // Null after a successful read means a null list, which grants everyone everything. An empty
    // list is a different thing: a non-null pointer that grants nothing.
    PACL Dacl = nullptr;
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
};

// Sets one trustee's entries as the file-system operations do: a SET_ACCESS
// entry granting, a DENY_ACCESS entry refusing, merged into the current list.
DWORD SetEntries(const std::u16string& inPath, const Sid& inTrustee, DWORD inGrant, DWORD inDeny, DWORD inInheritance)
{
    // Points into descriptor, which therefore has to stay allocated until the old list has been
    // merged.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD error = GetNamedSecurityInfoW(inPath.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                        &dacl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS)
        return error;
    // Room for one grant and one denial; count tells how many of the two are filled.
    EXPLICIT_ACCESS_W entries[2] = {};
    ULONG count = 0;
    // SET_ACCESS replaces what the list itself held for the trustee, while DENY_ACCESS adds a
    // denial. A grant without a denial therefore also lifts an earlier denial, which the read-only
    // test relies on when it grants writing again.
    for (const auto& request : {std::make_pair(SET_ACCESS, inGrant), std::make_pair(DENY_ACCESS, inDeny)}) {
        // A mask of 0 asks for nothing and takes no slot: with inGrant = cRead and inDeny = 0,
        // count ends at 1.
        if (!request.second)
            continue;
        EXPLICIT_ACCESS_W& entry = entries[count++];
        entry.grfAccessPermissions = request.second;
        entry.grfAccessMode = request.first;
        entry.grfInheritance = inInheritance;
        // The entry refers to the bytes of inTrustee, which the caller keeps alive throughout.
        BuildTrusteeWithSidW(&entry.Trustee, const_cast<BYTE*>(inTrustee.data()));
    }
    PACL newDacl = nullptr;
    // The merged list is a new allocation, separate from the old one, and has the object's own
    // denials ahead of its grants.
    error = SetEntriesInAclW(count, entries, dacl, &newDacl);
    // Without PROTECTED_DACL_SECURITY_INFORMATION the object goes on inheriting from its folder.
    if (error == ERROR_SUCCESS)
        error = SetNamedSecurityInfoW(const_cast<LPWSTR>(inPath.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, newDacl, nullptr);
    // newDacl is still null if the merge failed, and LocalFree accepts that, so success and
    // failure share this way out.
    LocalFree(newDacl);
    LocalFree(descriptor);
    return error;
}

// The deny mask of "read only": what writing and executing need beyond reading.
const DWORD cReadOnlyDeny = (cWrite | cExecute) & ~cRead;

// Tells whether the file opens with exactly the access asked for. Reading and writing are both
// shared, so that this handle gets along with others that read or write. With OPEN_EXISTING the
// file's own list is put to the test, with CREATE_NEW the folder's.
bool Opens(const std::u16string& inPath, DWORD inAccess, DWORD inDisposition = OPEN_EXISTING, DWORD* outError = nullptr)
{
    File file(inPath, inAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, inDisposition);
    // Written on success as well as on failure, so a caller may reuse one variable for several
    // attempts.
    if (outError)
        *outError = file.Error();
    return file.IsOpen();
}

// Makes the file, which must be new; gives its path.
std::u16string MakeNewFile(const std::u16string& inPath)
{
    // CREATE_NEW fails if the name is taken, so a file left over with another list cannot slip
    // into a test.
    File file(inPath, GENERIC_WRITE, 0, CREATE_NEW);
    // EXPECT rather than ASSERT, because the function returns a value.
    EXPECT_TRUE(file.IsOpen()) << file.Error();
    return inPath;
}

// Passes no security attributes, so the new folder's list comes from its parent by inheritance.
// The parent must exist: CreateDirectoryW makes just the last part of the path.
std::u16string MakeFolder(const std::u16string& inPath)
{
    EXPECT_TRUE(CreateDirectoryW(inPath.c_str(), nullptr));
    return inPath;
}

}  // namespace

TEST(Win32ShimSecurityFiles, ANewFileBelongsToItsMakerAndInheritsItsList)
{
    AdministratorSetting notAdministrator(false);  // rights through Administrators would hide the owner's
    const std::u16string file = MakeNewFile(TestFolder() + u"\\new.txt");
    Security security(file);
    // Stops here on failure, since the owner and the list would not be set.
    ASSERT_EQ(security.Error, DWORD(ERROR_SUCCESS));
    const Sid user = ProcessUserSid();
    EXPECT_TRUE(EqualSid(security.Owner, const_cast<BYTE*>(user.data())));
    // The built-in Users group.
    EXPECT_EQ(SidText(security.Group), u"S-1-5-32-545");
    const std::vector<Entry> entries = security.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_TRUE(Explicit(entries).empty());  // all from the folders above
    // The creator owner's full control became the owner's.
    const Entry ownerEntry = {ACCESS_ALLOWED_ACE_TYPE, INHERITED_ACE, 0x1F01FF, SidText(user.data())};
    // The match covers type, flags, mask and trustee together. The flags must be INHERITED_ACE
    // alone: a file has nothing below it, so the folder's own inheritance flags do not carry over.
    EXPECT_NE(std::find(entries.begin(), entries.end(), ownerEntry), entries.end());
    EXPECT_EQ(security.RightsOf(user), DWORD(0x1F01FF));
    // Everyone has no rights of its own, while Authenticated Users may read and execute. A list
    // that mixed up the two groups would fail on one of these lines.
    EXPECT_EQ(security.RightsOf(SidOf(u"S-1-1-0")), 0u);
    EXPECT_EQ(security.RightsOf(SidOf(u"S-1-5-11")), DWORD(cRead | cExecute));
    for (DWORD right : {GENERIC_READ, GENERIC_WRITE, GENERIC_EXECUTE})
        EXPECT_TRUE(security.CallerMay(right));
    BOOL owner = FALSE;
    // A null token stands for the caller's own, so this asks whether the caller holds the owner's
    // identifier.
    EXPECT_TRUE(CheckTokenMembership(nullptr, security.Owner, &owner));
    EXPECT_TRUE(owner);
}

TEST(Win32ShimSecurityFiles, ReadingSecurityFailsAsWindowsDoes)
{
    const std::u16string folder = TestFolder();
    const std::u16string file = MakeNewFile(folder + u"\\a.txt");
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    // Each case spoils one thing about a read that would otherwise work. A missing last name gives
    // ERROR_FILE_NOT_FOUND, a missing folder before it ERROR_PATH_NOT_FOUND. A SACL needs a
    // privilege of its own. Asking for the list without a place for the descriptor is refused, as
    // the caller would have nothing to free.
    const struct {
        std::u16string Path;
        SE_OBJECT_TYPE Type;
        SECURITY_INFORMATION What;
        bool WithDescriptor;
        DWORD Error;
    } cases[] = {
        {folder + u"\\missing.txt", SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, true, ERROR_FILE_NOT_FOUND},
        {folder + u"\\no\\such.txt", SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, true, ERROR_PATH_NOT_FOUND},
        {file, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, true, ERROR_INVALID_PARAMETER},
        {file, SE_FILE_OBJECT, SACL_SECURITY_INFORMATION, true, ERROR_PRIVILEGE_NOT_HELD},
        {file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, false, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetNamedSecurityInfoW(c.Path.c_str(), c.Type, c.What, nullptr, nullptr, &dacl, nullptr,
                                        c.WithDescriptor ? &descriptor : nullptr),
                  c.Error)
            << Win32Shim::ToUtf8(c.Path);
        // The variable is shared by the cases, so it must stay null after every failure. That also
        // means there is nothing to free.
        EXPECT_EQ(descriptor, nullptr);
    }
}

TEST(Win32ShimSecurityFiles, ReadOnlyForTheOwnerDeniesWritingUntilGrantedAgain)
{
    const std::u16string file = MakeNewFile(TestFolder() + u"\\report.pdf");
    const Sid owner = ProcessUserSid();
    // The two masks do not overlap, because cReadOnlyDeny leaves out the bits of cRead. A denial
    // of a shared bit would take part of reading away too.
    ASSERT_EQ(SetEntries(file, owner, cRead, cReadOnlyDeny, NO_INHERITANCE), DWORD(ERROR_SUCCESS));
    {
        Security security(file);
        ASSERT_EQ(security.Error, DWORD(ERROR_SUCCESS));
        // The denial comes first. Flags are 0 because the entries are neither inherited nor passed
        // on.
        const std::vector<Entry> expected = {
            {ACCESS_DENIED_ACE_TYPE, 0, cReadOnlyDeny, SidText(owner.data())},
            {ACCESS_ALLOWED_ACE_TYPE, 0, cRead, SidText(owner.data())},
        };
        EXPECT_EQ(Explicit(security.Entries()), expected);
        // Any bits that cWrite or cExecute share with cRead stay granted, so the checks below ask
        // that the whole mask is no longer there, not that none of it is.
        const ACCESS_MASK rights = security.RightsOf(owner);
        EXPECT_EQ(rights & cRead, cRead);
        EXPECT_NE(rights & cWrite, cWrite);
        EXPECT_NE(rights & cExecute, cExecute);
        EXPECT_TRUE(security.CallerMay(GENERIC_READ));
        EXPECT_FALSE(security.CallerMay(GENERIC_WRITE));
        EXPECT_FALSE(security.CallerMay(GENERIC_EXECUTE));
    }
    // The layer holds to the list although the tests run as root.
    DWORD error = 0;
    EXPECT_TRUE(Opens(file, GENERIC_READ));
    // These dispositions can all meet an existing file. CREATE_ALWAYS would also empty it, so it
    // has to be refused just like a plain open.
    for (DWORD disposition : {DWORD(OPEN_EXISTING), DWORD(OPEN_ALWAYS), DWORD(CREATE_ALWAYS)}) {
        EXPECT_FALSE(Opens(file, GENERIC_WRITE, disposition, &error)) << disposition;
        EXPECT_EQ(error, DWORD(ERROR_ACCESS_DENIED));
    }
    // Deleting is refused by the file's list but allowed by its folder's
    // right to delete what it holds, as on Windows.
    EXPECT_TRUE(Opens(file, DELETE));

    // The owner may still change the list: all three rights again.
    ASSERT_EQ(SetEntries(file, owner, cRead | cWrite | cExecute, 0, NO_INHERITANCE), DWORD(ERROR_SUCCESS));
    // Read afresh, since a Security shows the list as it was when constructed. One entry must be
    // left: a denial that survived would still stop the open for writing below.
    Security security(file);
    const std::vector<Entry> expected = {
        {ACCESS_ALLOWED_ACE_TYPE, 0, cRead | cWrite | cExecute, SidText(owner.data())}};
    EXPECT_EQ(Explicit(security.Entries()), expected);
    EXPECT_TRUE(Opens(file, GENERIC_READ | GENERIC_WRITE));
}

TEST(Win32ShimSecurityFiles, EveryoneGetsEntriesOfItsOwn)
{
    const std::u16string file = MakeNewFile(TestFolder() + u"\\shared.txt");
    const Sid world = SidOf(u"S-1-1-0");
    ASSERT_EQ(SetEntries(file, ProcessUserSid(), cRead, cReadOnlyDeny, NO_INHERITANCE), DWORD(ERROR_SUCCESS));
    // SetEntries starts from the current list, and SET_ACCESS replaces the entries of its own
    // trustee, so the user's pair from the call before stays.
    ASSERT_EQ(SetEntries(file, world, cRead, cReadOnlyDeny, NO_INHERITANCE), DWORD(ERROR_SUCCESS));
    Security security(file);
    // A denial and a grant for each of the two trustees.
    EXPECT_EQ(Explicit(security.Entries()).size(), 4u);
    EXPECT_EQ(security.RightsOf(world), cRead);
    // Another account is one of Everyone: the deny entry binds it before its own full control.
    EXPECT_NE(security.RightsOf(SidOf(u"S-1-5-18")) & cWrite, cWrite);
}

TEST(Win32ShimSecurityFiles, AFoldersEntriesHoldForEverythingBelowIt)
{
    const std::u16string folder = MakeFolder(TestFolder() + u"\\F");
    const std::u16string file = MakeNewFile(folder + u"\\a.txt");
    const std::u16string sub = MakeFolder(folder + u"\\sub");
    const std::u16string deep = MakeNewFile(sub + u"\\b.txt");
    const Sid user = ProcessUserSid();
    // Set after the files and the subfolder were made, so the entries have to reach objects that
    // already exist. The deny mask leaves out the bits of reading and executing, which are granted
    // by the same call.
    ASSERT_EQ(SetEntries(folder, user, cRead | cExecute, cWrite & ~(cRead | cExecute),
                         SUB_CONTAINERS_AND_OBJECTS_INHERIT),
              DWORD(ERROR_SUCCESS));

    {
        Security security(folder);
        // Both inheritance flags and nothing more: without INHERIT_ONLY_ACE the entries bind the
        // folder itself as well, which the CREATE_NEW attempt further down depends on.
        for (const Entry& entry : Explicit(security.Entries()))
            EXPECT_EQ(entry.Flags, BYTE(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) << entry;
    }
    // One file lies directly in the folder and one a level deeper, so the entries must pass
    // through the subfolder too.
    for (const std::u16string& below : {file, deep}) {
        Security security(below);
        const std::vector<Entry> entries = security.Entries();
        // Guards the access to entries[0] below.
        ASSERT_GE(entries.size(), 2u);
        EXPECT_TRUE(Explicit(entries).empty());
        // The inherited denial leads the list, ahead of the grants it has to override.
        EXPECT_EQ(entries[0], (Entry{ACCESS_DENIED_ACE_TYPE, INHERITED_ACE, cWrite & ~(cRead | cExecute),
                                     SidText(user.data())}));
        EXPECT_FALSE(security.CallerMay(GENERIC_WRITE));
        EXPECT_TRUE(Opens(below, GENERIC_READ));
        EXPECT_FALSE(Opens(below, GENERIC_WRITE));
    }
    // Adding a file to the folder is writing to it.
    DWORD error = 0;
    EXPECT_FALSE(Opens(folder + u"\\new.txt", GENERIC_WRITE, CREATE_NEW, &error));
    EXPECT_EQ(error, DWORD(ERROR_ACCESS_DENIED));
    // The denial covers writing, so a reader still learns that the name does not exist.
    EXPECT_FALSE(Opens(folder + u"\\missing.txt", GENERIC_READ, OPEN_EXISTING, &error));
    EXPECT_EQ(error, DWORD(ERROR_FILE_NOT_FOUND));

    // A protected list inherits nothing.
    EXPLICIT_ACCESS_W grant = {};
    grant.grfAccessPermissions = 0x1F01FF;
    grant.grfAccessMode = SET_ACCESS;
    BuildTrusteeWithSidW(&grant.Trustee, const_cast<BYTE*>(user.data()));
    PACL own = nullptr;
    // With no old list to merge into, the result holds this one grant.
    ASSERT_EQ(SetEntriesInAclW(1, &grant, nullptr, &own), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(SetNamedSecurityInfoW(const_cast<LPWSTR>(deep.c_str()), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    own, nullptr),
              DWORD(ERROR_SUCCESS));
    LocalFree(own);
    Security security(deep);
    // The denial inherited from the folder is gone, which leaves the list's own grant.
    EXPECT_EQ(security.Entries().size(), 1u);
    EXPECT_TRUE(Opens(deep, GENERIC_WRITE));
    // The protection concerns one file; its neighbour in the folder stays bound by the inherited
    // denial.
    EXPECT_FALSE(Opens(file, GENERIC_WRITE));
}

TEST(Win32ShimSecurityFiles, CopyingAListCopiesOnlyTheSourcesOwnEntries)
{
    const std::u16string folder = TestFolder();
    const std::u16string source = MakeNewFile(folder + u"\\source.txt");
    const std::u16string target = MakeNewFile(folder + u"\\target.txt");
    ASSERT_EQ(SetEntries(source, SidOf(u"S-1-1-0"), cRead, 0, NO_INHERITANCE), DWORD(ERROR_SUCCESS));

    std::vector<Entry> targetInherited;
    {
        // The scope frees this reading before the target's list is changed.
        Security before(target);
        targetInherited = before.Entries();
    }
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(source.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                    nullptr, &descriptor),
              DWORD(ERROR_SUCCESS));
    // Hands over the whole list as read, inherited entries included. These must not become entries
    // of the target's own, or its list would hold them next to those it inherits itself.
    ASSERT_EQ(SetNamedSecurityInfoW(const_cast<LPWSTR>(target.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, dacl, nullptr),
              DWORD(ERROR_SUCCESS));
    // Has to come before LocalFree, because dacl points into descriptor.
    const std::vector<Entry> sourceEntries = EntriesOf(dacl);
    LocalFree(descriptor);

    Security after(target);
    // A list has the object's own entries first and the inherited ones after them. The source
    // contributes the first part, the target's folder the second.
    std::vector<Entry> expected = Explicit(sourceEntries);
    expected.insert(expected.end(), targetInherited.begin(), targetInherited.end());
    EXPECT_EQ(after.Entries(), expected);
}

// Runs in a process of its own, started by the next test, and answers by exit code: 0 if the list
// holds, 1 if it cannot be read or lacks its two entries, 2 if writing is allowed or fails with
// another error.
G_TEST_CHILD(CheckStoredList)
{
    const std::u16string file = Win32Shim::ToUtf16(inArguments.at(0));
    Security security(file);
    if (security.Error != ERROR_SUCCESS || Explicit(security.Entries()).size() != 2)
        return 1;
    File writer(file, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
    return !writer.IsOpen() && writer.Error() == ERROR_ACCESS_DENIED ? 0 : 2;
}

TEST(Win32ShimSecurityFiles, StoredListsHoldInOtherProcesses)
{
    const std::u16string file = MakeNewFile(TestFolder() + u"\\kept.txt");
    ASSERT_EQ(SetEntries(file, ProcessUserSid(), cRead, cReadOnlyDeny, NO_INHERITANCE), DWORD(ERROR_SUCCESS));
    // The child gets nothing but the path, so it has to find the list where it outlives this
    // process's memory.
    EXPECT_EQ(GTestSupport::RunChild("CheckStoredList", {Win32Shim::ToUtf8(file)}), 0);
}

TEST(Win32ShimSecurityFiles, ANullListOpensTheObjectAndWhatLiesBelow)
{
    const std::u16string folder = MakeFolder(TestFolder() + u"\\open");
    const std::u16string file = MakeNewFile(folder + u"\\a.txt");
    ASSERT_EQ(SetEntries(file, ProcessUserSid(), cRead, cReadOnlyDeny, NO_INHERITANCE), DWORD(ERROR_SUCCESS));
    // Shows that the denial works before the folder is opened up, so that the later check has
    // something to compare with.
    ASSERT_FALSE(Opens(file, GENERIC_WRITE));
    // The flag together with a null list sets a null list, which grants everything. Without the
    // flag the list would be left alone.
    ASSERT_EQ(SetNamedSecurityInfoW(const_cast<LPWSTR>(folder.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, nullptr, nullptr),
              DWORD(ERROR_SUCCESS));
    {
        Security security(folder);
        EXPECT_EQ(security.Dacl, nullptr);
        EXPECT_TRUE(security.CallerMay(GENERIC_ALL));
    }
    // The file's own deny entry still holds; a new file below is open.
    EXPECT_FALSE(Opens(file, GENERIC_WRITE));
    // The new file has no entries of its own and takes its security from the folder.
    EXPECT_TRUE(Opens(folder + u"\\b.txt", GENERIC_WRITE, CREATE_NEW));
    Security below(folder + u"\\b.txt");
    EXPECT_EQ(below.Dacl, nullptr);
}

TEST(Win32ShimSecurityFiles, SettingSecurityChecksItsArgumentsAndTheCaller)
{
    // Holds for the whole test except inside the two blocks that make the caller an administrator
    // for a few calls.
    AdministratorSetting notAdministrator(false);
    const std::u16string file = MakeNewFile(TestFolder() + u"\\guarded.txt");
    LPWSTR path = const_cast<LPWSTR>(file.c_str());
    Sid other = SidOf(u"S-1-5-21-1-2-3-1500");
    BYTE badAcl[8] = {2, 0, 8, 0, 1, 0, 0, 0};  // one entry that is not there
    EXPECT_EQ(SetNamedSecurityInfoW(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    reinterpret_cast<PACL>(badAcl), nullptr),
              DWORD(ERROR_INVALID_ACL));
    // The flag announces an owner, so a null one is an error and not a request to leave the owner
    // as it is.
    EXPECT_EQ(SetNamedSecurityInfoW(path, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                    nullptr),
              DWORD(ERROR_INVALID_PARAMETER));
    // Only an administrator gives an object away.
    EXPECT_EQ(SetNamedSecurityInfoW(path, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, other.data(), nullptr, nullptr,
                                    nullptr),
              DWORD(ERROR_INVALID_OWNER));
    {
        AdministratorSetting administrator(true);
        // Given away, with a list that lets the caller only read data.
        EXPLICIT_ACCESS_W entry = {};
        entry.grfAccessPermissions = FILE_READ_DATA;
        entry.grfAccessMode = SET_ACCESS;
        const Sid world = SidOf(u"S-1-1-0");
        BuildTrusteeWithSidW(&entry.Trustee, const_cast<BYTE*>(world.data()));
        PACL dacl = nullptr;
        ASSERT_EQ(SetEntriesInAclW(1, &entry, nullptr, &dacl), DWORD(ERROR_SUCCESS));
        // The list is protected, so no inherited grant gives the caller back more than
        // FILE_READ_DATA.
        EXPECT_EQ(SetNamedSecurityInfoW(path, SE_FILE_OBJECT,
                                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                            PROTECTED_DACL_SECURITY_INFORMATION,
                                        other.data(), nullptr, dacl, nullptr),
                  DWORD(ERROR_SUCCESS));
        LocalFree(dacl);
    }
    // No longer the owner, the caller may neither read nor change the security.
    Security security(file);
    EXPECT_EQ(security.Error, DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(SetNamedSecurityInfoW(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                    nullptr),
              DWORD(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(Opens(file, FILE_READ_DATA));
    // An open grants all that is asked or fails. GENERIC_READ also takes in reading attributes and
    // the security, which the list does not grant.
    EXPECT_FALSE(Opens(file, GENERIC_READ));
    // An administrator takes it back; as its owner the caller may change the list again.
    const Sid user = ProcessUserSid();
    {
        AdministratorSetting administrator(true);
        // Changes the owner alone; the list that grants just FILE_READ_DATA stays.
        EXPECT_EQ(SetNamedSecurityInfoW(path, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                        const_cast<BYTE*>(user.data()), nullptr, nullptr, nullptr),
                  DWORD(ERROR_SUCCESS));
    }
    // Nothing in the list grants changing it, so this succeeds by ownership. The null list it sets
    // then allows the open below.
    EXPECT_EQ(SetNamedSecurityInfoW(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                    nullptr),
              DWORD(ERROR_SUCCESS));
    EXPECT_TRUE(Opens(file, GENERIC_READ | GENERIC_WRITE));
}

TEST(Win32ShimSecurityFiles, HandlesNeedTheRightsToReadAndChangeSecurity)
{
    const std::u16string file = MakeNewFile(TestFolder() + u"\\handle.txt");
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    {
        // The caller owns the file and could read its security by path, but a handle carries just
        // the rights it was opened with. This one lacks READ_CONTROL and WRITE_DAC.
        File dataOnly(file, FILE_READ_DATA, FILE_SHARE_READ, OPEN_EXISTING);
        ASSERT_TRUE(dataOnly.IsOpen());
        EXPECT_EQ(GetSecurityInfo(dataOnly.Handle(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                  nullptr, nullptr, &descriptor),
                  DWORD(ERROR_ACCESS_DENIED));
        EXPECT_EQ(SetSecurityInfo(dataOnly.Handle(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  nullptr, nullptr),
                  DWORD(ERROR_ACCESS_DENIED));
    }
    // GENERIC_READ includes READ_CONTROL for files, which covers reading the owner. Changing the
    // list needs WRITE_DAC by name.
    File reader(file, GENERIC_READ | WRITE_DAC, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_TRUE(reader.IsOpen());
    ASSERT_EQ(GetSecurityInfo(reader.Handle(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                              nullptr, &descriptor),
              DWORD(ERROR_SUCCESS));
    const Sid user = ProcessUserSid();
    // Compared before the descriptor is freed, because owner points into it.
    EXPECT_TRUE(EqualSid(owner, const_cast<BYTE*>(user.data())));
    LocalFree(descriptor);

    EXPLICIT_ACCESS_W entry = {};
    entry.grfAccessPermissions = cWrite;
    entry.grfAccessMode = DENY_ACCESS;
    BuildTrusteeWithSidW(&entry.Trustee, const_cast<BYTE*>(user.data()));
    PACL dacl = nullptr;
    // Built from no old list, so the denial is its sole entry.
    ASSERT_EQ(SetEntriesInAclW(1, &entry, nullptr, &dacl), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(SetSecurityInfo(reader.Handle(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl,
                              nullptr),
              DWORD(ERROR_SUCCESS));
    LocalFree(dacl);
    EXPECT_EQ(GetSecurityInfo(reader.Handle(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, &descriptor),
              DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(Opens(file, GENERIC_WRITE));
}

}  // namespace SecurityFilesTests
