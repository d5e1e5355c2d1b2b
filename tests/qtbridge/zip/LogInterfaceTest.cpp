#include <gtest/gtest.h>

#include "qtbridge/ILogInterface.h"
#include "tests/qtbridge/zip/ZipTestSupport.h"

namespace LogInterfaceTests {

using Orlavex::ILogInterface;
using ZipTestSupport::LogRecorder;

namespace {

// Counts lines and its own destruction.
class CountingLogger : public ILogInterface {
public:
    CountingLogger(bool inRegister, int* outDestroyed) : ILogInterface(inRegister), fDestroyed(outDestroyed) {}
    ~CountingLogger() override { ++*fDestroyed; }
    void LogMessage(Severity inSeverity, const QString&, const QString&) override
    {
        ++fLines;
        fLastSeverity = inSeverity;
    }
    int fLines = 0;
    int fLastSeverity = 0;
    int* fDestroyed;
};

class LogInterfaceTest : public ::testing::Test {
protected:
    void TearDown() override { ILogInterface::FinalizeGlobalLogger(); }
};

TEST_F(LogInterfaceTest, FreeFunctionsSendTheirSeverityMessageAndContext)
{
    LogRecorder recorder;
    log_assert("a", "ctx::a");
    log_debug("d", "ctx::d");
    log_error("e", "ctx::e");
    ILogInterface::Log("n", "ctx::n");
    ILogInterface::Log(ILogInterface::Warning, "w", "ctx::w");
    ASSERT_EQ(recorder.fLines.size(), 5u);
    const int severities[] = {-2, -1, 3, 1, 2};
    const char* messages[] = {"a", "d", "e", "n", "w"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(recorder.fLines[i].fSeverity, severities[i]);
        EXPECT_EQ(recorder.fLines[i].fMessage, messages[i]);
        EXPECT_EQ(recorder.fLines[i].fContext, QString("ctx::") + messages[i]);
    }
}

TEST_F(LogInterfaceTest, RegisteredGlobalLoggerGetsEveryLineTwiceUnregisteredOnce)
{
    int destroyed = 0;
    auto* registered = new CountingLogger(true, &destroyed);
    ILogInterface::InitializeGlobalLogger(registered);
    log_error("x", "y");
    EXPECT_EQ(registered->fLines, 2);
    EXPECT_EQ(registered->fLastSeverity, ILogInterface::Error);

    auto* unregistered = new CountingLogger(false, &destroyed);
    ILogInterface::InitializeGlobalLogger(unregistered);  // deletes the first
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ILogInterface::GetGlobalLogger(), unregistered);
    log_error("x", "y");
    EXPECT_EQ(unregistered->fLines, 1);

    ILogInterface::InitializeGlobalLogger(nullptr);  // deletes the current one
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(ILogInterface::GetGlobalLogger(), nullptr);
    log_error("nobody listens", "y");  // no logger, no listener: nothing happens
}

TEST_F(LogInterfaceTest, CopyIsNeverRegisteredAndDestroyedInstanceGetsNothing)
{
    int destroyed = 0;
    auto* original = new CountingLogger(true, &destroyed);
    {
        CountingLogger copy(*original);
        log_debug("one", "c");
        EXPECT_EQ(copy.fLines, 0);  // the flag was copied, the registration not
        EXPECT_EQ(original->fLines, 1);
    }
    log_debug("two", "c");  // the copy's destruction left the original registered
    EXPECT_EQ(original->fLines, 2);

    LogRecorder witness;
    delete original;
    log_debug("three", "c");
    EXPECT_EQ(witness.fLines.size(), 1u);
}

TEST_F(LogInterfaceTest, RegisteredInstanceAssignedFromUnregisteredOneLeavesRegistryWhenDestroyed)
{
    int destroyed = 0;
    {
        CountingLogger listening(true, &destroyed);
        const CountingLogger silent(false, &destroyed);
        listening = silent;
        log_debug("one", "c");
        EXPECT_EQ(listening.fLines, 1);  // assignment does not change the registration
    }
    LogRecorder witness;
    log_debug("two", "c");  // would reach the destroyed instance
    EXPECT_EQ(witness.fLines.size(), 1u);
}

// A listener that registers another listener while a line is delivered: the
// delivery runs over the registry as it was when the line started.
class RegisteringLogger : public ILogInterface {
public:
    void LogMessage(Severity, const QString&, const QString&) override
    {
        ++fLines;
        if (!fAdded)
            fAdded.reset(new LogRecorder);
    }
    int fLines = 0;
    std::unique_ptr<LogRecorder> fAdded;
};

TEST_F(LogInterfaceTest, DeliveryRunsOverSnapshotOfRegistry)
{
    RegisteringLogger logger;
    log_assert("first", "c");
    EXPECT_EQ(logger.fLines, 1);
    ASSERT_TRUE(logger.fAdded);
    EXPECT_TRUE(logger.fAdded->fLines.empty());  // registered during the line: not reached by it
    log_assert("second", "c");
    EXPECT_EQ(logger.fAdded->fLines.size(), 1u);
}

// Two listeners, each destroying the other when it gets a line: whichever the
// registry holds first, the other is gone before its turn.
class MutualLogger : public ILogInterface {
public:
    MutualLogger(int* outLines, MutualLogger** outSurvivor) : fLines(outLines), fSurvivor(outSurvivor) {}
    ~MutualLogger() override
    {
        if (fOther)
            fOther->fOther = nullptr;
    }
    void LogMessage(Severity, const QString&, const QString&) override
    {
        ++*fLines;
        *fSurvivor = this;
        delete fOther;
    }
    MutualLogger* fOther = nullptr;
    int* fLines;
    MutualLogger** fSurvivor;
};

TEST_F(LogInterfaceTest, ListenerDestroyedByAnEarlierListenerOfTheLineIsPassedOver)
{
    int lines = 0;
    MutualLogger* survivor = nullptr;
    auto* first = new MutualLogger(&lines, &survivor);
    auto* second = new MutualLogger(&lines, &survivor);
    first->fOther = second;
    second->fOther = first;
    log_debug("one", "c");
    EXPECT_EQ(lines, 1);
    ASSERT_NE(survivor, nullptr);
    EXPECT_EQ(survivor->fOther, nullptr);
    delete survivor;
}

}  // namespace

}  // namespace LogInterfaceTests
