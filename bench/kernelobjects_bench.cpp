// The named kernel objects of a root that several users share, kept by the
// root's object service: one call's round trip (a mutex taken and let go,
// beside the flock on a file of the root that a lock of files costs), and
// the calls one export makes of the objects of its user's printer processor
// and of the queues it sends its job through; each alone, and beside
// another user who holds 100,000 objects of her own at the service, or as
// many as the machine's limit of descriptors lets a process have (each is a
// connection; the counter says how many): the ratio is the figure, for
// another user's objects are to cost a call nothing.
// Her objects go past the quota the service gives a user by default, which
// is raised here to measure the table's cost; a user at her quota is told so
// and costs the others nothing more. Run as root, the other user is a real
// one (uid 65533) and the service runs as an account of its own (uid
// 65531); run as anyone else, all are that user. A Windows root of the
// program's own, below the system's temporary folder.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "shim/Win32ShimSystem.h"
#include "tests/support/TestRoot.h"

namespace {
namespace KernelObjectsBenchLocal {

const uid_t cOtherUser = 65533;
const uid_t cServiceAccount = 65531;
const DWORD cTableSize = 65536;
// The descriptors the service and the other user's process may have: one
// for each of her objects, on both ends; as many as the machine lets a
// process have, up to that.
const rlim_t cDescriptors = 250000;

rlim_t Descriptors()
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t most = geteuid() == 0 ? std::max<rlim_t>(limit.rlim_max, cDescriptors) : limit.rlim_max;
    const rlimit wanted{std::min(most, cDescriptors), std::min(most, cDescriptors)};
    if (setrlimit(RLIMIT_NOFILE, &wanted) == 0)
        return wanted.rlim_cur;
    return limit.rlim_max;
}

// The other user's objects beside which a call is measured (range 1): as
// many as both ends' descriptors allow, 100,000 at the most.
int OthersObjects(int64_t inWanted)
{
    if (inWanted == 0)
        return 0;
    static const rlim_t sDescriptors = Descriptors();
    return static_cast<int>(std::min<rlim_t>(100000, sDescriptors > 2000 ? sDescriptors - 2000 : 0));
}

// The security of the objects every user shares.
struct EveryUser {
    EveryUser()
    {
        ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:(A;;GA;;;SY)(A;;GA;;;AU)", SDDL_REVISION_1,
                                                             &Descriptor, nullptr);
        Attributes = {sizeof(Attributes), Descriptor, FALSE};
    }
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
    SECURITY_ATTRIBUTES Attributes;
};

pid_t sService = 0;
pid_t sPrinterProcessor = 0;
pid_t sOther = 0;
int sOthersObjects = 0;

void End(pid_t& ioProcess)
{
    if (ioProcess > 0) {
        kill(ioProcess, SIGKILL);
        waitpid(ioProcess, nullptr, 0);
        ioProcess = 0;
    }
}

void EndMachine()
{
    End(sOther);
    End(sPrinterProcessor);
    End(sService);
    GTestSupport::RemovePrivateRoot();
}

// Becomes the user in a child (run as root), with the descriptors the
// program has.
bool Become(uid_t inUser)
{
    if (geteuid() != 0)
        return true;
    return setgroups(0, nullptr) == 0 && setgid(inUser) == 0 && setuid(inUser) == 0;
}

// A process of the user that does inWork and then waits until it is
// killed: its id, or 0 when the work was not done.
pid_t StartHolder(uid_t inUser, const std::function<bool()>& inWork)
{
    int ready[2];
    if (pipe(ready) != 0)
        return 0;
    const pid_t process = fork();
    if (process == 0) {
        close(ready[0]);
        const char made = Become(inUser) && inWork() ? 'y' : 'n';
        if (write(ready[1], &made, 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char made = 'n';
    const bool up = process > 0 && read(ready[0], &made, 1) == 1 && made == 'y';
    close(ready[0]);
    if (!up && process > 0) {
        kill(process, SIGKILL);
        waitpid(process, nullptr, 0);
        return 0;
    }
    return process;
}

// The shared root with its service running (a quota of holds that lets
// the other user hold her objects), and the user's printer processor, a
// process of this user's that made the every-user lock and table of the
// printer link and its session table and holds them.
bool MakeMachine()
{
    static const bool sMade = [] {
        GTestSupport::InstallPrivateRoot();
        std::atexit(EndMachine);
        OthersObjects(1);  // the descriptors raised before any process starts
        const std::string root = GTestSupport::PrivateRootFolder();
        chmod(root.c_str(), 0755);
        const uid_t account = geteuid() == 0 ? cServiceAccount : geteuid();
        std::string prepared;
        if (!Win32Shim::PrepareSharedRoot(account, account, prepared)) {
            std::fputs(prepared.c_str(), stderr);
            return false;
        }
        const int kernel = open((root + "/kernel").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        sService = fork();
        if (sService == 0) {
            if ((kernel == 3 ? fcntl(3, F_SETFD, 0) : dup2(kernel, 3)) != (kernel == 3 ? 0 : 3) ||
                !Become(account))
                _exit(1);
            const std::string& program = Win32Shim::GetSettings().ObjectService;
            execl(program.c_str(), program.c_str(), "--kernel-fd", "3", "--holds-per-user", "1000000",
                  static_cast<char*>(nullptr));
            _exit(1);
        }
        close(kernel);
        for (int wait = 0; wait < 500 && access((root + "/kernel/objects.sock").c_str(), F_OK) != 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sPrinterProcessor = StartHolder(geteuid(), [] {
            EveryUser every;
            const HANDLE lock = CreateMutexW(&every.Attributes, FALSE, u"Global\\BenchOwnLock");
            const HANDLE table = CreateFileMappingW(INVALID_HANDLE_VALUE, &every.Attributes, PAGE_READWRITE, 0,
                                                    cTableSize, u"Global\\BenchOwnTable");
            const HANDLE session = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, cTableSize,
                                                      u"Local\\BenchOwnSession");
            return lock && table && session;
        });
        return sPrinterProcessor != 0;
    }();
    return sMade;
}

// The other user holds inCount objects of her own (mutexes of her session
// and for every user, half and half); false when she could not.
bool OtherUserHolds(int inCount)
{
    if (!MakeMachine())
        return false;
    if (sOthersObjects == inCount)
        return true;
    End(sOther);
    sOthersObjects = 0;
    if (inCount > 0) {
        sOther = StartHolder(geteuid() == 0 ? cOtherUser : geteuid(), [inCount] {
            EveryUser every;
            for (int i = 0; i < inCount; ++i) {
                const std::u16string name =
                    Win32Shim::ToUtf16((i % 2 ? "Global\\BenchHers" : "Local\\BenchHers") + std::to_string(i));
                if (!CreateMutexW(i % 2 ? &every.Attributes : nullptr, FALSE, name.c_str())) {
                    std::fprintf(stderr, "object %d of the other user's: error %u\n", i,
                                 static_cast<unsigned>(GetLastError()));
                    return false;
                }
            }
            return true;
        });
        if (sOther == 0)
            return false;
    }
    sOthersObjects = inCount;
    return true;
}

// A mutex of the printer link taken and let go: two calls to the service.
void RoundTrip(benchmark::State& ioState)
{
    const int others = OthersObjects(ioState.range(0));
    ioState.counters["others_objects"] = others;
    if (!OtherUserHolds(others)) {
        ioState.SkipWithError("the objects could not be made");
        return;
    }
    const HANDLE lock = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, u"Global\\BenchOwnLock");
    if (!lock) {
        ioState.SkipWithError("the printer processor's lock did not open");
        return;
    }
    for (auto _ : ioState) {
        if (WaitForSingleObject(lock, INFINITE) != WAIT_OBJECT_0 || !ReleaseMutex(lock)) {
            ioState.SkipWithError("the lock was not taken and let go");
            break;
        }
    }
    CloseHandle(lock);
}

// Beside it: the exclusive flock on a file of the root taken and let go, as
// a lock of files costs.
void FileLockRoundTrip(benchmark::State& ioState)
{
    if (!MakeMachine()) {
        ioState.SkipWithError("the root could not be made");
        return;
    }
    const std::string path = GTestSupport::PrivateRootFolder() + "/bench.lock";
    const int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    for (auto _ : ioState) {
        if (flock(file, LOCK_EX) != 0 || flock(file, LOCK_UN) != 0) {
            ioState.SkipWithError("the file's lock was not taken");
            break;
        }
    }
    close(file);
    unlink(path.c_str());
}

// What one export asks of the objects, as the plug-in's printer link asks
// it for two jobs: the printer processor's lock, global table and session
// table, opened and closed again and again, and for each job a queue's lock
// for every user and its data for the user alone, sought in vain and made;
// false when a call did not give what it gives in an export.
bool ExportObjectCalls()
{
    static EveryUser sEvery;
    static int sQueue = 0;
    for (int job = 0; job < 2; ++job) {
        for (int look = 0; look < 4; ++look) {
            const HANDLE lock = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, u"Global\\BenchOwnLock");
            const HANDLE table = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, u"Global\\BenchOwnTable");
            const HANDLE session = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, u"Local\\BenchOwnSession");
            const bool opened = lock && table && session;
            for (const HANDLE handle : {lock, table, session})
                if (handle)
                    CloseHandle(handle);
            if (!opened)
                return false;
        }
        const std::u16string queue = Win32Shim::ToUtf16("Global\\BenchQueue" + std::to_string(++sQueue));
        const std::u16string lockName = queue + u"Lock", dataName = queue + u"Data";
        if (OpenMutexW(SYNCHRONIZE, FALSE, lockName.c_str()) ||
            OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, dataName.c_str()))
            return false;
        const HANDLE lock = CreateMutexW(&sEvery.Attributes, FALSE, lockName.c_str());
        const bool lockMade = lock && GetLastError() != ERROR_ALREADY_EXISTS;
        const HANDLE data =
            CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, cTableSize, dataName.c_str());
        const bool dataMade = data && GetLastError() != ERROR_ALREADY_EXISTS;
        for (const HANDLE handle : {lock, data})
            if (handle)
                CloseHandle(handle);
        if (!lockMade || !dataMade)
            return false;
    }
    return true;
}

void ExportCalls(benchmark::State& ioState)
{
    const int others = OthersObjects(ioState.range(0));
    ioState.counters["others_objects"] = others;
    if (!OtherUserHolds(others)) {
        ioState.SkipWithError("the objects could not be made");
        return;
    }
    for (auto _ : ioState) {
        if (!ExportObjectCalls()) {
            ioState.SkipWithError("an export's call did not give what it gives");
            break;
        }
    }
}

}  // namespace KernelObjectsBenchLocal
}  // namespace

BENCHMARK(KernelObjectsBenchLocal::FileLockRoundTrip)->Unit(benchmark::kMicrosecond);
// Alone (0) and beside the other user's objects (1).
BENCHMARK(KernelObjectsBenchLocal::RoundTrip)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(KernelObjectsBenchLocal::ExportCalls)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
