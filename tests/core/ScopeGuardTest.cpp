// Scope guards: actions at scope end, dismissal, swallowed exceptions and the
// hand-over of the duty between copies.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "core/GException.h"
#include "core/ScopeGuard.h"

namespace {
namespace ScopeGuardTestLocal {

// Lets guards go out of scope and reads from a log what their actions did. The free functions
// append to this shared string, which the fixture clears before each test, while the member
// functions write to a log in their own object. Guards sit in an inner block so that they have
// ended when the log is checked. Locals are destroyed in reverse order, so the expected logs start
// with the guard made last.
std::string sScopeGuardLog;

void LogNothing()
{
    sScopeGuardLog += "0;";
}
void LogOne(int inA)
{
    sScopeGuardLog += "1:" + std::to_string(inA) + ";";
}
void LogTwo(int inA, const std::string& inB)
{
    sScopeGuardLog += "2:" + std::to_string(inA) + "," + inB + ";";
}
// Logs the value it finds at call time, then overwrites it, which shows in both directions whether
// the guard passed the caller's variable or a copy.
void LogThree(int inA, int inB, int& ioC)
{
    sScopeGuardLog += "3:" + std::to_string(inA) + "," + std::to_string(inB) + "," + std::to_string(ioC) + ";";
    ioC = -1;
}
// Logs before throwing, because a swallowed exception would otherwise leave no trace of the call.
void ThrowFramework()
{
    sScopeGuardLog += "throw;";
    throw GSimpleException(40068);
}
void ThrowOther(int)
{
    sScopeGuardLog += "throw;";
    throw std::runtime_error("clean-up failed");
}

class ScopeGuardTest : public ::testing::Test {
protected:
    void SetUp() override { sScopeGuardLog.clear(); }
};

TEST_F(ScopeGuardTest, FunctionGuardsRunAtScopeEndInReverseOrder)
{
    int c = 7;
    {
        ScopeGuard g0 = MakeGuard(LogNothing);
        ScopeGuard g1 = MakeGuard(LogOne, 1);
        // The literal is bound as given and becomes a std::string for the call. The explicit
        // address is accepted like the plain function name.
        ScopeGuard g2 = MakeGuard(&LogTwo, 2, "two");
        // Without std::ref the guard would hold its own copy: the log would end in 7 and c would
        // stay 5.
        ScopeGuard g3 = MakeGuard(LogThree, 3, 4, std::ref(c));
        c = 5;  // the referenced argument is read at scope end
        EXPECT_EQ("", sScopeGuardLog);
    }
    EXPECT_EQ("3:3,4,5;2:2,two;1:1;0;", sScopeGuardLog);
    EXPECT_EQ(-1, c);
}

TEST_F(ScopeGuardTest, BoundArgumentsAreCopiedWhenTheGuardIsMade)
{
    int value = 1;
    {
        // Binds the value 1; the later change to 2 does not reach the guard.
        ScopeGuard guard = MakeGuard(LogOne, value);
        value = 2;
    }
    EXPECT_EQ("1:1;", sScopeGuardLog);
}

TEST_F(ScopeGuardTest, DismissedGuardDoesNotRun)
{
    {
        ScopeGuard kept = MakeGuard(LogOne, 1);
        ScopeGuard dismissed = MakeGuard(LogOne, 2);
        dismissed.Dismiss();
    }
    EXPECT_EQ("1:1;", sScopeGuardLog);
}

TEST_F(ScopeGuardTest, ThrowingActionIsSwallowed)
{
    bool reachedAfterScope = false;
    EXPECT_NO_THROW({
        {
            ScopeGuard after = MakeGuard(LogOne, 9);
            ScopeGuard framework = MakeGuard(ThrowFramework);
            ScopeGuard other = MakeGuard(ThrowOther, 0);
            ScopeGuard lambda = MakeGuard([] { throw 42; });
        }
        reachedAfterScope = true;
    });
    EXPECT_TRUE(reachedAfterScope);
    // The lambda's guard ends first and logs nothing, then both throwing functions log once each.
    // The guard made first still runs last, so no exception stopped the ones after it.
    EXPECT_EQ("throw;throw;1:9;", sScopeGuardLog);
}

// The guard throws while GAbortException is already unwinding the stack. An exception leaving a
// destructor at that point would end the program, so it has to be swallowed inside.
TEST_F(ScopeGuardTest, RunsDuringUnwindingAndSwallowsThere)
{
    try {
        ScopeGuard logged = MakeGuard(LogOne, 1);
        ScopeGuard throwing = MakeGuard(ThrowFramework);
        throw GAbortException();
    } catch (const GAbortException& inException) {
        // The exception that arrives is the original one, not the one thrown by the guard.
        EXPECT_EQ(2459, inException.GetExceptionID());
    }
    EXPECT_EQ("throw;1:1;", sScopeGuardLog);
}

TEST_F(ScopeGuardTest, CopiedGuardRunsOnlyInTheCopy)
{
    {
        auto original = MakeGuard(LogOne, 1);
        {
            // Two guard objects now exist for one action. Copying moves the duty to the copy, or
            // the action would run twice.
            auto copy = original;
            EXPECT_EQ("", sScopeGuardLog);
        }
        EXPECT_EQ("1:1;", sScopeGuardLog);  // the copy ran when its scope ended
    }
    EXPECT_EQ("1:1;", sScopeGuardLog);  // the original did not run again

    sScopeGuardLog.clear();
    {
        auto original = MakeGuard(LogOne, 2);
        original.Dismiss();
        auto copy = original;  // the copy takes over the dismissed state
    }
    EXPECT_EQ("", sScopeGuardLog);
}

// Its virtual destructor and its member take up room in the derived object, so the second base
// does not start at the object's own address.
class GuardedBase {
public:
    virtual ~GuardedBase() {}
    int fPadding = 0;
};

// The member functions live in the second base, so calling them through the
// derived object needs the object pointer adjusted to that base.
class GuardedCounter {
public:
    void Clear() { fLog += "clear;"; }
    void Add(int inA) { fLog += "add:" + std::to_string(inA) + ";"; }
    void AddTwo(int inA, int inB) { fLog += "add2:" + std::to_string(inA + inB) + ";"; }
    // Stores the address it was called with, so the test can check the pointer adjustment
    // directly.
    void AddThree(int inA, int inB, const std::string& inC)
    {
        fLog += "add3:" + std::to_string(inA + inB) + inC + ";";
        fSeenThis = this;
    }
    void Fail() { throw GSimpleException(40071); }

    std::string fLog;
    const GuardedCounter* fSeenThis = nullptr;
};

class GuardedObject : public GuardedBase, public GuardedCounter {};

TEST_F(ScopeGuardTest, ObjectGuardsCallTheMemberThroughItsClass)
{
    GuardedObject object;
    {
        // Clear is inherited, so this expression has the type of a GuardedCounter member although
        // it names the derived class.
        ScopeGuard g0 = MakeObjGuard(object, &GuardedObject::Clear);
        ScopeGuard g1 = MakeObjGuard(object, &GuardedCounter::Add, 1);
        ScopeGuard g2 = MakeObjGuard(object, &GuardedCounter::AddTwo, 2, 3);
        ScopeGuard g3 = MakeObjGuard(object, &GuardedCounter::AddThree, 4, 5, "x");
        ScopeGuard dismissed = MakeObjGuard(object, &GuardedCounter::Add, 99);
        // Runs first, as the last guard made, and throws. The others must still run.
        ScopeGuard failing = MakeObjGuard(object, &GuardedCounter::Fail);
        dismissed.Dismiss();
    }
    // The sums come from the bound arguments: 4 + 5 with "x" gives 9x, 2 + 3 gives 5. The
    // dismissed 99 is missing.
    EXPECT_EQ("add3:9x;add2:5;add:1;clear;", object.fLog);
    // The cast moves the pointer to the second base, the address the member must have seen.
    EXPECT_EQ(static_cast<const GuardedCounter*>(&object), object.fSeenThis);

    object.fLog.clear();
    {
        // MakeGuard takes a member function as well, with the object's address as the first bound
        // argument.
        ScopeGuard byPointer = MakeGuard(&GuardedObject::Add, &object, 6);
    }
    EXPECT_EQ("add:6;", object.fLog);
}

}  // namespace ScopeGuardTestLocal
}  // namespace
