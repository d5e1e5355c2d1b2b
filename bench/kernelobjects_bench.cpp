// The named kernel objects one export asks the Windows layer for, on a root
// that two users share: the every-user lock and table that another user's
// process made and holds (opened and closed), a mapping of the user's own
// (made and closed), a name nobody holds (asked for in vain), and the
// every-user objects again once the store holds many entries that another
// user put there (names of users' folders that are files or another user's
// folders, which a lookup passes over), among many empty folders of another
// user's, and while another process keeps changing the store; and among
// those folders a mapping for every user made and closed; and the calls one
// export makes of the objects of its user's printer processor and of the
// queues it sends its job through, in an empty store and beside another
// user's 300,000 folders, still and changing; and the every-user objects and
// an export's calls beside another user's process that holds 50,000 locks on
// files of its own, against the same without it (the ratio is the figure:
// another user's locks are to cost a lookup nothing); and how long a first
// open (of a process that starts, which has no listing of the store yet)
// holds the lock of the objects at a stretch, which every other process of
// every user waits for, and an export's calls, in an empty store and
// beside another user's 1,000,000 folders (the ratios are the figures: the
// store is listed outside that lock, so another user's entries are to cost
// a hold of it, and an export, nothing noticeable). Run as root, the
// other user is a real one (uid 65533) whose process holds its objects
// until the program ends; run as anyone else, that process is of the same
// user. A Windows root of the program's own, below the system's temporary
// folder.
#include <benchmark/benchmark.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <windows.h>
#include <sddl.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "shim/Win32ShimSystem.h"
#include "tests/support/TestRoot.h"

namespace {
namespace KernelObjectsBenchLocal {

const uid_t cOtherUser = 65533;
const DWORD cTableSize = 65536;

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

pid_t sHolder = 0;

void EndHolder()
{
    if (sHolder > 0) {
        kill(sHolder, SIGKILL);
        waitpid(sHolder, nullptr, 0);
    }
    GTestSupport::RemovePrivateRoot();
}

// A process of the other user's (run as root; else of this user's) that
// does inWork and then waits until it is killed: its id, with outUp telling
// whether the work was done.
pid_t StartOtherUsersProcess(const std::function<bool()>& inWork, bool& outUp)
{
    outUp = false;
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t process = fork();
    if (process == 0) {
        close(ready[0]);
        if (geteuid() == 0 && (setgid(cOtherUser) != 0 || setuid(cOtherUser) != 0))
            _exit(1);
        const char made = inWork() ? 'y' : 'n';
        if (write(ready[1], &made, 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char made = 'n';
    outUp = process > 0 && read(ready[0], &made, 1) == 1 && made == 'y';
    close(ready[0]);
    return process;
}

// The root, and the other user's process that made the every-user mutex and
// table and holds them; false when they could not be made.
bool MakeMachine()
{
    static const bool sMade = [] {
        GTestSupport::InstallPrivateRoot();
        // The root's shared folders, made by its administrator for every user.
        chmod(GTestSupport::PrivateRootFolder().c_str(), 0755);
        std::string prepared;
        if (!Win32Shim::PrepareSharedRoot(prepared))
            return false;
        bool up = false;
        sHolder = StartOtherUsersProcess([] {
            EveryUser every;
            const HANDLE mutex = CreateMutexW(&every.Attributes, FALSE, u"Global\\BenchLock");
            const HANDLE table = CreateFileMappingW(INVALID_HANDLE_VALUE, &every.Attributes, PAGE_READWRITE, 0,
                                                    cTableSize, u"Global\\BenchTable");
            return mutex && table;
        }, up);
        std::atexit(EndHolder);
        return up;
    }();
    return sMade;
}

// Opens and closes the other user's every-user lock and table; false when
// they did not open.
bool OpenAndCloseOtherUsersObjects()
{
    const HANDLE mutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, u"Global\\BenchLock");
    const HANDLE table = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, u"Global\\BenchTable");
    if (mutex)
        CloseHandle(mutex);
    if (table)
        CloseHandle(table);
    return mutex && table;
}

// The turn at each turn, after two rounds that are not timed: what the
// store's first listings after it was filled cost is not what a lookup
// costs. inFailure tells a turn that failed (false).
void TimedTurns(benchmark::State& ioState, bool (*inTurn)(), const char* inFailure)
{
    for (int round = 0; round < 2; ++round)
        inTurn();
    for (auto _ : ioState) {
        if (!inTurn()) {
            ioState.SkipWithError(inFailure);
            return;
        }
    }
}

void OpenAndCloseOtherUsersObjects(benchmark::State& ioState)
{
    TimedTurns(ioState, &OpenAndCloseOtherUsersObjects, "the other user's objects did not open");
}

void OpenOtherUsersObjects(benchmark::State& ioState)
{
    if (!MakeMachine()) {
        ioState.SkipWithError("the other user's objects could not be made");
        return;
    }
    OpenAndCloseOtherUsersObjects(ioState);
}

// The store with inCount entries under the names of users' folders (half of
// them files, half folders, of this process's user under other users'
// names), as a user who filled it would leave it; false when they cannot be
// made. Entries made for an earlier count stay.
bool FillStore(int64_t inCount)
{
    const std::string store = Win32Shim::KernelObjectStore();
    if (store.empty())
        return false;
    for (int64_t number = 0; number < inCount; ++number) {
        const std::string entry = store + "/u" + std::to_string(1000000 + number);
        if (number % 2 == 0) {
            const int file = open(entry.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (file < 0)
                return false;
            close(file);
        } else if (mkdir(entry.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

// The every-user lock and table, opened and closed, on a store that holds
// the number of entries given besides the users' folders.
void OpenOtherUsersObjectsAmidEntries(benchmark::State& ioState)
{
    if (!MakeMachine() || !FillStore(ioState.range(0))) {
        ioState.SkipWithError("the other user's objects or the entries could not be made");
        return;
    }
    OpenAndCloseOtherUsersObjects(ioState);
}

// Empty folders as another user who fills the store leaves them: her
// folder's further names ("u<uid>.1" to "u<uid>.<count>") and as many
// folders under the names of users that do not exist ("u<2000000 + n>").
// Folders made for an earlier count stay.
bool FillStoreWithFolders(int64_t inCount)
{
    const std::string store = Win32Shim::KernelObjectStore();
    if (store.empty())
        return false;
    const std::string own = "/u" + std::to_string(geteuid() == 0 ? cOtherUser : geteuid()) + ".";
    for (int64_t number = 1; number <= inCount; ++number) {
        for (const std::string& entry :
             {store + own + std::to_string(number), store + "/u" + std::to_string(2000000 + number)}) {
            if (mkdir(entry.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}

// A child process of this one, killed and waited for with the scope.
class ScopedChild {
public:
    explicit ScopedChild(pid_t inChild = -1) : fChild(inChild) {}
    ~ScopedChild()
    {
        if (fChild > 0) {
            kill(fChild, SIGKILL);
            waitpid(fChild, nullptr, 0);
        }
    }
    ScopedChild(const ScopedChild&) = delete;
    ScopedChild& operator=(const ScopedChild&) = delete;

    // Forks: true in the child.
    bool Fork()
    {
        fChild = fork();
        return fChild == 0;
    }
    bool Running() const { return fChild > 0; }

private:
    pid_t fChild = -1;
};

// A process that changes the store every millisecond (a file made and
// removed) until it is ended with the scope.
class StoreChanger {
public:
    StoreChanger()
    {
        const std::string file = Win32Shim::KernelObjectStore() + "/changing";
        if (fChanger.Fork()) {
            for (;;) {
                const int made = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (made >= 0)
                    close(made);
                unlink(file.c_str());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
    bool Running() const { return fChanger.Running(); }

private:
    ScopedChild fChanger;
};

// The turns given among the other user's empty folders (range 0: how many
// of each kind), while the store changes every millisecond (range 1: 1) or
// stays as it is (0).
void AmidFolders(benchmark::State& ioState, void (*inTurns)(benchmark::State&))
{
    if (!MakeMachine() || !FillStoreWithFolders(ioState.range(0))) {
        ioState.SkipWithError("the other user's objects or the folders could not be made");
        return;
    }
    if (ioState.range(1) == 0) {
        inTurns(ioState);
        return;
    }
    StoreChanger changer;
    if (!changer.Running()) {
        ioState.SkipWithError("the store could not be changed");
        return;
    }
    inTurns(ioState);
}

// The every-user lock and table, opened and closed.
void OpenOtherUsersObjectsAmidFolders(benchmark::State& ioState)
{
    AmidFolders(ioState, &OpenAndCloseOtherUsersObjects);
}

// Makes a mapping for every user that nobody else holds and closes it;
// false when it was not made anew.
bool MakeAndCloseEveryUserMapping()
{
    static EveryUser sEvery;
    const HANDLE table = CreateFileMappingW(INVALID_HANDLE_VALUE, &sEvery.Attributes, PAGE_READWRITE, 0, cTableSize,
                                            u"Global\\BenchMade");
    const bool anew = table && GetLastError() != ERROR_ALREADY_EXISTS;
    if (table)
        CloseHandle(table);
    return anew;
}

void MakeAndCloseEveryUserMapping(benchmark::State& ioState)
{
    TimedTurns(ioState, &MakeAndCloseEveryUserMapping, "the mapping for every user was not made anew");
}

void MakeEveryUserMappingAmidFolders(benchmark::State& ioState)
{
    AmidFolders(ioState, &MakeAndCloseEveryUserMapping);
}

void MakeOwnMapping(benchmark::State& ioState)
{
    if (!MakeMachine()) {
        ioState.SkipWithError("the other user's objects could not be made");
        return;
    }
    for (auto _ : ioState) {
        const HANDLE queue =
            CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, cTableSize, u"Local\\BenchQueue");
        if (!queue || GetLastError() == ERROR_ALREADY_EXISTS) {
            ioState.SkipWithError("the user's mapping was not made anew");
            return;
        }
        CloseHandle(queue);
    }
}

// A process of this process's user's that makes objects with inMake (true
// when they were made as told) and holds them until the other user's
// holder ends; false when they could not be made.
bool StartOwnHolder(bool (*inMake)())
{
    int ready[2];
    if (!MakeMachine() || pipe(ready) != 0)
        return false;
    const pid_t program = fork();
    if (program == 0) {
        close(ready[0]);
        const char made = inMake() ? 'y' : 'n';
        if (write(ready[1], &made, 1) != 1)
            _exit(1);
        while (getppid() != 1 && kill(sHolder, 0) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        _exit(0);
    }
    close(ready[1]);
    char made = 'n';
    const bool up = program > 0 && read(ready[0], &made, 1) == 1 && made == 'y';
    close(ready[0]);
    return up;
}

// The user's own printer processor, a process of this process's user that
// made the every-user lock and table of the printer link and its session
// table and holds them; false when they could not be made.
bool MakeOwnPrinterProcessor()
{
    static const bool sMade = StartOwnHolder([] {
        EveryUser every;
        const HANDLE lock = CreateMutexW(&every.Attributes, FALSE, u"Global\\BenchOwnLock");
        const HANDLE table = CreateFileMappingW(INVALID_HANDLE_VALUE, &every.Attributes, PAGE_READWRITE, 0, cTableSize,
                                                u"Global\\BenchOwnTable");
        const HANDLE session = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, cTableSize,
                                                  u"Local\\BenchOwnSession");
        return lock && table && session;
    });
    return sMade;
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
        if (OpenMutexW(SYNCHRONIZE, FALSE, lockName.c_str()) || OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, dataName.c_str()))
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

// The export's calls beside another user's empty folders (range 0: how many
// of each kind; 0: an empty store), the store still (range 1: 0) or changing
// every millisecond (1).
void ExportAmidFolders(benchmark::State& ioState)
{
    if (!MakeOwnPrinterProcessor()) {
        ioState.SkipWithError("the user's printer processor's objects could not be made");
        return;
    }
    AmidFolders(ioState, [](benchmark::State& ioTurns) {
        TimedTurns(ioTurns, &ExportObjectCalls, "an export's object calls did not go as in an export");
    });
}

// A program of an earlier version of the layer of this process's user, a
// process of its own that keeps its objects where that version keeps them,
// holds an every-user mapping; false when it could not be made. Its process
// ends with the holder's.
bool MakeEarlierProgram()
{
    static const bool sMade = StartOwnHolder([] {
        Win32Shim::Settings settings = Win32Shim::GetSettings();
        settings.EarlierObjectLayout = true;
        Win32Shim::SetSettings(settings);
        EveryUser every;
        const HANDLE table = CreateFileMappingW(INVALID_HANDLE_VALUE, &every.Attributes, PAGE_READWRITE, 0, cTableSize,
                                                u"Global\\BenchEarlier");
        return table && GetLastError() != ERROR_ALREADY_EXISTS;
    });
    return sMade;
}

// The user's earlier program's mapping, opened and closed: where an earlier
// version keeps it, live while a process of the user's is seen holding it.
bool OpenAndCloseEarlierProgramsObject()
{
    const HANDLE table = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, u"Global\\BenchEarlier");
    if (table)
        CloseHandle(table);
    return table != nullptr;
}

void OpenEarlierProgramsObject(benchmark::State& ioState)
{
    if (!MakeEarlierProgram()) {
        ioState.SkipWithError("the earlier program's object could not be made");
        return;
    }
    // The store changed with the earlier program's object: its first
    // listing since is not what a lookup costs.
    TimedTurns(ioState, &OpenAndCloseEarlierProgramsObject, "the earlier program's object did not open");
}

// A process of the other user's (run as root; else of this user's) that
// holds inCount one-byte read locks (POSIX record locks, apart from one
// another) on files of its own, 500 on each, below the root, until it is
// ended with the scope.
class LockFlood {
public:
    explicit LockFlood(int64_t inCount)
    {
        const std::string folder = GTestSupport::PrivateRootFolder() + "/flood";
        mkdir(folder.c_str(), 0700);
        if (geteuid() == 0 && chown(folder.c_str(), cOtherUser, cOtherUser) != 0)
            return;
        fFlood.reset(new ScopedChild(StartOtherUsersProcess([&folder, inCount] {
            for (int64_t file = 0; file * 500 < inCount; ++file) {
                const int locked =
                    open((folder + "/locked" + std::to_string(file)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                for (int64_t lock = 0; lock < 500 && file * 500 + lock < inCount; ++lock) {
                    struct flock range {};
                    range.l_type = F_RDLCK;
                    range.l_whence = SEEK_SET;
                    range.l_start = 2 * lock;
                    range.l_len = 1;
                    if (locked < 0 || fcntl(locked, F_SETLK, &range) != 0)
                        return false;
                }
            }
            return true;
        }, fUp)));
    }
    bool Up() const { return fUp; }

private:
    std::unique_ptr<ScopedChild> fFlood;
    bool fUp = false;
};

// The turns given beside another user's process that holds as many locks
// as range 0 tells (0: none).
void BesideLocks(benchmark::State& ioState, bool (*inTurn)(), const char* inFailure)
{
    if (ioState.range(0) == 0) {
        TimedTurns(ioState, inTurn, inFailure);
        return;
    }
    LockFlood flood(ioState.range(0));
    if (!flood.Up()) {
        ioState.SkipWithError("the locks could not be taken");
        return;
    }
    TimedTurns(ioState, inTurn, inFailure);
}

// The every-user lock and table another user's process holds, opened and
// closed: what one lookup holds the lock of the objects for.
void OpenOtherUsersObjectsBesideLocks(benchmark::State& ioState)
{
    if (!MakeMachine()) {
        ioState.SkipWithError("the other user's objects could not be made");
        return;
    }
    BesideLocks(ioState, &OpenAndCloseOtherUsersObjects, "the other user's objects did not open");
}

// A first open of the other user's every-user lock and table, as a process
// that starts makes it (its listing of the store dropped first: it takes
// the user's record of the last listing where the store is as it was
// listed), amid the other user's folders (range 0: how many of each kind;
// range 1 as AmidFolders), after two rounds that are not timed (the store's
// first listings after it was filled): the time given is the longest the
// open held the lock of the objects at a stretch, not the time the open
// took.
bool FirstOpenOfOtherUsersObjects()
{
    Win32Shim::ForgetObjectStoreListing();
    Win32Shim::TakeLongestObjectsLockHold();
    return OpenAndCloseOtherUsersObjects();
}

void FirstOpensHoldOfTheLockAmidFolders(benchmark::State& ioState)
{
    AmidFolders(ioState, [](benchmark::State& ioTurns) {
        // A listing made as the store changed is kept as no record: the
        // store settles first, as a store nobody changes is.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (int round = 0; round < 2; ++round)
            FirstOpenOfOtherUsersObjects();
        for (auto _ : ioTurns) {
            if (!FirstOpenOfOtherUsersObjects()) {
                ioTurns.SkipWithError("the other user's objects did not open");
                return;
            }
            ioTurns.SetIterationTime(std::chrono::duration<double>(Win32Shim::TakeLongestObjectsLockHold()).count());
        }
    });
}

void ExportBesideLocks(benchmark::State& ioState)
{
    if (!MakeOwnPrinterProcessor()) {
        ioState.SkipWithError("the user's printer processor's objects could not be made");
        return;
    }
    BesideLocks(ioState, &ExportObjectCalls, "an export's object calls did not go as in an export");
}

void AskForMissingName(benchmark::State& ioState)
{
    if (!MakeMachine()) {
        ioState.SkipWithError("the other user's objects could not be made");
        return;
    }
    for (auto _ : ioState) {
        if (OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, u"Global\\BenchNobody") ||
            GetLastError() != ERROR_FILE_NOT_FOUND) {
            ioState.SkipWithError("a name nobody holds was found");
            return;
        }
    }
}

}  // namespace KernelObjectsBenchLocal
}  // namespace

BENCHMARK(KernelObjectsBenchLocal::OpenOtherUsersObjects)->Unit(benchmark::kMicrosecond);
BENCHMARK(KernelObjectsBenchLocal::MakeOwnMapping)->Unit(benchmark::kMicrosecond);
BENCHMARK(KernelObjectsBenchLocal::AskForMissingName)->Unit(benchmark::kMicrosecond);
BENCHMARK(KernelObjectsBenchLocal::OpenOtherUsersObjectsAmidFolders)->Args({0, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(KernelObjectsBenchLocal::ExportAmidFolders)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);
// In an empty store: the hold each turn lists the store first, outside it.
BENCHMARK(KernelObjectsBenchLocal::FirstOpensHoldOfTheLockAmidFolders)
    ->Args({0, 0})
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMicrosecond);
// Beside another user's 50,000 locks, and without them.
BENCHMARK(KernelObjectsBenchLocal::OpenOtherUsersObjectsBesideLocks)->Arg(0)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(KernelObjectsBenchLocal::ExportBesideLocks)->Arg(0)->Arg(50000)->Unit(benchmark::kMillisecond);
// Last: the entries stay in the store.
BENCHMARK(KernelObjectsBenchLocal::OpenOtherUsersObjectsAmidEntries)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(KernelObjectsBenchLocal::OpenOtherUsersObjectsAmidFolders)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(KernelObjectsBenchLocal::MakeEveryUserMappingAmidFolders)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond);
// Beside 300,000 folders of another user's.
BENCHMARK(KernelObjectsBenchLocal::ExportAmidFolders)
    ->Args({150000, 0})
    ->Args({150000, 1})
    ->Unit(benchmark::kMillisecond);
// Beside 1,000,000 folders of another user's (the 300,000 above among them;
// making them takes about half a minute, once).
BENCHMARK(KernelObjectsBenchLocal::FirstOpensHoldOfTheLockAmidFolders)
    ->Args({500000, 0})
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(KernelObjectsBenchLocal::ExportAmidFolders)->Args({500000, 0})->Unit(benchmark::kMillisecond);
// After the others: the earlier program's object makes the store one where
// a lookup seeks objects where an earlier version keeps them.
BENCHMARK(KernelObjectsBenchLocal::OpenEarlierProgramsObject)->Unit(benchmark::kMicrosecond);
