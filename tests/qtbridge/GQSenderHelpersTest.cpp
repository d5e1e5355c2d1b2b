// The idle and repeater pumps, run by a real Qt event loop.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <functional>

#include "core/GEmptyMessage.h"
#include "core/GReceiver.h"
#include "core/GRecursionLock.h"
#include "qtbridge/GQSenderHelpers.h"
#include "tests/qtbridge/FrameworkFixture.h"

namespace {

// Counts the ticks of one signal and runs an optional action inside each.
class TickCounter : public GReceiver<GEmptyMessage> {
public:
    // Subscribes for the object's lifetime; the destructor needs the same id again, which is why
    // it is stored.
    explicit TickCounter(int32_t inSignalID) : fSignalID(inSignalID) { Subscribe(inSignalID); }
    ~TickCounter() override { UnSubscribe(fSignalID); }

    int fTicks = 0;
    int fDepth = 0;
    // The deepest nesting of Receive seen so far. Anything above 1 means that a tick arrived while
    // another was still being handled.
    int fMaxDepth = 0;
    std::function<void()> fAction;

private:
    void Receive(int32_t, const GEmptyMessage&) override
    {
        ++fTicks;
        // Raised before the action and lowered after it, so a tick delivered from inside the
        // action would see a depth of 2.
        ++fDepth;
        fMaxDepth = std::max(fMaxDepth, fDepth);
        if (fAction)
            fAction();
        --fDepth;
    }

    int32_t fSignalID;
};

// Runs the event loop until the condition holds or 10 seconds have passed.
bool RunUntil(const std::function<bool()>& inCondition)
{
    // The condition is tested before the clock, so a result that arrives in the last round still
    // counts. One round handles events for up to 50 ms and does not wait when none are pending.
    QElapsedTimer clock;
    clock.start();
    while (!inCondition()) {
        if (clock.hasExpired(10000))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

class GQSenderHelpersTest : public FrameworkFixture {
protected:
    // Also runs when an ASSERT has ended the test early, so a pump cannot tick on into the next
    // test.
    void TearDown() override { GQStopSenders(); }
};

TEST_F(GQSenderHelpersTest, IntervalsAreTruncatedMilliseconds)
{
    // The interval is given in seconds and cut, not rounded: 0.0009 s is 0.9 ms and becomes 0, and
    // 1.9999 s becomes 1999 ms.
    EXPECT_EQ(GQStartIdleSender(0.25)->GetIntervalMilliseconds(), 250);
    EXPECT_EQ(GQStartIdleSender(0.0009)->GetIntervalMilliseconds(), 0);
    EXPECT_EQ(GQStartRepeaterSender(1.9999)->GetIntervalMilliseconds(), 1999);
}

TEST_F(GQSenderHelpersTest, PumpsSendTheirSignalsFromTheEventLoop)
{
    // The idle pump sends signal 100 and the repeater pump 101.
    TickCounter idle(100);
    TickCounter repeater(101);
    GQStartIdleSender(0.0);
    GQStartRepeaterSender(0.001);
    ASSERT_TRUE(RunUntil([&] { return idle.fTicks >= 3 && repeater.fTicks >= 3; }));

    GQStopSenders();
    const int idleTicks = idle.fTicks;
    const int repeaterTicks = repeater.fTicks;
    // Gives a pump that was still alive the chance to tick; an idle timer with interval 0 would be
    // due at once.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(idle.fTicks, idleTicks);
    EXPECT_EQ(repeater.fTicks, repeaterTicks);
}

TEST_F(GQSenderHelpersTest, NestedEventLoopInAHandlerIsNotReentered)
{
    TickCounter idle(100);
    GQIdleSenderHelper* pump = GQStartIdleSender(0.0);
    int nestedTimerTicks = 0;
    idle.fAction = [&] {
        // Only the first tick opens a nested loop. Later ones return directly, or the test would
        // nest again on each tick.
        if (idle.fTicks != 1)
            return;
        // A nested loop in which the pump's own timer and a second timer
        // hooked to the pump's slot keep timing out.
        QEventLoop nested;
        QTimer other;
        // Calls the pump's slot from a source other than its own timer, so stopping that timer
        // during a tick would not be enough: the slot itself must refuse to run twice.
        QObject::connect(&other, &QTimer::timeout, pump, &GQSenderHelper::Execute);
        QObject::connect(&other, &QTimer::timeout, [&] {
            if (++nestedTimerTicks == 20)
                nested.quit();
        });
        other.start(0);
        nested.exec();
    };
    // Ticks must go on after the nested loop has ended, so the guard has to open again once the
    // first handler returns.
    ASSERT_TRUE(RunUntil([&] { return idle.fTicks >= 3; }));
    // Twenty timeouts reached the slot inside the handler, yet the depth stayed at 1: those calls
    // returned without sending.
    EXPECT_EQ(nestedTimerTicks, 20);
    EXPECT_EQ(idle.fMaxDepth, 1);
}

TEST_F(GQSenderHelpersTest, StartingTwiceLeavesOnePump)
{
    // A QPointer turns null when its object is deleted. No event loop runs between the two starts,
    // so the first pump must be deleted directly by the second start, not later through
    // deleteLater.
    QPointer<GQIdleSenderHelper> first = GQStartIdleSender(0.0);
    QPointer<GQIdleSenderHelper> second = GQStartIdleSender(0.0);
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(second.isNull());
    GQStopIdleSender();
    EXPECT_TRUE(second.isNull());
    GQStopIdleSender();  // none runs: nothing happens
}

TEST(GRecursionLockTest, OpensOnlyForTheFirstHolder)
{
    // The counter says how many holders may still enter. At 0 even the first lock is closed, and
    // its end must leave the counter at 0.
    int32_t closedCounter = 0;
    {
        GRecursionLock lock(closedCounter);
        EXPECT_TRUE(lock.IsClosed());
    }
    EXPECT_EQ(closedCounter, 0);

    int32_t counter = 1;
    {
        GRecursionLock first(counter);
        EXPECT_TRUE(first.IsOpen());
        {
            GRecursionLock second(counter);
            EXPECT_TRUE(second.IsClosed());
        }
        // The end of the closed second lock must not disturb the first; after both are gone the
        // counter is back at 1, ready for the next holder.
        EXPECT_TRUE(first.IsOpen());
    }
    EXPECT_EQ(counter, 1);
}

}  // namespace
