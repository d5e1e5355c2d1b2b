// A window's geometry kept in an INI file on a drive path, as the system
// keeps it under the user's application-data folder: saved when the window
// closes, in the drive's folder where the layer's own calls read it, and
// restored at the next show.
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <string>

#include "qtbridge/GQStringSupport.h"
#include "tests/support/FileTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIWindow.h"

namespace {

class DriveGeometryWindow : public GQUIWindow {
    Q_OBJECT
public:
    DriveGeometryWindow() : GQUIWindow(GString("Geometry on a drive"), false)
    {
        (new QVBoxLayout(this))->addWidget(new QLabel(QStringLiteral("Placed and sized from the drive's file")));
        resize(300, 200);
    }
};

class WindowGeometryOnDriveTest : public UiTest::LayerTest {
protected:
    void SetUp() override
    {
        UiTest::LayerTest::SetUp();
        fFile = QString::fromStdString(GTestSupport::TestFolder()) + "/Settings/geometry.ini";
        GQUILayer::SetGeometrySettingsPath(GQStringSupport::ToGPathName(fFile, true));
    }

    QString fFile;
};

TEST_F(WindowGeometryOnDriveTest, ClosedWindowIsRestoredFromTheDriveFile)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fFile).path()));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint place = screen.topLeft() + QPoint(60, 70);
    {
        DriveGeometryWindow first;
        first.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
        first.resize(420, 260);
        first.move(place);
        QTest::qWait(0);
        EXPECT_TRUE(first.close());
    }

    const std::string written = GTestSupport::ContentOf(GTestSupport::ApiOf(fFile.toStdString()));
    EXPECT_NE(written.find("[Geometry]"), std::string::npos) << written;
    EXPECT_NE(written.find("DriveGeometryWindow="), std::string::npos) << written;
    QFile throughQt(fFile);
    ASSERT_TRUE(throughQt.open(QIODevice::ReadOnly));
    EXPECT_EQ(throughQt.readAll().toStdString(), written);
    // Only the INI file: no lock or temporary file is left beside it, and
    // nothing was written below the current folder.
    EXPECT_EQ(QDir(QFileInfo(fFile).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"geometry.ini"});
    EXPECT_FALSE(QDir::current().entryList(QDir::AllEntries | QDir::Hidden).contains("C:"));

    DriveGeometryWindow second;
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    EXPECT_EQ(second.size(), QSize(420, 260));
    EXPECT_EQ(second.pos(), place);
    UiTest::SaveScreenPicture(&second, QStringLiteral("window-geometry-on-drive"));
}

}  // namespace

#include "WindowGeometryOnDriveTest.moc"
