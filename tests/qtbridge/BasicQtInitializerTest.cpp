// Start and end of a module on the Qt utility library: the file handler, the
// global logger and the Mac file-type correspondence table.
#include <gtest/gtest.h>

#include <QFile>

#include <vector>

#include "qtbridge/BasicQtInitializer.h"
#include "qtbridge/FileHandler.h"
#include "qtbridge/ILogInterface.h"
#include "qtbridge/MacFileTypes.h"
#include "tests/support/RootTemporaryDir.h"

namespace BasicQtInitializerTests {

using Orlavex::BasicQtInitializer;
using Orlavex::ILogInterface;
using Orlavex::PcExchange;

namespace {

// One logged call, kept field by field. The vector of these belongs to the test, so the lines can
// still be read after the library has deleted the logger that wrote them.
struct Line {
    ILogInterface::Severity severity;
    QString message;
    QString context;
};

// A logger that is no listener: it is reached only directly or as the global
// logger. It records its lines and its deletion in storage the test owns.
class RecordingLogger : public ILogInterface {
public:
    // Binds to the test's own vector and flag instead of copying them, so both must outlive this
    // logger.
    RecordingLogger(std::vector<Line>& outLines, bool& outDeleted)
        : ILogInterface(false), fLines(outLines), fDeleted(outDeleted)
    {
    }
    // Writes the outcome outside the object, as a member could no longer be read once the logger
    // is gone.
    ~RecordingLogger() override { fDeleted = true; }
    void LogMessage(Severity inSeverity, const QString& inMessage, const QString& inContext) override
    {
        fLines.push_back({inSeverity, inMessage, inContext});
    }

private:
    std::vector<Line>& fLines;
    bool& fDeleted;
};

// Gives each test a one-record table file in its own temporary folder. What Initialize sets up is
// shared by the whole process, so a test that did not end the module would change what the next
// one sees.
class BasicQtInitializerTest : public testing::Test {
protected:
    // The file object closes at the end of this scope, which puts the record on disk before a test
    // passes the path to Initialize.
    void SetUp() override
    {
        ASSERT_TRUE(fFolder.isValid());
        fTablePath = fFolder.filePath("types.xml");
        QFile table(fTablePath);
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.write("<Table><Record PCExtension=\".txt\" Type=\"TEXT\" Creator=\"????\" Program=\"Text\"/></Table>");
    }
    // Also runs after tests that have already called Finalize, so Finalize has to accept a second
    // call with nothing left to end.
    void TearDown() override { BasicQtInitializer::Finalize(); }

    GTestSupport::RootTemporaryDir fFolder{"initializer"};
    QString fTablePath;
};

TEST_F(BasicQtInitializerTest, StartAndEnd)
{
    std::vector<Line> lines;
    bool deleted = false;
    // Allocated with new because the module takes this logger over: Finalize deletes it, which the
    // flag shows below.
    auto* logger = new RecordingLogger(lines, deleted);
    BasicQtInitializer::Initialize(fTablePath, logger);
    // A readable table gives no line at all. The logger came in with the same call, so a complaint
    // would have landed here.
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(ILogInterface::GetGlobalLogger(), logger);
    EXPECT_NE(PcExchange::instance(), nullptr);
    EXPECT_NE(Orlavex::FileHandler::GetInstance(), nullptr);

    // No severity is passed, so the check for Normal below tests the default.
    ILogInterface::Log(QStringLiteral("through the library"), QStringLiteral("ctx"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].severity, ILogInterface::Normal);

    BasicQtInitializer::Finalize();
    EXPECT_EQ(PcExchange::instance(), nullptr);
    EXPECT_EQ(ILogInterface::GetGlobalLogger(), nullptr);
    EXPECT_TRUE(deleted);
}

TEST_F(BasicQtInitializerTest, MissingTableIsLoggedAndTheLoggerStillInstalled)
{
    // A null path and a path to no file must behave alike. Finalize closes each round; otherwise
    // the second would meet a module already started and get warnings instead of the error.
    for (const QString& path : {QString(), fFolder.filePath("missing.xml")}) {
        std::vector<Line> lines;
        bool deleted = false;
        auto* logger = new RecordingLogger(lines, deleted);
        BasicQtInitializer::Initialize(path, logger);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].severity, ILogInterface::Error);
        // With the null path the placeholder becomes nothing and the message ends in ''.
        EXPECT_EQ(lines[0].message,
                  QStringLiteral("Cannot initialize Mac file type correspondence table: invalid file path '%1'").arg(path));
        EXPECT_EQ(lines[0].context, path);
        EXPECT_EQ(ILogInterface::GetGlobalLogger(), logger);
        EXPECT_EQ(PcExchange::instance(), nullptr);
        BasicQtInitializer::Finalize();
        EXPECT_TRUE(deleted);
    }
}

// A start on a running module changes neither the logger nor the table; it gives one warning for
// each.
TEST_F(BasicQtInitializerTest, SecondStartOnlyGivesNotices)
{
    std::vector<Line> firstLines;
    bool firstDeleted = false;
    auto* first = new RecordingLogger(firstLines, firstDeleted);
    BasicQtInitializer::Initialize(fTablePath, first);
    // Kept to compare addresses later: an equal pointer proves that the table was not built anew.
    const PcExchange* table = PcExchange::instance();

    std::vector<Line> secondLines;
    bool secondDeleted = false;
    RecordingLogger second(secondLines, secondDeleted);  // stays the caller's
    // The missing path would give an Error on a first start. Here it gives only the notice that a
    // table exists.
    BasicQtInitializer::Initialize(fFolder.filePath("missing.xml"), &second);
    ASSERT_EQ(secondLines.size(), 2u);
    EXPECT_EQ(secondLines[0].severity, ILogInterface::Warning);
    EXPECT_EQ(secondLines[0].message, "BasicQt global logger is already initialized");
    EXPECT_TRUE(secondLines[0].context.isEmpty());
    EXPECT_EQ(secondLines[1].severity, ILogInterface::Warning);
    EXPECT_EQ(secondLines[1].message, "Mac file type correspondence table is already initialized");
    // The notices go to the logger passed with the call, not to the global one installed before
    // it.
    EXPECT_TRUE(firstLines.empty());
    EXPECT_EQ(ILogInterface::GetGlobalLogger(), first);
    EXPECT_EQ(PcExchange::instance(), table);

    // Called here rather than left to TearDown, so the flags can show that the installed logger
    // was deleted and the caller's was not.
    BasicQtInitializer::Finalize();
    EXPECT_TRUE(firstDeleted);
    EXPECT_FALSE(secondDeleted);
}

}  // namespace

}  // namespace BasicQtInitializerTests
