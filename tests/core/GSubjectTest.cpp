/*
 * Exercises the links between subjects and observers from both ends: the order of notification,
 * changes made while a notification runs, and what copying or destroying one side does to the
 * other. Many observers write to a shared log that the test compares as a whole, so wrong order,
 * repeats and missing calls all show up. Attaching takes no ownership; either side drops the link
 * when it is destroyed, which the counts on the other side confirm. The later parts apply this to
 * observable states and to a templated variant with a payload and suspension.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/GObservableState.h"
#include "core/GObserver.h"
#include "core/GSubject.h"
#include "core/GSubjectT.h"
#include "tests/support/CountingObserver.h"

namespace {
namespace GSubjectTestLocal {

typedef std::vector<std::string> GLog;

class GTestSubject : public GSubject {
public:
    using GSubject::Notify;
};

// Logs "<name>" for a plain notification and "<name>:<code>" for one with a
// code, then runs its one-shot action.
class GLogObserver : public GObserver {
public:
    GLogObserver(const std::string& inName, GLog& ioLog) : fName(inName), fLog(&ioLog) {}

    void SetAction(std::function<void()> inAction) { fAction = std::move(inAction); }

    // This form neither records the subject nor passes on to the plain Update, so a notification
    // with a code leaves exactly one log entry.
    void Update(GSubject* inSubject, int32_t inCode) override
    {
        fLog->push_back(fName + ":" + std::to_string(inCode));
        Act();
    }

    void Update(GSubject* inSubject) override
    {
        // The subject and the log entry are recorded before Act, because the action may destroy
        // this observer or throw. No member may be touched after Act.
        fLastSubject = inSubject;
        fLog->push_back(fName);
        Act();
    }

    GSubject* fLastSubject = nullptr;

private:
    void Act()
    {
        if (fAction) {
            std::function<void()> action = std::move(fAction);  // the action may delete this observer
            // A moved-from std::function has an unspecified value, so it is emptied explicitly.
            // Doing it before the call keeps the action one-shot even when it throws or causes
            // another Update of this observer.
            fAction = nullptr;
            action();
        }
    }

    std::string fName;
    // Not owned: the log must outlive the observer, and a copied observer writes to the same log
    // under the same name.
    GLog* fLog;
    std::function<void()> fAction;
};

TEST(GSubjectTest, NotifiesByDescendingPriorityThenOrderOfAttachment)
{
    GLog log;
    GTestSubject subject;
    GLogObserver first5("5a", log), ten("10", log), second5("5b", log), one("1", log);
    subject.Attach(&first5, 5);
    subject.Attach(&ten, 10);
    subject.Attach(&second5, 5);
    subject.Attach(&one, 1);
    EXPECT_EQ(subject.GetNumObservers(), 4);
    subject.Notify();
    EXPECT_EQ(log, (GLog{"10", "5a", "5b", "1"}));
    EXPECT_EQ(first5.fLastSubject, &subject);
}

TEST(GSubjectTest, ReattachingMovesOnlyForANewPriority)
{
    GLog log;
    GTestSubject subject;
    GLogObserver a("a", log), b("b", log), c("c", log);
    subject.Attach(&a, 5);
    subject.Attach(&b, 5);
    subject.Attach(&c, 5);

    subject.Attach(&a, 5);  // same priority: keeps its place
    subject.Notify();
    EXPECT_EQ(log, (GLog{"a", "b", "c"}));

    log.clear();
    subject.Attach(&a, 7);
    subject.Attach(&c, 7);  // after the observers of equal priority
    subject.Attach(&b, 5);
    subject.Notify();
    // From a, b, c at 5, a moves to 7, then c joins it behind a. Giving b its old 5 again changes
    // nothing.
    EXPECT_EQ(log, (GLog{"a", "c", "b"}));
    EXPECT_EQ(subject.GetNumObservers(), 3);
    EXPECT_EQ(a.GetNumSubjects(), 1);
}

TEST(GSubjectTest, CodeNotificationReachesThePlainUpdateByDefault)
{
    GTestSubject subject;
    GTestSupport::CountingObserver counting;
    GLog log;
    GLogObserver logging("L", log);
    subject.Attach(&counting, 0);
    subject.Attach(&logging, 0);
    subject.Notify(11);
    EXPECT_EQ(counting.fCount, 1);
    EXPECT_EQ(counting.fLastSubject, &subject);
    EXPECT_EQ(log, (GLog{"L:11"}));
}

// --- Changes during a notification -------------------------------------------------

// Observers A (priority 30), B (20) and C (10) of one subject; D (5) and E (25)
// not attached. One observer acts once, during the first notification.
struct GNotifyWorld {
    GNotifyWorld()
    {
        // D and E are created at once but not attached, so that an action can attach them by name
        // in the middle of a walk.
        for (const char* name : {"A", "B", "C", "D", "E"})
            fObservers[name].reset(new GLogObserver(name, fLog));
        fSubject.Attach(fObservers["A"].get(), 30);
        fSubject.Attach(fObservers["B"].get(), 20);
        fSubject.Attach(fObservers["C"].get(), 10);
    }
    GLogObserver* operator[](const std::string& inName) { return fObservers.at(inName).get(); }

    // The order of the members matters: they are destroyed in reverse, so the observers go first,
    // while the subject they detach from and the log they point to still exist.
    GLog fLog;
    GTestSubject fSubject;
    std::map<std::string, std::unique_ptr<GLogObserver>> fObservers;
};

struct NotifyCase {
    const char* Name;
    const char* Actor;
    std::function<void(GNotifyWorld&)> Action;
    GLog First;
    GLog Second;
};

class GSubjectNotifyTest : public ::testing::TestWithParam<NotifyCase> {};

TEST_P(GSubjectNotifyTest, WalkFollowsChangesMadeFromInsideUpdate)
{
    const NotifyCase& scenario = GetParam();
    GNotifyWorld world;
    world[scenario.Actor]->SetAction([&world, &scenario] { scenario.Action(world); });
    world.fSubject.Notify();
    EXPECT_EQ(world.fLog, scenario.First);
    world.fLog.clear();
    world.fSubject.Notify();
    EXPECT_EQ(world.fLog, scenario.Second);
}

// The walk follows the list as it stands: changes ahead of the current observer take effect at
// once, those behind it wait. From A (30), D attached at 5 lies ahead and is called; from B (20),
// E attached at 25 lies behind and is first called in the next walk. A moved to priority 1 lies
// ahead again and is called twice, but its action is used up by then, so it does not move again.
// The last argument turns Name into the test's name, so names must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, GSubjectNotifyTest,
    ::testing::Values(
        NotifyCase{"AttachAfterTheCurrent", "A", [](GNotifyWorld& w) { w.fSubject.Attach(w["D"], 5); },
            {"A", "B", "C", "D"}, {"A", "B", "C", "D"}},
        NotifyCase{"AttachBeforeTheCurrent", "B", [](GNotifyWorld& w) { w.fSubject.Attach(w["E"], 25); },
            {"A", "B", "C"}, {"A", "E", "B", "C"}},
        NotifyCase{"DetachItself", "A", [](GNotifyWorld& w) { w.fSubject.Detach(w["A"]); },
            {"A", "B", "C"}, {"B", "C"}},
        NotifyCase{"DetachALaterOne", "A", [](GNotifyWorld& w) { w.fSubject.Detach(w["C"]); },
            {"A", "B"}, {"A", "B"}},
        NotifyCase{"DetachAnEarlierOne", "B", [](GNotifyWorld& w) { w.fSubject.Detach(w["A"]); },
            {"A", "B", "C"}, {"B", "C"}},
        NotifyCase{"DestroyItself", "B", [](GNotifyWorld& w) { w.fObservers["B"].reset(); },
            {"A", "B", "C"}, {"A", "C"}},
        NotifyCase{"DestroyALaterOne", "A", [](GNotifyWorld& w) { w.fObservers["B"].reset(); },
            {"A", "C"}, {"A", "C"}},
        NotifyCase{"MoveItselfToTheEnd", "A", [](GNotifyWorld& w) { w.fSubject.Attach(w["A"], 1); },
            {"A", "B", "C", "A"}, {"B", "C", "A"}}),
    [](const ::testing::TestParamInfo<NotifyCase>& inInfo) { return std::string(inInfo.param.Name); });

TEST(GSubjectTest, SubjectDestroyedDuringItsNotificationEndsTheWalk)
{
    GLog log;
    GLogObserver a("A", log), b("B", log);
    std::unique_ptr<GTestSubject> subject(new GTestSubject);
    subject->Attach(&a, 2);
    subject->Attach(&b, 1);
    // The call goes through a raw pointer because the action empties the unique_ptr while Notify
    // is still running. After that, Notify must not touch the subject or go on to B.
    GTestSubject* raw = subject.get();
    a.SetAction([&subject] { subject.reset(); });
    raw->Notify();
    EXPECT_EQ(log, (GLog{"A"}));
    EXPECT_EQ(a.GetNumSubjects(), 0);
    EXPECT_EQ(b.GetNumSubjects(), 0);
}

TEST(GSubjectTest, ExceptionFromUpdateStopsTheWalkAndReachesTheCaller)
{
    GLog log;
    GTestSubject subject;
    GLogObserver a("A", log), b("B", log), c("C", log);
    subject.Attach(&a, 3);
    subject.Attach(&b, 2);
    subject.Attach(&c, 1);
    b.SetAction([] { throw std::runtime_error("update failed"); });
    EXPECT_THROW(subject.Notify(), std::runtime_error);
    EXPECT_EQ(log, (GLog{"A", "B"}));
    // The action was cleared before it threw, so B is quiet this time. The full walk to C shows
    // that the broken-off one left nothing behind in the subject.
    subject.Notify();
    EXPECT_EQ(log, (GLog{"A", "B", "A", "B", "C"}));
}

TEST(GSubjectTest, BothSidesDetachWhenDestroyed)
{
    GTestSupport::CountingObserver x, y, z;
    {
        GTestSubject subject;
        subject.Attach(&x, 1);
        subject.Attach(&y, 2);
        subject.Attach(&z, 3);
        EXPECT_TRUE(x.IsObserving(&subject));
    }
    EXPECT_EQ(x.GetNumSubjects() + y.GetNumSubjects() + z.GetNumSubjects(), 0);

    GTestSubject one, two;
    {
        GTestSupport::CountingObserver watcher;
        one.Attach(&watcher, 0);
        two.Attach(&watcher, 0);
        one.Attach(&x, 0);
        EXPECT_EQ(watcher.GetNumSubjects(), 2);
    }
    EXPECT_EQ(one.GetNumObservers(), 1);
    EXPECT_EQ(two.GetNumObservers(), 0);
    one.Notify();
    EXPECT_EQ(x.fCount, 1);

    // Detaching an observer that is not attached only clears its side.
    two.Detach(&x);
    EXPECT_EQ(two.GetNumObservers(), 0);
    EXPECT_TRUE(x.IsObserving(&one));
}

TEST(GSubjectTest, CopiesHaveTheSamePartnersAndAreListedByThem)
{
    GLog log;
    GLogObserver a("A", log), b("B", log);
    auto original = std::make_unique<GTestSubject>();
    original->Attach(&a, 1);
    original->Attach(&b, 2);
    {
        GTestSubject copy(*original);
        EXPECT_EQ(copy.GetNumObservers(), 2);
        EXPECT_TRUE(a.IsObserving(&copy));
        copy.Notify();
        EXPECT_EQ(log, (GLog{"B", "A"})) << "priorities and order are kept";
    }
    EXPECT_EQ(a.GetNumSubjects(), 1) << "the copy's end detached it";

    // An observer copy is attached where the original is.
    {
        // The copied observer takes over the link and the priority of a, comes after it among
        // equals and logs under the same name, hence the second "A".
        GLogObserver c(a);
        EXPECT_TRUE(original->IsAttached(&c));
        EXPECT_EQ(original->GetNumObservers(), 3);
        log.clear();
        original->Notify();
        EXPECT_EQ(log, (GLog{"B", "A", "A"}));
    }
    EXPECT_EQ(original->GetNumObservers(), 2);

    // A copy destroyed after its partner does not touch it.
    GTestSubject assigned;
    assigned = *original;
    // Until here both subjects list a. A count of one afterwards means that the destructor of
    // original removed its own links and left those of assigned.
    original.reset();
    EXPECT_EQ(a.GetNumSubjects(), 1);
    log.clear();
    assigned.Notify();
    EXPECT_EQ(log, (GLog{"B", "A"}));
}

// --- Observable states ---------------------------------------------------------------

TEST(GObservableStateTest, SimpleBoolStateNotifiesOnlyOnChange)
{
    GSimpleBoolState state;
    GLog log;
    GLogObserver observer("O", log);
    state.Attach(&observer, 0);
    EXPECT_FALSE(state.Get());

    state.Set(false);
    EXPECT_TRUE(log.empty());
    state.Set(true);
    EXPECT_EQ(log, (GLog{"O"})) << "once, without a code";
    state = true;
    EXPECT_EQ(log.size(), 1u);
    state = false;
    EXPECT_EQ(log.size(), 2u);
    EXPECT_FALSE(static_cast<bool>(state));

    // Copies take the value and say nothing.
    GSimpleBoolState copy(true);
    // The copy starts as true, so taking false from state is a real change, yet the log stays at
    // 2.
    copy = state;
    EXPECT_FALSE(copy.Get());
    EXPECT_EQ(log.size(), 2u);
}

TEST(GObservableStateTest, NStateNotifiesOnEverySet)
{
    GNState state(3, 1);
    EXPECT_EQ(state.GetNumStates(), 3);
    EXPECT_EQ(state.Get(), 1);
    GTestSupport::CountingObserver observer;
    state.Attach(&observer, 0);
    state.Set(1);
    EXPECT_EQ(observer.fCount, 1);
    state.Set(7);  // not checked against the number of states
    EXPECT_EQ(state.Get(), 7);
    EXPECT_EQ(observer.fCount, 2);
}

TEST(GObservableStateTest, NotStateNegatesAndPassesNotificationsOn)
{
    GSimpleBoolState source;
    GLog log;
    GLogObserver observer("O", log);
    // Starts as true, so that the false found later can come only from the action reading the
    // negated state during the notification.
    bool seen = true;
    {
        GBoolStateNOT negated(source);
        EXPECT_TRUE(negated.Get());
        EXPECT_TRUE(source.IsAttached(&negated));
        negated.Attach(&observer, 0);
        observer.SetAction([&] { seen = negated.Get(); });

        source.Set(true);
        EXPECT_EQ(log, (GLog{"O"})) << "plain, once";
        EXPECT_FALSE(seen) << "the observer already sees the negated value";

        GNState other(2, 0);
        negated.Update(&other, 12);  // a code from any subject becomes a plain notification
        EXPECT_EQ(log, (GLog{"O", "O"}));
    }
    // The NOT state ended before its source and its observer, so it had to detach on both sides:
    // it observes the one and is the subject of the other.
    EXPECT_EQ(source.GetNumObservers(), 0);
    EXPECT_EQ(observer.GetNumSubjects(), 0);
}

TEST(GObservableStateTest, AdapterMirrorsTheBoolStateIntoTheNState)
{
    GSimpleBoolState state(true);
    GNState target(2, 0);
    GTestSupport::CountingObserver observer;
    target.Attach(&observer, 0);

    auto adapter = std::make_unique<GBool2NStateAdapter>(&state, &target);
    EXPECT_EQ(target.Get(), 1);
    EXPECT_EQ(observer.fCount, 1) << "set and notified during construction";

    state.Set(false);
    EXPECT_EQ(target.Get(), 0);
    EXPECT_EQ(observer.fCount, 2);

    GSimpleBoolState unrelated;
    adapter->Update(&unrelated);
    EXPECT_EQ(observer.fCount, 2) << "other subjects are ignored";

    // Set with a null side stops watching.
    adapter->Set(&state, nullptr);
    EXPECT_EQ(adapter->GetState(), nullptr);
    EXPECT_EQ(state.GetNumObservers(), 0);
    // With the link gone the target keeps 0 while the state becomes true. The two agree again only
    // after the next Set.
    state.Set(true);
    EXPECT_EQ(observer.fCount, 2);

    adapter->Set(&state, &target);
    EXPECT_EQ(observer.fCount, 3) << "watching again notifies at once";
    GBool2NStateAdapter idle;
    EXPECT_EQ(idle.GetState(), nullptr);
    adapter.reset();
    EXPECT_EQ(state.GetNumObservers(), 0);
}

// --- Templated subjects ----------------------------------------------------------------

class GTestSubjectT : public GSubjectT<std::string> {
public:
    using GSubjectT<std::string>::Notify;
    using GSubjectT<std::string>::Resume;
    using GSubjectT<std::string>::Suspend;
};

class GLogObserverT : public GObserverT<std::string> {
public:
    explicit GLogObserverT(GLog& ioLog) : fLog(&ioLog) {}
    using GObserverT<std::string>::Update;
    void Update(GSubjectT<std::string>* inSubject, const std::string& inPayload) override
    {
        fLog->push_back(inPayload);
        // The payload is logged first, so the notification that causes the detachment still
        // counts.
        if (fDetachItself)
            inSubject->Detach(this);
    }
    bool fDetachItself = false;

private:
    GLog* fLog;
};

TEST(GSubjectTTest, SuspensionsNest)
{
    GLog log;
    GTestSubjectT subject;
    GLogObserverT observer(log);
    subject.Attach(&observer);
    // Suspend raises a count: after two calls one Resume leaves 1, and "b" is still suppressed.
    // Suppressed notifications are dropped, not kept, so after the second Resume the log starts
    // with "c".
    subject.Suspend();
    subject.Suspend();
    subject.Notify("a");
    subject.Resume();
    subject.Notify(4, "b");
    EXPECT_TRUE(log.empty());
    subject.Resume();
    subject.Notify("c");
    subject.Notify(4, "d");  // the code form defaults to the payload form
    EXPECT_EQ(log, (GLog{"c", "d"}));

    subject.Resume();  // below zero: still suspended
    // A surplus Resume silences the subject just as a surplus Suspend does, so the calls must be
    // paired.
    EXPECT_EQ(subject.GetSuspendCount(), -1);
    subject.Notify("e");
    EXPECT_EQ(log.size(), 2u);
}

TEST(GSubjectTTest, ObserversInOrderOfAttachmentEachOnce)
{
    GLog first, second;
    GLogObserverT a(first), b(second);
    {
        GTestSubjectT subject;
        subject.Attach(&a);
        subject.Attach(&b);
        subject.Attach(&a);
        EXPECT_EQ(subject.GetNumObservers(), 2);
        a.fDetachItself = true;
        subject.Notify("x");
        subject.Notify("y");
        // Observer a leaves the list while "x" is being sent, yet b after it still receives "x";
        // only "y" misses a.
        EXPECT_EQ(first, (GLog{"x"}));
        EXPECT_EQ(second, (GLog{"x", "y"}));
        EXPECT_TRUE(b.IsObserving(&subject));
    }
    EXPECT_EQ(b.GetNumSubjects(), 0);
    {
        GTestSubjectT subject;
        {
            GLogObserverT gone(first);
            subject.Attach(&gone);
        }
        EXPECT_EQ(subject.GetNumObservers(), 0);
    }
}

}  // namespace GSubjectTestLocal
}  // namespace
