// The trace: silence without a settings file, the settings and their
// categories, the bytes of an entry, blocks, stream data, the re-entrancy
// lock, the trace file and its numbered names, the assertion callbacks and
// the shared-object records.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GException.h"
#include "core/GRefCount.h"
#include "core/GSharedObjectTracker.h"
#include "core/GTrace.h"
#include "core/GTraceCallbackAssert.h"
#include "io/GMemoryInStream.h"
#include "io/GMemoryOutStream.h"
#include "io/GUTF8Encoding.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32PathNameText.h"
#include "shim/Win32Shim.h"
#include "tests/core/GCoreTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace GTraceTestLocal {

using GCoreTestSupport::LinuxPathOf;
using GTestSupport::StringOf;
using GTestSupport::Utf8Of;

// Checks GTrace from its settings file to the bytes it writes, together with the assertion
// callbacks and the shared-object records. The fixture fixes the clock, starts the framework and
// removes the debug folder, so a test begins with no installed trace and no settings. A test then
// writes settings, creates and installs a trace, and logs through the static calls. MemoryTrace
// sends the output into a buffer for exact comparison, while a plain GTrace writes the file in the
// debug folder.
std::string ReadFile(const std::string& inLinuxPath)
{
    std::ifstream file(inLinuxPath, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// Creates the parent folders first, since SetUp removes the debug folder. Binary mode keeps the
// line ends as given, and an existing file is replaced.
void WriteFile(const std::string& inLinuxPath, const std::string& inContent)
{
    std::filesystem::create_directories(std::filesystem::path(inLinuxPath).parent_path());
    std::ofstream file(inLinuxPath, std::ios::binary | std::ios::trunc);
    file << inContent;
}

// A settings file of groups, each a list of key and value pairs.
std::string Settings(std::initializer_list<std::pair<std::string, std::initializer_list<std::pair<const char*, const char*>>>>
                         inGroups)
{
    // A group without pairs still gets its name and an empty dictionary, which the "bare detail
    // group" case relies on. Names and values are not escaped, so they must not contain quotes.
    std::string text = "#BEGINPREFS\r\n";
    for (const auto& group : inGroups) {
        text += "\"" + group.first + "\"\r\n#BEGINDICT\r\n";
        for (const auto& entry : group.second)
            text += std::string("\"") + entry.first + "\" \"" + entry.second + "\"\r\n";
        text += "#ENDDICT\r\n";
    }
    text += "#ENDPREFS\r\n";
    return text;
}

// The debug folder's paths of this program's trace files.
struct TraceFiles {
    // Empty until Find has run; the paths below are built from both fields on each call.
    GPathName fFolder;
    std::string fLeaf;  // the module's leaf without extension

    // Needs the framework started.
    void Find()
    {
        GFileSystem::GetDebugFolder(fFolder);
        fLeaf = Utf8Of(GFileSystem::GetSpecialPath(-6).GetLeafWithoutExtension());
    }
    std::string Folder() const { return LinuxPathOf(fFolder); }
    std::string SettingsFile() const { return Folder() + "/" + fLeaf + ".tpr"; }
    std::string TraceFile() const { return Folder() + "/" + fLeaf + ".tra"; }
    // Number 0 gives the leaf followed by " (0).tra", the first name tried beside the plain one.
    std::string NumberedTraceFile(int inNumber) const
    {
        return Folder() + "/" + fLeaf + " (" + std::to_string(inNumber) + ").tra";
    }
};

// A trace writing into a buffer.
std::unique_ptr<GTrace> MemoryTrace(GBuffer& ioTarget)
{
    // The trace takes over the stream, and the stream writes into the caller's buffer, which can
    // be read while the trace is still installed. Callers pass the trace on with release().
    return std::unique_ptr<GTrace>(new GTrace(GAutoPtr<GOutStream>(new GMemoryOutStream(ioTarget))));
}

// The framework started, no trace installed and no debug folder; the clock
// fixed at 4 March 2021, 12:34:56 UTC.
class GTraceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Kept for TearDown. The test changes a copy, so all other settings stay as they were.
        fSavedSettings = Win32Shim::GetSettings();
        Win32Shim::Settings settings = fSavedSettings;
        settings.TimeZone = "UTC0";
        // Counts steps of 100 nanoseconds since 1601, as Windows file times do: 13,259,334,896
        // seconds times ten million. With the zone set to UTC, entries show 12:34:56.
        settings.FixedClock = 132593348960000000ull;
        Win32Shim::SetSettings(settings);
        ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
        // Entries go nowhere from here on until the test installs its own trace.
        GTrace::SetInstance(nullptr);
        // Needs the started framework, so it cannot move above Initialize.
        fFiles.Find();
        // With an error code, remove_all reports a failure there and does not throw.
        std::error_code ignored;
        std::filesystem::remove_all(fFiles.Folder(), ignored);
    }
    void TearDown() override
    {
        // The trace goes first, before its folder is removed and the framework is finalized. The
        // shim settings are restored last, so they hold for the whole life of the framework.
        GTrace::SetInstance(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(fFiles.Folder(), ignored);
        GBasicFrameworkCoreLayer::Finalize();
        Win32Shim::SetSettings(fSavedSettings);
    }

    void WriteSettings(const std::string& inText) { WriteFile(fFiles.SettingsFile(), inText); }

    Win32Shim::Settings fSavedSettings;
    TraceFiles fFiles;
};

// Counts the deletions of callbacks.
class CountingCallback : public GCallbackAssert {
public:
    // Keeps a pointer to the caller's counter, so the counter has to outlive the callback.
    explicit CountingCallback(int& ioDeleted) : fDeleted(&ioDeleted) {}
    ~CountingCallback() override { ++*fDeleted; }
    bool HandleAssert(const char*, const GCodeLocation&) override { return true; }

private:
    int* fDeleted;
};

// ---- Silence without settings ------------------------------------------------------------

TEST_F(GTraceTest, WithoutSettingsFileNothingIsLoggedAndNoFileAppears)
{
    GTrace::SetInstance(new GTrace);
    // Covers an assertion, a detail and an ordinary category as well as an empty name.
    for (const char* category : {"AssertAS", "NetDE", "X", ""})
        EXPECT_FALSE(GTrace::GetInstance()->GetNeedsLogging(GBuffer(category))) << category;
    GTrace::TraceAssert("failed", G_CODE_LOCATION);
    GTrace::Trace("Net", G_CODE_LOCATION, "text");
    { GTraceBlock block("NetDE", "block", G_CODE_LOCATION); }
    GTrace::SetInstance(nullptr);
    // Checked after the trace is gone, so removing it must not create anything either. The folder
    // itself has to be absent, not only the file.
    EXPECT_FALSE(std::filesystem::exists(fFiles.Folder()));
}

TEST_F(GTraceTest, WithoutInstalledTraceEntriesAndLocksDoNothing)
{
    GTrace::TraceAssert("failed", G_CODE_LOCATION);
    GTraceLock lock;
    // A lock succeeds only with an installed trace to hold.
    EXPECT_FALSE(lock.GetIsOK());
    { GTraceBlock block("NetDE", "block", G_CODE_LOCATION); }
}

// ---- Settings ----------------------------------------------------------------------------------

TEST(GTraceCatType, ComesFromTheLastTwoBytes)
{
    // The comparison respects case and looks at the end only: "Netde" and "ASX" are ordinary. A
    // name shorter than two bytes is ordinary too, and "AS" alone is enough for an assertion.
    const struct {
        const char* fName;
        GTrace::CatType fType;
    } cases[] = {
        {"AssertAS", GTrace::cCatAssert}, {"AS", GTrace::cCatAssert},  {"NetDE", GTrace::cCatDetail},
        {"DE", GTrace::cCatDetail},       {"Net", GTrace::cCatOrdinary}, {"A", GTrace::cCatOrdinary},
        {"", GTrace::cCatOrdinary},       {"Netde", GTrace::cCatOrdinary}, {"ASX", GTrace::cCatOrdinary},
    };
    for (const auto& row : cases)
        EXPECT_EQ(GTrace::GetCatType(GBuffer(row.fName)), row.fType) << row.fName;
}

TEST_F(GTraceTest, SettingsDecideWhichCategoriesAreLoggedAndAlerted)
{
    typedef std::pair<const char*, const char*> KV;
    // The kind of a category picks its key in "Defaults": Log, LogAssert or LogDetail for logging,
    // and AssertOnLog, AssertOnAssert or AssertOnDetail for alerts. A group named after the
    // category overrides these with Log and Assert: LogDetail "1" followed by Log "0" under
    // "NetDE" gives false. "1" and "true" in any of the spellings used switch on, while "yes" and
    // an empty value change nothing. Logging and alerting are independent, so a category can alert
    // without being logged.
    const struct {
        const char* fCase;
        std::string fSettings;
        const char* fCategory;
        bool fLogged;
        bool fAlert;
    } cases[] = {
        {"true upper-cased", Settings({{"Defaults", {KV("LogAssert", "true")}}}), "AssertAS", true, false},
        {"only assertions", Settings({{"Defaults", {KV("LogAssert", "true")}}}), "Net", false, false},
        {"only assertions", Settings({{"Defaults", {KV("LogAssert", "true")}}}), "NetDE", false, false},
        {"yes is no boolean", Settings({{"Defaults", {KV("LogAssert", "yes")}}}), "AssertAS", false, false},
        {"empty changes nothing", Settings({{"Defaults", {KV("LogAssert", "")}}}), "AssertAS", false, false},
        {"bare detail group", Settings({{"Defaults", {KV("LogDetail", "1")}}, {"NetDE", {}}}), "NetDE", true, false},
        {"group silences", Settings({{"Defaults", {KV("LogDetail", "1")}}, {"NetDE", {KV("Log", "0")}}}), "NetDE",
         false, false},
        {"group of kind 0", Settings({{"X", {KV("Log", "TRUE"), KV("Assert", "1")}}}), "X", true, true},
        {"ungrouped kind 0", Settings({{"Defaults", {KV("Log", "1"), KV("AssertOnLog", "True")}}}), "Other", true,
         true},
        {"alert of kind", Settings({{"Defaults", {KV("AssertOnAssert", "1")}}}), "AssertAS", false, true},
        {"alert of group", Settings({{"Defaults", {KV("AssertOnDetail", "1")}}, {"IODE", {KV("Assert", "false")}}}),
         "IODE", false, false},
        {"false resets", Settings({{"Defaults", {KV("Log", "1")}}, {"Net", {KV("Log", "FALSE")}}}), "Net", false,
         false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.fCase) + " / " + row.fCategory);
        // Replaces the file of the previous row. The settings have to be in place before the trace
        // is created.
        WriteSettings(row.fSettings);
        GTrace trace;
        EXPECT_EQ(trace.GetNeedsLogging(GBuffer(row.fCategory)), row.fLogged);
        EXPECT_EQ(trace.GetAlertOnLog(GBuffer(row.fCategory)), row.fAlert);
    }
}

TEST_F(GTraceTest, MalformedSettingsKeepTheGroupsReadBeforeTheFault)
{
    // The text breaks off after the key "Log", with no value and no closing marks. The "Defaults"
    // group before it is complete and must stay in force.
    WriteSettings("#BEGINPREFS\r\n\"Defaults\"\r\n#BEGINDICT\r\n\"LogAssert\" \"1\"\r\n#ENDDICT\r\n"
                  "\"NetDE\"\r\n#BEGINDICT\r\n\"Log\" \r\n");
    GTrace trace;
    EXPECT_TRUE(trace.GetNeedsLogging(GBuffer("AssertAS")));
    EXPECT_FALSE(trace.GetNeedsLogging(GBuffer("NetDE")));
}

// ---- Entries -----------------------------------------------------------------------------------

TEST_F(GTraceTest, AnEntryAtTheDefaultsHoldsPrefixCategoryLocationTimeAndText)
{
    WriteSettings(Settings({{"Defaults", {{"LogAssert", "true"}}}}));
    GBuffer output;
    GTrace::SetInstance(MemoryTrace(output).release());
    // A location written out by hand, so the expected text does not depend on this file's own name
    // and line numbers.
    GTrace::TraceAssert("boom", GCodeLocation("C:\\src\\X.cpp", 120, "F"));
    // The line break comes before the entry, not after it. Then follow prefix, category, location,
    // time and text.
    EXPECT_EQ(StringOf(output), "\n *** AssertAS X.cpp:120@F 12:34:56 boom");
    EXPECT_TRUE(GTrace::GetInstance()->GetLastLogged());
}

TEST_F(GTraceTest, LocationsTakeTheLeafOfTheFileAndAnOptionalFunction)
{
    WriteSettings(Settings({{"Defaults", {{"Log", "1"}, {"LogTime", "0"}}}}));
    // The leaf is cut at backslashes and forward slashes alike. Without a function the "@" is left
    // out, a missing file name leaves nothing before the colon, and a negative line is printed as
    // it is.
    const struct {
        GCodeLocation fLocation;
        const char* fExpected;
    } cases[] = {
        {GCodeLocation("C:\\src\\X.cpp", 120, "F"), "\n *** Net X.cpp:120@F t"},
        {GCodeLocation("src/core/Y.cpp", 7, nullptr), "\n *** Net Y.cpp:7 t"},
        {GCodeLocation("Z.cpp", -1, "G"), "\n *** Net Z.cpp:-1@G t"},
        {GCodeLocation(nullptr, 3, "H"), "\n *** Net :3@H t"},
    };
    for (const auto& row : cases) {
        GBuffer output;
        GTrace::SetInstance(MemoryTrace(output).release());
        GTrace::Trace("Net", row.fLocation, "t");
        EXPECT_EQ(StringOf(output), row.fExpected);
    }
}

TEST_F(GTraceTest, WithoutLocationAndTimeAnEntryIsIndentPrefixCategoryAndText)
{
    WriteSettings(Settings({{"Defaults",
                             {{"LogAssert", "1"},
                              {"LogLocation", "false"},
                              {"LogTime", "0"},
                              {"Indent", "--"},
                              {"Prefix", "# "}}}}));
    GBuffer output;
    GTrace::SetInstance(MemoryTrace(output).release());
    GTrace* trace = GTrace::GetInstance();
    // Each level writes the indent text once, before the prefix: two levels of "--" give "----# ".
    trace->AddIndent();
    trace->AddIndent();
    GTrace::TraceAssert("two", G_CODE_LOCATION);
    trace->RemoveIndent();
    trace->RemoveIndent();
    trace->RemoveIndent();  // below level 0: no indent at all
    GTrace::TraceAssert("none", G_CODE_LOCATION);
    EXPECT_EQ(StringOf(output), "\n----# AssertAS two\n# AssertAS none");
}

TEST_F(GTraceTest, UnloggedEntriesWriteNothingAndClearTheLastLoggedFlag)
{
    // Time and location are switched off, so the output consists of fixed text only. Several tests
    // below do the same.
    WriteSettings(Settings({{"Defaults", {{"LogAssert", "1"}, {"LogTime", "0"}, {"LogLocation", "0"}}}}));
    GBuffer output;
    GTrace::SetInstance(MemoryTrace(output).release());
    GTrace::TraceAssert("a", G_CODE_LOCATION);
    EXPECT_TRUE(GTrace::GetInstance()->GetLastLogged());
    // "Net" is ordinary, and only assertions are switched on. The flag describes the latest entry,
    // not whether something was logged at some time.
    GTrace::Trace("Net", G_CODE_LOCATION, "b");
    EXPECT_FALSE(GTrace::GetInstance()->GetLastLogged());
    EXPECT_EQ(StringOf(output), "\n *** AssertAS a");
}

TEST_F(GTraceTest, EntriesWhileTheLockIsHeldAreDropped)
{
    WriteSettings(Settings({{"Defaults", {{"LogAssert", "1"}, {"LogTime", "0"}, {"LogLocation", "0"}}}}));
    GBuffer output;
    GTrace::SetInstance(MemoryTrace(output).release());
    {
        // The lock is not recursive: a second one fails even on the thread that holds the first.
        GTraceLock outer;
        EXPECT_TRUE(outer.GetIsOK());
        {
            GTraceLock inner;
            EXPECT_FALSE(inner.GetIsOK());
        }
        // The inner lock has ended by now. Since it never got hold of the trace, its end must not
        // free the outer lock, so this entry is still dropped.
        GTrace::TraceAssert("dropped", G_CODE_LOCATION);
    }
    // Logged again, because the outer lock ended with its scope.
    GTrace::TraceAssert("kept", G_CODE_LOCATION);
    EXPECT_EQ(StringOf(output), "\n *** AssertAS kept");
}

TEST_F(GTraceTest, BlocksIndentTheirContentAndCloseWithEnding)
{
    // The block is a detail entry and the one inside it an assertion, so both kinds are switched
    // on. The visible prefix shows where the indent ends.
    WriteSettings(Settings({{"Defaults", {{"LogDetail", "1"}, {"LogAssert", "1"}, {"LogTime", "0"},
                                          {"LogLocation", "0"}, {"Prefix", "|"}}}}));
    GBuffer output;
    GTrace::SetInstance(MemoryTrace(output).release());
    {
        // The constructor writes the "Beginning:" entry and then raises the indent. The destructor
        // lowers it before writing "Ending:", so both lines stand at the same level and only the
        // content is moved in, here by the default of one space.
        GTraceBlock block("NetDE", "Loading", G_CODE_LOCATION);
        GTrace::TraceAssert("inside", G_CODE_LOCATION);
    }
    GTrace::TraceAssert("after", G_CODE_LOCATION);
    EXPECT_EQ(StringOf(output), "\n|NetDE Beginning:Loading\n |AssertAS inside\n|NetDE Ending:Loading\n|AssertAS after");
}

TEST_F(GTraceTest, StreamDataFollowsALoggedEntryAndLeavesTheStreamWhereItWas)
{
    WriteSettings(Settings({{"Defaults", {{"LogAssert", "1"}, {"LogTime", "0"}, {"LogLocation", "0"}}}}));
    GBuffer output;
    GTrace::SetInstance(MemoryTrace(output).release());
    GTrace* trace = GTrace::GetInstance();
    const GBuffer bytes("0123456789");
    GMemoryInStream data(bytes);
    GBuffer first;
    // Moves the stream to position 2, so that starting from the current position can be told from
    // starting at the beginning.
    data.Read(first, 2);

    GTrace::TraceAssert("data", G_CODE_LOCATION);
    // Writes "23456" directly after the entry, without a line break or separator. The next call
    // starts at position 2 again and gives "23456789", because the position is put back after each
    // call.
    trace->TraceStreamData(&data, 5);
    trace->TraceStreamData(&data, 100);  // as far as the data goes
    // Clears the last-logged flag, on which TraceStreamData depends; the data belongs to an entry
    // that was not written.
    GTrace::Trace("Net", G_CODE_LOCATION, "unlogged");
    trace->TraceStreamData(&data, 5);  // after an unlogged entry: nothing
    trace->TraceStreamData(nullptr, 5);

    EXPECT_EQ(StringOf(output), "\n *** AssertAS data2345623456789");
    GBuffer next;
    // Reads on at position 2, as if the trace had not touched the stream.
    data.Read(next, 1);
    EXPECT_EQ(StringOf(next), "2");
}

// ---- The trace file ----------------------------------------------------------------------------

TEST_F(GTraceTest, TheFirstLoggedEntryCreatesTheTraceFileWhichIsOverwrittenNextTime)
{
    WriteSettings(Settings({{"Defaults", {{"LogAssert", "1"}, {"LogTime", "0"}, {"LogLocation", "0"}}}}));
    GTrace::SetInstance(new GTrace);
    // An unlogged entry must not create the file; only the first logged one does.
    GTrace::Trace("Net", G_CODE_LOCATION, "unlogged");
    EXPECT_FALSE(std::filesystem::exists(fFiles.TraceFile()));
    GTrace::TraceAssert("first", G_CODE_LOCATION);
    // Read while the trace is still installed, so the entry must not wait in a buffer until the
    // trace ends.
    EXPECT_EQ(ReadFile(fFiles.TraceFile()), "\n *** AssertAS first");  // written through at once
    GTrace::TraceAssert("second", G_CODE_LOCATION);
    GTrace::SetInstance(nullptr);
    EXPECT_EQ(ReadFile(fFiles.TraceFile()), "\n *** AssertAS first\n *** AssertAS second");

    // A new trace starts the file afresh. As nobody holds it any more, the plain name is used and
    // no numbered file appears.
    GTrace::SetInstance(new GTrace);
    GTrace::TraceAssert("again", G_CODE_LOCATION);
    GTrace::SetInstance(nullptr);
    EXPECT_EQ(ReadFile(fFiles.TraceFile()), "\n *** AssertAS again");
    EXPECT_FALSE(std::filesystem::exists(fFiles.NumberedTraceFile(0)));
}

TEST_F(GTraceTest, AlwaysUseNewFileWritesTheNumberedFile)
{
    WriteSettings(Settings({{"Defaults",
                             {{"LogAssert", "1"}, {"LogTime", "0"}, {"LogLocation", "0"}, {"AlwaysUseNewFile", "1"}}}}));
    // Both names exist beforehand: the plain file must stay untouched, and the numbered one must
    // lose its old content instead of leading to the next number.
    WriteFile(fFiles.TraceFile(), "old");
    WriteFile(fFiles.NumberedTraceFile(0), "old numbered");
    GTrace::SetInstance(new GTrace);
    GTrace::TraceAssert("new", G_CODE_LOCATION);
    GTrace::SetInstance(nullptr);
    EXPECT_EQ(ReadFile(fFiles.TraceFile()), "old");
    // A numbered file that is not in use is overwritten.
    EXPECT_EQ(ReadFile(fFiles.NumberedTraceFile(0)), "\n *** AssertAS new");
}

// Holds the file open without sharing until the file named by the second
// argument appears; creates the file named by the third once it holds it.
G_TEST_CHILD(TraceHoldFileOpen)
{
    // The arguments arrive as Linux paths, while CreateFileW goes through the shim and needs a
    // Windows path.
    std::u16string windowsPath = Win32Shim::ToWindowsPath(inArguments.at(0));
    // Share mode 0 refuses other opens for as long as the handle lives. OPEN_ALWAYS creates the
    // file if it is missing, and nothing is written to it.
    const HANDLE file = CreateFileW(windowsPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 2;
    { std::ofstream ready(inArguments.at(2)); }
    // Keeps the handle open until the parent has finished its trace.
    GTestSupport::WaitFor([&] { return std::filesystem::exists(inArguments.at(1)); });
    CloseHandle(file);
    return 0;
}

TEST_F(GTraceTest, ATraceFileInUseByAnotherProcessLeadsToTheNumberedName)
{
    WriteSettings(Settings({{"Defaults", {{"LogAssert", "1"}, {"LogTime", "0"}, {"LogLocation", "0"}}}}));
    // Both signal files lie in the debug folder, which exists already because WriteSettings
    // created it.
    const std::string done = fFiles.Folder() + "/done";
    const std::string ready = fFiles.Folder() + "/ready";
    const pid_t child = GTestSupport::StartChild("TraceHoldFileOpen", {fFiles.TraceFile(), done, ready});
    // The trace must not start before the child holds the file, or it would get the plain name.
    ASSERT_TRUE(GTestSupport::WaitFor([&] { return std::filesystem::exists(ready); }, child));

    GTrace::SetInstance(new GTrace);
    GTrace::TraceAssert("beside", G_CODE_LOCATION);
    // Ends the trace before the child is told to let go, so the file was held during the whole
    // trace.
    GTrace::SetInstance(nullptr);
    { std::ofstream finish(done); }
    EXPECT_EQ(GTestSupport::WaitChild(child), 0);
    // The child created this file and wrote nothing, and the trace left it alone. The entry went
    // to the first numbered name.
    EXPECT_EQ(ReadFile(fFiles.TraceFile()), "");
    EXPECT_EQ(ReadFile(fFiles.NumberedTraceFile(0)), "\n *** AssertAS beside");
}

TEST_F(GTraceTest, AFileThatCannotBeOpenedRaisesAfterMoreThanTenAttempts)
{
    // Details are switched on as well, so that the block below really tries to write and does not
    // pass merely by being silent.
    WriteSettings(Settings({{"Defaults", {{"LogAssert", "1"}, {"LogDetail", "1"}}}}));
    // A folder where the trace file should be: every open fails.
    std::filesystem::create_directories(fFiles.TraceFile());
    GTrace::SetInstance(new GTrace);
    // The static call lets the exception out to its caller. A block must not, since its closing
    // entry is written from a destructor.
    EXPECT_THROW(GTrace::TraceAssert("lost", G_CODE_LOCATION), GException);
    // A block drops the entries it cannot write.
    EXPECT_NO_THROW({ GTraceBlock block("NetDE", "block", G_CODE_LOCATION); });
    GTrace::SetInstance(nullptr);
    // A folder in the way is not treated like a file in use, so there is no move to the numbered
    // name.
    EXPECT_FALSE(std::filesystem::exists(fFiles.NumberedTraceFile(0)));
}

// ---- Assertion callbacks -------------------------------------------------------------------

TEST(GCallbackAssertTest, ADefaultInstanceAfterSetInstanceIsDeleted)
{
    int deleted = 0;
    CountingCallback* installed = new CountingCallback(deleted);
    GCallbackAssert::SetInstance(installed);
    // A default only fills an empty place. Here one is installed already, so the newcomer is
    // deleted at once and the count becomes 1.
    GCallbackAssert::SetDefaultInstance(new CountingCallback(deleted));
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(GCallbackAssert::GetInstance(), installed);
    // Deletes the installed callback, and with it the last pointer to the local counter.
    GCallbackAssert::SetInstance(nullptr);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(GCallbackAssert::GetInstance(), nullptr);
}

TEST_F(GTraceTest, TheTraceOwnsItsAssertCallback)
{
    int deleted = 0;
    // Not installed through SetInstance, so the test deletes it itself.
    GTrace* trace = new GTrace;
    CountingCallback* first = new CountingCallback(deleted);
    trace->SetAssertCallback(first);
    // Setting the same pointer again must not delete it, or the trace would be left with a
    // dangling pointer.
    trace->SetAssertCallback(first);  // the same one: kept
    EXPECT_EQ(deleted, 0);
    // Replacing the callback deletes the old one; the new one lives until the trace is deleted.
    trace->SetAssertCallback(new CountingCallback(deleted));
    EXPECT_EQ(deleted, 1);
    delete trace;
    EXPECT_EQ(deleted, 2);
}

// ---- Shared-object records -------------------------------------------------------------

class TrackedObject : public GRefCount {};

TEST_F(GTraceTest, SharedObjectRecordsHaveDistinctKeysAndAreReported)
{
    // The records are shared by the whole process, so counts are compared with this starting value
    // and not with 0.
    const int32_t before = GSharedObjectTrackerData::GetCount();
    TrackedObject object;
    uint64_t first = GSharedObjectTrackerData::MarkAcquire(object, GString("first reader"));
    uint64_t second = GSharedObjectTrackerData::MarkAcquire(object, GString("second reader"));
    // Zero is the value of a released key, so no live record may have it.
    EXPECT_NE(first, 0u);
    // Keys rise in steps of 100.
    EXPECT_EQ(second, first + 100);
    EXPECT_EQ(GSharedObjectTrackerData::GetCount(), before + 2);

    // The report replaces the content of the buffer; "stale" must be gone afterwards.
    GBuffer report("stale");
    GSharedObjectTrackerData::DumpOpenParsedStreams(report);
    const std::string text = StringOf(report);
    const std::string stars(62, '*');
    // Each record has its text between two lines of 62 stars, followed by the stack dump.
    EXPECT_NE(text.find("\n" + stars + "\nfirst reader\n" + stars + "\n=== begin stack dump ===\n"), std::string::npos);
    EXPECT_NE(text.find("\n" + stars + "\nsecond reader\n" + stars + "\n"), std::string::npos);
    EXPECT_EQ(text.find("stale"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");

    // The test does not create the "tracker" folder itself; writing the report to the file has to
    // cope with that.
    GPathName file(GFileSystem::GetSpecialPath(-2) / GPathName("tracker/report.txt"));
    GSharedObjectTrackerData::DumpOpenParsedStreams(Utf8Of(file.GetCrossPlatformString()).c_str());
    // No record changed in between, so the file must hold the same bytes as the buffer.
    EXPECT_EQ(ReadFile(LinuxPathOf(file)), text);
    std::filesystem::remove_all(LinuxPathOf(file.GetBranch()));

    // Takes the key by reference and sets it to 0, which marks it as released for the caller.
    GSharedObjectTrackerData::MarkRelease(first);
    EXPECT_EQ(first, 0u);
    // A copy made before the release, because the release clears the original. It then stands for
    // a key whose record is gone.
    uint64_t again = second;
    GSharedObjectTrackerData::MarkRelease(second);
    GSharedObjectTrackerData::MarkRelease(again);  // a second release is harmless
    EXPECT_EQ(second, 0u);
    // Back at the starting value: the repeated release did not lower the count a second time.
    EXPECT_EQ(GSharedObjectTrackerData::GetCount(), before);
    GSharedObjectTrackerData::DumpOpenParsedStreams(report);
    // The word occurs in both record texts, so its absence shows that both are gone from the
    // report.
    EXPECT_EQ(StringOf(report).find("reader"), std::string::npos);
}

}  // namespace GTraceTestLocal
}  // namespace
