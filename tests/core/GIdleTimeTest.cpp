#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/GBasicSignals.h"
#include "core/GEmptyMessage.h"
#include "core/GIdleTimeClient.h"
#include "core/GIdleTimeManager.h"
#include "core/GReceiver.h"
#include "core/GSignal.h"
#include "tests/core/GCoreTestSupport.h"
#include "tests/support/TimerClock.h"

// The manager's timer reads a clock the tests set: turns are played by moving
// that clock, and each client step moves it by the time the step "takes".
// Times are binary fractions, so the comparisons with 0.25 and 0.05 are exact.

namespace {
namespace GIdleTimeTestLocal {

typedef std::vector<std::string> GStepLog;

// Logs its name for every step and takes inStepSeconds of the test clock;
// finishes (returns false) on step inSteps, or never when inSteps is 0.
class GLogClient : public GIdleTimeClient {
public:
    GLogClient(const std::string& inName, GStepLog& ioLog, double inStepSeconds, int inSteps = 0)
        : fName(inName), fLog(ioLog), fStepSeconds(inStepSeconds), fSteps(inSteps)
    {
    }

    bool DoIdleTime() override
    {
        fLog.push_back(fName);
        GTestSupport::TimerClock::Advance(fStepSeconds);
        ++fDone;
        if (fThrowOnStep == fDone)
            throw std::runtime_error("step failed");
        return fSteps == 0 || fDone < fSteps;
    }

    int fThrowOnStep = 0;
    int fDone = 0;

private:
    std::string fName;
    GStepLog& fLog;
    double fStepSeconds;
    int fSteps;
};

int RepeaterReceivers()
{
    return GSignal<GEmptyMessage>::GetOrCreate(GBasicSignals::cRepeaterSignal)->GetNumReceivers();
}

class GIdleTimeTest : public testing::Test {
protected:
    void SetUp() override
    {
        fReceiversBefore = RepeaterReceivers();
        GIdleTimeManager::Initialize();
        fManager = GIdleTimeManager::GetInstance();
        ASSERT_NE(fManager, nullptr);
    }
    void TearDown() override { GIdleTimeManager::Finalize(); }

    // One repeater tick at the given time of the test clock.
    void TickAt(double inNow)
    {
        GTestSupport::TimerClock::Set(inNow);
        GBasicSignals::DevoteTimeToRepeaters();
    }

    bool IsActive() const { return fManager->IsSubscribed(GBasicSignals::cRepeaterSignal); }

    GTestSupport::TimerClock fClock{1000.0};
    GIdleTimeManager* fManager = nullptr;
    int fReceiversBefore = 0;
    GStepLog fLog;
};

TEST_F(GIdleTimeTest, IdleWithoutClientsAndActiveWithThem)
{
    EXPECT_FALSE(fManager->NeedsNextRun());
    EXPECT_FALSE(IsActive());

    GLogClient a("A", fLog, 0.0625);
    a.Start();
    EXPECT_TRUE(fManager->NeedsNextRun());
    EXPECT_TRUE(IsActive());
    EXPECT_EQ(RepeaterReceivers(), fReceiversBefore + 1);

    a.Start();  // registering twice keeps one entry
    a.Stop();
    EXPECT_FALSE(fManager->NeedsNextRun());
    EXPECT_FALSE(IsActive());
    EXPECT_EQ(RepeaterReceivers(), fReceiversBefore);
}

TEST_F(GIdleTimeTest, TurnsComeAtMostEveryQuarterSecond)
{
    GLogClient a("A", fLog, 0.0625);
    a.Start();  // the timer starts at 1000

    TickAt(1000.125);  // 0.125 s: too early
    EXPECT_TRUE(fLog.empty());
    TickAt(1000.25);  // 0.25 s: a turn; the timer restarts here
    EXPECT_EQ(fLog, GStepLog({"A"}));
    TickAt(1000.375);  // 0.125 s after the restart (0.0625 of it the step)
    EXPECT_EQ(fLog.size(), 1u);
    TickAt(1000.5);
    EXPECT_EQ(fLog, GStepLog({"A", "A"}));
}

TEST_F(GIdleTimeTest, SingleStepTurnsRotateStartingAtTheSecondClient)
{
    GLogClient a("A", fLog, 0.0625);
    GLogClient b("B", fLog, 0.0625);
    a.Start();
    b.Start();
    for (int turn = 1; turn <= 4; ++turn)
        TickAt(1000.0 + turn);
    EXPECT_EQ(fLog, GStepLog({"B", "A", "B", "A"}));
}

TEST_F(GIdleTimeTest, ATurnRunsStepsUntilItsBudgetIsSpent)
{
    // Steps of 3/256 s: after four steps 0.047 s have passed, after five
    // 0.059 s, so a turn runs five steps, in rotation.
    const double step = 3.0 / 256.0;
    GLogClient a("A", fLog, step);
    GLogClient b("B", fLog, step);
    GLogClient c("C", fLog, step);
    a.Start();
    b.Start();
    c.Start();
    TickAt(1001.0);
    EXPECT_EQ(fLog, GStepLog({"B", "C", "A", "B", "C"}));

    // One long step ends the turn.
    fLog.clear();
    GLogClient slow("S", fLog, 0.125);
    a.Stop();
    b.Stop();
    c.Stop();
    slow.Start();
    TickAt(1002.0);
    EXPECT_EQ(fLog, GStepLog({"S"}));
}

TEST_F(GIdleTimeTest, AFinishedClientIsDroppedAndTheLastOneEndsTheSubscription)
{
    GCoreTestSupport::GSignalCounter earlier(GBasicSignals::cRepeaterSignal);  // before the manager on signal 101
    GLogClient once("O", fLog, 0.0, 1);
    once.Start();
    GCoreTestSupport::GSignalCounter later(GBasicSignals::cRepeaterSignal);  // after it

    TickAt(1001.0);
    EXPECT_EQ(fLog, GStepLog({"O"}));
    EXPECT_FALSE(fManager->NeedsNextRun());
    EXPECT_FALSE(IsActive());
    // Leaving the signal during its delivery disturbs no other receiver.
    EXPECT_EQ(earlier.fCount, 1);
    EXPECT_EQ(later.fCount, 1);

    // The timer stopped in that turn: time that passes while idle does not
    // count, so a client registered much later waits a full interval.
    GTestSupport::TimerClock::Set(1100.0);
    GLogClient next("N", fLog, 0.0625);
    next.Start();
    TickAt(1100.0);
    EXPECT_EQ(fLog, GStepLog({"O"}));
    TickAt(1100.25);
    EXPECT_EQ(fLog, GStepLog({"O", "N"}));
}

TEST_F(GIdleTimeTest, AClientFinishingWithinATurnIsDroppedAtOnce)
{
    GLogClient twice("T", fLog, 1.0 / 64.0, 2);
    GLogClient steady("S", fLog, 1.0 / 64.0);
    twice.Start();
    steady.Start();
    TickAt(1001.0);
    // S, T (its first step), S, T (its second and last step): the fourth
    // step ends at 4/64 s, past the budget.
    EXPECT_EQ(fLog, GStepLog({"S", "T", "S", "T"}));
    EXPECT_EQ(twice.fDone, 2);
    EXPECT_TRUE(fManager->NeedsNextRun());

    fLog.clear();
    TickAt(1002.0);
    EXPECT_EQ(fLog, GStepLog({"S", "S", "S", "S"}));
}

TEST_F(GIdleTimeTest, AFailingStepReachesTheSenderAndTheClientStays)
{
    GLogClient a("A", fLog, 0.0625);
    a.fThrowOnStep = 1;
    a.Start();
    GTestSupport::TimerClock::Set(1001.0);
    EXPECT_THROW(GBasicSignals::DevoteTimeToRepeaters(), std::runtime_error);
    EXPECT_TRUE(fManager->NeedsNextRun());
    EXPECT_TRUE(IsActive());

    // The timer was restarted before the step: the next turn waits for it.
    TickAt(1001.125);
    EXPECT_EQ(fLog, GStepLog({"A"}));
    TickAt(1001.5);
    EXPECT_EQ(fLog, GStepLog({"A", "A"}));
}

TEST_F(GIdleTimeTest, DestroyingAClientUnregistersIt)
{
    auto a = std::make_unique<GLogClient>("A", fLog, 0.0625);
    GLogClient b("B", fLog, 0.0625);
    a->Start();
    b.Start();
    a.reset();
    TickAt(1001.0);
    TickAt(1002.0);
    EXPECT_EQ(fLog, GStepLog({"B", "B"}));
    b.Stop();
    EXPECT_FALSE(IsActive());
}

TEST_F(GIdleTimeTest, FinalizeLeavesTheSignalAndForgetsTheClients)
{
    GLogClient a("A", fLog, 0.0625);
    {
        GLogClient b("B", fLog, 0.0625);
        b.Start();
        a.Start();
        EXPECT_EQ(RepeaterReceivers(), fReceiversBefore + 1);
        GIdleTimeManager::Finalize();
        EXPECT_EQ(GIdleTimeManager::GetInstance(), nullptr);
        EXPECT_EQ(RepeaterReceivers(), fReceiversBefore);
    }  // B goes without a manager: nothing happens
    a.Start();  // nor here
    TickAt(1001.0);
    EXPECT_TRUE(fLog.empty());

    // A new manager starts without clients.
    GIdleTimeManager::Initialize();
    fManager = GIdleTimeManager::GetInstance();
    EXPECT_FALSE(fManager->NeedsNextRun());
}

}  // namespace GIdleTimeTestLocal
}  // namespace
