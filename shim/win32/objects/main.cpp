// win32shim-objects: the object service of one layer root. It keeps the
// root's named kernel objects (README.md, "The Windows layer") and serves
// them at "kernel/objects.sock" until it is told to end (SIGTERM), its
// socket or root is removed, or, started on demand, nobody holds an object
// for a while.
//
//   win32shim-objects --kernel-fd N [--ready-fd M] [--detach]
//                     [--idle-end MILLISECONDS] [--holds-per-user N]
//                     [--bytes-per-user N]
//
// N is a descriptor of the root's kernel folder, which the service's user
// owns (the program that starts it opens the folder, so that no name is
// looked up again); M, where given, gets the one line that says whether it
// serves (ServiceStart.h). With --detach the service leaves the process
// that started it (a new session, its standard files on /dev/null) once it
// serves. It runs as the owner of the kernel folder, and never as root for a
// root that is not root's own.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ServiceLoop.h"
#include "ServiceStart.h"

namespace {

// A decimal number of digits alone, as the layer's programs write them.
bool ReadNumber(const char* inText, unsigned long long& outValue)
{
    if (!inText)
        return false;
    const char* end = inText + std::strlen(inText);
    const std::from_chars_result read = std::from_chars(inText, end, outValue);
    return read.ec == std::errc() && read.ptr == end;
}

void Report(int inReady, const std::string& inLine)
{
    if (inReady < 0)
        return;
    ssize_t written;
    do
        written = write(inReady, inLine.data(), inLine.size());
    while (written < 0 && errno == EINTR);
}

// Closes what the process that started the service left open to it but its
// own two descriptors: a pipe or socket of that process's kept open here
// would keep its reader waiting for the service's end.
void CloseOthers(int inKeep, int inAlsoKeep)
{
    const int low = inKeep < inAlsoKeep ? inKeep : inAlsoKeep;
    const int high = inKeep < inAlsoKeep ? inAlsoKeep : inKeep;
    const auto closeRange = [](int inFirst, int inLast) {
        if (inFirst <= inLast)
            close_range(static_cast<unsigned>(inFirst), static_cast<unsigned>(inLast), 0);
    };
    if (low < 0) {
        closeRange(3, high - 1);
    } else {
        closeRange(3, low - 1);
        closeRange(low + 1, high - 1);
    }
    closeRange(high + 1, INT32_MAX);
}

// As many descriptors as the system lets the service have: each hold of
// an object is a connection. The number it may have.
rlim_t RaiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur;
}

// The holds one user may have at once where none is set: a sixteenth of the
// service's descriptors (each hold is a connection, a mapping's memory one
// more), so that one user's load leaves the others theirs.
size_t HoldsPerUser(rlim_t inDescriptors)
{
    const rlim_t share = inDescriptors > 128 ? (inDescriptors - 64) / 32 : 2;
    return static_cast<size_t>(share < 16384 ? share : 16384);
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace Win32Shim::ObjectService;
    unsigned long long kernel = ~0ull, ready = ~0ull, value = 0;
    bool detach = false, holdsGiven = false;
    LoopOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (argument == "--detach") {
            detach = true;
            continue;
        }
        if (!ReadNumber(next, value)) {
            std::fprintf(stderr, "win32shim-objects: %s needs a number\n", argument.c_str());
            return 2;
        }
        ++i;
        if (argument == "--kernel-fd")
            kernel = value;
        else if (argument == "--ready-fd")
            ready = value;
        else if (argument == "--idle-end")
            options.IdleEnd = std::chrono::milliseconds(value);
        else if (argument == "--holds-per-user") {
            if (value == 0) {
                std::fprintf(stderr, "win32shim-objects: --holds-per-user needs a number above 0\n");
                return 2;
            }
            options.Quota.HoldsPerUser = static_cast<size_t>(value), holdsGiven = true;
        } else if (argument == "--bytes-per-user")
            options.Quota.BytesPerUser = value;
        else {
            std::fprintf(stderr, "win32shim-objects: unknown argument %s\n", argument.c_str());
            return 2;
        }
    }
    if (kernel > 1024) {
        std::fprintf(stderr, "usage: win32shim-objects --kernel-fd N [--ready-fd M] [--detach] [--idle-end MS]\n");
        return 2;
    }
    const int kernelFolder = static_cast<int>(kernel);
    const int readyDescriptor = ready <= 1024 ? static_cast<int>(ready) : -1;
    CloseOthers(kernelFolder, readyDescriptor);
    fcntl(kernelFolder, F_SETFD, FD_CLOEXEC);
    if (readyDescriptor >= 0)
        fcntl(readyDescriptor, F_SETFD, FD_CLOEXEC);
    signal(SIGPIPE, SIG_IGN);
    if (chdir("/") != 0)
        return 1;
    const rlim_t descriptors = RaiseDescriptorLimit();
    if (!holdsGiven)
        options.Quota.HoldsPerUser = HoldsPerUser(descriptors);
    // The service runs as the user who owns the kernel folder, the account
    // that programs check it runs as.
    struct stat folder {};
    if (fstat(kernelFolder, &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != geteuid()) {
        const std::string line = ReportLine(StartOutcome::Failed, "the kernel folder is not the service's user's");
        Report(readyDescriptor, line);
        std::fputs(line.c_str(), stderr);
        return 1;
    }

    // Detached, it leaves the process that started it first, so that the
    // process that binds its socket (which the kernel names to its
    // callers) is the service's own.
    if (detach) {
        const pid_t child = fork();
        if (child < 0) {
            Report(readyDescriptor, ReportLine(StartOutcome::Failed, std::string("fork: ") + std::strerror(errno)));
            return 1;
        }
        if (child > 0)
            _exit(0);
        setsid();
        const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (nothing >= 0) {
            dup2(nothing, 0);
            dup2(nothing, 1);
            dup2(nothing, 2);
            close(nothing);
        }
    }

    Started started;
    std::string text;
    const StartOutcome outcome = StartService(kernelFolder, started, text);
    if (outcome != StartOutcome::Ready) {
        Report(readyDescriptor, ReportLine(outcome, text));
        if (readyDescriptor < 0)
            std::fputs(ReportLine(outcome, text).c_str(), stderr);
        return outcome == StartOutcome::Running ? 3 : 1;
    }
    Report(readyDescriptor, ReportLine(StartOutcome::Ready, std::string()));
    if (readyDescriptor >= 0)
        close(readyDescriptor);
    return RunLoop(started.Listener, kernelFolder, started.Socket, options);
}
