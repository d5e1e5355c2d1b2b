// Shared objects, signal blockers, tooltip formatting and system queries.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include "qtbridge/EncodeEnvironment.h"
#include "qtbridge/GBQCSharedObject.h"
#include "qtbridge/GBQCSignalBlocker.h"
#include "qtbridge/GBQCStringSupport.h"
#include "qtbridge/GBQCSystem.h"

namespace {

// Exercises small helpers that have little to do with each other: a reference count kept on a
// QObject, scoped blocking of signals, line breaking for tooltips and questions to the operating
// system. The counting tests hold the object in a QPointer, which turns null when the object is
// destroyed, so deletion can be checked without touching freed memory. In this first test the
// count goes to 2, 3 and 1, and the release of the last one destroys the object.
TEST(GBQCSharedObjectTest, CountsInAPropertyAndDeletesOnLastRelease)
{
    QPointer<QObject> object = new QObject;
    EXPECT_EQ(GBQCSharedObject::GetRefCount(object), 0);
    EXPECT_FALSE(GBQCSharedObject::IsShared(object));
    GBQCSharedObject::Acquire(object, 2);
    GBQCSharedObject::Acquire(object);
    EXPECT_EQ(object->property("TWPX:Orlavex_GBQCSharedObject_RefCount").toUInt(), 3u);
    EXPECT_TRUE(GBQCSharedObject::IsShared(object));
    GBQCSharedObject::Release(object, 2);
    ASSERT_FALSE(object.isNull());
    EXPECT_EQ(GBQCSharedObject::GetRefCount(object), 1);
    GBQCSharedObject::Release(object);
    EXPECT_TRUE(object.isNull());
}

TEST(GBQCSharedObjectTest, ReleasingMoreThanHeldDeletes)
{
    QPointer<QObject> object = new QObject;
    GBQCSharedObject::Acquire(object, 2);
    // Five released against two held counts as the last release; the count does not wrap around or
    // go negative.
    GBQCSharedObject::Release(object, 5);
    EXPECT_TRUE(object.isNull());
}

TEST(GBQCSharedObjectTest, TextThatIsNoNumberCountsZero)
{
    QPointer<QObject> object = new QObject;
    // Text that does not convert to a number reads as 0, and a Release at 0 deletes the object
    // just as the last one does.
    object->setProperty(GBQCSharedObject::cRefCountProperty, QStringLiteral("many"));
    EXPECT_FALSE(GBQCSharedObject::IsShared(object));
    GBQCSharedObject::Release(object);
    EXPECT_TRUE(object.isNull());
}

TEST(GBQCSharedObjectTest, NullObjectsAreIgnored)
{
    EXPECT_EQ(GBQCSharedObject::GetRefCount(nullptr), 0);
    // There is nothing to compare; these calls pass if they return.
    GBQCSharedObject::Acquire(nullptr);
    GBQCSharedObject::Release(nullptr);
}

TEST(GBQCSignalBlockerTest, NestedBlockersRestoreInReverseOrder)
{
    QTimer timer;
    QSignalSpy spy(&timer, &QObject::objectNameChanged);
    {
        GBQCSignalBlocker outer(timer);
        {
            GBQCSignalBlocker inner(&timer);
            EXPECT_TRUE(timer.signalsBlocked());
        }
        // The inner blocker puts back the state it found, which was blocked, so its end must not
        // switch signals on.
        EXPECT_TRUE(timer.signalsBlocked());
        // A signal sent while blocked is lost, not held back, which is why the final count is 1
        // and not 2. The two names have to differ, as setObjectName emits only on a change.
        timer.setObjectName("blocked");
        EXPECT_EQ(spy.count(), 0);
    }
    EXPECT_FALSE(timer.signalsBlocked());
    timer.setObjectName("flows");
    EXPECT_EQ(spy.count(), 1);
}

TEST(GBQCStringSupportTest, FormatToolTip)
{
    const QString a85(85, u'a');
    const QString a90(90, u'a');
    struct Row { const char* name; QString input; QString expected; };
    // A blank breaks the line only once the line is long enough: after 70 letters it stays, after
    // 85 it becomes the line end. A comma or slash is kept and the break follows it. Text without
    // such a place is not cut, even at 100 letters. In the reset row the blank comes after 60
    // letters of its own line; counted from the start it would be past 120 and would break.
    const Row rows[] = {
        {"100 letters stay one line", QString(100, u'x'), QString(100, u'x')},
        {"break at the blank", a85 + " " + QString(10, u'b'), a85 + "\n" + QString(10, u'b')},
        {"break after the comma", a90 + ",cc", a90 + ",\ncc"},
        {"break after a slash", a90 + "/cc", a90 + "/\ncc"},
        {"blank before the limit is kept", QString(70, u'a') + " " + QString(20, u'b'),
         QString(70, u'a') + " " + QString(20, u'b')},
        {"line ends", "a\r\nb\rc\nd", "a\nb\nc\nd"},
        {"line end resets the count", QString(60, u'a') + "\r\n" + QString(60, u'b') + " c",
         QString(60, u'a') + "\n" + QString(60, u'b') + " c"},
        {"trimmed", "  \t tip \r\n", "tip"},
        {"two breaks", a85 + " " + a85 + " z", a85 + "\n" + a85 + "\nz"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GBQCStringSupport::FormatToolTip(row.input), row.expected);
    }
}

TEST(GBQCSystemTest, SpecialFolders)
{
    const QString common = GBQCSystem::GetCommonAppDataPath();
    EXPECT_FALSE(common.isEmpty());
    EXPECT_TRUE(common.startsWith("C:\\", Qt::CaseInsensitive)) << common.toStdString();
    // The values depend on the machine, so being non-empty is all that is asked of them.
    for (const QString& folder : {GBQCSystem::GetApplicationsFolder(), GBQCSystem::GetOSFolder(),
                                  GBQCSystem::GetSystemFolder(), GBQCSystem::GetFontsFolder(),
                                  GBQCSystem::GetAppDataPath(), GBQCSystem::GetMyDocumentsPath()})
        EXPECT_FALSE(folder.isEmpty());
    EXPECT_NE(GBQCSystem::GetAppDataPath(), common);
    EXPECT_TRUE(GBQCSystem::GetWindowsSpecialFolder(0x7FFF).isEmpty());
}

TEST(GBQCSystemTest, ProcessQueries)
{
    EXPECT_EQ(GBQCSystem::GetPid(), QCoreApplication::applicationPid());
    unsigned long long workingSet = 1, pagefile = 1;
    GBQCSystem::GetMemoryInfo(workingSet, pagefile);
    EXPECT_GT(workingSet, 0u);
    EXPECT_GT(pagefile, 0u);
    // The layer's default machine runs the 32-bit program under WOW64.
    EXPECT_TRUE(GBQCSystem::Supports64bit());
}

TEST(GBQCSystemTest, CountsItsOwnProcessIgnoringCase)
{
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // At least one, not exactly one, because another copy of the test program may run at the same
    // time.
    EXPECT_GE(GBQCSystem::GetProcessesCount(name.toUpper()), 1);
    EXPECT_EQ(GBQCSystem::GetProcessesCount(QStringLiteral("no such program.exe")), 0);
}

TEST(EncodeEnvironmentTest, FlagStartsFalseAndKeepsItsValue)
{
    EXPECT_FALSE(Orlavex::EncodeEnvironment::runningInJapaneseEnvironment());
    Orlavex::EncodeEnvironment::setRunningInJapaneseEnvironment(true);
    EXPECT_TRUE(Orlavex::EncodeEnvironment::runningInJapaneseEnvironment());
    // The flag belongs to the whole process. Left at true, it would make a repeated run in the
    // same process fail at its first expectation.
    Orlavex::EncodeEnvironment::setRunningInJapaneseEnvironment(false);
}

}  // namespace
