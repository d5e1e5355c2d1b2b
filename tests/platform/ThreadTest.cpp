// The framework's thread start: the entry runs with its data on a new thread,
// worker objects run their Run there, start failures become the numbered
// exceptions with their texts, and an exception that escapes a thread ends
// the whole process with exit code 1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <new>
#include <stdexcept>
#include <string>

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GException.h"
#include "platform/GThreadBase.h"
#include "platform/win32/PWin32ThreadImp.h"
#include "shim/host/HostRuntime.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GExceptionTestSupport.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace ThreadTestLocal {

using GTestSupport::AsciiOf;

// What a thread saw: its id, and the data it was given.
struct Sighting {
    int32_t fThreadID = 0;
    void* fData = nullptr;
};

struct EntryData {
    std::promise<Sighting> fSeen;
};

void RecordSighting(void* inData)
{
    EntryData* data = static_cast<EntryData*>(inData);
    data->fSeen.set_value(Sighting{PWin32ThreadImp::GetCurrentThreadId(), inData});
}

class RecordingWorker : public GThreadBase<PWin32ThreadImp> {
public:
    void Run() override { fSeen.set_value(Sighting{PWin32ThreadImp::GetCurrentThreadId(), this}); }

    std::promise<Sighting> fSeen;
};

// Throws from a started thread what its argument names, then waits for the
// thread; returns 0 when the thread returned and the process outlived it.
G_TEST_CHILD(ThreadThrows)
{
    static std::string sKind;
    static std::atomic<bool> sReturned(false);
    sKind = inArguments.empty() ? "" : inArguments[0];
    if (sKind == "framework" && !GBasicFrameworkCoreLayer::Initialize())
        return 10;
    PWin32ThreadImp::BeginThread(
        [](void*) {
            if (sKind == "framework")
                throw GSimpleException(2450);
            if (sKind == "standard")
                throw std::runtime_error("escaped");
            if (sKind == "other")
                throw 42;
            sReturned = true;
        },
        nullptr);
    return GTestSupport::WaitFor([] { return sReturned.load(); }) ? 0 : 2;
}

TEST(ThreadTest, EntryRunsWithItsDataOnANewThread)
{
    EntryData data;
    std::future<Sighting> seen = data.fSeen.get_future();
    PWin32ThreadImp::BeginThread(&RecordSighting, &data);
    ASSERT_EQ(std::future_status::ready, seen.wait_for(GTestSupport::cChildDeadline));
    const Sighting sighting = seen.get();
    EXPECT_EQ(&data, sighting.fData);
    EXPECT_NE(0, sighting.fThreadID);
    EXPECT_NE(PWin32ThreadImp::GetCurrentThreadId(), sighting.fThreadID);
    EXPECT_EQ(static_cast<int32_t>(GetCurrentThreadId()), PWin32ThreadImp::GetCurrentThreadId());
}

TEST(ThreadTest, WorkerObjectRunsOnItsOwnThread)
{
    RecordingWorker worker;
    std::future<Sighting> seen = worker.fSeen.get_future();
    worker.Start();
    ASSERT_EQ(std::future_status::ready, seen.wait_for(GTestSupport::cChildDeadline));
    const Sighting sighting = seen.get();
    EXPECT_EQ(&worker, sighting.fData);
    EXPECT_NE(PWin32ThreadImp::GetCurrentThreadId(), sighting.fThreadID);
}

// The exception and its text for each error number of the runtime.
class ThreadStartErrorTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize()); }
    static void TearDownTestSuite() { GBasicFrameworkCoreLayer::Finalize(); }
};

TEST_F(ThreadStartErrorTest, ErrorNumbersGiveTheirMessages)
{
    struct Case {
        int fErrorNumber;
        int32_t fID;
        const char* fText;
    };
    const Case cases[] = {
        {EAGAIN, 40253,
         "System error, contact your System Administrator: \"The system lacked the necessary resources to create "
         "another thread, or the system-imposed limit on the total number of threads in a process would be "
         "exceeded.\""},
        {EINVAL, 40254,
         "System error, contact your System Administrator: \"Error creating thread: the value specified by attr is "
         "invalid.\""},
        {EACCES, 40255,
         "System error, contact your System Administrator: \"Error creating thread: permission denied\""},
        {ENOMEM, 40256, "System error, contact your System Administrator: \"Error creating thread\""},
        {0, 40256, "System error, contact your System Administrator: \"Error creating thread\""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.fErrorNumber);
        const int32_t id = PWin32ThreadImp::GetStartErrorID(test.fErrorNumber);
        EXPECT_EQ(test.fID, id);
        EXPECT_EQ(test.fText, AsciiOf(GSimpleException(id).GetDescription()));
    }
}

TEST_F(ThreadStartErrorTest, ANullEntryIsNeverStarted)
{
    try {
        PWin32ThreadImp::BeginThread(nullptr, nullptr);
        FAIL() << "no exception";
    } catch (const GSimpleException& e) {
        EXPECT_EQ(40254, e.GetExceptionID());
    }
}

// Each allocation of a thread's start failed in turn: the start is told as
// memory running out (the framework's 2451 or the allocation's own
// bad_alloc), never as another cause; the thread does not run, and the start
// goes through once nothing fails. 0 when all held; else the first
// allocation told otherwise.
G_TEST_CHILD(ThreadStartWithoutMemory)
{
    if (!GBasicFrameworkCoreLayer::Initialize())
        return 10000;
    struct LayerScope {
        ~LayerScope() { GBasicFrameworkCoreLayer::Finalize(); }
    } layer;
    static std::atomic<int> sRuns(0);
    auto entry = [](void*) { ++sRuns; };
    for (int nth = 1; nth < 1000; ++nth) {
        bool told = true;
        bool failed = true;
        HostRuntime::FailAllocationAt(nth, HostRuntime::Attempts::All);
        try {
            PWin32ThreadImp::BeginThread(entry, nullptr);
            failed = false;
        } catch (const GException& inFailure) {
            told = inFailure.GetExceptionID() == 2451;
        } catch (const std::bad_alloc&) {
        }
        const bool reached = HostRuntime::GetAttemptsSince(HostRuntime::Attempts::All) >= static_cast<uint64_t>(nth);
        HostRuntime::FailAllocationAt(0);
        if (!told)
            return nth;
        if (!failed) {
            GTestSupport::WaitFor([] { return sRuns != 0; });
            return sRuns == 1 && !reached ? 0 : 10001;
        }
        if (sRuns != 0)
            return 10002;
    }
    return 10003;
}

TEST(ThreadTest, AStartWithoutMemoryIsToldAsSuchAndRunsNothing)
{
    EXPECT_EQ(0, GTestSupport::RunChild("ThreadStartWithoutMemory"))
        << "n < 10000: the n-th allocation was told as another cause; 10001: the start without failures did not "
           "run once; 10002: a failed start ran the thread";
}

TEST(ThreadTest, AnExceptionEscapingAThreadEndsTheProcessWithExitCode1)
{
    for (const char* kind : {"framework", "standard", "other"}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(1, GTestSupport::RunChild("ThreadThrows", {kind}));
    }
    EXPECT_EQ(0, GTestSupport::RunChild("ThreadThrows", {"none"}));
}

}  // namespace ThreadTestLocal
}  // namespace
