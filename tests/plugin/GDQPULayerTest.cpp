// The plug-in's user-interface module: counted start and stop, the message
// service it installs (warnings answered by real clicks), its English
// texts and a second language read from the plug-in's string folder.
#include <QAbstractButton>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <functional>

#include "io/GStringPool.h"
#include "plugin/GDQPULayer.h"
#include "qtbridge/GQStringSupport.h"
#include "tests/plugin/RelvoxTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/LayoutChecks.h"

namespace {

class PluginUILayerTest : public UiTest::LayerTest {
protected:
    void SetUp() override
    {
        UiTest::LayerTest::SetUp();
        const std::string folder = GTestSupport::TestFolder();
        // A German string file beside the plug-in's strings; no .qm file.
        GTestSupport::WriteContent(folder + "/DQPdeDE.lng",
                                   "StringTable deDE WinAnsiEncoding\r\n"
                                   "String 30060002, \"Fehler beim Export\"\r\nEndStringTable\r\n");
        GFileSystem::AddSpecialPath(22, GTestSupport::PathOf(folder));
    }
};

void ClickButton(QWidget* inBox, QMessageBox::StandardButton inButton)
{
    QMessageBox* box = qobject_cast<QMessageBox*>(inBox);
    ASSERT_NE(nullptr, box);
    QTest::mouseClick(box->button(inButton), Qt::LeftButton);
}

TEST_F(PluginUILayerTest, StartsOnceStopsOnceAndLeavesTheDefaultService)
{
    GDQPULayer::Initialize();
    GDQPULayer::Initialize();
    EXPECT_EQ(1, GDQPLayer::GetStartCount());
    EXPECT_NE(nullptr, dynamic_cast<const GDQPUUserMessage*>(&GUserMessage::GetInstance()));
    EXPECT_EQ("Export as Kalvered PDF error", GTestSupport::Utf8Of(GStringPool::GetString(30060002)));
    EXPECT_EQ("No current book.", GTestSupport::Utf8Of(GStringPool::GetString(30060023)));
    EXPECT_EQ("An unexpected error occurred. Try again; if it happens again, restart the application.",
              GTestSupport::Utf8Of(GStringPool::GetString(30060024)));
    EXPECT_EQ("Can't acquire plug-in", GTestSupport::Utf8Of(GStringPool::GetString(30060000)));
    // The second language comes from the string folder on demand.
    EXPECT_EQ("Fehler beim Export", GTestSupport::Utf8Of(GStringPool::GetString(GString("deDE"), 30060002)));

    GDQPULayer::Finalize();
    EXPECT_EQ(1, GDQPULayer::GetStartCount());
    EXPECT_NE(nullptr, dynamic_cast<const GDQPUUserMessage*>(&GUserMessage::GetInstance()));
    GDQPULayer::Finalize();
    EXPECT_EQ(0, GDQPULayer::GetStartCount());
    EXPECT_EQ(0, GDQPLayer::GetStartCount());
    EXPECT_TRUE(GUserMessage::HasDefaultInstance());
}

TEST_F(PluginUILayerTest, AWarningAnswersZeroForOKAndOneOtherwise)
{
    GDQPULayer::Initialize();
    const GUserMessage& messages = GUserMessage::GetInstance();
    UiTest::WhenModal([](QWidget* inBox) {
        UiTest::SavePicture(inBox, "plugin-warning-box");
        ClickButton(inBox, QMessageBox::Ok);
    });
    EXPECT_EQ(0, messages.ShowWarningMessage(GString("Title"), GString("Text")));
    UiTest::WhenModal([](QWidget* inBox) { ClickButton(inBox, QMessageBox::Cancel); });
    EXPECT_EQ(1, messages.ShowWarningMessage(GString("Title"), GString("Text")));
    UiTest::WhenModal([](QWidget* inBox) { inBox->close(); });
    EXPECT_EQ(1, messages.ShowWarningMessage(GString("Title"), GString("Text")));
    GDQPULayer::Finalize();
}

// The plug-in's boxes on the small screen with a path wider than the
// screen in their text: the box lies wholly on the screen, in its middle,
// and shows the whole path, broken inside where it must be.
TEST_F(PluginUILayerTest, BoxesWithALongPathFitTheScreen)
{
    GDQPULayer::Initialize();
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
    const GUserMessage& messages = GUserMessage::GetInstance();
    const GString text = GQStringSupport::ToGString(GTestSupport::TextWithScreenWideWord(), false);
    const struct {
        const char* Name;
        std::function<void()> Show;
    } boxes[] = {
        {"info", [&] { messages.ShowInfoMessage(GString("Title"), text); }},
        {"error", [&] { messages.ShowErrorMessage(GString("Title"), text); }},
        {"warning", [&] { messages.ShowWarningMessage(GString("Title"), text); }},
    };
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.Name);
        bool shown = false;
        UiTest::WhenModal([&](QWidget* inBox) {
            shown = true;
            UiTest::SaveScreenPicture(inBox, QStringLiteral("plugin-box-long-path-") + box.Name);
            GTestSupport::ExpectWholeOnScreen(inBox);
            GTestSupport::ExpectTextShownWhole(inBox->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")));
            const QPoint offCentre = inBox->frameGeometry().center() - inBox->screen()->geometry().center();
            EXPECT_LE(offCentre.manhattanLength(), 2);
            ClickButton(inBox, QMessageBox::Ok);
        });
        box.Show();
        EXPECT_TRUE(shown);
    }
    GDQPULayer::Finalize();
}

}  // namespace
