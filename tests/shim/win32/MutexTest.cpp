// Named mutexes between real processes: ownership, recursion, abandonment,
// lifetime and namespaces.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <string>
#include <thread>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "KernelTestSupport.h"
#include "SettingsTestSupport.h"
#include "shim/Win32Shim.h"
#include "tests/support/ChildProcess.h"

namespace MutexTests {

using namespace KernelTestSupport;
using namespace SettingsTestSupport;

namespace {

// What a child reports about taking a mutex at once.
enum TryResult { cTaken = 0, cHeldElsewhere = 1, cAbandoned = 2, cNoSuchMutex = 3, cOther = 4 };

// A second thread is needed because the mutex is recursive: a wait by the owning thread would
// succeed and say nothing about whether others are shut out. get() blocks until that thread is
// done, so the result describes the mutex as the caller left it.
DWORD TakeOnOtherThread(HANDLE inMutex, DWORD inMilliseconds = 0)
{
    return std::async(std::launch::async, [=] {
        const DWORD result = WaitForSingleObject(inMutex, inMilliseconds);
        // Both results mean that this thread now owns the mutex. Ending without a release would
        // leave it abandoned and falsify the caller's next check.
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED)
            ReleaseMutex(inMutex);
        return result;
    }).get();
}

// The last error belongs to the thread that made the call, so it is read there and carried back
// with the result; the caller's own GetLastError would show something else.
std::pair<BOOL, DWORD> ReleaseOnOtherThread(HANDLE inMutex)
{
    return std::async(std::launch::async, [=] {
        const BOOL released = ReleaseMutex(inMutex);
        return std::make_pair(released, GetLastError());
    }).get();
}

}  // namespace

// Arguments: mutex name, ready file, then "die" (end at once, holding it),
// "die-on <file>" (end holding it once the file exists) or "hold <file>"
// (release it once the file exists).
G_TEST_CHILD(MutexHolder)
{
    // Creating also opens an existing mutex, so the child works both when the test already has the
    // mutex and when the child is the first to name it. The exit codes 100 to 103 tell which step
    // failed.
    OwnedHandle mutex(CreateMutexW(nullptr, FALSE, Wide(inArguments.at(0)).c_str()));
    if (!mutex)
        return 100;
    const DWORD result = WaitForSingleObject(mutex, INFINITE);
    if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED)
        return 101;
    // Written only once the mutex is owned, so a parent that sees the file can rely on the mutex
    // being held.
    Touch(inArguments.at(1));
    const std::string how = inArguments.at(2);
    if (how == "die")
        _exit(0);  // holding the mutex, its handle never closed
    // The fourth argument is read only here, since "die" comes with three and at(3) would throw.
    if (!WaitForFile(inArguments.at(3)))
        return 102;
    if (how == "die-on")
        _exit(0);
    return ReleaseMutex(mutex) ? 0 : 103;
}

// Tries to take the named mutex at once (a TryResult), and releases it again.
G_TEST_CHILD(MutexTryTake)
{
    // Opens and never creates, as creating would hide that the mutex is missing. It asks for two
    // rights: SYNCHRONIZE for the wait and MUTEX_MODIFY_STATE for the release.
    OwnedHandle mutex(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, Wide(inArguments.at(0)).c_str()));
    if (!mutex)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? cNoSuchMutex : cOther;
    switch (WaitForSingleObject(mutex, 0)) {
    case WAIT_OBJECT_0:
        ReleaseMutex(mutex);
        return cTaken;
    case WAIT_ABANDONED:
        ReleaseMutex(mutex);
        return cAbandoned;
    case WAIT_TIMEOUT:
        return cHeldElsewhere;
    default:
        return cOther;
    }
}

// Creates the named mutex and ends without closing it.
G_TEST_CHILD(MutexCreateAndExit)
{
    // The handle is dropped on purpose; _exit then ends the process without cleanup, so releasing
    // it is left to the layer.
    if (!CreateMutexW(nullptr, FALSE, Wide(inArguments.at(0)).c_str()))
        return 100;
    _exit(0);
}

TEST(Win32ShimNamedMutex, CreatingAnExistingNameGivesTheSameMutexAndAlreadyExists)
{
    const std::u16string name = Wide("Global\\" + UniqueName("Same"));
    OwnedHandle first(CreateMutexW(nullptr, FALSE, name.c_str()));
    ASSERT_TRUE(first);
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetLastError());
    OwnedHandle second(CreateMutexW(nullptr, TRUE, name.c_str()));
    ASSERT_TRUE(second);
    EXPECT_EQ(DWORD(ERROR_ALREADY_EXISTS), GetLastError());
    // Two handles, one mutex: the checks below take it through one and see the effect through the
    // other.
    EXPECT_NE(HANDLE(first), HANDLE(second));

    // bInitialOwner was ignored for the existing mutex: nobody owns it.
    EXPECT_EQ(WAIT_OBJECT_0, TakeOnOtherThread(second));
    // Ownership lies with the thread and the mutex, not with the handle, so taking it through
    // first makes a wait on second time out elsewhere.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(first, 0));
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), TakeOnOtherThread(second));
    EXPECT_TRUE(ReleaseMutex(second));  // the owner releases through either handle
    EXPECT_EQ(WAIT_OBJECT_0, TakeOnOtherThread(first));
}

TEST(Win32ShimNamedMutex, IsRecursivePerThreadAndReleasedOnlyByItsOwner)
{
    OwnedHandle mutex(CreateMutexW(nullptr, TRUE, Wide("Local\\" + UniqueName("Recursive")).c_str()));
    ASSERT_TRUE(mutex);
    // The initial ownership counts as one and this wait makes it two. The first release below
    // leaves one, so another thread still times out; the second leaves zero, and a third fails
    // because the thread no longer owns anything.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(mutex, INFINITE));  // owned twice now

    // A refused release must leave the count alone; the two successful releases that follow depend
    // on it.
    const auto foreign = ReleaseOnOtherThread(mutex);
    EXPECT_FALSE(foreign.first);
    EXPECT_EQ(DWORD(ERROR_NOT_OWNER), foreign.second);

    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), TakeOnOtherThread(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(DWORD(ERROR_NOT_OWNER), GetLastError());
    EXPECT_EQ(WAIT_OBJECT_0, TakeOnOtherThread(mutex));
}

TEST(Win32ShimNamedMutex, ExcludesOtherProcessesUntilReleased)
{
    const std::string name = "Global\\" + UniqueName("Exclusion");
    OwnedHandle mutex(CreateMutexW(nullptr, FALSE, Wide(name).c_str()));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(mutex, INFINITE));
    EXPECT_EQ(cHeldElsewhere, GTestSupport::RunChild("MutexTryTake", {name}));
    ASSERT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(cTaken, GTestSupport::RunChild("MutexTryTake", {name}));

    // Held by another process: waits time out until it releases.
    const std::string ready = SignalPath(UniqueName("ready")), release = SignalPath(UniqueName("release"));
    // StartChild returns while the child is running, which lets this process test the mutex
    // against a live owner; RunChild above gives the exit code and so waits for the end.
    const pid_t holder = GTestSupport::StartChild("MutexHolder", {name, ready, "hold", release});
    // Without this the parent could reach the mutex before the child has taken it, and the waits
    // would not time out.
    ASSERT_TRUE(WaitForFile(ready));
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(mutex, 0));
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(mutex, 30));
    Touch(release);
    // The result must be WAIT_OBJECT_0 and not WAIT_ABANDONED: the child releases the mutex before
    // it ends.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(mutex, INFINITE));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(0, GTestSupport::WaitChild(holder));
}

TEST(Win32ShimNamedMutex, AMutexLeftByADeadOwnerIsAcquiredAsAbandoned)
{
    const std::string name = "Global\\" + UniqueName("Abandoned");
    OwnedHandle mutex(CreateMutexW(nullptr, FALSE, Wide(name).c_str()));
    ASSERT_TRUE(mutex);
    // The handle open in this process keeps the mutex alive past the child's death. Without it the
    // mutex would vanish with its owner and there would be nothing to report as abandoned.
    ASSERT_EQ(0, GTestSupport::RunChild("MutexHolder", {name, SignalPath(UniqueName("ready")), "die"}));

    EXPECT_EQ(DWORD(WAIT_ABANDONED), WaitForSingleObject(mutex, INFINITE));
    // Abandoned counts as acquired: this process owns it now.
    EXPECT_EQ(cHeldElsewhere, GTestSupport::RunChild("MutexTryTake", {name}));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(mutex, 0));  // an ordinary mutex again
    EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(Win32ShimNamedMutex, AWaiterIsWokenWithAbandonedWhenTheOwnerDies)
{
    const std::string name = "Global\\" + UniqueName("Woken");
    OwnedHandle mutex(CreateMutexW(nullptr, FALSE, Wide(name).c_str()));
    const std::string ready = SignalPath(UniqueName("ready")), die = SignalPath(UniqueName("die"));
    const pid_t holder = GTestSupport::StartChild("MutexHolder", {name, ready, "die-on", die});
    ASSERT_TRUE(WaitForFile(ready));
    // The waiter may or may not be blocked already when the die file appears. Either order gives
    // WAIT_ABANDONED, so the test needs no delay.
    auto waiter = std::async(std::launch::async, [&] {
        const DWORD result = WaitForSingleObject(mutex, INFINITE);
        // Released on the thread that acquired it, as no other thread may do so.
        ReleaseMutex(mutex);
        return result;
    });
    Touch(die);
    EXPECT_EQ(DWORD(WAIT_ABANDONED), waiter.get());
    EXPECT_EQ(0, GTestSupport::WaitChild(holder));
}

TEST(Win32ShimNamedMutex, AMutexLeftByAnEndedThreadIsAcquiredAsAbandoned)
{
    OwnedHandle mutex(CreateMutexW(nullptr, FALSE, nullptr));
    // The thread ends owning the mutex, and join makes sure it has ended before the next wait. The
    // mutex has no name, so abandonment is not tied to named ones.
    std::thread([&] { WaitForSingleObject(mutex, INFINITE); }).join();
    EXPECT_EQ(DWORD(WAIT_ABANDONED), WaitForSingleObject(mutex, 0));
    EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(Win32ShimNamedMutex, LivesOnlyWhileAProcessHoldsIt)
{
    const std::string name = "Global\\" + UniqueName("Life");
    OwnedHandle missing(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, Wide(name).c_str()));
    EXPECT_FALSE(missing);
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());

    // A plain HANDLE, because the test has to close it at an exact point between the two children.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, Wide(name).c_str());
    EXPECT_EQ(cTaken, GTestSupport::RunChild("MutexTryTake", {name}));
    CloseHandle(mutex);
    // Closing the last handle removed the name, so the child that could take the mutex a moment
    // ago now finds none.
    EXPECT_EQ(cNoSuchMutex, GTestSupport::RunChild("MutexTryTake", {name}));

    // A process that ended without closing its handle holds nothing: the
    // mutex is gone, and the same name makes a new, free mutex.
    ASSERT_EQ(0, GTestSupport::RunChild("MutexCreateAndExit", {name}));
    EXPECT_FALSE(OwnedHandle(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, Wide(name).c_str())));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());

    const std::string held = "Global\\" + UniqueName("Held");
    // Here no other process has the mutex open when its owner dies, so it disappears instead of
    // being abandoned. The mutex made next is therefore new and its first wait gives
    // WAIT_OBJECT_0.
    ASSERT_EQ(0, GTestSupport::RunChild("MutexHolder", {held, SignalPath(UniqueName("ready")), "die"}));
    OwnedHandle fresh(CreateMutexW(nullptr, FALSE, Wide(held).c_str()));
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetLastError());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(fresh, 0));
    EXPECT_TRUE(ReleaseMutex(fresh));
}

TEST(Win32ShimNamedMutex, NamespacesAndCaseTellNamesApart)
{
    SettingsScope scope;
    Win32Shim::Settings settings = scope.Saved();
    // With session 1, a bare name, "Local\" and "Session\1\" all lead to the same namespace, while
    // "Session\2\" leads to another. Session 0 shares its names with "Global\". The table depends
    // on this number.
    settings.SessionId = 1;
    Win32Shim::SetSettings(settings);
    const struct {
        const char* First;
        const char* Second;
        bool Same;
    } cases[] = {
        {"Global\\%", "%", false},          {"Local\\%", "%", true},
        {"Session\\1\\%", "%", true},       {"Session\\2\\%", "%", false},
        {"Session\\0\\%", "Global\\%", true}, {"global\\%", "Global\\%", true},
        {"%", "%x", false},
    };
    for (const auto& c : cases) {
        // A new leaf for each row, so a mutex of one row cannot be mistaken for that of another.
        const std::string leaf = UniqueName("Space");
        // Puts the leaf in place of the percent sign: "Session\1\%" becomes "Session\1\" plus the
        // leaf, and "%x" the leaf plus an x. The pattern is taken by value because replace changes
        // it.
        auto named = [&](std::string inPattern) { return Wide(inPattern.replace(inPattern.find('%'), 1, leaf)); };
        OwnedHandle first(CreateMutexW(nullptr, FALSE, named(c.First).c_str()));
        ASSERT_TRUE(first) << c.First;
        // first is still open at this point, which is what makes ERROR_ALREADY_EXISTS possible
        // when both names mean the same mutex.
        OwnedHandle second(CreateMutexW(nullptr, FALSE, named(c.Second).c_str()));
        ASSERT_TRUE(second) << c.Second;
        EXPECT_EQ(c.Same ? DWORD(ERROR_ALREADY_EXISTS) : DWORD(ERROR_SUCCESS), GetLastError())
            << c.First << " and " << c.Second;
    }
}

TEST(Win32ShimNamedMutex, BadNamesAndHandlesFail)
{
    // A backslash is allowed only after a known prefix: an unknown folder, a session that is no
    // number and a session without a name after it are bad paths. A prefix with nothing behind it
    // is a bad name, and a name of MAX_PATH + 1 characters is too long.
    const struct {
        std::u16string Name;
        DWORD Error;
    } cases[] = {
        {u"Folder\\Name", ERROR_PATH_NOT_FOUND},
        {u"Session\\x\\Name", ERROR_PATH_NOT_FOUND},
        {u"Session\\1", ERROR_PATH_NOT_FOUND},
        {u"Global\\", ERROR_INVALID_NAME},
        {std::u16string(MAX_PATH + 1, u'n'), ERROR_FILENAME_EXCED_RANGE},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(CreateMutexW(nullptr, FALSE, c.Name.c_str()));
        EXPECT_EQ(c.Error, GetLastError()) << Win32Shim::ToUtf8(c.Name);
    }
    EXPECT_FALSE(ReleaseMutex(reinterpret_cast<HANDLE>(4000)));
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());

    // A mapping and a mutex cannot share a name.
    const std::u16string name = Wide("Global\\" + UniqueName("Kind"));
    // Stays open through the next checks, since the name is taken only while the mapping exists.
    OwnedHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, name.c_str()));
    ASSERT_TRUE(mapping);
    EXPECT_FALSE(CreateMutexW(nullptr, FALSE, name.c_str()));
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
    // The name does exist, only as another kind of object, so the error is an invalid handle and
    // not a missing file.
    EXPECT_FALSE(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());

    // Waiting needs the right to synchronise.
    OwnedHandle mutex(CreateMutexA(nullptr, FALSE, "Global\\AnsiNamedMutex"));
    // Rights belong to each handle, so this one may release but not wait, although the mutex is
    // free. Opening it by the wide name also shows that the ANSI call made the same name.
    OwnedHandle modifyOnly(OpenMutexW(MUTEX_MODIFY_STATE, FALSE, u"Global\\AnsiNamedMutex"));
    ASSERT_TRUE(modifyOnly);
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(modifyOnly, 0));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
}

TEST(Win32ShimNamedMutex, LayersInDifferentRootsNeverShareAMutex)
{
    const std::u16string name = Wide("Global\\" + UniqueName("Root"));
    // Kept open while the root changes, so a failure to open it below comes from the other root
    // and not from the mutex having gone.
    OwnedHandle here(CreateMutexW(nullptr, FALSE, name.c_str()));
    ASSERT_TRUE(here);
    SettingsScope scope;
    Win32Shim::Settings other = scope.Saved();
    other.RootFolder += "/other-root";
    Win32Shim::SetSettings(other);
    EXPECT_FALSE(OwnedHandle(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str())));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
    OwnedHandle there(CreateMutexW(nullptr, FALSE, name.c_str()));
    EXPECT_TRUE(there);
    // Success instead of ERROR_ALREADY_EXISTS proves that a second mutex was made while the first,
    // of the same name, still exists.
    EXPECT_EQ(DWORD(ERROR_SUCCESS), GetLastError());
}

TEST(Win32ShimNamedMutex, TheSecurityDescriptorDecidesWhoMayOpenIt)
{
    // In the descriptor strings A allows, GA is full access, SY is the local system and AU the
    // authenticated users. The test does not switch users; it reads the access list back from the
    // mutex and looks for an entry for authenticated users.
    PSECURITY_DESCRIPTOR authenticatedUsers = nullptr, systemOnly = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:(A;;GA;;;SY)(A;;GA;;;AU)", SDDL_REVISION_1,
                                                                     &authenticatedUsers, nullptr));
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:(A;;GA;;;SY)", SDDL_REVISION_1, &systemOnly,
                                                                     nullptr));
    SECURITY_DESCRIPTOR nullList;
    InitializeSecurityDescriptor(&nullList, SECURITY_DESCRIPTOR_REVISION);
    // A list that is present but null grants access to everyone, unlike an empty list, which
    // grants it to nobody. The table therefore expects an entry for all users in this case.
    SetSecurityDescriptorDacl(&nullList, TRUE, nullptr, FALSE);
    const struct {
        PSECURITY_DESCRIPTOR Descriptor;
        bool EveryUser;
    } cases[] = {{nullptr, false}, {authenticatedUsers, true}, {systemOnly, false}, {&nullList, true}};
    PSID users = nullptr;
    // S-1-5-11 is the identifier of the authenticated users, the same group that AU names above.
    ASSERT_TRUE(ConvertStringSidToSidW(u"S-1-5-11", &users));
    for (const auto& c : cases) {
        const std::string leaf = UniqueName("Modes");
        SECURITY_ATTRIBUTES attributes{sizeof(attributes), c.Descriptor, FALSE};
        // The null row passes no attributes at all and so tests the default, which must not let
        // every user in.
        OwnedHandle mutex(CreateMutexW(c.Descriptor ? &attributes : nullptr, FALSE, Wide("Global\\" + leaf).c_str()));
        ASSERT_TRUE(mutex);
        PACL list = nullptr;
        PSECURITY_DESCRIPTOR read = nullptr;
        // list points into the block returned in read, so it is not freed itself and may be used
        // only until read is freed after the loop.
        ASSERT_EQ(DWORD(ERROR_SUCCESS), GetSecurityInfo(mutex.Get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION,
                                                        nullptr, nullptr, &list, nullptr, &read));
        bool everyUser = false;
        for (DWORD i = 0; i < list->AceCount; ++i) {
            void* entry = nullptr;
            // The identifier starts inside the entry at SidStart, so its address is what EqualSid
            // compares. Once a match is found the value stays true, whatever entries follow.
            everyUser = everyUser || (GetAce(list, i, &entry) &&
                                      EqualSid(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart, users));
        }
        LocalFree(read);
        EXPECT_EQ(c.EveryUser, everyUser) << leaf;
    }
    // The conversion calls allocate these three blocks and leave them to the caller to free;
    // nullList is on the stack and needs no such call.
    LocalFree(users);
    LocalFree(authenticatedUsers);
    LocalFree(systemOnly);
}

}  // namespace MutexTests
