// Tests with several Linux users on one machine of the Windows layer: a test
// run by root (as in CI) starts children that become other users; anywhere
// else such a test is skipped with the reason WhyNoOtherUsers gives.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/HeldFolder.h"
#include "tests/support/TestRoot.h"

namespace GTestSupport {

// Users without accounts, each with a group of the same number.
constexpr uid_t cFirstOtherUser = 65533;
constexpr uid_t cSecondOtherUser = 65534;  // nobody
constexpr uid_t cThirdOtherUser = 65532;
constexpr uid_t cFourthOtherUser = 65530;
// The account the object service of a shared root of root's runs as: one
// that owns nothing else (the layer's tool gives it the root's kernel
// folder).
constexpr uid_t cServiceAccount = 65531;

// Why children cannot run as other users here; empty when they can.
std::string WhyNoOtherUsers();

// Turns the calling process (a child) into the user: its group of the same
// number, no supplementary groups, the umask given, open to the user's other
// processes as a process the user started is; false when it cannot.
// The process leads a process group of its own, which the processes it
// starts join (UserChildren ends them all).
bool BecomeUser(uid_t inUser, mode_t inUmask);

// In a child: becomes the user with the umask given (by default the
// strictest, 077: no user's umask may decide whether another user gets in;
// 022 is the usual one), and takes the machine's root (drive C: below it),
// the user's name and session into the layer's settings, which the
// processes it starts inherit. False when it cannot become the user.
bool EnterMachineAs(const std::string& inRoot, uid_t inUser, const std::string& inName, uint32_t inSession,
                    mode_t inUmask = 077);

// The children of a test that become other users: each one killed, with the
// processes it started (its process group), and reaped at the end of the
// scope, so that no test leaves a process of another user behind.
class UserChildren {
public:
    UserChildren() = default;
    ~UserChildren();
    UserChildren(const UserChildren&) = delete;
    UserChildren& operator=(const UserChildren&) = delete;

    void Add(pid_t inChild) { fChildren.push_back(inChild); }
    const std::vector<pid_t>& Get() const { return fChildren; }

private:
    std::vector<pid_t> fChildren;
};

// One child of another user that a test ends when it says so (End) or at
// the end of the scope: killed with the processes it started, and reaped.
class OtherUsersProcesses {
public:
    explicit OtherUsersProcesses(pid_t inChild) : fChild(inChild) {}
    ~OtherUsersProcesses() { End(); }
    OtherUsersProcesses(const OtherUsersProcesses&) = delete;
    OtherUsersProcesses& operator=(const OtherUsersProcesses&) = delete;

    pid_t Get() const { return fChild; }
    void End();

private:
    pid_t fChild;
};

// Another user's process that watches a test's folders, as a local user
// may: until it is ended (or the test that started it has ended, or the
// children's deadline has passed), it keeps putting links to inTarget in
// every folder below inFolder that it may write in (following no link on
// its way), at each name of inNames where nothing is, and in place of every
// entry there that it may move aside (to ".aside-<name>"). Its process id,
// for OtherUsersProcesses to end; 0 where it could not be started.
pid_t StartLinkPlanter(uid_t inUser, const std::string& inFolder, const std::string& inTarget,
                       const std::vector<std::string>& inNames);

// Runs the layer's tool that makes the shared folders of a root for its
// users (win32shim-share-root) and starts its object service (as
// cServiceAccount where root runs it, else as the user), as the user given
// (by default root, the test), as the administrator of a machine that
// several users share does:
// the tool's exit code (0 once done; what stopped it goes to standard
// error, or to the file inErrors when one is named). A user other than root
// runs it where it lies where every user reaches it, else a copy in a
// folder of the test's own in the program's root, which every user reaches
// while the root is open to them (never in the folder that holds inRoot,
// which may be the user's).
int ShareRoot(const std::string& inRoot, uid_t inUser = 0, const std::string& inErrors = std::string());

// Ends the object service of the root with the layer's tool (run by root):
// its exit code.
int StopRootService(const std::string& inRoot);

// A connection to the object service that listens in the root's kernel
// folder, as any program may make one: the folder reached without a link,
// and only a socket of the folder's owner's, at which a process of that
// owner's listens, connected to and kept (a test run by root looks there
// in folders other users may change); -1 with errno where there is none.
int ConnectToRootService(const std::string& inRoot);
// The process of that service, as the kernel names it to a caller; 0 where
// none listens.
pid_t RootServiceProcess(const std::string& inRoot);

// A machine that users share: a folder in the program's root that every user
// reaches while it lives (FolderForEveryUser, TestRoot.h), holding a layer
// root in which every user may make the layer's state, with drive C: in
// which every user may make folders (as on Windows), its shared folders made
// by the administrator (ShareRoot), whose object service runs while it
// lives, and a folder of each user's own. The folder goes at the end of its
// life, and the service with it.
class SharedMachine {
public:
    explicit SharedMachine(const std::vector<uid_t>& inUsers);
    ~SharedMachine();
    SharedMachine(const SharedMachine&) = delete;
    SharedMachine& operator=(const SharedMachine&) = delete;

    // Empty when the machine could not be made.
    const std::string& Folder() const { return fFolder; }
    std::string Root() const { return fFolder + "/root"; }
    // A folder in which every user makes files (sticky, as /tmp): the
    // signals of the tests' children.
    std::string Signals() const { return fFolder + "/signals"; }
    // That folder, held (HeldFolder.h): the test looks for a child's signal
    // there (Has, WaitForSignal), reads what a child wrote (ReadOf, never
    // printed) and makes its own (WriteNew) only through it.
    HeldFolder& SignalFolder() const { return *fSignals; }
    // Waits (WaitFor, ChildProcess.h) until the signal of the name is in the
    // folder of the signals, or the child inWhileRuns has ended: whether it
    // is there.
    bool WaitForSignal(const std::string& inName, pid_t inWhileRuns = 0) const;
    // Makes the signal of the name there: a new file of the test's own
    // (std::system_error where the name holds anything).
    void GiveSignal(const std::string& inName) const;
    // The user's own folder (mode 0700).
    std::string HomeOf(uid_t inUser) const { return fFolder + "/user" + std::to_string(inUser); }
    // The program (a Linux path) as every user of the machine may run it:
    // where it lies, where every user reaches it, else a copy in the
    // machine's folder (the build may lie where other users cannot go, a
    // checkout in a home of mode 0700). The programs the tests start link
    // no library of the build. Empty when it could not be made.
    std::string ProgramForEveryUser(const std::string& inProgram) const;

private:
    FolderForEveryUser fPlace;
    std::string fFolder;  // fPlace's, or empty
    std::unique_ptr<HeldFolder> fSignals;
};

}  // namespace GTestSupport
