// A program's side of the root's object service (ObjectClient.h).
#include "ObjectClient.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "KernelObjects.h"
#include "LockHolders.h"
#include "NoLocks.h"
#include "ObjectBusy.h"
#include "ObjectProtocol.h"
#include "SharedFolders.h"
#include "shim/Win32Shim.h"
#include "shim/winerror.h"

extern char** environ;

namespace Win32Shim {
namespace ObjectService {

namespace ObjectClientLocal {

// How long the service may take to answer beyond a wait the request asks
// for: it answers at once, so a service that takes longer is stopped or
// gone, and the call is told so instead of hanging.
const int cAnswerWait = 10000;
// How long a connection is tried while the socket's queue is full (a burst
// of programs connecting at once).
const auto cConnectWait = std::chrono::seconds(5);
// A service started on demand ends once nobody held an object of the root
// for that long.
const char cIdleEnd[] = "2000";
// How often an open is tried again where the service ended meanwhile (one
// started on demand that ended idle as the program connected) or was
// starting.
const int cAttempts = 20;

enum class Trouble { NotPrepared, NotRunning, Ended, NoAnswer, StartFailed, WrongAccount };

struct Record {
    std::mutex Lock;
    bool Recorded = false;
    Trouble What = Trouble::NotRunning;
    std::string Root;
    std::string Detail;
    uid_t Account = 0;
    uid_t Listener = 0;
};

Record& TheRecord()
{
    static Record* record = new Record;  // never destroyed: calls may fail during exit
    return *record;
}

DWORD Tell(Trouble inWhat, const std::string& inDetail = std::string(), uid_t inAccount = 0, uid_t inListener = 0)
{
    Record& record = TheRecord();
    std::lock_guard<std::mutex> guard(record.Lock);
    record.Recorded = true;
    record.What = inWhat;
    record.Root = GetSettings().RootFolder;
    record.Detail = inDetail;
    record.Account = inAccount;
    record.Listener = inListener;
    return ERROR_SERVICE_NOT_ACTIVE;
}

// Milliseconds left of a wait that ends at inEnd (-1: none).
int Left(bool inLimited, std::chrono::steady_clock::time_point inEnd)
{
    if (!inLimited)
        return -1;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(inEnd - std::chrono::steady_clock::now()).count();
    return left > 0 ? static_cast<int>(left < INT_MAX ? left : INT_MAX) : 0;
}

// Waits for the socket to be ready for inEvents: 1 when it is, 0 when the
// time ran out, -1 on an error.
int WaitFor(int inSocket, short inEvents, bool inLimited, std::chrono::steady_clock::time_point inEnd)
{
    for (;;) {
        pollfd entry{inSocket, inEvents, 0};
        const int ready = poll(&entry, 1, Left(inLimited, inEnd));
        if (ready > 0)
            return 1;
        if (ready == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

// The socket's name in the kernel folder open as inKernel.
sockaddr_un SocketAddress(int inKernel)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", inKernel, cSocketLeaf);
    return address;
}

// Connects to the service in the kernel folder, which must run as
// inAccount. outListening false (and ERROR_SUCCESS) where nobody listens.
DWORD Connect(int inKernel, uid_t inAccount, ScopedDescriptor& outSocket, bool& outListening)
{
    outListening = true;
    const sockaddr_un address = SocketAddress(inKernel);
    const auto end = std::chrono::steady_clock::now() + cConnectWait;
    for (;;) {
        ScopedDescriptor socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!socket)
            return KernelObjects::ErrorFromErrno(errno);
        int connected;
        do
            connected = connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        while (connected != 0 && errno == EINTR);
        if (connected != 0) {
            if (errno == ENOENT || errno == ECONNREFUSED) {
                outListening = false;
                return ERROR_SUCCESS;
            }
            if (errno != EAGAIN)
                return KernelObjects::ErrorFromErrno(errno);
            // Its queue is full: another try, for a while.
            if (std::chrono::steady_clock::now() >= end)
                return Tell(Trouble::NoAnswer);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        ucred peer{};
        socklen_t length = sizeof peer;
        if (getsockopt(socket.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
            return KernelObjects::ErrorFromErrno(errno);
        if (peer.uid != inAccount)
            return Tell(Trouble::WrongAccount, std::string(), inAccount, peer.uid);
        outSocket = std::move(socket);
        return ERROR_SUCCESS;
    }
}

// Sends the message; outGone where the service's end of the connection is
// gone.
DWORD Send(int inSocket, const unsigned char* inMessage, size_t inLength, bool& outGone)
{
    outGone = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(cAnswerWait);
    for (;;) {
        if (send(inSocket, inMessage, inLength, MSG_NOSIGNAL | MSG_DONTWAIT) >= 0)
            return ERROR_SUCCESS;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            const int ready = WaitFor(inSocket, POLLOUT, true, end);
            if (ready > 0)
                continue;
            if (ready == 0)
                return Tell(Trouble::NoAnswer);
        }
        outGone = true;
        return Tell(Trouble::Ended);
    }
}

// Reads the reply, with the descriptor it carries; outGone where the
// service's end is gone before it answered.
DWORD Receive(int inSocket, bool inLimited, std::chrono::steady_clock::time_point inEnd, Reply& outReply,
              ScopedDescriptor& outDescriptor, bool& outGone)
{
    outGone = false;
    bool reset = false;
    for (;;) {
        const int ready = WaitFor(inSocket, POLLIN, inLimited, inEnd);
        if (ready == 0)
            return Tell(Trouble::NoAnswer);
        unsigned char bytes[cMaxMessage + 1];
        bool cut = false;
        int descriptors[cMostDescriptors];
        size_t count = 0;
        const ssize_t length =
            ready < 0 ? -1 : ReceiveMessage(inSocket, MSG_DONTWAIT, bytes, cut, descriptors, count);
        if (length < 0 && errno == EAGAIN)
            continue;
        // A service that closed the connection with this program's request
        // unread (its refusal of a user past her quota) is told as a reset
        // first, once; the answer it sent before comes next.
        if (length < 0 && errno == ECONNRESET && !reset) {
            reset = true;
            continue;
        }
        int passed = -1;
        for (size_t i = 0; i < count; ++i) {
            if (passed < 0)
                passed = descriptors[i];
            else
                close(descriptors[i]);
        }
        ScopedDescriptor kept(passed);
        if (length <= 0 || !DecodeReply(bytes, static_cast<size_t>(length), outReply)) {
            outGone = true;
            return Tell(Trouble::Ended);
        }
        outDescriptor = std::move(kept);
        return ERROR_SUCCESS;
    }
}

// Starts the service of a root only its user reaches, as that user, for
// the kernel folder open as inKernel: a program of the layer's (the
// settings' ObjectService) that leaves this process once it serves.
// ERROR_SUCCESS once it serves, or where another started it meanwhile.
DWORD Start(int inKernel, const char* inKernelPath)
{
    const std::string& program = GetSettings().ObjectService;
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0)
        return KernelObjects::ErrorFromErrno(errno);
    ScopedDescriptor reading(pipe[0]), writing(pipe[1]);
    // Above the standard files and the service's two descriptors, so that
    // no move below overwrites the other.
    ScopedDescriptor kernel(fcntl(inKernel, F_DUPFD_CLOEXEC, 10));
    ScopedDescriptor ready(fcntl(writing.Get(), F_DUPFD_CLOEXEC, 10));
    if (!kernel || !ready)
        return KernelObjects::ErrorFromErrno(errno);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        throw std::bad_alloc();
    const bool arranged = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
                          posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
                          posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0 &&
                          posix_spawn_file_actions_adddup2(&actions, kernel.Get(), 3) == 0 &&
                          posix_spawn_file_actions_adddup2(&actions, ready.Get(), 4) == 0;
    std::string name = program;
    char* arguments[] = {&name[0],
                         const_cast<char*>("--kernel-fd"), const_cast<char*>("3"),
                         const_cast<char*>("--ready-fd"), const_cast<char*>("4"),
                         const_cast<char*>("--detach"),
                         const_cast<char*>("--idle-end"), const_cast<char*>(cIdleEnd),
                         nullptr};
    pid_t child = 0;
    const int spawned = arranged ? posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ) : ENOMEM;
    posix_spawn_file_actions_destroy(&actions);
    writing.Reset();
    ready.Reset();
    if (spawned != 0)
        return Tell(Trouble::StartFailed, "the program " + program + " cannot be started: " + std::strerror(spawned));
    // Its first process ends as soon as it has left for the service's own
    // (which reports on the pipe), or fails to start; one that is still
    // there by the deadline is stopped, so that no caller waits on it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(cAnswerWait);
    for (;;) {
        const pid_t ended = waitpid(child, nullptr, WNOHANG);
        if (ended < 0 && errno == EINTR)
            continue;
        if (ended != 0)
            break;
        if (std::chrono::steady_clock::now() >= end) {
            kill(child, SIGKILL);
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
            return Tell(Trouble::StartFailed, "the program " + program + " did not leave for the service within " +
                                                  std::to_string(cAnswerWait / 1000) + " seconds");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::string line;
    for (;;) {
        if (WaitFor(reading.Get(), POLLIN, true, end) <= 0)
            break;
        char bytes[512];
        const ssize_t got = read(reading.Get(), bytes, sizeof bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        line.append(bytes, static_cast<size_t>(got));
        if (line.size() > 4096)
            break;
    }
    StartOutcome outcome = StartOutcome::Failed;
    std::string text;
    if (!ReadReportLine(line, outcome, text))
        return Tell(Trouble::StartFailed, "the program " + program + " ended without saying why");
    switch (outcome) {
    case StartOutcome::Ready:
    case StartOutcome::Running:
        return ERROR_SUCCESS;
    case StartOutcome::EarlierHeld: {
        const std::string path = std::string(inKernelPath) + "/" + text;
        struct stat held {};
        const LockHolders::Holder holder = fstatat(inKernel, text.c_str(), &held, AT_SYMLINK_NOFOLLOW) == 0
                                               ? LockHolders::Find(held)
                                               : LockHolders::Holder();
        return ObjectBusy::Refuse(path.c_str(), ObjectBusy::Cause::EarlierVersionObject, holder);
    }
    case StartOutcome::NoLocks: {
        // The service could not take its lock: the file system of the kernel
        // folder keeps none, which the layer tells as for any of its locks.
        int cause = 0;
        std::from_chars(text.data(), text.data() + text.size(), cause);
        const std::string lock = std::string(inKernelPath) + "/" + cLockLeaf;
        return NoLocks::Refuse(lock.c_str(), cause > 0 ? cause : ENOLCK);
    }
    case StartOutcome::EarlierUnlooked:
        return Tell(Trouble::StartFailed, "the named objects of an earlier version of the layer hold " +
                                              std::string(inKernelPath) + "/" + text +
                                              ", which this user may not look into");
    case StartOutcome::Failed:
        break;
    }
    return Tell(Trouble::StartFailed, text);
}

std::string ServiceOf(const std::string& inRoot)
{
    return "The object service of the Windows layer's root " + inRoot +
           ", which keeps the named objects of every program there,";
}

std::string StartText(const Record& inRecord)
{
    return " It is started with the command win32shim-share-root --start " + inRecord.Root + ", which root or " +
           SharedFolders::UserText(inRecord.Account) + " may run.";
}

}  // namespace ObjectClientLocal

DWORD OpenObject(const OpenRequest& inRequest, ScopedDescriptor& outConnection, Reply& outReply,
                 ScopedDescriptor& outMemory)
{
    using namespace ObjectClientLocal;
    char path[PATH_MAX];
    struct stat root {}, kernel {};
    DWORD error = ERROR_SUCCESS;
    const ScopedDescriptor folder(SharedFolders::OpenKernelFolder(path, root, kernel, error));
    if (!folder)
        return error == ERROR_FILE_NOT_FOUND ? Tell(Trouble::NotPrepared, std::string(), root.st_uid) : error;
    // A root only its user reaches: the user starts its service herself.
    const bool hers = OnlyItsUserReaches(root, kernel, geteuid());
    unsigned char message[cMaxMessage];
    const size_t length = EncodeOpen(inRequest, message);
    for (int attempt = 0; attempt < cAttempts; ++attempt) {
        ScopedDescriptor socket;
        bool listening = true;
        if (const DWORD failed = Connect(folder.Get(), kernel.st_uid, socket, listening))
            return failed;
        if (!listening) {
            if (!hers)
                return Tell(Trouble::NotRunning, std::string(), kernel.st_uid);
            if (const DWORD failed = Start(folder.Get(), path))
                return failed;
            if (attempt > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt));
            continue;
        }
        // A service started on demand that ended idle as this program
        // connected closes the connection unanswered: the next attempt
        // starts another.
        bool gone = false;
        const DWORD unsent = Send(socket.Get(), message, length, gone);
        if (unsent && !gone)
            return unsent;
        // Where the service closed the connection before the request went,
        // it may have answered it first (its refusal of a user past her
        // quota): an answer there is read; none, and another try follows.
        ScopedDescriptor memory;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(unsent ? 0 : cAnswerWait);
        if (const DWORD failed = Receive(socket.Get(), true, end, outReply, memory, gone)) {
            if (gone)
                continue;
            return failed;
        }
        if (outReply.Error != ERROR_SUCCESS)
            return outReply.Error;
        if (outReply.ObjectKind == Kind::Mapping && !memory)
            return Tell(Trouble::Ended);
        outConnection = std::move(socket);
        outMemory = std::move(memory);
        return ERROR_SUCCESS;
    }
    return Tell(hers ? Trouble::Ended : Trouble::NotRunning, std::string(), kernel.st_uid);
}

DWORD Exchange(int inConnection, const unsigned char* inMessage, size_t inLength, DWORD inMilliseconds,
               Reply& outReply)
{
    using namespace ObjectClientLocal;
    bool gone = false;
    if (const DWORD failed = Send(inConnection, inMessage, inLength, gone)) {
        if (!gone)
            shutdown(inConnection, SHUT_RDWR);
        return failed;
    }
    const bool limited = inMilliseconds != INFINITE;
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(limited ? static_cast<long long>(inMilliseconds) + cAnswerWait : 0);
    ScopedDescriptor unexpected;
    const DWORD failed = Receive(inConnection, limited, end, outReply, unexpected, gone);
    // A service that did not answer in time may answer yet: the connection
    // is given up (the service lets its hold go), so that no later call
    // takes that answer for its own.
    if (failed != ERROR_SUCCESS && !gone)
        shutdown(inConnection, SHUT_RDWR);
    return failed;
}

bool HasEnded(int inConnection)
{
    pollfd entry{inConnection, POLLIN, 0};
    if (poll(&entry, 1, 0) <= 0 || (entry.revents & (POLLHUP | POLLERR | POLLIN)) == 0)
        return false;
    // Anything that came unasked is no answer of this program's: the
    // connection is let go, so that the service drops what it holds for it.
    shutdown(inConnection, SHUT_RDWR);
    return true;
}

std::string Text()
{
    using namespace ObjectClientLocal;
    Record& record = TheRecord();
    std::lock_guard<std::mutex> guard(record.Lock);
    if (!record.Recorded)
        return std::string();
    switch (record.What) {
    case Trouble::NotPrepared:
        return "The named objects of the Windows layer's root " + record.Root +
               " are kept by an object service that its administrator has not set up; root or " +
               SharedFolders::UserText(record.Account) + " sets it up with the command win32shim-share-root " +
               record.Root + ".";
    case Trouble::NotRunning:
        return ServiceOf(record.Root) + " is not running." + StartText(record);
    case Trouble::Ended:
        return ServiceOf(record.Root) +
               " has ended: the named objects this program held there are gone, and its next ones are those of the "
               "service started again.";
    case Trouble::NoAnswer:
        return ServiceOf(record.Root) + " did not answer within " + std::to_string(cAnswerWait / 1000) +
               " seconds: it is stopped or does not respond.";
    case Trouble::StartFailed:
        return ServiceOf(record.Root) + " could not be started: " + record.Detail + ".";
    case Trouble::WrongAccount:
        return "The program listening at the socket of the object service of the Windows layer's root " + record.Root +
               " runs as " + SharedFolders::UserText(record.Listener) + ", not as " +
               SharedFolders::UserText(record.Account) +
               ", the account whose kernel folder it is: it is not the root's object service, and was not used.";
    }
    return std::string();
}

}  // namespace ObjectService
}  // namespace Win32Shim
