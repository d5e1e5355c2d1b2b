// The guard of the layer's mapped shared memory (ViewFaults.h).
#include "ViewFaults.h"

#include <errno.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "ProcessShared.h"

namespace Win32Shim {
namespace ViewFaults {

// File-local: the layer's sources are compiled together.
namespace ViewFaultsLocal {

typedef void (*FaultHandler)(int, siginfo_t*, void*);

// One entered range; Begin 0 marks a free slot. A slot is filled with Begin
// stored last and emptied with Begin cleared first, so that the handler,
// which reads the slots while other threads enter and leave ranges, never
// takes a half-made entry for a range.
struct Range {
    std::atomic<uintptr_t> Begin{0};
    std::atomic<uintptr_t> End{0};  // past the range's last page
    std::atomic<uint64_t> FileOffset{0};
    std::atomic<int> Descriptor{-1};
    std::atomic<int> Protection{0};
    std::atomic<bool> Lost{false};
};

// The registry grows by chunks that are never freed, so the handler can
// walk it while a range is entered.
const size_t cRangesPerChunk = 256;

struct Chunk {
    Range Ranges[cRangesPerChunk];
    std::atomic<Chunk*> Next{nullptr};
};

// The guard of the process, shared by every copy of the layer in it.
struct Guard {
    std::mutex Lock;  // entering, leaving and installing; never taken by the handler
    Chunk First;
    const uintptr_t PageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // The action the layer's handler replaced: written while no handler of
    // the layer is in place, read by the handler.
    struct sigaction Previous {};
    FaultHandler Installed = nullptr;  // the copy's handler in place; null when none is
    std::vector<FaultHandler> Copies;  // the handlers of the copies loaded
};

// This copy's pointer to the process's guard; set before this copy's
// handler can be installed.
Guard* sGuard = nullptr;

void OnFault(int inSignal, siginfo_t* inInfo, void* inContext);

// Takes this copy's handler out of the guard when the copy is unloaded (or
// the process ends): a handler of the layer that is still in place is
// handed to another copy, or the earlier action comes back. (A handler that
// a program put in front of the layer's later keeps the address it found.)
struct CopyEntry {
    ~CopyEntry()
    {
        Guard& guard = *sGuard;
        std::lock_guard<std::mutex> lock(guard.Lock);
        guard.Copies.erase(std::remove(guard.Copies.begin(), guard.Copies.end(), &OnFault), guard.Copies.end());
        if (guard.Installed != &OnFault)
            return;
        struct sigaction current {};
        if (sigaction(SIGBUS, nullptr, &current) != 0 || !(current.sa_flags & SA_SIGINFO) ||
            current.sa_sigaction != &OnFault)
            return;
        if (guard.Copies.empty()) {
            sigaction(SIGBUS, &guard.Previous, nullptr);
            guard.Installed = nullptr;
            return;
        }
        current.sa_sigaction = guard.Copies.front();
        sigaction(SIGBUS, &current, nullptr);
        guard.Installed = guard.Copies.front();
    }
};

Guard& TheGuard()
{
    static Guard* guard = [] {
        Guard* shared = SharedByAllCopies<Guard>("WIN32SHIM_VIEW_GUARD_");
        sGuard = shared;
        std::lock_guard<std::mutex> lock(shared->Lock);
        shared->Copies.push_back(&OnFault);
        return shared;
    }();
    static CopyEntry entry;
    return *guard;
}

// Installs this copy's handler unless one of the layer is in place; under
// the guard's lock.
void Install(Guard& ioGuard)
{
    if (ioGuard.Installed)
        return;
    struct sigaction action {};
    action.sa_sigaction = &OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGBUS, &action, &ioGuard.Previous) == 0)
        ioGuard.Installed = &OnFault;
}

Range* Find(Guard& inGuard, const void* inBase)
{
    const uintptr_t base = reinterpret_cast<uintptr_t>(inBase);
    if (base == 0)
        return nullptr;
    for (Chunk* chunk = &inGuard.First; chunk; chunk = chunk->Next.load(std::memory_order_acquire)) {
        for (Range& range : chunk->Ranges) {
            if (range.Begin.load(std::memory_order_acquire) == base)
                return &range;
        }
    }
    return nullptr;
}

// --- In the handler: async-signal-safe calls only ---------------------------

// Replaces the pages of the entered range holding inAddress that lie past
// its file's end by zero pages. False when the address is in no entered
// range, or its page is one the file still holds (the fault has another
// cause: a full object store, for one).
bool ReplaceLostPages(Guard& ioGuard, uintptr_t inAddress)
{
    const uintptr_t page = ioGuard.PageSize;
    for (Chunk* chunk = &ioGuard.First; chunk; chunk = chunk->Next.load(std::memory_order_acquire)) {
        for (Range& range : chunk->Ranges) {
            const uintptr_t begin = range.Begin.load(std::memory_order_acquire);
            if (begin == 0 || inAddress < begin)
                continue;
            const uintptr_t end = range.End.load(std::memory_order_acquire);
            if (inAddress >= end || range.Begin.load(std::memory_order_acquire) != begin)
                continue;
            struct stat status;
            if (fstat(range.Descriptor.load(std::memory_order_relaxed), &status) != 0)
                return false;
            const uint64_t fileEnd = status.st_size > 0 ? static_cast<uint64_t>(status.st_size) : 0;
            const uint64_t offset = range.FileOffset.load(std::memory_order_relaxed);
            const uint64_t held = fileEnd > offset ? fileEnd - offset : 0;  // bytes of the range the file holds
            if (held >= end - begin || (inAddress - begin) / page < (held + page - 1) / page)
                return false;
            const uintptr_t lost = begin + (held + page - 1) / page * page;
            void* zeros = mmap(reinterpret_cast<void*>(lost), end - lost, range.Protection.load(std::memory_order_relaxed),
                               MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (zeros == MAP_FAILED)
                return false;
            range.Lost.store(true, std::memory_order_release);
            return true;
        }
    }
    return false;
}

// A fault the layer does not take goes to the action in place before it.
void PassOn(const Guard& inGuard, int inSignal, siginfo_t* inInfo, void* inContext)
{
    const struct sigaction& previous = inGuard.Previous;
    const bool fault = inInfo && inInfo->si_code > 0;  // raised by the kernel, not sent
    // The default action and ignoring are told by the handler's value, as
    // the kernel tells them, whatever the flags given with them.
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        if (previous.sa_flags & SA_SIGINFO)
            previous.sa_sigaction(inSignal, inInfo, inContext);
        else
            previous.sa_handler(inSignal);
        return;
    }
    if (previous.sa_handler == SIG_IGN && !fault)
        return;
    // The default action (a fault cannot be ignored): the faulting
    // instruction runs again when the handler returns, and a sent signal is
    // sent again, pending until then.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(inSignal, &fallback, nullptr);
    if (!fault)
        raise(inSignal);
}

void OnFault(int inSignal, siginfo_t* inInfo, void* inContext)
{
    const int savedErrno = errno;
    Guard& guard = *sGuard;
    if (inInfo && inInfo->si_code == BUS_ADRERR &&
        ReplaceLostPages(guard, reinterpret_cast<uintptr_t>(inInfo->si_addr))) {
        errno = savedErrno;
        return;
    }
    errno = savedErrno;
    PassOn(guard, inSignal, inInfo, inContext);
}

}  // namespace ViewFaultsLocal

bool Enter(void* inBase, size_t inLength, int inDescriptor, uint64_t inFileOffset, int inProtection)
{
    using namespace ViewFaultsLocal;
    Guard* shared = nullptr;
    try {
        shared = &TheGuard();  // made at the first range, which may find no memory for it
    } catch (const std::bad_alloc&) {
        return false;
    }
    Guard& guard = *shared;
    std::lock_guard<std::mutex> lock(guard.Lock);
    Range* slot = nullptr;
    Chunk* last = nullptr;
    for (Chunk* chunk = &guard.First; chunk && !slot; chunk = chunk->Next.load(std::memory_order_acquire)) {
        last = chunk;
        for (Range& range : chunk->Ranges) {
            if (range.Begin.load(std::memory_order_relaxed) == 0) {
                slot = &range;
                break;
            }
        }
    }
    if (!slot) {
        Chunk* added = new (std::nothrow) Chunk;
        if (!added)
            return false;
        last->Next.store(added, std::memory_order_release);
        slot = &added->Ranges[0];
    }
    const uintptr_t begin = reinterpret_cast<uintptr_t>(inBase);
    slot->End.store(begin + (inLength + guard.PageSize - 1) / guard.PageSize * guard.PageSize,
                    std::memory_order_relaxed);
    slot->FileOffset.store(inFileOffset, std::memory_order_relaxed);
    slot->Descriptor.store(inDescriptor, std::memory_order_relaxed);
    slot->Protection.store(inProtection, std::memory_order_relaxed);
    slot->Lost.store(false, std::memory_order_relaxed);
    slot->Begin.store(begin, std::memory_order_release);
    Install(guard);
    return true;
}

void Leave(const void* inBase)
{
    using namespace ViewFaultsLocal;
    Guard& guard = TheGuard();
    std::lock_guard<std::mutex> lock(guard.Lock);
    if (Range* range = Find(guard, inBase))
        range->Begin.store(0, std::memory_order_release);
}

bool WasLost(const void* inBase)
{
    using namespace ViewFaultsLocal;
    Guard& guard = TheGuard();
    std::lock_guard<std::mutex> lock(guard.Lock);
    const Range* range = Find(guard, inBase);
    return range && range->Lost.load(std::memory_order_acquire);
}

}  // namespace ViewFaults
}  // namespace Win32Shim
