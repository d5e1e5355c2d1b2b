// The named kernel objects one export asks the Windows layer for, on a root
// that two users share: the every-user lock and table that another user's
// process made and holds (opened and closed), a mapping of the user's own
// (made and closed), a name nobody holds (asked for in vain), and the
// every-user objects again once the store holds many entries that another
// user put there (names of users' folders that are files or another user's
// folders, which a lookup passes over). Run as
// root, the other user is a real one (uid 65533) whose process holds its
// objects until the program ends; run as anyone else, that process is of
// the same user. A Windows root of the program's own, below the system's
// temporary folder.
#include <benchmark/benchmark.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <windows.h>
#include <sddl.h>

#include <cstdlib>
#include <string>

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
        int ready[2];
        if (pipe(ready) != 0)
            return false;
        sHolder = fork();
        if (sHolder == 0) {
            close(ready[0]);
            if (geteuid() == 0 && (setgid(cOtherUser) != 0 || setuid(cOtherUser) != 0))
                _exit(1);
            EveryUser every;
            const HANDLE mutex = CreateMutexW(&every.Attributes, FALSE, u"Global\\BenchLock");
            const HANDLE table = CreateFileMappingW(INVALID_HANDLE_VALUE, &every.Attributes, PAGE_READWRITE, 0,
                                                    cTableSize, u"Global\\BenchTable");
            const char made = mutex && table ? 'y' : 'n';
            if (write(ready[1], &made, 1) != 1)
                _exit(1);
            for (;;)
                pause();
        }
        close(ready[1]);
        char made = 'n';
        const bool up = sHolder > 0 && read(ready[0], &made, 1) == 1 && made == 'y';
        close(ready[0]);
        std::atexit(EndHolder);
        return up;
    }();
    return sMade;
}

// Opens and closes the other user's every-user lock and table at each turn.
void OpenAndCloseOtherUsersObjects(benchmark::State& ioState)
{
    for (auto _ : ioState) {
        const HANDLE mutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, u"Global\\BenchLock");
        const HANDLE table = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, u"Global\\BenchTable");
        if (!mutex || !table) {
            ioState.SkipWithError("the other user's objects did not open");
            return;
        }
        CloseHandle(mutex);
        CloseHandle(table);
    }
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
// Last: the entries stay in the store.
BENCHMARK(KernelObjectsBenchLocal::OpenOtherUsersObjectsAmidEntries)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
