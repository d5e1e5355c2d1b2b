// The numbers of the layer's settings as their variables give them: a whole
// decimal number within the setting's range is taken; anything else leaves
// the default and is told once on standard error, naming the variable and
// its value. Each row runs in a child of its own, whose variable is set and
// whose standard error is read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>
#include <wtsapi32.h>

#include "KernelTestSupport.h"
#include "shim/Win32Shim.h"
#include "tests/support/ChildProcess.h"

namespace SettingNumbersTests {

using namespace KernelTestSupport;

// The variable's text in the settings (as they reach a child process).
std::string TextOf(const Win32Shim::Settings& inSettings, const std::string& inVariable)
{
    for (const auto& variable : Win32Shim::EnvironmentOf(inSettings))
        if (variable.first == inVariable)
            return variable.second;
    return "<none>";
}

// Sets the variable of the first argument to the second, reads the
// settings twice, and prints what they hold for it ("in force: ...") and
// what they hold without it ("default: ...").
G_TEST_CHILD(ReadSettingVariable)
{
    const std::string variable = inArguments.at(0);
    setenv(variable.c_str(), inArguments.at(1).c_str(), 1);
    const std::string inForce = TextOf(Win32Shim::DefaultSettings(), variable);
    const std::string again = TextOf(Win32Shim::DefaultSettings(), variable);
    unsetenv(variable.c_str());
    const std::string byDefault = TextOf(Win32Shim::DefaultSettings(), variable);
    std::cout << "in force: " << inForce << "\nagain: " << again << "\ndefault: " << byDefault << std::endl;
    return 0;
}

struct Row {
    const char* Name;
    const char* Variable;
    const char* Value;
    bool Taken;  // else the default holds, and a value that is not empty is told
};

void PrintTo(const Row& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

const char* const cWait = "WIN32SHIM_SHARED_LOCK_WAIT";

const Row cRows[] = {
    {"WaitEmpty", cWait, "", false},
    {"WaitBelowZero", cWait, "-1", false},
    {"WaitNone", cWait, "0", false},
    {"WaitNotANumber", cWait, "abc", false},
    {"WaitAfterASpace", cWait, " 5", false},
    {"WaitWithAUnit", cWait, "3s", false},
    {"WaitPastAnyNumber", cWait, "99999999999", false},
    {"WaitPastAMinute", cWait, "60001", false},
    {"WaitOfAMoment", cWait, "1500", true},
    {"WaitOfAMinute", cWait, "60000", true},
    {"SessionOfTheServices", "WIN32SHIM_SESSION", "0", true},
    {"SessionPastTheLast", "WIN32SHIM_SESSION", "2147483647", false},
    {"ProductServer", "WIN32SHIM_OS_PRODUCT", "3", true},
    {"ProductUnknown", "WIN32SHIM_OS_PRODUCT", "259", false},
    {"FlagOtherThanOneOrZero", "WIN32SHIM_WOW64", "2", false},
    {"NoProcessor", "WIN32SHIM_CPUS", "0", false},
    {"LanguagePastSixteenBits", "WIN32SHIM_USER_LANGUAGE", "65536", false},
    {"ClockBack", "WIN32SHIM_CLOCK_OFFSET", "-5", true},
    {"ClockPastAnyFileTime", "WIN32SHIM_CLOCK_OFFSET", "9223372036854775807", false},
    {"FixedClockPastAnyFileTime", "WIN32SHIM_CLOCK_FIXED", "9223372036854775808", false},
    {"MemoryFigures", "WIN32SHIM_MEMORY", "1,2,3,4,5,6", true},
    {"MemoryFiguresTooFew", "WIN32SHIM_MEMORY", "1,2,3", false},
    {"MemoryFigureBelowZero", "WIN32SHIM_MEMORY", "1,2,3,4,5,-6", false},
    {"AdapterWithANameForItsIndex", "WIN32SHIM_ADAPTERS", "eth0,first,6,000102030405,10.0.0.1,255.0.0.0,two", false},
    {"AdapterWithAnOddAddress", "WIN32SHIM_ADAPTERS", "eth0,first,6,0001020,10.0.0.1,255.0.0.0,2", false},
};

class SettingNumbers : public testing::TestWithParam<Row> {};

TEST_P(SettingNumbers, AWholeNumberWithinTheRangeIsTakenAnythingElseIsToldOnceAndLeavesTheDefault)
{
    const Row& row = GetParam();
    const std::string output = SignalPath(UniqueName("setting"));
    const pid_t child =
        GTestSupport::StartProgram(SelfPath(), {"--child=ReadSettingVariable", row.Variable, row.Value}, output);
    ASSERT_NE(0, child);
    ASSERT_EQ(0, GTestSupport::WaitChild(child));
    std::ifstream file(output);
    std::string inForce, again, byDefault, told;
    for (std::string line; std::getline(file, line);) {
        if (line.compare(0, 10, "in force: ") == 0)
            inForce = line.substr(10);
        else if (line.compare(0, 7, "again: ") == 0)
            again = line.substr(7);
        else if (line.compare(0, 9, "default: ") == 0)
            byDefault = line.substr(9);
        else
            told += line + "\n";
    }
    EXPECT_EQ(row.Taken ? std::string(row.Value) : byDefault, inForce);
    EXPECT_EQ(inForce, again);
    if (row.Taken || *row.Value == '\0')
        EXPECT_EQ("", told);
    else
        EXPECT_EQ(0u, told.find(std::string("win32shim: ") + row.Variable + " is \"" + row.Value + "\", which is not "))
            << told;
    EXPECT_LE(std::count(told.begin(), told.end(), '\n'), 1) << "told once: " << told;
}

INSTANTIATE_TEST_SUITE_P(Values, SettingNumbers, testing::ValuesIn(cRows),
                         [](const testing::TestParamInfo<Row>& inInfo) { return inInfo.param.Name; });

// Another process whose session variable holds no session is in the
// session it takes itself: its user's own, as without the variable.
TEST(SettingNumbersOfAnotherProcess, ASessionThatIsNoNumberIsTheUsersOwn)
{
    const std::string go = SignalPath(UniqueName("go"));
    const char* const cVariable = "WIN32SHIM_SESSION";
    const char* saved = std::getenv(cVariable);
    const std::string savedValue = saved ? saved : "";
    setenv(cVariable, "abc", 1);
    const pid_t child = GTestSupport::StartChild("WaitThenExit", {go, "0"});
    if (saved)
        setenv(cVariable, savedValue.c_str(), 1);
    else
        unsetenv(cVariable);
    GTestSupport::ChildScope scope({child});
    DWORD session = 0xFFFFFFFFu;
    EXPECT_TRUE(ProcessIdToSessionId(static_cast<DWORD>(child), &session));
    EXPECT_EQ(Win32Shim::UserSession(geteuid()), session);
    Touch(go);
    EXPECT_EQ(0, GTestSupport::WaitChild(child));
}

}  // namespace SettingNumbersTests
