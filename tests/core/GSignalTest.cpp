#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/GAllocator.h"
#include "core/GBasicSignals.h"
#include "core/GConsolidatedReceiver.h"
#include "core/GEmptyMessage.h"
#include "core/GException.h"
#include "core/GReceiver.h"
#include "core/GSignal.h"
#include "shim/host/HostRuntime.h"
#include "tests/support/ChildProcess.h"

// Every test uses signal ids of its own (6000 and up), so the process-wide
// registry shared with the other tests of this program does not matter.

namespace {
namespace GSignalTestLocal {

struct GTestMessage {
    int Value;
};

// Lets the tests look into the registry.
class GSignalProbe : public GSignalBase {
public:
    using GSignalBase::GetSignal;
};

typedef std::vector<std::string> GLog;

// Logs "<name><value>" for every message, then runs its one-shot action.
class GLogReceiver : public GReceiver<GTestMessage> {
public:
    GLogReceiver(const std::string& inName, GLog& ioLog) : fName(inName), fLog(ioLog) {}

    using GReceiver<GTestMessage>::Subscribe;
    using GReceiver<GTestMessage>::UnSubscribe;
    using GReceiver<GTestMessage>::SubscribeDelayed;
    using GReceiver<GTestMessage>::UnSubscribeDelayed;

    // Runs once, on the next message, after logging it. The action may
    // destroy this receiver.
    void SetAction(std::function<void(const GTestMessage&)> inAction) { fAction = std::move(inAction); }

private:
    void Receive(int32_t inSignalID, const GTestMessage& inMessage) override
    {
        (void)inSignalID;
        fLog.push_back(fName + std::to_string(inMessage.Value));
        if (fAction) {
            // Moved out first: the action may delete this receiver.
            std::function<void(const GTestMessage&)> action = std::move(fAction);
            fAction = nullptr;
            action(inMessage);
        }
    }

    std::string fName;
    GLog& fLog;
    std::function<void(const GTestMessage&)> fAction;
};

GSignal<GTestMessage>* Signal(int32_t inID)
{
    return GSignal<GTestMessage>::GetOrCreate(inID);
}

void Send(int32_t inID, int inValue)
{
    Signal(inID)->Send(GTestMessage{inValue});
}

TEST(GSignalTest, SendOnAnUnusedIdMakesTheSignalAndCallsNobody)
{
    EXPECT_EQ(GSignalProbe::GetSignal(6001), nullptr);
    Send(6001, 1);
    GSignalBase* made = GSignalProbe::GetSignal(6001);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, Signal(6001)) << "one signal per id";
    EXPECT_EQ(made->GetSignalID(), 6001);
    EXPECT_EQ(Signal(6001)->GetNumReceivers(), 0);
}

TEST(GSignalTest, ReceiversGetTheIdAndMessageInOrderOfSubscription)
{
    class GIdReceiver : public GReceiver<GTestMessage> {
    public:
        explicit GIdReceiver(std::vector<int32_t>& ioIDs) : fIDs(ioIDs) {}
        using GReceiver<GTestMessage>::Subscribe;

    private:
        void Receive(int32_t inSignalID, const GTestMessage& inMessage) override
        {
            fIDs.push_back(inSignalID);
            fIDs.push_back(inMessage.Value);
        }
        std::vector<int32_t>& fIDs;
    };

    GLog log;
    GLogReceiver b("B", log), a("A", log), c("C", log);
    b.Subscribe(6002);
    a.Subscribe(6002);
    c.Subscribe(6002);
    std::vector<int32_t> ids;
    GIdReceiver both(ids);
    both.Subscribe(6002);
    both.Subscribe(6003);
    Send(6002, 7);
    Send(6003, 8);
    EXPECT_EQ(log, (GLog{"B7", "A7", "C7"}));
    EXPECT_EQ(ids, (std::vector<int32_t>{6002, 7, 6003, 8}));
}

TEST(GSignalTest, EachSubscriptionCountsAndUnSubscribeRemovesOne)
{
    GLog log;
    GLogReceiver r("R", log);
    EXPECT_FALSE(r.IsSubscribed(6010));
    r.Subscribe(6010);
    r.Subscribe(6010);
    EXPECT_TRUE(r.IsSubscribed(6010));
    Send(6010, 1);
    EXPECT_EQ(log, (GLog{"R1", "R1"}));

    r.UnSubscribe(6010);
    EXPECT_TRUE(r.IsSubscribed(6010));
    Send(6010, 2);
    EXPECT_EQ(log, (GLog{"R1", "R1", "R2"}));

    r.UnSubscribe(6010);
    EXPECT_FALSE(r.IsSubscribed(6010));
    Send(6010, 3);
    EXPECT_EQ(log.size(), 3u);

    // Unsubscribing an id never subscribed changes nothing but makes the signal.
    EXPECT_EQ(GSignalProbe::GetSignal(6011), nullptr);
    r.UnSubscribe(6011);
    EXPECT_NE(GSignalProbe::GetSignal(6011), nullptr);
    EXPECT_FALSE(r.IsSubscribed(6011));
}

TEST(GSignalTest, DestroyedReceiverLeavesEverySignalOncePerSubscription)
{
    GLog log;
    GLogReceiver other("S", log);
    {
        GLogReceiver r("R", log);
        r.Subscribe(6020);
        other.Subscribe(6020);
        r.Subscribe(6020);
        r.Subscribe(6021);
        EXPECT_EQ(Signal(6020)->GetNumReceivers(), 3);
        EXPECT_EQ(Signal(6021)->GetNumReceivers(), 1);
    }
    EXPECT_EQ(Signal(6020)->GetNumReceivers(), 1);
    EXPECT_EQ(Signal(6021)->GetNumReceivers(), 0);
    Send(6020, 1);
    Send(6021, 2);
    EXPECT_EQ(log, (GLog{"S1"}));
}

// --- Re-entrant delivery ---------------------------------------------------------

// Receivers A, B and C subscribed to one id in that order, D not subscribed.
// One receiver acts once, while receiving the first message; then a second
// message is sent.
class GReentryWorld {
public:
    static const int32_t cID = 6030;

    GReentryWorld()
    {
        for (const char* name : {"A", "B", "C", "D"})
            fReceivers[name].reset(new GLogReceiver(name, fLog));
        for (const char* name : {"A", "B", "C"})
            fReceivers[name]->Subscribe(cID);
    }

    GLogReceiver& operator[](const std::string& inName) { return *fReceivers.at(inName); }
    void Destroy(const std::string& inName) { fReceivers.at(inName).reset(); }

    GLog fLog;
    std::map<std::string, std::unique_ptr<GLogReceiver>> fReceivers;
};

struct ReentryCase {
    const char* Name;
    const char* Actor;
    std::function<void(GReentryWorld&, const GTestMessage&)> Action;
    GLog FirstSend;   // message 1
    GLog SecondSend;  // message 3
};

class GSignalReentryTest : public ::testing::TestWithParam<ReentryCase> {};

TEST_P(GSignalReentryTest, DeliveryFollowsChangesMadeFromInsideReceive)
{
    const ReentryCase& scenario = GetParam();
    GReentryWorld world;
    world[scenario.Actor].SetAction(
        [&world, &scenario](const GTestMessage& inMessage) { scenario.Action(world, inMessage); });

    Send(GReentryWorld::cID, 1);
    EXPECT_EQ(world.fLog, scenario.FirstSend);
    world.fLog.clear();
    Send(GReentryWorld::cID, 3);
    EXPECT_EQ(world.fLog, scenario.SecondSend);
}

INSTANTIATE_TEST_SUITE_P(Cases, GSignalReentryTest,
    ::testing::Values(
        ReentryCase{"SubscribeAnother", "A", [](GReentryWorld& w, const GTestMessage&) { w["D"].Subscribe(GReentryWorld::cID); },
            {"A1", "B1", "C1", "D1"}, {"A3", "B3", "C3", "D3"}},
        ReentryCase{"SubscribeItselfAgain", "B", [](GReentryWorld& w, const GTestMessage&) { w["B"].Subscribe(GReentryWorld::cID); },
            {"A1", "B1", "C1", "B1"}, {"A3", "B3", "C3", "B3"}},
        ReentryCase{"UnSubscribeALaterOne", "A", [](GReentryWorld& w, const GTestMessage&) { w["C"].UnSubscribe(GReentryWorld::cID); },
            {"A1", "B1"}, {"A3", "B3"}},
        ReentryCase{"UnSubscribeAnEarlierOne", "B", [](GReentryWorld& w, const GTestMessage&) { w["A"].UnSubscribe(GReentryWorld::cID); },
            {"A1", "B1", "C1"}, {"B3", "C3"}},
        ReentryCase{"UnSubscribeItself", "B", [](GReentryWorld& w, const GTestMessage&) { w["B"].UnSubscribe(GReentryWorld::cID); },
            {"A1", "B1", "C1"}, {"A3", "C3"}},
        ReentryCase{"DestroyALaterOne", "A", [](GReentryWorld& w, const GTestMessage&) { w.Destroy("C"); },
            {"A1", "B1"}, {"A3", "B3"}},
        ReentryCase{"DestroyItself", "B", [](GReentryWorld& w, const GTestMessage&) { w.Destroy("B"); },
            {"A1", "B1", "C1"}, {"A3", "C3"}},
        ReentryCase{"SendAgain", "A", [](GReentryWorld&, const GTestMessage&) { Send(GReentryWorld::cID, 2); },
            {"A1", "A2", "B2", "C2", "B1", "C1"}, {"A3", "B3", "C3"}},
        ReentryCase{"SendOnAnotherSignal", "B",
            [](GReentryWorld& w, const GTestMessage&) {
                w["D"].Subscribe(6031);
                Send(6031, 2);
            },
            {"A1", "B1", "D2", "C1"}, {"A3", "B3", "C3"}}),
    [](const ::testing::TestParamInfo<ReentryCase>& inInfo) { return std::string(inInfo.param.Name); });

TEST(GSignalTest, ReceiverExceptionReachesTheSenderAndFreesTheSignal)
{
    GLog log;
    GLogReceiver a("A", log), b("B", log), c("C", log);
    for (GLogReceiver* r : {&a, &b, &c})
        r->Subscribe(6040);
    b.SetAction([](const GTestMessage&) { throw std::runtime_error("receiver failed"); });

    EXPECT_THROW(Send(6040, 1), std::runtime_error);
    EXPECT_EQ(log, (GLog{"A1", "B1"})) << "the receivers after the failing one are not called";

    // The signal's lock was given up: another thread can send.
    std::thread other([] { Send(6040, 2); });
    other.join();
    EXPECT_EQ(log, (GLog{"A1", "B1", "A2", "B2", "C2"}));
}

TEST(GSignalTest, OneIdCarriesOnePayloadType)
{
    Signal(6050);
    EXPECT_THROW(GSignal<GEmptyMessage>::GetOrCreate(6050), GException);

    class GEmptyReceiver : public GReceiver<GEmptyMessage> {
    public:
        using GReceiver<GEmptyMessage>::Subscribe;

    private:
        void Receive(int32_t, const GEmptyMessage&) override {}
    };
    {
        GEmptyReceiver r;
        EXPECT_THROW(r.Subscribe(6050), GException);
        EXPECT_FALSE(r.IsSubscribed(6050)) << "a failed subscription is not recorded";
        r.Subscribe(6051);
    }
    EXPECT_EQ(GSignal<GEmptyMessage>::GetOrCreate(6051)->GetNumReceivers(), 0);
}

TEST(GSignalTest, BasicSignalsSendEmptyMessagesOnTheirIds)
{
    class GTickReceiver : public GReceiver<GEmptyMessage> {
    public:
        GTickReceiver()
        {
            Subscribe(100);
            Subscribe(101);
            Subscribe(105);
        }
        std::vector<int32_t> fIDs;

    private:
        void Receive(int32_t inSignalID, const GEmptyMessage&) override { fIDs.push_back(inSignalID); }
    };

    GTickReceiver ticks;
    GBasicSignals::DevoteTimeToIdlers();
    GBasicSignals::DevoteTimeToRepeaters();
    GBasicSignals::SendPreferencesChanged();
    EXPECT_EQ(ticks.fIDs, (std::vector<int32_t>{100, 101, 105}));
}

// --- Delayed delivery ------------------------------------------------------------

// Delayed and consolidated delivery need the queue that the framework
// start-up makes; another test may have shut the framework down before.
class GSignalQueueTest : public testing::Test {
protected:
    void SetUp() override { GSignalBase::Initialize(); }
};
using GSignalDelayedTest = GSignalQueueTest;
using GSignalConsolidatedTest = GSignalQueueTest;
using GSignalFinalizeTest = GSignalQueueTest;
using GSignalThreadTest = GSignalQueueTest;

TEST_F(GSignalDelayedTest, DelayedReceiversGetCopiesInTheNextPass)
{
    GLog log;
    GLogReceiver now("I", log), later("D", log);
    now.Subscribe(6100);
    later.SubscribeDelayed(6100);
    EXPECT_TRUE(later.IsSubscribedDelayed(6100));
    EXPECT_FALSE(later.IsSubscribed(6100));

    GTestMessage message{1};
    Signal(6100)->Send(message);
    message.Value = 2;
    Signal(6100)->Send(message);
    EXPECT_EQ(log, (GLog{"I1", "I2"}));

    GSignalBase::SendDelayedSignals();
    EXPECT_EQ(log, (GLog{"I1", "I2", "D1", "D2"})) << "copies, in order of sending";
    GSignalBase::SendDelayedSignals();
    EXPECT_EQ(log.size(), 4u) << "a pass delivers each message once";
}

TEST_F(GSignalDelayedTest, MessageQueuedDuringAPassWaitsForTheNextPass)
{
    GLog log;
    GLogReceiver now("I", log), later("D", log);
    now.Subscribe(6110);
    later.SubscribeDelayed(6110);
    later.SetAction([](const GTestMessage&) { Send(6110, 5); });

    Send(6110, 1);
    Send(6110, 2);
    log.clear();
    GSignalBase::SendDelayedSignals();
    EXPECT_EQ(log, (GLog{"D1", "I5", "D2"}));
    log.clear();
    GSignalBase::SendDelayedSignals();
    EXPECT_EQ(log, (GLog{"D5"}));
}

TEST_F(GSignalDelayedTest, DestroyedOrUnsubscribedDelayedReceiversAreNotCalled)
{
    GLog log;
    std::unique_ptr<GLogReceiver> gone(new GLogReceiver("G", log));
    GLogReceiver left("L", log), kept("K", log);
    gone->SubscribeDelayed(6120);
    left.SubscribeDelayed(6120);
    kept.SubscribeDelayed(6120);
    Send(6120, 1);
    gone.reset();
    left.UnSubscribeDelayed(6120);
    EXPECT_EQ(Signal(6120)->GetNumDelayedReceivers(), 1);
    GSignalBase::SendDelayedSignals();
    EXPECT_EQ(log, (GLog{"K1"}));
}

// --- Consolidated delivery ---------------------------------------------------------

class GCountingConsolidatedReceiver : public GConsolidatedReceiver {
public:
    using GConsolidatedReceiver::SubscribeConsolidated;
    using GConsolidatedReceiver::UnSubscribeConsolidated;

    int fCalls = 0;
    std::function<void()> fAction;

private:
    void ReceiveConsolidated() override
    {
        ++fCalls;
        if (fAction)
            fAction();
    }
};

bool IsListedAsConsolidated(GSignalBase* inSignal)
{
    return GSignalSupport::FindFirst(*GSignalBase::sConsolidatedSignals, inSignal) >= 0;
}

TEST_F(GSignalConsolidatedTest, OneCallPerPassForAnyNumberOfSends)
{
    GSignal<GTestMessage>* first = Signal(6200);
    GSignal<GEmptyMessage>* second = GSignal<GEmptyMessage>::GetOrCreate(6201);
    GCountingConsolidatedReceiver shared, onlySecond;
    shared.SubscribeConsolidated(*first);
    shared.SubscribeConsolidated(*second);
    shared.SubscribeConsolidated(*second);  // a duplicate still makes one call per pass
    onlySecond.SubscribeConsolidated(*second);
    EXPECT_EQ(second->GetNumConsolidatedReceivers(), 3);

    for (int i = 0; i < 3; ++i) {
        first->Send(GTestMessage{i});
        second->Send(GEmptyMessage());
    }
    EXPECT_TRUE(first->IsConsolidatePending());
    EXPECT_TRUE(second->IsConsolidatePending());
    GSignalBase::SendDelayedSignals();
    EXPECT_EQ(shared.fCalls, 1);
    EXPECT_EQ(onlySecond.fCalls, 1);
    EXPECT_FALSE(first->IsConsolidatePending());
    EXPECT_FALSE(second->IsConsolidatePending());

    GSignalBase::SendDelayedSignals();
    EXPECT_EQ(shared.fCalls, 1) << "no sends, no calls";

    first->Send(GTestMessage{9});
    GSignalBase::SendDelayedSignals();
    EXPECT_EQ(shared.fCalls, 2);
    EXPECT_EQ(onlySecond.fCalls, 1);
}

TEST_F(GSignalConsolidatedTest, SignalIsListedWhileItHasConsolidatedReceivers)
{
    GSignal<GTestMessage>* signal = Signal(6210);
    Send(6210, 1);
    EXPECT_FALSE(signal->IsConsolidatePending()) << "no consolidated receivers, nothing pending";
    EXPECT_FALSE(IsListedAsConsolidated(signal));
    {
        GCountingConsolidatedReceiver a;
        GCountingConsolidatedReceiver b;
        a.SubscribeConsolidated(*signal);
        b.SubscribeConsolidated(*signal);
        EXPECT_TRUE(IsListedAsConsolidated(signal));
        a.UnSubscribeConsolidated(*signal);
        EXPECT_EQ(a.GetNumSignals(), 0);
        EXPECT_TRUE(IsListedAsConsolidated(signal));
        Send(6210, 2);
        GSignalBase::SendDelayedSignals();
        EXPECT_EQ(a.fCalls, 0);
        EXPECT_EQ(b.fCalls, 1);
    }
    EXPECT_EQ(signal->GetNumConsolidatedReceivers(), 0) << "the destructor unsubscribed";
    EXPECT_FALSE(IsListedAsConsolidated(signal));
}

TEST_F(GSignalConsolidatedTest, SendsDuringTheDelayedPartCountForTheSamePass)
{
    GLog log;
    GLogReceiver later("D", log);
    later.SubscribeDelayed(6220);
    later.SetAction([](const GTestMessage&) { Send(6221, 1); });
    GCountingConsolidatedReceiver consolidated;
    consolidated.SubscribeConsolidated(*Signal(6221));

    Send(6220, 1);
    GSignalBase::SendDelayedSignals();
    EXPECT_EQ(log, (GLog{"D1"}));
    EXPECT_EQ(consolidated.fCalls, 1);
}

// --- Shut-down ---------------------------------------------------------------------

// Counts the live copies of itself: the queued copies of delayed messages.
struct GCountedMessage {
    static int sLive;
    int Value;
    explicit GCountedMessage(int inValue) : Value(inValue) { ++sLive; }
    GCountedMessage(const GCountedMessage& inOther) : Value(inOther.Value) { ++sLive; }
    ~GCountedMessage() { --sLive; }
};
int GCountedMessage::sLive = 0;

class GCountedReceiver : public GReceiver<GCountedMessage> {
public:
    using GReceiver<GCountedMessage>::Subscribe;
    using GReceiver<GCountedMessage>::SubscribeDelayed;
    std::vector<int> fValues;

private:
    void Receive(int32_t, const GCountedMessage& inMessage) override { fValues.push_back(inMessage.Value); }
};

TEST_F(GSignalFinalizeTest, FinalizeDropsQueueAndSignalsUntilInitialize)
{
    GCountedReceiver before;
    before.SubscribeDelayed(6300);
    GSignal<GCountedMessage>::GetOrCreate(6300)->Send(GCountedMessage(1));
    EXPECT_EQ(GCountedMessage::sLive, 1) << "the queued copy";

    GCountingConsolidatedReceiver consolidated;
    consolidated.SubscribeConsolidated(*Signal(6301));

    GSignalBase::Finalize();
    EXPECT_EQ(GCountedMessage::sLive, 0) << "queued messages are deleted";
    EXPECT_EQ(GSignalProbe::GetSignal(6300), nullptr);
    EXPECT_EQ(GSignalBase::sDelayedSignals, nullptr);
    EXPECT_EQ(consolidated.GetNumSignals(), 0) << "a consolidated receiver left over forgets the deleted signal";
    GSignalBase::SendDelayedSignals();
    EXPECT_TRUE(before.fValues.empty());

    // Synchronous sends work through new signals; delayed copies are dropped.
    GCountedReceiver after;
    after.Subscribe(6302);
    after.SubscribeDelayed(6303);
    GSignal<GCountedMessage>::GetOrCreate(6302)->Send(GCountedMessage(2));
    GSignal<GCountedMessage>::GetOrCreate(6303)->Send(GCountedMessage(3));
    EXPECT_EQ(GCountedMessage::sLive, 0);
    GSignalBase::SendDelayedSignals();
    EXPECT_EQ(after.fValues, (std::vector<int>{2}));

    GSignalBase::Initialize();
    GSignalBase::Initialize();  // a second call keeps the queue
    GSignal<GCountedMessage>::GetOrCreate(6303)->Send(GCountedMessage(4));
    GSignalBase::SendDelayedSignals();
    EXPECT_EQ(after.fValues, (std::vector<int>{2, 4}));
    EXPECT_EQ(GCountedMessage::sLive, 0);
}

// --- Threads -------------------------------------------------------------------------

// A delivery pass on one thread and a send that queues a delayed message on
// another: the sender holds its signal's lock and needs the static lock to
// queue, while the pass goes on to deliver on that signal. The pass must not
// hold the static lock while it delivers.
TEST_F(GSignalThreadTest, DelayedPassAndQueueingSendDoNotWaitOnEachOther)
{
    GLog passLog, senderLog;
    GLogReceiver first("D", passLog), second("E", passLog), sent("R", senderLog);
    first.SubscribeDelayed(6400);
    second.SubscribeDelayed(6401);
    Send(6400, 1);
    Send(6401, 2);
    sent.Subscribe(6401);

    std::promise<void> passRunning, senderHoldsSignal;
    std::shared_future<void> senderHolds = senderHoldsSignal.get_future().share();
    first.SetAction([&passRunning, senderHolds](const GTestMessage&) {
        passRunning.set_value();
        senderHolds.wait();
    });
    sent.SetAction([&senderHoldsSignal](const GTestMessage&) { senderHoldsSignal.set_value(); });

    std::future<void> running = passRunning.get_future();
    std::thread sender([&running] {
        running.wait();
        Send(6401, 3);  // queues a copy for E while holding the signal's lock
    });
    GSignalBase::SendDelayedSignals();
    sender.join();

    EXPECT_EQ(passLog, (GLog{"D1", "E2"}));
    EXPECT_EQ(senderLog, (GLog{"R3"}));
    GSignalBase::SendDelayedSignals();
    EXPECT_EQ(passLog, (GLog{"D1", "E2", "E3"}));
}

// A consolidated receiver that sends on a signal while another thread, inside
// that signal's delivery, gives a new signal its first consolidated receiver
// (signal lock, then static lock).
TEST_F(GSignalThreadTest, ConsolidatedPassAndFirstConsolidatedSubscriptionDoNotWaitOnEachOther)
{
    GLog log;
    GLogReceiver onSignal("R", log);
    onSignal.Subscribe(6410);
    GCountingConsolidatedReceiver passReceiver, lateReceiver;
    passReceiver.SubscribeConsolidated(*Signal(6411));
    Send(6411, 1);

    std::promise<void> passRunning, senderHoldsSignal;
    std::shared_future<void> senderHolds = senderHoldsSignal.get_future().share();
    passReceiver.fAction = [&passRunning, senderHolds] {
        passRunning.set_value();
        senderHolds.wait();
        Send(6410, 2);  // needs the lock the other thread holds
    };
    onSignal.SetAction([&senderHoldsSignal, &lateReceiver](const GTestMessage&) {
        senderHoldsSignal.set_value();
        lateReceiver.SubscribeConsolidated(*Signal(6412));
    });

    std::future<void> running = passRunning.get_future();
    std::thread sender([&running] {
        running.wait();
        Send(6410, 1);
    });
    GSignalBase::SendDelayedSignals();
    sender.join();

    EXPECT_EQ(passReceiver.fCalls, 1);
    EXPECT_EQ(log, (GLog{"R1", "R2"}));
    EXPECT_EQ(Signal(6412)->GetNumConsolidatedReceivers(), 1);
}

TEST_F(GSignalThreadTest, ThreadsSubscribeSendAndPassTogether)
{
    class GCountingReceiver : public GReceiver<GTestMessage> {
    public:
        using GReceiver<GTestMessage>::Subscribe;
        using GReceiver<GTestMessage>::UnSubscribe;
        using GReceiver<GTestMessage>::SubscribeDelayed;
        int fCount = 0;

    private:
        void Receive(int32_t, const GTestMessage&) override { ++fCount; }
    };

    const int cThreads = 4;
    const int cRounds = 2000;
    GCountingConsolidatedReceiver consolidated;
    consolidated.SubscribeConsolidated(*Signal(6500));
    GCountingReceiver delayed;
    delayed.SubscribeDelayed(6500);

    std::vector<int> received(cThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t) {
        threads.emplace_back([t, &received] {
            GCountingReceiver mine;
            for (int round = 0; round < cRounds; ++round) {
                const int32_t id = 6500 + round % 3;
                mine.Subscribe(id);
                Send(id, round);
                mine.UnSubscribe(id);
                if (round % 50 == t)
                    GSignalBase::SendDelayedSignals();
            }
            received[t] = mine.fCount;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    GSignalBase::SendDelayedSignals();

    // Each thread got at least its own sends (and perhaps others' while subscribed).
    for (int t = 0; t < cThreads; ++t)
        EXPECT_GE(received[t], cRounds) << "thread " << t;
    EXPECT_EQ(delayed.fCount, cThreads * ((cRounds + 2) / 3)) << "every send on 6500 reached the delayed receiver";
    EXPECT_GE(consolidated.fCalls, 1);
    EXPECT_EQ(Signal(6501)->GetNumReceivers(), 0);
}

// --- Memory running out as the registry is made ----------------------------------------

// The first use of a signal in a process makes the registry (its locks and
// tables), then the signal. Argument: the allocation of that first use that
// fails, with the framework's allocator in place, whose new-handler sends
// the low-memory signal. Exit codes: 0 the use failed with the framework's
// out-of-memory failure and the next use made the registry and delivered;
// 1 the first use needs fewer allocations; 2 and up what went wrong.
G_TEST_CHILD(SignalFirstUseWithAFailingAllocation)
{
    const uint64_t nth = std::stoull(inArguments.at(0));
    GAllocator::GetInstance();
    HostRuntime::FailAllocationAt(nth, HostRuntime::Attempts::All);
    bool toldOutOfMemory = false;
    try {
        Signal(6700);
    } catch (const GMemoryException&) {
        toldOutOfMemory = true;
    }
    const bool reached = HostRuntime::GetAttemptsSince(HostRuntime::Attempts::All) >= nth;
    HostRuntime::FailAllocationAt(0);
    if (toldOutOfMemory != reached)
        return 2;
    GLog log;
    GLogReceiver receiver("R", log);
    receiver.Subscribe(6700);
    Send(6700, 1);
    if (log != GLog{"R1"})
        return 3;
    return reached ? 0 : 1;
}

// Each allocation of the first use fails in turn, each in a process of its
// own (the registry is made once in a process): the process lives on.
// `./run.sh test` fails a sample of them (GTestSupport::SampleChildren).
TEST(GSignalTest, FirstUseWithoutMemoryFailsAsOutOfMemoryAndTheNextUseWorks)
{
    // The registry's lock, pass lock and tables are made on the first use.
    EXPECT_EQ("", GTestSupport::SampleChildren("SignalFirstUseWithAFailingAllocation", 5));
}

}  // namespace GSignalTestLocal
}  // namespace
