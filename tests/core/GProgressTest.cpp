/*
 * Exercises progress reporting from the bottom up: progressors hold a value, a maximum and a text,
 * and centers turn a stack of weighted ranges into one total between 0 and 1. When a range stops,
 * the default center scales that total by the progressor's maximum and hands it to the current
 * progressor, whose hooks are counted here. The tests drive progressors directly, then centers
 * through Start and Stop, then GProgress scopes, which act on the center installed with
 * SetInstance. That center is shared state, so the scope tests require none on entry and remove
 * theirs afterwards. Centers own their progressors unless told otherwise, which is why most are
 * made with new and not deleted.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/GException.h"
#include "core/GProgress.h"
#include "core/GProgressCenter.h"
#include "core/GProgressor.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace GProgressTestLocal {

// Counts the calls of each hook and tells when it is deleted; a value hook can
// be made to throw.
class GCountingProgressor : public GProgressor {
public:
    // Clearing the flag here means that a later true can only come from the destructor. The bool
    // must outlive the progressor.
    explicit GCountingProgressor(bool* outDeleted = nullptr) : fDeleted(outDeleted)
    {
        if (fDeleted)
            *fDeleted = false;
    }
    // The copy gets no flag, so only the original's deletion is reported. The counters are not
    // copied either: they start at 0 from their initializers, which lets a test see whether
    // copying ran a hook.
    GCountingProgressor(const GCountingProgressor& inOther) : GProgressor(inOther), fDeleted(nullptr) {}
    ~GCountingProgressor() override
    {
        if (fDeleted)
            *fDeleted = true;
    }

    int fValueCalls = 0;
    int fMaximumCalls = 0;
    int fTextCalls = 0;
    bool fThrowOnValue = false;

protected:
    void ValueChangedSelf() override
    {
        // Counted before the throw, so a failing call still shows up in the count.
        ++fValueCalls;
        if (fThrowOnValue)
            throw std::runtime_error("display failed");
    }
    void MaximumChangedSelf() override { ++fMaximumCalls; }
    void SetTextSelf() override { ++fTextCalls; }

private:
    // Not owned; null when the deletion is of no interest.
    bool* fDeleted;
};

// ---- Progressors ----------------------------------------------------------

class GProgressorTest : public GStringTestSupport::GStringTestBase {};

TEST_F(GProgressorTest, StartsUnsetAndTheValueOnlyRisesThroughSetValue)
{
    GCountingProgressor p;
    EXPECT_EQ(p.GetValue(), -1);
    EXPECT_EQ(p.GetMaximum(), -1);
    EXPECT_TRUE(p.GetText().IsEmpty());

    p.SetValue(10);
    EXPECT_EQ(p.GetValue(), 10);
    EXPECT_EQ(p.fValueCalls, 1);
    p.SetValue(5);   // lower: nothing
    p.SetValue(10);  // equal: nothing
    EXPECT_EQ(p.GetValue(), 10);
    EXPECT_EQ(p.fValueCalls, 1);

    // ForceValue skips the comparison that SetValue makes, so it can repeat or lower a value.
    p.ForceValue(10);  // same value: the hook still runs
    EXPECT_EQ(p.fValueCalls, 2);
    p.ForceValue(3);
    EXPECT_EQ(p.GetValue(), 3);
    EXPECT_EQ(p.fValueCalls, 3);

    // Going back to -1 lowers the value, yet it still runs the hook: this is call 4.
    p.ResetValue();
    EXPECT_EQ(p.GetValue(), -1);
    EXPECT_EQ(p.fValueCalls, 4);
}

TEST_F(GProgressorTest, MaximumAndTextCallTheirHooksOnlyOnChange)
{
    GCountingProgressor p;
    p.SetMaximum(200);
    p.SetMaximum(200);
    EXPECT_EQ(p.GetMaximum(), 200);
    EXPECT_EQ(p.fMaximumCalls, 1);

    p.SetText("Copying");
    // The second call passes the same text in another object, so it is the contents that must be
    // compared.
    p.SetText(GString("Copying"));
    EXPECT_EQ(GStringTestSupport::Text(p.GetText()), u"Copying");
    EXPECT_EQ(p.fTextCalls, 1);
    p.SetText("Done");
    EXPECT_EQ(p.fTextCalls, 2);

    // Raising -1 to 50 is value call 1; the jump to 200 is call 2.
    p.SetValue(50);
    p.SetToMaximum();
    EXPECT_EQ(p.GetValue(), 200);
    EXPECT_EQ(p.fValueCalls, 2);
    p.SetToMaximum();  // already there: nothing
    EXPECT_EQ(p.fValueCalls, 2);
    EXPECT_EQ(p.fMaximumCalls, 1);
}

TEST_F(GProgressorTest, ACopyTakesValueMaximumAndTextWithoutHooks)
{
    GCountingProgressor p;
    p.SetMaximum(80);
    p.SetValue(20);
    p.SetText("Step");
    GCountingProgressor copy(p);
    EXPECT_EQ(copy.GetValue(), 20);
    EXPECT_EQ(copy.GetMaximum(), 80);
    EXPECT_EQ(GStringTestSupport::Text(copy.GetText()), u"Step");
    EXPECT_EQ(copy.fValueCalls + copy.fMaximumCalls + copy.fTextCalls, 0);
}

// One console case. fName also becomes part of the test's name, so it must be unique and hold only
// characters that GoogleTest accepts there.
struct GConsoleCase {
    const char* fName;
    int32_t fMaximum;
    int32_t fValue;
    const char* fOutput;
};

class GConsoleProgressorTest : public testing::TestWithParam<GConsoleCase> {};

// The backspaces move the cursor back over a four-character field such as " 25%", so the next
// percentage overwrites it.
TEST_P(GConsoleProgressorTest, PrintsThePercentageFollowedByFourBackspaces)
{
    GConsoleProgressor p;
    // Set before capturing starts, so that only the output of the value change is compared.
    p.SetMaximum(GetParam().fMaximum);
    GTestSupport::CapturedOutput output(1);
    // SetValue would ignore the -1 of the "Reset" case, since it does not exceed the initial -1;
    // ForceValue runs the hook for it too.
    p.ForceValue(GetParam().fValue);
    EXPECT_EQ(output.Take(), GetParam().fOutput);
}

// 50 of 200 gives 25, and 2 of 3 gives 66.67, cut to 66. The unset value -1 shows as 0%.
// 2000000000 of 1 would be 200000000000%, which is held at the largest 32-bit number. A maximum of
// 0 or -1 gives no percentage, so nothing is printed.
INSTANTIATE_TEST_SUITE_P(Values, GConsoleProgressorTest,
                         testing::Values(GConsoleCase{"Quarter", 200, 50, " 25%\b\b\b\b"},
                                         GConsoleCase{"TruncatedTowardsZero", 3, 2, " 66%\b\b\b\b"},
                                         GConsoleCase{"Full", 200, 200, "100%\b\b\b\b"},
                                         GConsoleCase{"Reset", 200, -1, "  0%\b\b\b\b"},
                                         GConsoleCase{"FarBeyondTheMaximum", 1, 2000000000,
                                                      "2147483647%\b\b\b\b"},
                                         GConsoleCase{"NoMaximum", 0, 50, ""},
                                         GConsoleCase{"MaximumUnset", -1, 50, ""}),
                         [](const testing::TestParamInfo<GConsoleCase>& inInfo) { return inInfo.param.fName; });

// ---- Progress arithmetic ----------------------------------------------------

// A step of a scenario: a weight starts a range, cStop ends one.
const double cStop = -1.0;

// fSteps is replayed in order on a fresh center; the other fields are the state expected after the
// last step.
struct GArithmeticCase {
    const char* fName;
    std::vector<double> fSteps;
    int32_t fDepth;
    double fTotal;
    // Stays -1 if no range was stopped, because Start alone reports nothing.
    int32_t fValue;  // of a progressor with maximum 200
};

class GProgressArithmeticTest : public testing::TestWithParam<GArithmeticCase> {};

// Stop adds the range's weight to the done part of the range below, up to 1. The total is folded
// from the innermost range outwards as weight * (done + inner result), starting with 0. An empty
// stack counts as 1.0.
TEST_P(GProgressArithmeticTest, TotalsFoldTheStackFromTheTop)
{
    GDefaultProgressCenter center;
    // The center deletes it at the end of the test, so the pointer stays usable for the checks
    // below.
    auto* progressor = new GCountingProgressor;
    progressor->SetMaximum(200);
    center.SetProgressor(progressor);
    for (double step : GetParam().fSteps) {
        // The exact comparison works because cStop is stored unchanged in the steps and no weight
        // in the table is negative.
        if (step == cStop)
            center.Stop();
        else
            center.Start(step);
    }
    EXPECT_EQ(center.GetStackDepth(), GetParam().fDepth);
    EXPECT_DOUBLE_EQ(center.GetTotalProgress(), GetParam().fTotal);
    EXPECT_EQ(progressor->GetValue(), GetParam().fValue);
}

// In "HalfDone" the outer range has 0.5 done, so the total is 1.0 * 0.5 and the value 0.5 * 200 =
// 100. "DoneIsLimitedToOne" adds 0.75 twice and holds 1.5 at 1. "StrayStop" has the total 1.0 of
// an empty stack but the value -1, since a Stop that ends no range does not report either.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, GProgressArithmeticTest,
    testing::Values(
        GArithmeticCase{"NoRanges", {}, 0, 1.0, -1},
        GArithmeticCase{"OpenRangeIsAtZero", {1.0}, 1, 0.0, -1},
        GArithmeticCase{"HalfDone", {1.0, 0.5, cStop}, 1, 0.5, 100},
        GArithmeticCase{"BothHalvesDone", {1.0, 0.5, cStop, 0.5, cStop}, 1, 1.0, 200},
        GArithmeticCase{"AllStopped", {1.0, 0.5, cStop, 0.5, cStop, cStop}, 0, 1.0, 200},
        GArithmeticCase{"TwoQuarters", {1.0, 0.25, cStop, 0.25, cStop}, 1, 0.5, 100},
        GArithmeticCase{"DoneIsLimitedToOne", {1.0, 0.75, cStop, 0.75, cStop}, 1, 1.0, 200},
        // Two ranges left: 0.5 * (0.25 + 0.5 * 0.5).
        GArithmeticCase{"Nested", {0.5, 0.25, cStop, 0.5, 0.5, 0.25, cStop, 0.25, cStop, cStop}, 2, 0.25, 50},
        GArithmeticCase{"OuterWeightScales", {0.5, 0.5, cStop}, 1, 0.25, 50},
        GArithmeticCase{"ZeroWeightChunksChangeNothing", {1.0, 0.5, cStop, 0.0, cStop, 0.0, cStop}, 1, 0.5, 100},
        // A Stop without its Start does nothing.
        GArithmeticCase{"StrayStop", {cStop, cStop}, 0, 1.0, -1},
        GArithmeticCase{"StrayStopAfterRanges", {1.0, cStop, cStop}, 0, 1.0, 200}),
    [](const testing::TestParamInfo<GArithmeticCase>& inInfo) { return inInfo.param.fName; });

TEST(GDefaultProgressCenterTest, StacksArePerThread)
{
    GDefaultProgressCenter center;
    center.Start(1.0);
    // Both ranges stay open while the other thread runs, so a shared stack would show there as
    // depth 2.
    center.Start(0.5);

    double otherTotal = -1.0;
    int32_t otherDepthAtStart = -1;
    std::thread other([&] {
        otherDepthAtStart = center.GetStackDepth();
        center.Start(1.0);
        center.Start(0.25);
        center.Stop();
        // One range is left on this thread, with 0.25 done: 1.0 * 0.25.
        otherTotal = center.GetTotalProgress();
        center.Stop();
    });
    // The join makes the values written by the thread visible here before they are checked.
    other.join();

    EXPECT_EQ(otherDepthAtStart, 0);
    EXPECT_DOUBLE_EQ(otherTotal, 0.25);
    EXPECT_EQ(center.GetStackDepth(), 2);
    center.Stop();
    EXPECT_DOUBLE_EQ(center.GetTotalProgress(), 0.5);
    center.Stop();
    EXPECT_EQ(center.GetStackDepth(), 0);
}

TEST(GDefaultProgressCenterTest, AnAbortIsThrownOnceByTheNextStartOrCheck)
{
    GDefaultProgressCenter center;
    center.ThrowIfAborted();  // nothing pending

    center.RequestAbort();
    EXPECT_TRUE(center.IsAbortRequested());
    try {
        center.ThrowIfAborted();
        FAIL() << "no abort";
    } catch (const GAbortException& e) {
        EXPECT_EQ(e.GetExceptionID(), 2459);
    }
    EXPECT_FALSE(center.IsAbortRequested());
    center.ThrowIfAborted();  // consumed

    center.Start(1.0);
    center.RequestAbort();
    // The request is checked before the push, and throwing uses it up. The stack therefore keeps
    // its one range and the same Start succeeds right afterwards.
    EXPECT_THROW(center.Start(0.5), GAbortException);
    EXPECT_EQ(center.GetStackDepth(), 1);  // nothing pushed
    center.Start(0.5);
    EXPECT_EQ(center.GetStackDepth(), 2);
    center.Stop();
    center.Stop();

    // A request made on one thread is consumed by another.
    center.RequestAbort();
    bool thrown = false;
    std::thread other([&] {
        // Caught inside the thread, because an exception leaving a thread function ends the
        // program.
        try {
            center.ThrowIfAborted();
        } catch (const GAbortException&) {
            thrown = true;
        }
    });
    other.join();
    EXPECT_TRUE(thrown);
    // Would throw and fail the test if the request were still pending for this thread.
    center.ThrowIfAborted();
}

TEST(GDummyProgressCenterTest, ReportsNothingAndNeverAborts)
{
    GDummyProgressCenter center;
    auto* progressor = new GCountingProgressor;
    progressor->SetMaximum(200);
    center.SetProgressor(progressor);
    // On a default center this Start and Stop would empty the stack and report 200; here the value
    // must stay at -1.
    center.Start(0.5);
    center.Stop();
    center.Stop();
    center.ThrowIfAborted();
    EXPECT_EQ(progressor->GetValue(), -1);
    EXPECT_EQ(progressor->fValueCalls, 0);
}

// ---- Progressor ownership -------------------------------------------------

TEST(GProgressCenterTest, AnOwningCenterDeletesReplacedAndRemainingProgressors)
{
    bool firstDeleted = false;
    bool secondDeleted = false;
    {
        GDummyProgressCenter center;
        auto* first = new GCountingProgressor(&firstDeleted);
        center.SetProgressor(first);
        // Deleting on this call would leave the center holding a dead pointer.
        center.SetProgressor(first);  // the same one: kept
        EXPECT_FALSE(firstDeleted);
        center.SetProgressor(new GCountingProgressor(&secondDeleted));
        EXPECT_TRUE(firstDeleted);
        EXPECT_FALSE(secondDeleted);
    }
    EXPECT_TRUE(secondDeleted);
}

TEST(GProgressCenterTest, ANonOwningCenterDeletesNothing)
{
    bool deleted = false;
    // Lives on the stack, so a center must not delete it. Ownership is switched off before the
    // progressor is handed over, and both replacing it and ending the center are tried.
    GCountingProgressor progressor(&deleted);
    {
        GDummyProgressCenter center;
        center.SetTakeProgressorOwnerShip(false);
        center.SetProgressor(&progressor);
        center.SetProgressor(nullptr);
        EXPECT_EQ(center.GetCurrentProgressor(), nullptr);
        center.SetProgressor(&progressor);
    }
    EXPECT_FALSE(deleted);
}

TEST(GProgressCenterTest, CopiesShareTheProgressorAndDeleteItOnce)
{
    bool deleted = false;
    auto* progressor = new GCountingProgressor(&deleted);
    {
        GDummyProgressCenter original;
        original.SetProgressor(progressor);
        {
            // The copy and the assigned center end before the original, so the progressor must
            // survive them and go only with its last holder.
            GDummyProgressCenter copy(original);
            EXPECT_EQ(copy.GetCurrentProgressor(), progressor);
            GDummyProgressCenter assigned;
            bool ownDeleted = false;
            // The assignment below has to delete this progressor while ownDeleted still exists, as
            // ownDeleted goes out of scope before assigned does.
            assigned.SetProgressor(new GCountingProgressor(&ownDeleted));
            assigned = original;  // gives up (deletes) its own progressor
            EXPECT_TRUE(ownDeleted);
            EXPECT_EQ(assigned.GetCurrentProgressor(), progressor);
        }
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted);
}

TEST(GProgressCenterTest, ResetResetsTheProgressorValue)
{
    GDefaultProgressCenter center;
    center.Reset();  // without progressor: nothing
    auto* progressor = new GCountingProgressor;
    center.SetProgressor(progressor);
    progressor->SetValue(40);
    center.Reset();
    EXPECT_EQ(progressor->GetValue(), -1);
    // One call from SetValue(40) and one from the reset.
    EXPECT_EQ(progressor->fValueCalls, 2);
}

// ---- The installed center and GProgress -----------------------------------

class GProgressScopeTest : public testing::Test {
protected:
    // A center left behind by another test stops this one here, before its body runs.
    void SetUp() override { ASSERT_EQ(GProgressCenter::GetInstance(), nullptr); }
    // Removing the center also deletes it, so the tests install centers with new and never delete
    // them.
    void TearDown() override { GProgressCenter::SetInstance(nullptr); }
};

TEST_F(GProgressScopeTest, SetInstanceDeletesThePreviousCenterWithItsProgressor)
{
    bool deleted = false;
    auto* first = new GDefaultProgressCenter;
    first->SetProgressor(new GCountingProgressor(&deleted));
    GProgressCenter::SetInstance(first);
    EXPECT_EQ(GProgressCenter::GetInstance(), first);
    GProgressCenter::SetInstance(first);  // installed again: kept
    EXPECT_EQ(GProgressCenter::GetInstance(), first);
    EXPECT_FALSE(deleted);

    auto* second = new GDummyProgressCenter;
    GProgressCenter::SetInstance(second);
    // Replacing the center deletes it, and it in turn deletes the progressor it owns, which sets
    // the flag.
    EXPECT_TRUE(deleted);
    EXPECT_EQ(GProgressCenter::GetInstance(), second);
    EXPECT_EQ(GProgressCenter::sTheProgressCenter, second);

    GProgressCenter::SetInstance(nullptr);
    EXPECT_EQ(GProgressCenter::GetInstance(), nullptr);
}

TEST_F(GProgressScopeTest, ScopesStartAndStopRangesOnTheInstalledCenter)
{
    auto* center = new GDefaultProgressCenter;
    auto* progressor = new GCountingProgressor;
    progressor->SetMaximum(200);
    center->SetProgressor(progressor);
    GProgressCenter::SetInstance(center);
    {
        // The constructor starts a range and the destructor stops it, so the braces decide when
        // progress is reported.
        GProgress whole(1.0);
        {
            GProgress half(0.5);
            EXPECT_EQ(center->GetStackDepth(), 2);
        }
        EXPECT_EQ(progressor->GetValue(), 100);
        {
            GProgress other(0.5);
            // Each pass starts and stops a range of weight 0. The total stays 1.0 * (0.5 + 0.5 *
            // 0) = 0.5, so the value remains 100.
            for (int chunk = 0; chunk < 3; ++chunk)
                GProgress step(0.0);
            EXPECT_EQ(progressor->GetValue(), 100);
        }
        EXPECT_EQ(progressor->GetValue(), 200);
    }
    EXPECT_EQ(center->GetStackDepth(), 0);
}

TEST_F(GProgressScopeTest, AnAbortedStartMakesNoScopeAndNoStop)
{
    auto* center = new GDefaultProgressCenter;
    GProgressCenter::SetInstance(center);
    // Ends with the test body, before TearDown removes the center, so its Stop still finds one.
    GProgress whole(1.0);
    center->RequestAbort();
    // The exception leaves the constructor, so the object never exists and its destructor does not
    // run.
    EXPECT_THROW(GProgress step(0.5), GAbortException);
    // Had the failed scope stopped a range, the outer one would be gone.
    EXPECT_EQ(center->GetStackDepth(), 1);
}

TEST_F(GProgressScopeTest, TheScopeEndSwallowsADisplayFailure)
{
    auto* center = new GDefaultProgressCenter;
    auto* progressor = new GCountingProgressor;
    progressor->SetMaximum(200);
    progressor->fThrowOnValue = true;
    center->SetProgressor(progressor);
    GProgressCenter::SetInstance(center);
    {
        // Start does not touch the value, so the hook first throws from the Stop in the
        // destructor. An exception escaping there would end the program. The checks below show
        // that the display was tried once and that the range was removed all the same.
        GProgress step(1.0);
    }
    EXPECT_EQ(progressor->fValueCalls, 1);
    EXPECT_EQ(center->GetStackDepth(), 0);
}

TEST_F(GProgressScopeTest, WithoutACenterScopesDoNothing)
{
    {
        GProgress whole(1.0);
        EXPECT_NO_THROW(GProgress step(0.5));
        EXPECT_EQ(GProgressCenter::GetInstance(), nullptr);  // no center made on the way
    }
    EXPECT_EQ(GProgressCenter::GetInstance(), nullptr);
}

}  // namespace GProgressTestLocal
}  // namespace
