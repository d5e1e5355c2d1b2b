// The recording of CallTrace.h and the C library's functions it stands in
// front of.
#include "tests/support/CallTrace.h"

#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace GTestSupport {
namespace CallTraceLocal {

// Constant-initialised: the C library's calls come before and after every
// test, and while other tests make allocations fail.
std::atomic<bool> gRecording{false};
std::atomic<size_t> gKillAfter{0};  // 0: never
std::atomic<int> gRefusedLinks{0};  // the errno of a refused link; 0: links are made

struct Recorded {
    std::mutex Lock;
    std::vector<std::string> Calls;
    size_t Counted = 0;  // since the last KillAfter
};

Recorded& TheRecord()
{
    static Recorded* record = new Recorded;  // used by the C library's calls until the process ends
    return *record;
}

bool Recording()
{
    return gRecording.load(std::memory_order_relaxed);
}

// Records the call; true when the process is to end once it is made.
bool Record(const std::string& inCall)
{
    Recorded& record = TheRecord();
    std::lock_guard<std::mutex> guard(record.Lock);
    record.Calls.push_back(inCall);
    ++record.Counted;
    const size_t killAfter = gKillAfter.load();
    return killAfter != 0 && record.Counted == killAfter;
}

std::string PathOf(int inFd)
{
    char path[4096];
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(inFd)).c_str(), path, sizeof(path) - 1);
    return std::string(path, length > 0 ? static_cast<size_t>(length) : 0);
}

// Passes the call on; ends the process after it when asked to.
template <typename Call>
int Through(bool inRecorded, bool inKill, Call inCall)
{
    const int result = inCall();
    if (inRecorded && inKill)
        kill(getpid(), SIGKILL);
    return result;
}

template <typename Function>
Function Next(const char* inName)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, inName));
}

}  // namespace CallTraceLocal

CallRecording::CallRecording()
{
    using namespace CallTraceLocal;
    {
        std::lock_guard<std::mutex> guard(TheRecord().Lock);
        TheRecord().Calls.clear();
        TheRecord().Counted = 0;
    }
    gKillAfter = 0;
    gRefusedLinks = 0;
    gRecording = true;
}

CallRecording::~CallRecording()
{
    using namespace CallTraceLocal;
    gRecording = false;
    gKillAfter = 0;
    gRefusedLinks = 0;
}

std::vector<std::string> CallRecording::Calls() const
{
    using namespace CallTraceLocal;
    std::lock_guard<std::mutex> guard(TheRecord().Lock);
    return TheRecord().Calls;
}

void CallRecording::KillAfter(size_t inNth)
{
    using namespace CallTraceLocal;
    std::lock_guard<std::mutex> guard(TheRecord().Lock);
    TheRecord().Counted = 0;
    gKillAfter = inNth;
}

void CallRecording::RefuseLinks(int inErrno)
{
    CallTraceLocal::gRefusedLinks = inErrno;
}

std::string CallsText(const std::vector<std::string>& inCalls)
{
    std::string text;
    for (const std::string& call : inCalls)
        text += call + "\n";
    return text;
}

}  // namespace GTestSupport

namespace L = GTestSupport::CallTraceLocal;

extern "C" {

int fsync(int inFd)
{
    const bool recorded = L::Recording();
    const bool kill = recorded && L::Record("sync " + L::PathOf(inFd));
    static const auto real = L::Next<int (*)(int)>("fsync");
    return L::Through(recorded, kill, [&] { return real(inFd); });
}

int fdatasync(int inFd)
{
    const bool recorded = L::Recording();
    const bool kill = recorded && L::Record("sync " + L::PathOf(inFd));
    static const auto real = L::Next<int (*)(int)>("fdatasync");
    return L::Through(recorded, kill, [&] { return real(inFd); });
}

int ftruncate(int inFd, off_t inLength) noexcept
{
    const bool recorded = L::Recording();
    const bool kill = recorded && L::Record("truncate " + L::PathOf(inFd));
    static const auto real = L::Next<int (*)(int, off_t)>("ftruncate");
    return L::Through(recorded, kill, [&] { return real(inFd, inLength); });
}

int rename(const char* inOld, const char* inNew) noexcept
{
    const bool recorded = L::Recording();
    const bool kill = recorded && L::Record(std::string("rename ") + inOld + " " + inNew);
    static const auto real = L::Next<int (*)(const char*, const char*)>("rename");
    return L::Through(recorded, kill, [&] { return real(inOld, inNew); });
}

int renameat2(int inOldFolder, const char* inOld, int inNewFolder, const char* inNew, unsigned int inFlags) noexcept
{
    const bool recorded = L::Recording();
    const bool kill = recorded && L::Record(std::string("rename ") + inOld + " " + inNew);
    static const auto real = L::Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return L::Through(recorded, kill, [&] { return real(inOldFolder, inOld, inNewFolder, inNew, inFlags); });
}

int link(const char* inOld, const char* inNew) noexcept
{
    const bool recorded = L::Recording();
    const bool kill = recorded && L::Record(std::string("link ") + inOld + " " + inNew);
    static const auto real = L::Next<int (*)(const char*, const char*)>("link");
    return L::Through(recorded, kill, [&] {
        const int refused = recorded ? L::gRefusedLinks.load() : 0;
        if (refused == 0)
            return real(inOld, inNew);
        errno = refused;
        return -1;
    });
}

int linkat(int inOldFolder, const char* inOld, int inNewFolder, const char* inNew, int inFlags) noexcept
{
    const bool recorded = L::Recording();
    const bool kill = recorded && L::Record(std::string("link ") + inOld + " " + inNew);
    static const auto real = L::Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return L::Through(recorded, kill, [&] {
        const int refused = recorded ? L::gRefusedLinks.load() : 0;
        if (refused == 0)
            return real(inOldFolder, inOld, inNewFolder, inNew, inFlags);
        errno = refused;
        return -1;
    });
}

int unlink(const char* inPath) noexcept
{
    const bool recorded = L::Recording();
    const bool kill = recorded && L::Record(std::string("unlink ") + inPath);
    static const auto real = L::Next<int (*)(const char*)>("unlink");
    return L::Through(recorded, kill, [&] { return real(inPath); });
}

int mkdir(const char* inPath, mode_t inMode) noexcept
{
    const bool recorded = L::Recording();
    const bool kill = recorded && L::Record(std::string("mkdir ") + inPath);
    static const auto real = L::Next<int (*)(const char*, mode_t)>("mkdir");
    return L::Through(recorded, kill, [&] { return real(inPath, inMode); });
}

}  // extern "C"
