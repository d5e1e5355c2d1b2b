// Exceptions and error contexts: the registered message texts, descriptions
// with and without a context, the kinds of the family, copying and
// assignment across threads, the context stack per thread, and capturing a
// context while memory runs out.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <future>
#include <new>
#include <string>
#include <thread>
#include <type_traits>

#include "core/GASCIIEncoding.h"
#include "core/GAllocator.h"
#include "core/GException.h"
#include "core/GExceptionLocation.h"
#include "core/GString.h"
#include "io/GLngException.h"
#include "io/GLngString.h"
#include "io/GStringPool.h"
#include "platform/GPathName.h"
#include "shim/host/HostRuntime.h"
#include "tests/core/GCoreTestSupport.h"
#include "tests/support/GExceptionTestSupport.h"

namespace {
namespace GExceptionTestLocal {

using GCoreTestSupport::RunOnOtherThread;
using GExceptionTestSupport::Readable;
using GTestSupport::AsciiOf;


// Opens context scopes, makes exceptions inside them and compares the resulting descriptions with
// exact texts. Each thread has its own stack of scopes; constructing an exception captures the
// innermost one, and the full description later puts that captured text and a colon before the
// message. The message is looked up by id when it is shown, so a test may change the string tables
// in between. Tests that need a second thread run it to its end before they return. The last
// fixture also changes the allocator's process-wide state and must put it back after each test.
class GExceptionTest : public GExceptionTestSupport::GExceptionTestBase {};

// The English text registered for an id; "<none>" when there is none.
std::string EnglishText(int32_t inID)
{
    GString text;
    if (!GStringPool::GetString(GString("enUS"), inID, text))
        return "<none>";
    return AsciiOf(text);
}


// ---------------------------------------------------------------------------
// Message texts

struct IdRange {
    // Both ends belong to the range: {40270, 40270} stands for one id.
    int32_t fFirst;
    int32_t fLast;
};

// Every id of these ranges has a text, and the ids around them have none.
TEST_F(GExceptionTest, EveryFrameworkIdHasAnEnglishTextAndNoOtherDoes)
{
    // Neighbouring ranges need at least one free id between them, because the ids directly outside
    // each range are expected to be missing. For 40090 to 40094 these are 40089 and 40095. A new
    // message at the edge of a range means widening that range here.
    const IdRange ranges[] = {{2450, 2464},   {40000, 40079}, {40090, 40094}, {40100, 40106}, {40150, 40155},
                              {40160, 40171}, {40200, 40207}, {40250, 40256}, {40270, 40270}};
    for (const IdRange& range : ranges) {
        for (int32_t id = range.fFirst; id <= range.fLast; ++id) {
            const std::string text = EnglishText(id);
            // EXPECT rather than ASSERT, so one run lists every id without a text instead of
            // stopping at the first.
            EXPECT_NE(text, "<none>") << id;
            EXPECT_NE(text, "") << id;
        }
        EXPECT_EQ(EnglishText(range.fFirst - 1), "<none>") << range.fFirst - 1;
        EXPECT_EQ(EnglishText(range.fLast + 1), "<none>") << range.fLast + 1;
    }
}

TEST_F(GExceptionTest, TextsAreRegisteredVerbatim)
{
    // The texts are compared character by character, so odd spacing such as "busy )" or
    // "PBOpenForkSync , " is part of the expected value and must not be tidied up. Placeholders
    // stay as %1 and %2, since this lookup is given no values to fill in.
    const struct {
        int32_t fID;
        const char* fText;
    } cases[] = {
        {2450, "General Exception"},
        {2451, "Out of memory"},
        {2459, "Action has been canceled"},
        {2464, "Could not write data to file"},
        {40012, "File is locked"},
        {40014, "Directory is not empty (or: One or more files are open or File is busy )"},
        {40024, "read/write permission doesn't allow writing"},
        {40041,
         "A file reference number does not correspond to a fork opened with the FSOpenFork, PBOpenForkSync , "
         "or PBOpenForkAsync functions"},
        {40068, "Invalid path"},
        {40075, "Moving %1 to %2"},
        {40079, "Opening %1 in the application %2"},
        {40093, "Internal error. The lock file is still in use."},
        {40171, "Too many instances to the same shared memory object opened"},
        {40253,
         "System error, contact your System Administrator: \"The system lacked the necessary resources to create "
         "another thread, or the system-imposed limit on the total number of threads in a process would be "
         "exceeded.\""},
        {40254,
         "System error, contact your System Administrator: \"Error creating thread: the value specified by attr "
         "is invalid.\""},
        {40255, "System error, contact your System Administrator: \"Error creating thread: permission denied\""},
        {40256, "System error, contact your System Administrator: \"Error creating thread\""},
        {40270, "Random generator already initialised"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnglishText(c.fID), c.fText) << c.fID;

    // The support message ends with the web address in parentheses and a
    // full stop.
    const std::string support = EnglishText(40091);
    const std::string start = "Internal error. Files are not locked. Please contact Orlavex Support (";
    // Comparing just the first start.size() characters tests the prefix; a text shorter than that
    // gives a nonzero result rather than an error.
    EXPECT_EQ(support.compare(0, start.size(), start), 0) << support;
    // The start already ends with the opening parenthesis, so a longer size than start plus two
    // means at least one character stands between the parentheses. It has to be an ASSERT: with a
    // text of fewer than two characters, size() - 2 would wrap around and substr would throw.
    ASSERT_GT(support.size(), start.size() + 2);
    EXPECT_EQ(support.substr(support.size() - 2), ").");
}

// ---------------------------------------------------------------------------
// Descriptions

TEST_F(GExceptionTest, WithoutContextTheFullDescriptionIsTheMessage)
{
    GSimpleException e(40012);
    EXPECT_EQ(e.GetExceptionID(), 40012);
    EXPECT_EQ(AsciiOf(e.GetDescription()), "File is locked");
    EXPECT_EQ(AsciiOf(e.GetFullDescription()), "File is locked");
    // Equality of the two language strings is the sign for "no context"; the memory tests at the
    // end use the same comparison.
    EXPECT_TRUE(e.GetLngFullDescription() == e.GetLngDescription());

    // An exception made without an id gets 2450, the general message.
    EXPECT_EQ(GException().GetExceptionID(), 2450);
    EXPECT_EQ(AsciiOf(GException().GetFullDescription()), "General Exception");
}

TEST_F(GExceptionTest, FullDescriptionIsContextColonMessage)
{
    // Declared before the scope, so it is destroyed after it; the scope refers to this object
    // while it is open.
    const GString path("C:\\Data\\report.txt");
    GExceptionLocation location(path);
    // Has to be made while the scope is open, because the context is taken in the constructor.
    GSimpleException e(40012);
    EXPECT_EQ(AsciiOf(e.GetDescription()), "File is locked");
    EXPECT_EQ(AsciiOf(e.GetFullDescription()), "C:\\Data\\report.txt: File is locked");
}

TEST_F(GExceptionTest, PathContextsShowTheNativeForm)
{
    // Both paths are given with forward slashes, so the backslashes in the expected texts show
    // that a conversion took place.
    const GPathName source("C:/Data/report.txt");
    const GPathName target("//server/share/Archive/report.txt");
    {
        // The id selects the pattern "Moving %1 to %2"; the first path fills %1 and the second
        // fills %2.
        GExceptionLocation location(40075, source, target);
        EXPECT_EQ(AsciiOf(GSimpleException(40012).GetFullDescription()),
                  "Moving C:\\Data\\report.txt to \\\\server\\share\\Archive\\report.txt: File is locked");
    }
    {
        GExceptionLocation location(40076, source, target);
        EXPECT_EQ(AsciiOf(GSimpleException(40065).GetFullDescription()),
                  "Copying C:\\Data\\report.txt to \\\\server\\share\\Archive\\report.txt: "
                  "Destination file already exists");
    }
    // Opened after both inner scopes have ended. Without an id the context is the path alone.
    GExceptionLocation location(source);
    EXPECT_EQ(AsciiOf(GSimpleException(40012).GetFullDescription()), "C:\\Data\\report.txt: File is locked");
}

// A scope refers to the paths and the text it is given: kept ones are taken,
// and a temporary (a path made from a text for the call too) does not
// compile, since it would be gone while the scope still shows it.
static_assert(std::is_constructible<GExceptionLocation, const GPathName&>::value, "a kept path");
// Checked besides the const case because overload resolution treats a non-const object
// differently, and an overload meant to reject temporaries could catch it too.
static_assert(std::is_constructible<GExceptionLocation, GPathName&>::value, "a kept path");
static_assert(std::is_constructible<GExceptionLocation, const GString&>::value, "a kept text");
static_assert(std::is_constructible<GExceptionLocation, int32_t, const GPathName&, GPathName&>::value, "kept paths");
// A plain type in is_constructible stands for an rvalue, so GPathName here means a temporary,
// while the reference forms above mean named objects.
static_assert(!std::is_constructible<GExceptionLocation, GPathName>::value, "a temporary path");
static_assert(!std::is_constructible<GExceptionLocation, GString>::value, "a temporary text");
// The two path positions are tested one at a time and then together, so a rejection that covers
// just one position is noticed.
static_assert(!std::is_constructible<GExceptionLocation, int32_t, GPathName, const GPathName&>::value,
              "a temporary first path");
static_assert(!std::is_constructible<GExceptionLocation, int32_t, const GPathName&, GPathName>::value,
              "a temporary second path");
static_assert(!std::is_constructible<GExceptionLocation, int32_t, GPathName, GPathName>::value, "two temporary paths");
// A GString in a path position would need a conversion that creates a temporary GPathName, which
// would be gone once the constructor returns.
static_assert(!std::is_constructible<GExceptionLocation, int32_t, const GString&, const GPathName&>::value,
              "a path made from a text for the call");

TEST_F(GExceptionTest, ContextTextsAreLiteralOrTheMessageOfTheirId)
{
    {
        // A literal context is shown as it is in every language.
        const GString text("Saving report");
        GExceptionLocation location(text);
        // The German table gets its own text for 2450, so after the switch the message changes
        // while the literal context in front of it stays the same.
        GStringPool::GetTable(GString("deDE")).SetString(2450, GString("Allgemeiner Fehler"),
                                                         GASCIIEncoding::GetInstance());
        GStringPool::SetLanguage(GString("deDE"));
        EXPECT_EQ(AsciiOf(GException().GetFullDescription()), "Saving report: Allgemeiner Fehler");
        // The check after this block expects English texts again.
        GStringPool::SetLanguage(GString("enUS"));
    }
    // An id without paths uses the registered message itself as the context, here "Invalid path".
    GExceptionLocation location(40068);
    EXPECT_EQ(AsciiOf(GSimpleException(40012).GetFullDescription()), "Invalid path: File is locked");
}

// The context is captured when the exception is made; the message is looked
// up when it is shown.
TEST_F(GExceptionTest, ContextIsCapturedAtConstructionAndTextLookedUpWhenShown)
{
    GStringPool::GetTable(GString("enUS")).SetString(900001, GString("Old text"), GASCIIEncoding::GetInstance());
    // A pointer lets the exception outlive the scope it is made in, which a local object inside
    // the block could not.
    GSimpleException* made = nullptr;
    {
        GExceptionLocation location(40068);
        made = new GSimpleException(900001);
    }
    // The text is replaced after construction and after the scope has ended. A message fixed at
    // construction would show "Old text", and a context looked up on display would be missing.
    GStringPool::GetTable(GString("enUS")).SetString(900001, GString("New text"), GASCIIEncoding::GetInstance());
    EXPECT_EQ(AsciiOf(made->GetFullDescription()), "Invalid path: New text");
    delete made;
}

TEST_F(GExceptionTest, OnlyTheInnermostContextCounts)
{
    const GString outerText("outer");
    const GString innerText("inner");
    GExceptionLocation outer(outerText);
    {
        GExceptionLocation inner(innerText);
        // The contexts are not chained: the result is not "outer: inner: File is locked".
        EXPECT_EQ(AsciiOf(GSimpleException(40012).GetFullDescription()), "inner: File is locked");
        EXPECT_EQ(Readable(GExceptionLocation::GetLngDescription()), "inner");
    }
    // The end of the inner scope has popped its entry, so the outer one is on top again.
    EXPECT_EQ(AsciiOf(GSimpleException(40012).GetFullDescription()), "outer: File is locked");
}

TEST_F(GExceptionTest, ScopesEndingLeaveNoContext)
{
    {
        GExceptionLocation location(40068);
        EXPECT_FALSE(GExceptionLocation::GetLngDescription().IsEmpty());
    }
    // With no scope open the query returns an empty text, and the full description then has no
    // leading colon.
    EXPECT_TRUE(GExceptionLocation::GetLngDescription().IsEmpty());
    EXPECT_EQ(AsciiOf(GSimpleException(40012).GetFullDescription()), "File is locked");
}

// A scope object of a derived kind that pushes nothing: its destructor pops
// what is there, and on an empty stack nothing happens.
class EmptyLocation : public GExceptionLocation {
public:
    EmptyLocation() = default;
};

TEST_F(GExceptionTest, PoppingAnEmptyStackDoesNothing)
{
    // A separate thread starts with its own empty stack, so both destructors really meet an empty
    // one, whatever this thread has open.
    RunOnOtherThread([] {
        { EmptyLocation nothing; }
        { EmptyLocation nothing; }
        EXPECT_TRUE(GExceptionLocation::GetLngDescription().IsEmpty());
        // An ordinary scope must still work after the two extra pops; a depth that had gone below
        // zero would show up here.
        GExceptionLocation location(40068);
        EXPECT_EQ(Readable(GExceptionLocation::GetLngDescription()), "Invalid path");
    });
}

// ---------------------------------------------------------------------------
// The kinds

TEST_F(GExceptionTest, AbortIsACancelWithItsOwnId)
{
    GExceptionLocation location(40068);
    try {
        throw GAbortException();
    } catch (const GException& e) {
        EXPECT_EQ(e.GetExceptionID(), 2459);
        // Catching by reference keeps the thrown object whole, so its real type can still be found
        // through the base class.
        EXPECT_NE(dynamic_cast<const GAbortException*>(&e), nullptr);
        EXPECT_EQ(AsciiOf(e.GetFullDescription()), "Invalid path: Action has been canceled");
    }
}

TEST_F(GExceptionTest, CustomExceptionDescribesItselfByItsOwnText)
{
    GExceptionLocation location(40068);

    // The own text replaces the message registered for 40073, while the id stays available to
    // callers.
    GCustomException withText(40073, GString("Access is denied."));
    EXPECT_EQ(withText.GetExceptionID(), 40073);
    EXPECT_EQ(AsciiOf(withText.GetDescription()), "Access is denied.");
    EXPECT_EQ(AsciiOf(withText.GetFullDescription()), "Invalid path: Access is denied.");

    // Without an own text the pointer is null and the description falls back to the message of the
    // id.
    GCustomException withoutText(40073);
    EXPECT_EQ(withoutText.GetCustomText(), nullptr);
    EXPECT_EQ(AsciiOf(withoutText.GetDescription()), "A Win32 System Error has occurred");

    // An empty own text is not the same as none: the pointer is set and the description stays
    // empty, with no fallback to the id's message.
    GCustomException emptyText(40073, GString(""));
    ASSERT_NE(emptyText.GetCustomText(), nullptr);
    EXPECT_EQ(AsciiOf(emptyText.GetDescription()), "");
}

TEST_F(GExceptionTest, CustomTextsAreCopiedOnCopyAndAssignment)
{
    // Made on the heap so that it can be destroyed before the copies are read.
    GCustomException* source = new GCustomException(40073, GString("first"));
    GCustomException copy(*source);
    // This target already holds a text that the assignment must replace; noText below starts with
    // none and must gain one.
    GCustomException target(2450, GString("old"));
    target = *source;
    GCustomException noText(2450);
    noText = *source;
    delete source;  // the copies own their texts
    EXPECT_EQ(AsciiOf(copy.GetDescription()), "first");
    EXPECT_EQ(AsciiOf(target.GetDescription()), "first");
    EXPECT_EQ(target.GetExceptionID(), 40073);
    EXPECT_EQ(AsciiOf(noText.GetDescription()), "first");

    // Assigning one without text removes the own text.
    target = GCustomException(40012);
    EXPECT_EQ(target.GetCustomText(), nullptr);
    EXPECT_EQ(AsciiOf(target.GetDescription()), "File is locked");

    // At this point target has id 40012 and no own text; assigning it to itself must leave the id
    // unchanged.
    target = target;
    EXPECT_EQ(target.GetExceptionID(), 40012);
}

TEST_F(GExceptionTest, MemoryExceptionCarriesNoContextAndIsABadAlloc)
{
    GExceptionLocation location(40068);
    try {
        // A scope is open here, yet the description further down is "Out of memory" without
        // "Invalid path", so this constructor takes no context.
        throw GMemoryException();
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ(e.what(), "bad allocation");
        // Casts from the standard base class back to the thrown type, since std::bad_alloc offers
        // neither an id nor a description.
        const GMemoryException* memory = dynamic_cast<const GMemoryException*>(&e);
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(memory->GetExceptionID(), 2451);
        EXPECT_EQ(AsciiOf(memory->GetFullDescription()), "Out of memory");

        // A copy captures the context like every copy.
        GMemoryException copy(*memory);
        // The copy is made while the scope is still open, so it gains a context that its source
        // does not have.
        EXPECT_EQ(AsciiOf(copy.GetFullDescription()), "Invalid path: Out of memory");
        EXPECT_STREQ(copy.what(), "bad allocation");
    }
}

TEST_F(GExceptionTest, LngExceptionShowsItsOwnMessageAfterTheContext)
{
    GStringPool::GetTable(GString("enUS")).SetString(900002, GString("Cannot read %1"),
                                                     GASCIIEncoding::GetInstance());
    GExceptionLocation location(40068);
    // Binding the temporary to a const reference keeps it alive to the end of the test, and the
    // calls below go through the base class.
    const GException& e = GLngException(900002, GString("a.txt"));
    EXPECT_EQ(e.GetExceptionID(), 900002);
    // The argument has filled the placeholder: "Cannot read %1" with "a.txt" gives "Cannot read
    // a.txt".
    EXPECT_EQ(AsciiOf(e.GetDescription()), "Cannot read a.txt");
    EXPECT_EQ(AsciiOf(e.GetFullDescription()), "Invalid path: Cannot read a.txt");
}

// ---------------------------------------------------------------------------
// Threads, copies and assignment

TEST_F(GExceptionTest, ContextsNeverCrossThreads)
{
    // The two promises fix the order: the other thread opens its scope and reports it, this thread
    // checks, and only then may the other thread close the scope.
    std::promise<void> pushed;
    std::promise<void> checked;
    std::thread holder([&] {
        const GString text("held elsewhere");
        GExceptionLocation location(text);
        pushed.set_value();
        checked.get_future().wait();
    });
    pushed.get_future().wait();
    // An ASSERT would return while the holder thread is still joinable, and destroying a joinable
    // std::thread ends the process.
    EXPECT_TRUE(GExceptionLocation::GetLngDescription().IsEmpty());
    EXPECT_EQ(AsciiOf(GSimpleException(40012).GetFullDescription()), "File is locked");
    // Must come before join: the holder waits for this signal, so the reverse order would hang.
    checked.set_value();
    holder.join();

    // And the other way round: this thread's context is not seen there.
    GExceptionLocation location(40068);
    RunOnOtherThread([] { EXPECT_EQ(AsciiOf(GSimpleException(40012).GetFullDescription()), "File is locked"); });
}

TEST_F(GExceptionTest, ACopyTakesTheCopiersContextAndAssignmentTheSources)
{
    const GString workerText("worker");
    GExceptionLocation location(40068);
    try {
        throw GSimpleException(40012);
    } catch (const GSimpleException& thrown) {
        EXPECT_EQ(AsciiOf(thrown.GetFullDescription()), "Invalid path: File is locked");
        RunOnOtherThread([&] {
            GExceptionLocation workerLocation(workerText);
            // The copy constructor captures anew on the running thread, so the id comes from the
            // source and the context from the worker.
            GSimpleException copy(thrown);
            EXPECT_EQ(copy.GetExceptionID(), 40012);
            EXPECT_EQ(AsciiOf(copy.GetFullDescription()), "worker: File is locked");

            GSimpleException assigned(2450);
            // Assignment takes over the source's context even though the worker has a scope of its
            // own open.
            assigned = thrown;
            EXPECT_EQ(assigned.GetExceptionID(), 40012);
            EXPECT_EQ(AsciiOf(assigned.GetFullDescription()), "Invalid path: File is locked");
        });
        // Made inside the open scope, so it starts with the context "Invalid path". The worker has
        // no scope, so the temporary copied there has none, and assigning it must also clear the
        // context held here.
        GSimpleException copyWithoutContext(2450);
        RunOnOtherThread([&] { copyWithoutContext = GSimpleException(thrown); });
        EXPECT_EQ(AsciiOf(copyWithoutContext.GetFullDescription()), "File is locked");
    }
}

// ---------------------------------------------------------------------------
// Capturing while memory runs out

// A context whose text comes from a function of the test, run while an
// exception captures it.
class ProbeContext : public GExceptionContext {
public:
    explicit ProbeContext(std::function<GLngString()> inProbe) : fProbe(std::move(inProbe)) {}
    // The probe runs each time the text is asked for, so test code executes in the middle of an
    // exception's constructor, on the constructing thread.
    GLngString GetLngDescription() const override { return fProbe(); }

private:
    std::function<GLngString()> fProbe;
};

class ProbeLocation : public GExceptionLocation {
public:
    // The default base constructor pushes nothing, so the probe is the one entry this scope adds,
    // and the base destructor pops it.
    explicit ProbeLocation(std::function<GLngString()> inProbe) { PushContext(new ProbeContext(std::move(inProbe))); }
};

class GExceptionCaptureTest : public GExceptionTest {
protected:
    void SetUp() override
    {
        GExceptionTest::SetUp();
        GAllocator::GetInstance();  // its new-handler is installed
        // The earlier handler is kept for TearDown and set to null for the test, so that the
        // allocator's handler has no other one to turn to.
        fSavedOldHandler = GAllocator::sOldNewHandler;
        GAllocator::sOldNewHandler = nullptr;
    }
    void TearDown() override
    {
        // Pending failures are cancelled first, because the reserve below is itself an array
        // allocation and would otherwise be the one to fail.
        HostRuntime::FailNextArrayAllocations(0);
        GAllocator::sOldNewHandler = fSavedOldHandler;
        // A failure that reached the allocator's handler used up its reserve.
        if (!GAllocator::sReservedBuffer)
            GAllocator::sReservedBuffer = new char[10485760];
        GAllocator::GetInstance().SetMoreMemoryFree(false);
        GExceptionTest::TearDown();
    }

    std::new_handler fSavedOldHandler = nullptr;
};

// While one thread captures its context, an allocation failing on another
// thread meets the allocator's own handler, which ends in GMemoryException.
TEST_F(GExceptionCaptureTest, AnotherThreadsFailureMeanwhileReachesTheAllocatorsHandler)
{
    const std::new_handler installed = std::get_new_handler();
    // The start value tells a probe that never ran apart from the three outcomes set below.
    std::string otherThread = "not run";
    std::new_handler seenDuringCapture = nullptr;
    // The probe does not run here but when the exception below captures its context. It writes to
    // locals declared before the scope, which therefore outlive it.
    ProbeLocation location([&] {
        seenDuringCapture = std::get_new_handler();
        RunOnOtherThread([&] {
            // Armed on the other thread right before its single explicit array allocation, so that
            // this allocation is the one meant to fail.
            HostRuntime::FailNextArrayAllocations(1);
            try {
                // The array form matters, since the host hook makes array allocations fail.
                char* block = new char[64];
                delete[] block;
                otherThread = "allocated";
            } catch (const GMemoryException&) {
                // Caught before the general handler, so a plain std::bad_alloc would be reported
                // as "foreign exception" and fail the test.
                otherThread = "GMemoryException";
            } catch (...) {
                otherThread = "foreign exception";
            }
        });
        return GLngString(GString("probe"));
    });
    GSimpleException e(40012);
    // std::set_new_handler works for the whole process, so a capture that swapped the handler for
    // its own purposes would change it for other threads too. The handler must be the same before,
    // during and after the capture.
    EXPECT_EQ(seenDuringCapture, installed);
    EXPECT_EQ(std::get_new_handler(), installed);
    EXPECT_EQ(otherThread, "GMemoryException");
    EXPECT_EQ(AsciiOf(e.GetFullDescription()), "probe: File is locked");
}

// Memory running out on the capturing thread leaves the context empty; the
// exception itself is made as asked.
TEST_F(GExceptionCaptureTest, MemoryRunningOutDuringTheCaptureLeavesNoContext)
{
    // Three ways to run out: the standard exception, the framework's own, and an allocation that
    // really fails.
    const std::function<GLngString()> failures[] = {
        [] () -> GLngString { throw std::bad_alloc(); },
        [] () -> GLngString { throw GMemoryException(); },
        [] () -> GLngString {
            // A real failure of the heap, through the allocator's handler.
            HostRuntime::FailNextArrayAllocations(1);
            char* block = new char[64];
            delete[] block;
            // Reached only if the allocation succeeds; this text would then become the context and
            // make the comparison below fail.
            return GLngString(GString("allocated after all"));
        },
    };
    int index = 0;
    for (const auto& failure : failures) {
        // Stays open for all three kinds, so each construction runs into the same failure again.
        ProbeLocation location(failure);
        for (int kind = 0; kind < 3; ++kind) {
            try {
                if (kind == 0)
                    throw GSimpleException(40012);
                if (kind == 1)
                    throw GCustomException(40012, GString("own text"));
                // Both the source and its copy capture while the probe fails, so this kind covers
                // the ordinary constructor as well as the copy constructor.
                GSimpleException source(40012);  // made here, copied below
                throw GSimpleException(source);
            } catch (const GException& e) {
                // The label gives failure and kind, both counted from zero: "2/1" is the real heap
                // failure with the custom exception. A std::bad_alloc leaking out of the capture
                // would not be caught here and would fail the test.
                EXPECT_EQ(e.GetExceptionID(), 40012) << index << "/" << kind;
                // Equal descriptions mean that no context was stored. This holds for the custom
                // exception too, where both are its own text.
                EXPECT_TRUE(e.GetLngFullDescription() == e.GetLngDescription()) << index << "/" << kind;
            }
        }
        ++index;
    }
}

}  // namespace GExceptionTestLocal
}  // namespace
