// The stand-in's command line as a user types it: a value an option does
// not take, a missing value or an unknown option ends the program at once
// with exit code 2 and a message that names the option and the value.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/plugin/printerlink/standin/StandInPeer.h"
#include "tests/plugin/printerlink/standin/StandInProcess.h"
#include "tests/support/ChildProcess.h"

namespace StandInOptionsTests {

using namespace StandInSupport;

struct Refused {
    const char* Name;
    std::vector<std::string> Arguments;
    const char* Told;  // on standard error
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Refused;
// without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const Refused& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

// The limits are probed just outside the range: 0 and 61 for --lock-wait, which takes 1 to 60. In
// UnknownOption a valid --run-for 10 comes first, and the message must still name --fast alone.
const Refused cRefused[] = {
    {"RunTimeNotANumber", {"--run-for", "x"}, "--run-for takes a whole number from 0 to 2147483647, not \"x\""},
    {"RunTimeWithAUnit", {"--run-for", "60s"}, "--run-for takes a whole number from 0 to 2147483647, not \"60s\""},
    {"RunTimeTooLong",
     {"--run-for", "99999999999"},
     "--run-for takes a whole number from 0 to 2147483647, not \"99999999999\""},
    {"RunTimeEmpty", {"--run-for", ""}, "--run-for takes a whole number from 0 to 2147483647, not \"\""},
    {"JobsNotANumber", {"--jobs", "abc"}, "--jobs takes a whole number from 0 to 2147483647, not \"abc\""},
    {"JobsBelowZero", {"--jobs", "-1"}, "--jobs takes a whole number from 0 to 2147483647, not \"-1\""},
    {"JobsWithASpace", {"--jobs", " 3"}, "--jobs takes a whole number from 0 to 2147483647, not \" 3\""},
    {"TableVersionNotANumber",
     {"--table-version", "x"},
     "--table-version takes a whole number from 0 to 2147483647, not \"x\""},
    {"LockWaitZero", {"--lock-wait", "0"}, "--lock-wait takes a whole number from 1 to 60, not \"0\""},
    {"LockWaitPastAMinute", {"--lock-wait", "61"}, "--lock-wait takes a whole number from 1 to 60, not \"61\""},
    {"CacheNumberZero", {"--cache-number", "0"}, "--cache-number takes a whole number from 1 to 2147483647, not \"0\""},
    {"JobsWithoutAValue", {"--relvox", "Demo Relvox", "--jobs"}, "--jobs needs a value"},
    {"HoldUntilWithoutAValue", {"--hold-mutex", "--hold-until"}, "--hold-until needs a value"},
    {"AdjustmentWithoutAKey", {"--adjust", "=true"}, "--adjust takes KEY=VALUE, not \"=true\""},
    {"UnknownOption", {"--run-for", "10", "--fast"}, "unknown option \"--fast\""},
};

class StandInOptions : public testing::TestWithParam<Refused> {};

TEST_P(StandInOptions, ARefusedArgumentEndsTheProgramWithCode2AndSaysWhich)
{
    const Refused& row = GetParam();
    const std::string output = HostFile("options.out");
    const pid_t peer = StartStandIn(row.Arguments, output);
    ASSERT_NE(0, peer);
    // Waiting comes before the comparison below, so the output is read only after the program has
    // ended.
    EXPECT_EQ(2, GTestSupport::WaitChild(peer)) << ReadHost(output);
    // The whole output is compared, not searched, so one extra line fails the row. For
    // JobsWithoutAValue it must be "--jobs needs a value (--help lists the options)" and a line
    // end.
    EXPECT_EQ(std::string(row.Told) + " (--help lists the options)\n", ReadHost(output));
}

// Name becomes the suffix of the test's name, so each row needs a unique one made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rows, StandInOptions, testing::ValuesIn(cRefused),
                         [](const testing::TestParamInfo<Refused>& inInfo) { return inInfo.param.Name; });

}  // namespace StandInOptionsTests
