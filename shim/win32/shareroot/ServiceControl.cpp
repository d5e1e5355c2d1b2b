// The administrator's control of a shared root's object service
// (ServiceControl.h).
#include "ServiceControl.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "EarlierStore.h"
#include "ObjectProtocol.h"
#include "shim/Win32Shim.h"

// Picks the account that a shared root's object service runs as, clears the named objects of an
// earlier version out of the root, and starts and stops the service. No state is kept between
// calls: the owner of the root's kernel folder says which account the service has, and its socket
// in that folder says whether it runs. A start hands the service's program open descriptors of the
// folder and of a pipe, and learns the outcome from the one report line in the pipe. A stop finds
// the process through the socket, signals it and watches the socket until that process no longer
// answers. The functions append what they have to tell to outMessage and return whether the wanted
// state is reached.
extern char** environ;

namespace ShareRoot {

namespace {

using namespace Win32Shim::ObjectService;

const char cServiceAccount[] = "win32shim-objects";
// O_DIRECTORY makes the open fail on what is not a folder, and O_CLOEXEC keeps these descriptors
// out of the programs run from here: the service gets its folder only through a copy made for it.
const int cFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Reads errno as it stands, so it has to be called before a close or another call that may change
// it.
std::string Reason()
{
    return std::strerror(errno);
}

// The entry's strings lie in the local buffer, so the name is copied into the result before the
// return. An account without an entry, or one whose entry does not fit the buffer, is told by its
// number alone, as "uid 1000".
std::string UserName(uid_t inUser)
{
    passwd entry {};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(inUser, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return std::string(found->pw_name) + " (uid " + std::to_string(inUser) + ")";
    return "uid " + std::to_string(inUser);
}

// Leaves outAccount as it was where the name has no entry, so a caller may try again after making
// the account.
bool FindUser(const std::string& inName, Account& outAccount)
{
    passwd entry {};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwnam_r(inName.c_str(), &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return false;
    outAccount.User = found->pw_uid;
    outAccount.Group = found->pw_gid;
    return true;
}

// The account of a number: its entry's group, or the group of the same number.
Account AccountOf(uid_t inUser)
{
    Account account{inUser, static_cast<gid_t>(inUser)};
    passwd entry {};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(inUser, &entry, buffer, sizeof buffer, &found) == 0 && found)
        account.Group = found->pw_gid;
    return account;
}

// Makes the service's own account: a system account that owns nothing, logs
// in nowhere and has no home.
bool MakeServiceAccount(std::string& outMessage)
{
    // The arguments are arrays rather than literals because posix_spawnp takes pointers to
    // characters that are not const.
    char program[] = "useradd";
    char system[] = "--system";
    char noHome[] = "--no-create-home";
    char home[] = "--home-dir";
    char nowhere[] = "/nonexistent";
    char shell[] = "--shell";
    char noShell[] = "/usr/sbin/nologin";
    // The size counts the closing zero, 18 bytes for the 17 characters of the name, so the copy is
    // a whole string.
    char name[sizeof cServiceAccount];
    std::memcpy(name, cServiceAccount, sizeof name);
    char* arguments[] = {program, system, noHome, home, nowhere, shell, noShell, name, nullptr};
    pid_t child = 0;
    int status = 0;
    // posix_spawnp returns its error instead of setting errno, and useradd may start and still
    // fail, so only a normal exit with code 0 counts as an account made.
    if (posix_spawnp(&child, program, nullptr, nullptr, arguments, environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        outMessage += std::string("the account ") + cServiceAccount +
                      " for the object service cannot be made (useradd); name an account with --account\n";
        return false;
    }
    outMessage += std::string("the account ") + cServiceAccount + " made for the object service\n";
    return true;
}

// Opens the root and its kernel folder, without following a link below the
// root. -1 with outMessage set.
int OpenKernel(const std::string& inRoot, struct stat& outStatus, std::string& outMessage)
{
    // The root itself may be reached through a link, as the administrator names it; only the
    // kernel folder below it is opened with O_NOFOLLOW.
    const int root = open(inRoot.c_str(), cFolderFlags & ~O_NOFOLLOW);
    if (root < 0) {
        outMessage += inRoot + ": cannot be opened as a folder: " + Reason() + "\n";
        return -1;
    }
    const int kernel = openat(root, "kernel", cFolderFlags);
    // Kept because closing the root may change errno before the message tells why the kernel
    // folder did not open.
    const int failure = errno;
    close(root);
    if (kernel < 0 || fstat(kernel, &outStatus) != 0) {
        errno = failure;
        outMessage += inRoot + "/kernel: cannot be opened as a folder (" + Reason() +
                      "): the root's folders are made with the command win32shim-share-root " + inRoot + "\n";
        if (kernel >= 0)
            close(kernel);
        return -1;
    }
    // The caller owns the descriptor from here and closes it on each of its ways out.
    return kernel;
}

// Names the socket through the open folder's descriptor: the address stays short enough for
// sun_path however long the root's path is, and leads to the folder opened even if the path is
// renamed meanwhile. It holds only in this process and while inKernel stays open. The service
// binds its socket by the same form of path.
sockaddr_un SocketAddress(int inKernel)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", inKernel, cSocketLeaf);
    return address;
}

// The process of the service that listens in the kernel folder and runs as
// its owner; 0 where none does.
pid_t ListeningService(int inKernel, uid_t inOwner)
{
    const sockaddr_un address = SocketAddress(inKernel);
    const int socket = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return 0;
    pid_t process = 0;
    // A connection is made only to ask the kernel who listens; no request is sent. The peer's
    // credentials are those of the process that called listen, which is the service itself, since
    // a detached service forks before it binds. A listener of another user counts as none.
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        ucred peer{};
        socklen_t length = sizeof peer;
        if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == inOwner)
            process = peer.pid;
    }
    close(socket);
    return process;
}

// Becomes the account in a child (or, for a service manager, in the tool's
// own process): no group but the account's, its user; false where it
// cannot.
bool BecomeAccount(const Account& inAccount)
{
    // Without root's rights no change of account is possible, so the caller must already be the
    // account.
    if (geteuid() != 0)
        return geteuid() == inAccount.User;
    // The order matters: setuid gives up the right to change groups, so the extra groups and the
    // group go first. Called by root, setuid sets the real, effective and saved user, so there is
    // no way back.
    return setgroups(0, nullptr) == 0 && setgid(inAccount.Group) == 0 && setuid(inAccount.User) == 0 &&
           geteuid() == inAccount.User;
}

}  // namespace

bool ChooseAccount(const std::string& inRoot, const std::string& inName, Account& outAccount,
                   std::string& outMessage)
{
    // A name given decides; without one, a caller other than root gets its own account, and root
    // gets the owner of the root folder or, where that is root too, the service's own account,
    // made if need be.
    if (!inName.empty()) {
        // A number is a uid only as a whole and within a uid's range: one
        // past it, or with a sign or blanks, would name another account.
        uint32_t number = 0;
        const char* const last = inName.data() + inName.size();
        const std::from_chars_result parsed = std::from_chars(inName.data(), last, number);
        // "1000" is read to its end and is a uid, even without an entry; "1000x" stops at the x
        // and 4294967296 overflows, so both are looked up as names.
        if (parsed.ec == std::errc() && parsed.ptr == last)
            outAccount = AccountOf(static_cast<uid_t>(number));
        else if (!FindUser(inName, outAccount)) {
            outMessage += inName + ": no such account\n";
            return false;
        }
    } else if (geteuid() != 0) {
        outAccount = AccountOf(geteuid());
    } else {
        struct stat root {};
        // The account is looked up once more after useradd has made it, since only its new entry
        // tells the uid and group it was given.
        if (stat(inRoot.c_str(), &root) == 0 && root.st_uid != 0)
            outAccount = AccountOf(root.st_uid);
        else if (!FindUser(cServiceAccount, outAccount) &&
                 (!MakeServiceAccount(outMessage) || !FindUser(cServiceAccount, outAccount)))
            return false;
    }
    // Checked after every way of choosing, so that an account named as "0" or "root" is refused as
    // well.
    if (outAccount.User == 0) {
        outMessage += "the object service never runs as root: name an ordinary account with --account\n";
        return false;
    }
    if (geteuid() != 0 && outAccount.User != geteuid()) {
        outMessage += "only root may let the object service run as another account than the caller\n";
        return false;
    }
    return true;
}

namespace {

// What the earlier store found as inState tells the administrator; true
// where nothing holds it.
bool TellEarlier(EarlierStore inState, const std::string& inKernelPath, const std::string& inWhat,
                 std::string& outMessage)
{
    // Free and None both fall to the default: a store that nobody holds stands in nobody's way.
    switch (inState) {
    case EarlierStore::Held:
        outMessage += inKernelPath + "/" + inWhat +
                      ": a program of an earlier version of the layer holds this named object; end the programs "
                      "of that version and run the command again\n";
        return false;
    case EarlierStore::Unlooked:
        outMessage += inKernelPath + "/" + inWhat +
                      ": the named objects of an earlier version of the layer are here, and only root may look "
                      "whether a program holds them; run the command as root\n";
        return false;
    default:
        return true;
    }
}

}  // namespace

// Only looks and changes nothing. A root or kernel folder that cannot be opened yet counts as
// free.
bool EarlierStoreFree(const std::string& inRoot, std::string& outMessage)
{
    const int root = open(inRoot.c_str(), cFolderFlags & ~O_NOFOLLOW);
    const int kernel = root >= 0 ? openat(root, "kernel", cFolderFlags) : -1;
    if (root >= 0)
        close(root);
    if (kernel < 0)
        return true;
    std::string what;
    const bool free = TellEarlier(LookAtEarlierStore(kernel, what), inRoot + "/kernel", what, outMessage);
    close(kernel);
    return free;
}

bool RemoveEarlierStore(int inKernel, const std::string& inKernelPath, std::string& outMessage)
{
    std::string what;
    // This first look, without the lock, only spares a folder with no earlier store the wait; what
    // it finds otherwise is looked at again under the lock.
    if (LookAtEarlierStore(inKernel, what) == EarlierStore::None)
        return true;
    // Under the earlier version's lock, which its programs take to make or
    // open a named object: none does meanwhile.
    const int lock = openat(inKernel, cLockLeaf, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // The lock is opened without O_CREAT: where the file is absent, lock stays -1, the wait is
    // skipped and the store is looked at without it.
    struct stat status {};
    if (lock >= 0 && (fstat(lock, &status) != 0 || !S_ISREG(status.st_mode))) {
        close(lock);
        outMessage += inKernelPath + "/" + cLockLeaf + ": is not a file; remove it and run the command again\n";
        return false;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) != 0) {
        // Only a lock held is waited for: any other failure ends the wait
        // at once, told with the system's reason.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            outMessage += inKernelPath + "/" + cLockLeaf + ": cannot be locked: " + Reason() + "\n";
            close(lock);
            return false;
        }
        if (std::chrono::steady_clock::now() >= end) {
            close(lock);
            outMessage += inKernelPath + "/" + cLockLeaf +
                          ": a program holds the lock of the objects of an earlier version; end it and run the "
                          "command again\n";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The look that counts: a program may have taken or let go of an object while the lock was
    // waited for.
    const bool removed = TellEarlier(LookAtEarlierStore(inKernel, what), inKernelPath, what, outMessage);
    if (removed) {
        // The full name is needed, since this function of the same name hides the one that does
        // the removing. The lock file goes while it is still held; the service makes its own when
        // it starts.
        Win32Shim::ObjectService::RemoveEarlierStore(inKernel);
        unlinkat(inKernel, cLockLeaf, 0);
        outMessage += inKernelPath + "/objects: the named objects of an earlier version removed\n";
    }
    if (lock >= 0)
        close(lock);
    return removed;
}

bool StartService(const std::string& inRoot, bool inForeground, std::string& outMessage)
{
    struct stat kernelStatus {};
    const int kernel = OpenKernel(inRoot, kernelStatus, outMessage);
    if (kernel < 0)
        return false;
    // The account comes from the folder's owner and not from the caller, because the service
    // refuses to run unless its user owns the kernel folder.
    const Account account = AccountOf(kernelStatus.st_uid);
    if (account.User == 0 || (geteuid() != 0 && geteuid() != account.User)) {
        outMessage += inRoot + "/kernel: belongs to " + UserName(account.User) +
                      (account.User == 0 ? ", and the object service never runs as root; run the command "
                                           "win32shim-share-root " + inRoot + " to give it to its account\n"
                                         : "; the service is started by root or by that account\n");
        close(kernel);
        return false;
    }
    // In the foreground nothing is asked beforehand: the service's own lock decides, and a second
    // service ends with exit code 3.
    if (!inForeground && ListeningService(kernel, account.User) != 0) {
        outMessage += inRoot + ": its object service runs already\n";
        close(kernel);
        return true;
    }
    const std::string& program = Win32Shim::GetSettings().ObjectService;
    const int executable = open(program.c_str(), O_RDONLY | O_CLOEXEC);
    if (executable < 0) {
        outMessage += program + ": the object service's program cannot be opened: " + Reason() + "\n";
        close(kernel);
        return false;
    }
    int ready[2] = {-1, -1};
    if (!inForeground && pipe2(ready, O_CLOEXEC) != 0) {
        outMessage += std::string("pipe: ") + Reason() + "\n";
        close(kernel);
        close(executable);
        return false;
    }
    // Exec drops what stdio still holds in its buffers, and in the foreground this process itself
    // becomes the service.
    std::fflush(nullptr);
    // In the foreground the tool takes the child's path without a fork, so the call never returns
    // from there: it ends in exec or in _exit.
    const pid_t child = inForeground ? 0 : fork();
    if (child == 0) {
        // The service's descriptors at 3 (and 4), the rest closed by exec.
        const int movedKernel = fcntl(kernel, F_DUPFD_CLOEXEC, 10);
        // The copies go to 10 or above first, so that filling 3 and 4 cannot overwrite a
        // descriptor still needed, such as a pipe end that happens to be 3. dup2 onto a different
        // number also clears close-on-exec, so just 3 and 4 outlive the exec.
        const int movedReady = inForeground ? -1 : fcntl(ready[1], F_DUPFD_CLOEXEC, 10);
        const int movedProgram = fcntl(executable, F_DUPFD_CLOEXEC, 10);
        if (!BecomeAccount(account) || dup2(movedKernel, 3) != 3 || (!inForeground && dup2(movedReady, 4) != 4)) {
            std::fprintf(stderr, "%s: cannot run as %s: %s\n", inRoot.c_str(), UserName(account.User).c_str(),
                         std::strerror(errno));
            _exit(1);
        }
        const char* foreground[] = {program.c_str(), "--kernel-fd", "3", nullptr};
        const char* detached[] = {program.c_str(), "--kernel-fd", "3", "--ready-fd", "4", "--detach", nullptr};
        // Runs the file opened before the change of account, so its path is not looked up again
        // with the account's rights.
        fexecve(movedProgram, const_cast<char* const*>(inForeground ? foreground : detached), environ);
        std::fprintf(stderr, "%s: cannot be run: %s\n", program.c_str(), std::strerror(errno));
        _exit(1);
    }
    close(kernel);
    close(executable);
    // This end must be closed before the reading below: while any writer is open, the pipe gives
    // no end of file and the read would wait for ever.
    close(ready[1]);
    if (child < 0) {
        close(ready[0]);
        outMessage += std::string("fork: ") + Reason() + "\n";
        return false;
    }
    int status = 0;
    // The child waited for is the one that leaves at once after its own fork for --detach; the
    // detached service goes on with the pipe. The exit code is not used, as the report line tells
    // the outcome.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::string line;
    char bytes[512];
    for (;;) {
        const ssize_t got = read(ready[0], bytes, sizeof bytes);
        if (got < 0 && errno == EINTR)
            continue;
        // The pipe ends when the service closes it after its report or exits. The size is looked
        // at before each append, so at most 4096 + 512 = 4608 bytes are kept.
        if (got <= 0 || line.size() > 4096)
            break;
        line.append(bytes, static_cast<size_t>(got));
    }
    close(ready[0]);
    StartOutcome outcome = StartOutcome::Failed;
    std::string text;
    if (!ReadReportLine(line, outcome, text)) {
        outMessage += program + ": ended without starting the object service\n";
        return false;
    }
    // What text holds depends on the outcome: the path met for an earlier store, a number for
    // NoLocks, the system's reason for Failed.
    switch (outcome) {
    case StartOutcome::Ready:
        outMessage += inRoot + ": its object service started, as " + UserName(account.User) + "\n";
        return true;
    case StartOutcome::Running:
        outMessage += inRoot + ": its object service runs already\n";
        return true;
    case StartOutcome::EarlierHeld:
        return TellEarlier(EarlierStore::Held, inRoot + "/kernel", text, outMessage);
    case StartOutcome::EarlierUnlooked:
        outMessage += inRoot + "/kernel/" + text +
                      ": the named objects of an earlier version of the layer are here; run the command "
                      "win32shim-share-root " + inRoot + " as root\n";
        return false;
    // Here text is the errno of the failed lock in decimal digits, turned back into a number for
    // strerror.
    case StartOutcome::NoLocks:
        outMessage += inRoot + "/kernel: its file system keeps no locks (" + std::strerror(std::atoi(text.c_str())) +
                      "), and the object service cannot start without its lock; keep the root on a file system "
                      "that keeps locks\n";
        return false;
    case StartOutcome::Failed:
        break;
    }
    outMessage += inRoot + ": its object service could not start: " + text + "\n";
    return false;
}

bool StopService(const std::string& inRoot, std::string& outMessage)
{
    struct stat kernelStatus {};
    const int kernel = OpenKernel(inRoot, kernelStatus, outMessage);
    if (kernel < 0)
        return false;
    // Nothing is signalled unless it listens on this root's socket as the folder's owner. Where
    // none does, the root is already as wanted, and that is a success.
    const pid_t service = ListeningService(kernel, kernelStatus.st_uid);
    if (service == 0) {
        close(kernel);
        outMessage += inRoot + ": no object service runs\n";
        return true;
    }
    if (kill(service, SIGTERM) != 0) {
        outMessage += inRoot + ": its object service (process " + std::to_string(service) +
                      ") cannot be ended: " + Reason() + "\n";
        close(kernel);
        return false;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool serving = true;
    // Another process at the socket, or none, means the one signalled no longer serves. The socket
    // is asked before the clock, so an end seen at the last look still counts.
    while ((serving = ListeningService(kernel, kernelStatus.st_uid) == service) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    close(kernel);
    if (serving) {
        outMessage += inRoot + ": its object service (process " + std::to_string(service) +
                      ") was told to end but still serves after 10 seconds; it is stopped or does not respond\n";
        return false;
    }
    outMessage += inRoot + ": its object service ended\n";
    return true;
}

}  // namespace ShareRoot
