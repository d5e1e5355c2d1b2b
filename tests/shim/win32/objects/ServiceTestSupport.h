// Helpers of the tests of the object service between processes: a layer
// root of the test's own, whose service the first named object starts on
// demand, and a caller's raw connection to that service, which says what
// the layer's calls never would.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>

#include "ObjectProtocol.h"
#include "ScopedDescriptor.h"
#include "shim/Win32Shim.h"
#include "tests/shim/win32/KernelTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/ShimSettingsScope.h"
#include "tests/support/TestRoot.h"

namespace ServiceTestSupport {

namespace Protocol = Win32Shim::ObjectService;

// In a child: the layer's root is the one given.
inline void UseRoot(const std::string& inRoot)
{
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.RootFolder = inRoot;
    Win32Shim::SetSettings(settings);
}

// A layer root of the test's own, made fresh in the program's root (only its
// user reaches it, so its first named object starts its service), in force
// for the scope.
class OwnRoot {
public:
    OwnRoot() : fPath(GTestSupport::FreshFolderInRoot("objects"))
    {
        fSettings->RootFolder = fPath;
        fSettings.Apply();
    }
    OwnRoot(const OwnRoot&) = delete;
    OwnRoot& operator=(const OwnRoot&) = delete;

    const std::string& Path() const { return fPath; }
    std::string Kernel() const { return fPath + "/kernel"; }

    // Makes the named mutex (owned by the calling thread with inOwned),
    // which starts the root's service and keeps it running while the
    // handle lives: the service's process; 0 where that failed.
    pid_t Serve(KernelTestSupport::OwnedHandle& outHeld, const char16_t* inName, BOOL inOwned = FALSE) const;

private:
    GTestSupport::ShimSettingsScope fSettings;
    const std::string fPath;
};

// A descriptor closed with the object (the layer's own).
using Descriptor = Win32Shim::ScopedDescriptor;

// In a child run as another user on a shared root (its first two
// arguments: the user and the machine's root): becomes that user, in a
// session of her own; false when it cannot.
inline bool EnterAsUser(const std::vector<std::string>& inArguments)
{
    const uid_t user = static_cast<uid_t>(std::stoul(inArguments.at(0)));
    return GTestSupport::EnterMachineAs(inArguments.at(1), user, "User" + inArguments.at(0),
                                        Win32Shim::UserSession(user));
}

// A connection to the service listening in the root's kernel folder, as a
// program of any kind may make one; empty where none listens
// (GTestSupport::ConnectToRootService).
inline Descriptor Connect(const std::string& inRoot)
{
    return Descriptor(GTestSupport::ConnectToRootService(inRoot));
}

// The process that listens at the root's socket, as the kernel names it;
// 0 where none listens.
inline pid_t ServiceOf(const std::string& inRoot)
{
    return GTestSupport::RootServiceProcess(inRoot);
}

inline pid_t OwnRoot::Serve(KernelTestSupport::OwnedHandle& outHeld, const char16_t* inName, BOOL inOwned) const
{
    *outHeld.Receive() = CreateMutexW(nullptr, inOwned, inName);
    return outHeld ? ServiceOf(fPath) : 0;
}

// The state letter of the process (R, S, T, Z, ...); 0 where unknown.
inline char StateOf(pid_t inProcess)
{
    std::ifstream stat("/proc/" + std::to_string(inProcess) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t nameEnd = line.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < line.size() ? line[nameEnd + 2] : 0;
}

// The service stopped (SIGSTOP) for the scope, as a machine under load or
// a debugger stops it: what callers send meanwhile waits in their sockets.
class StoppedService {
public:
    // Stopped once the kernel says so (a stop takes effect when the
    // process next runs).
    explicit StoppedService(pid_t inService) : fService(inService)
    {
        fStopped = kill(fService, SIGSTOP) == 0 && GTestSupport::WaitFor([&] { return StateOf(fService) == 'T'; });
    }
    ~StoppedService() { Continue(); }
    StoppedService(const StoppedService&) = delete;
    StoppedService& operator=(const StoppedService&) = delete;

    bool Stopped() const { return fStopped; }
    void Continue()
    {
        if (fStopped)
            kill(fService, SIGCONT);
        fStopped = false;
    }

private:
    const pid_t fService;
    bool fStopped = false;
};

// Whether the process has ended (a zombie that nobody reaped included).
inline bool HasEnded(pid_t inProcess)
{
    if (kill(inProcess, 0) != 0)
        return errno == ESRCH;
    const char state = StateOf(inProcess);
    return state == 0 || state == 'Z' || state == 'X';
}

// Waits, bounded, until the process has ended; whether it has.
inline bool WaitUntilEnded(pid_t inProcess)
{
    return GTestSupport::WaitFor([&] { return HasEnded(inProcess); });
}

inline std::vector<unsigned char> OpenMessage(Protocol::Kind inKind, uint32_t inSession, const std::string& inName,
                                              uint32_t inFlags = Protocol::cCreate | Protocol::cForEveryUser)
{
    Protocol::OpenRequest request;
    request.ObjectKind = inKind;
    request.Flags = inFlags;
    request.Session = inSession;
    request.Name = inName;
    if (inKind == Protocol::Kind::Mapping) {
        request.Size = 4096;
        request.Protection = PAGE_READWRITE;
    }
    std::vector<unsigned char> bytes(Protocol::cMaxMessage);
    bytes.resize(Protocol::EncodeOpen(request, bytes.data()));
    return bytes;
}

inline std::vector<unsigned char> AcquireMessage(uint32_t inMilliseconds)
{
    std::vector<unsigned char> bytes(Protocol::cMaxMessage);
    bytes.resize(Protocol::EncodeAcquire(inMilliseconds, bytes.data()));
    return bytes;
}

inline bool Send(int inSocket, const std::vector<unsigned char>& inBytes, int inFlags = 0)
{
    return send(inSocket, inBytes.data(), inBytes.size(), MSG_NOSIGNAL | inFlags) ==
           static_cast<ssize_t>(inBytes.size());
}

// What came on the connection, waiting for it at most the children's
// deadline: a reply (1), the connection's end (0), anything else or
// nothing (-1). A descriptor a reply carries is closed.
inline int Receive(int inSocket, Protocol::Reply& outReply)
{
    pollfd entry{inSocket, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(GTestSupport::cChildDeadline.count())) <= 0)
        return -1;
    unsigned char bytes[Protocol::cMaxMessage + 1];
    bool cut = false;
    int descriptors[Protocol::cMostDescriptors];
    size_t count = 0;
    const ssize_t length = Protocol::ReceiveMessage(inSocket, 0, bytes, cut, descriptors, count);
    const int failure = errno;
    for (size_t i = 0; i < count; ++i)
        close(descriptors[i]);
    errno = failure;
    if (length == 0 || (length < 0 && errno == ECONNRESET))
        return 0;
    return length > 0 && Protocol::DecodeReply(bytes, static_cast<size_t>(length), outReply) ? 1 : -1;
}

// The service's resident memory in kilobytes (VmRSS); 0 where unknown.
inline uint64_t ResidentKilobytes(pid_t inProcess)
{
    std::ifstream status("/proc/" + std::to_string(inProcess) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::stoull(line.substr(6));
    return 0;
}

}  // namespace ServiceTestSupport
