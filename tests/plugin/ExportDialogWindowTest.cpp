// The export dialog as a window of the window base: on the small screen
// (800 x 600) with a long PDF-settings name and its options opened, opened
// again after that Relvox has gone, and destroyed when its constructor fails;
// its amounts and options whole at each display setting.
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "core/GUnitSupport.h"
#include "core/GUserMessage.h"
#include "plugin/GDKTSaveAsTool.h"
#include "plugin/GDQPUSaveAsKalveredPDFDialog.h"
#include "plugin/GIDDQPActionComponent.h"
#include "shim/host/HostRuntime.h"
#include "tests/plugin/RelvoxTestSupport.h"
#include "tests/support/DisplaySettings.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/LayoutChecks.h"
#include "tests/support/WindowKeys.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUICollapsibleFrame.h"

namespace ExportDialogWindowTests {

using namespace RelvoxTestSupport;

// Messages the dialog shows are kept, not shown: a failure may be told while
// the dialog is built.
class QuietMessages : public GUserMessage {
public:
    void ShowErrorMessage(const GString&, const GString&) const override {}
};

// An export that stops before it starts: these tests never press OK.
class IdleAction : public GDKTSaveAsAction {
protected:
    bool ExportPDF(GDKTSaveAsProperties&, const GPathName&) override { return false; }
    bool Package(const GPathName&) override { return false; }
};

class ExportDialogWindowTest : public UiTest::LayerTest {
protected:
    void SetUp() override
    {
        UiTest::LayerTest::SetUp();
        GUserMessage::SetInstance(new QuietMessages);
        fFolder = GTestSupport::TestFolder();
        ClearRegistry();
        BuildDocumentExportOptions(fOptions);
        fAction.reset(new IdleAction);
    }
    void TearDown() override
    {
        fAction.reset();
        GUserMessage::SetInstance(nullptr);
        ClearRegistry();
        UiTest::LayerTest::TearDown();
    }
    // A Relvox whose settings show the options pane.
    void Add(const std::string& inName, const std::string& inSetting, int inCacheNumber)
    {
        const GPathName package = MakePackage(
            fFolder, inName,
            {{"PrinterFiles/x.joboptions", "<< /A >>"}, {"Project/Project.prefs", ProjectPrefs({{"UserSettings", "true"}})}});
        AddRelvox(inName, package, inSetting.c_str(), inCacheNumber);
    }
    // Opens the dialog modally, does the action on it once it is up, then
    // cancels it.
    void RunAndCancel(std::function<void(QWidget*)> inAction)
    {
        GDKTSaveAsTool tool(fAction.get(), &fOptions);
        GDQPUSaveAsKalveredPDFDialog dialog(GString("Export to Relvox"), &tool);
        UiTest::WhenModal([inAction](QWidget* inDialog) {
            inAction(inDialog);
            QTest::mouseClick(inDialog->findChild<QDialogButtonBox*>("mButtons")->button(QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        });
        dialog.exec();
    }

    std::string fFolder;
    GDQPUDialogOptions fOptions;
    std::unique_ptr<IdleAction> fAction;
};

// A long PDF-settings name: 140 characters.
std::string LongSettingName()
{
    std::string name = "Press-ready PDF/X-4 for coated paper";
    while (name.size() < 140)
        name += ", 300 dpi images, all fonts embedded";
    name.resize(140);
    return name;
}

// Moves the dialog low on the screen, as a user may have put it, then opens
// its options: the dialog grows. Its picture is saved.
void OpenOptionsLowOnTheScreen(QWidget* inDialog, const QString& inPicture)
{
    const QRect area = inDialog->screen()->availableGeometry();
    inDialog->move(inDialog->x(), area.bottom() - inDialog->frameGeometry().height() - 20);
    const int closedHeight = inDialog->height();
    QTest::mouseClick(inDialog->findChild<GQUICollapsibleFrame*>("mOptionsPane")->GetButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return inDialog->height() > closedHeight; }));
    UiTest::SaveScreenPicture(inDialog, inPicture);
}

// The dialog keeps its title bar and its bottom edge on the screen whatever
// its width: opened with a long PDF-settings name, and grown by its options
// (it moves up as far as needed). Once that Relvox has gone, the next opening
// lies wholly on the screen with every button, though the wider dialog
// stored its place, and so does it with its options open.
TEST_F(ExportDialogWindowTest, OpensAndGrowsOnTheSmallScreen)
{
    Add("Long", LongSettingName(), 911);
    Add("Short", "Short Setting", 912);
    SetLastSelectedPDFSetting(GString("Long"));
    RunAndCancel([](QWidget* inDialog) {
        OpenOptionsLowOnTheScreen(inDialog, QStringLiteral("export-dialog-long-name-options-open"));
        const QRect area = inDialog->screen()->availableGeometry();
        const QRect frame = inDialog->frameGeometry();
        EXPECT_TRUE(area.contains(frame.topLeft())) << frame.x() << ", " << frame.y();
        EXPECT_LE(frame.bottom(), area.bottom());
    });

    ASSERT_TRUE(RemoveRelvox(GString("Long")));
    RunAndCancel([](QWidget* inDialog) {
        UiTest::SaveScreenPicture(inDialog, QStringLiteral("export-dialog-after-the-long-name"));
        {
            SCOPED_TRACE("after the long name");
            GTestSupport::ExpectWholeOnScreen(inDialog);
        }
        OpenOptionsLowOnTheScreen(inDialog, QStringLiteral("export-dialog-options-open"));
        SCOPED_TRACE("options open");
        GTestSupport::ExpectWholeOnScreen(inDialog);
    });
}

// With a long PDF-settings name in the list the whole dialog lies on the
// screen, also with its options open: the settings list shortens the name.
TEST_F(ExportDialogWindowTest, ALongSettingNameFitsTheSmallScreen)
{
    Add("Long", LongSettingName(), 911);
    RunAndCancel([](QWidget* inDialog) {
        UiTest::SaveScreenPicture(inDialog, QStringLiteral("export-dialog-long-name"));
        {
            SCOPED_TRACE("long name");
            GTestSupport::ExpectWholeOnScreen(inDialog);
        }
        OpenOptionsLowOnTheScreen(inDialog, QStringLiteral("export-dialog-long-name-options-open"));
        SCOPED_TRACE("long name, options open");
        GTestSupport::ExpectWholeOnScreen(inDialog);
    });
}

// The dialog's constructor failing where a seam lets it fail: its first
// array allocation, or the read of the printer processor's registry (its
// folder taken by a file). The half-built dialog is destroyed without a
// crash (or, where the dialog copes with the failure, it opens), and the
// next dialog opens whole.
TEST_F(ExportDialogWindowTest, AFailedBuildLeavesNoHalfDialogBehind)
{
    Add("Short", "Short Setting", 912);
    GPathName registry;
    GPPRegistry::GetPathName(registry);
    const std::filesystem::path folder = HostOf(registry.GetBranch());
    const struct {
        const char* Name;
        std::function<void()> Fail;
        std::function<void()> Mend;
    } cases[] = {
        {"an allocation", [] { HostRuntime::FailNextArrayAllocations(1); },
         [] { HostRuntime::FailNextArrayAllocations(0); }},
        {"the registry read",
         [&folder] {
             std::filesystem::rename(folder, folder.string() + ".kept");
             std::ofstream(folder) << "not a folder";
         },
         [&folder] {
             std::filesystem::remove(folder);
             std::filesystem::rename(folder.string() + ".kept", folder);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            GDKTSaveAsTool tool(fAction.get(), &fOptions);
            std::unique_ptr<GDQPUSaveAsKalveredPDFDialog> dialog;
            c.Fail();
            try {
                dialog.reset(new GDQPUSaveAsKalveredPDFDialog(GString("Export to Relvox"), &tool));
            } catch (...) {
            }
            c.Mend();
            if (dialog != nullptr) {
                UiTest::WhenModal([](QWidget* inDialog) { static_cast<QDialog*>(inDialog)->reject(); });
                dialog->exec();
            }
        }
        RunAndCancel([](QWidget* inDialog) {
            EXPECT_EQ(inDialog->findChild<QComboBox*>("mPDFSettings")->count(), 1);
        });
    }
}

// ---- At each display setting ------------------------------------------------

// Texts typed into both amount boxes, each in the default unit it is typed
// in, and what the box shows once left: a length in another unit written in
// points with its four decimals, and the widest text of each unit that the
// boxes' range of up to six inches allows.
struct AmountText {
    const char* Name;
    GUnitSupport::Unit Unit;
    const char* Typed;
    const char* Shown;
};

const AmountText cAmountTexts[] = {
    {"three millimetres in points", GUnitSupport::cPoints, "3 mm", "8.5039 pt"},
    {"the widest in points", GUnitSupport::cPoints, "431.9999", "431.9999 pt"},
    {"the widest in millimetres", GUnitSupport::cMillimeters, "152.3999", "152.3999 mm"},
    {"the widest in inches", GUnitSupport::cInches, "5.99999", "5.99999 in"},
};

// The screens, in device pixels, that the dialog with its options open lies
// whole on at each setting. It is as large as its contents: at 150 % and
// with a 16-point font it is larger than 800 x 600, at 200 % (by font
// resolution or by scale) larger than 1366 x 768 too.
std::vector<QSize> ScreensFor(const GTestSupport::DisplaySetting& inSetting)
{
    const std::string name = inSetting.Name;
    if (name == "Own" || name == "Dpi96")
        return {QSize(800, 600), QSize(1366, 768)};
    if (name == "Dpi144" || name == "Font16pt")
        return {QSize(1366, 768)};
    return {};
}

// Run at each display setting by ExportDialogAtEachSetting, and in the
// program's own run at its own.
class ExportDialogDisplay : public ExportDialogWindowTest {
protected:
    static QString PictureName(const char* inWhat)
    {
        return QStringLiteral("export-dialog-%1-%2").arg(inWhat).arg(GTestSupport::CurrentDisplaySetting().Name);
    }
    static void OpenOptions(QWidget* inDialog)
    {
        const int closedHeight = inDialog->height();
        QTest::mouseClick(inDialog->findChild<GQUICollapsibleFrame*>("mOptionsPane")->GetButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return inDialog->height() > closedHeight; }));
    }
};

// Each amount typed through the dialog's window and left with Tab shows
// whole in its box, in the box's font.
TEST_F(ExportDialogDisplay, TypedAmountsShowWhole)
{
    Add("Short", "Short Setting", 912);
    RunAndCancel([](QWidget* inDialog) {
        OpenOptions(inDialog);
        QTest::mouseClick(inDialog->findChild<QCheckBox*>("mBleed"), Qt::LeftButton, {}, QPoint(5, 5));
        QWindow* window = inDialog->windowHandle();
        for (const AmountText& amount : cAmountTexts) {
            SCOPED_TRACE(amount.Name);
            GUnitSupport::SetDefaultUnitCode(amount.Unit);
            for (const char* name : {"mBleedAmount", "mOffset"}) {
                SCOPED_TRACE(name);
                QLineEdit* edit = inDialog->findChild<QAbstractSpinBox*>(name)->findChild<QLineEdit*>();
                QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, 5));
                QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
                GTestSupport::TypeThroughWindow(window, QString::fromLatin1(amount.Typed));
                QTest::keyClick(window, Qt::Key_Tab);
                EXPECT_FALSE(edit->hasFocus());
                EXPECT_EQ(amount.Shown, edit->displayText().toStdString());
                GTestSupport::ExpectEditTextShownWhole(edit);
            }
            if (amount.Unit == GUnitSupport::cMillimeters)
                UiTest::SavePicture(inDialog, PictureName("amounts"));
        }
        GUnitSupport::SetDefaultUnitCode(GUnitSupport::cPoints);
    });
}

// Every control of the options is whole, and the dialog lies whole on the
// screens the setting is checked on: the small screen itself where it is
// one of them, the larger one by the dialog's size.
TEST_F(ExportDialogDisplay, OptionsWholeOnTheScreens)
{
    Add("Short", "Short Setting", 912);
    RunAndCancel([](QWidget* inDialog) {
        OpenOptions(inDialog);
        {
            SCOPED_TRACE("options");
            GTestSupport::ExpectControlsWhole(inDialog->findChild<QWidget*>("mPageAdjustments"));
        }
        UiTest::SaveScreenPicture(inDialog, PictureName("options"));
        const qreal ratio = inDialog->devicePixelRatioF();
        const QSize screen = inDialog->screen()->geometry().size() * ratio;
        for (const QSize& size : ScreensFor(GTestSupport::CurrentDisplaySetting())) {
            SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
            if (size == screen) {
                GTestSupport::ExpectWholeOnScreen(inDialog);
                continue;
            }
            const QSize frame = inDialog->frameGeometry().size() * ratio;
            EXPECT_LE(frame.width(), size.width());
            EXPECT_LE(frame.height(), size.height());
        }
    });
}

class ExportDialogAtEachSetting : public testing::TestWithParam<GTestSupport::DisplaySetting> {};

TEST_P(ExportDialogAtEachSetting, AmountsAndOptionsWhole)
{
    EXPECT_EQ(0, GTestSupport::RunTestsAt(GetParam(), "ExportDialogDisplay.*"));
}

INSTANTIATE_TEST_SUITE_P(Display, ExportDialogAtEachSetting, testing::ValuesIn(GTestSupport::DisplaySettings()),
                         GTestSupport::DisplaySettingName);

}  // namespace ExportDialogWindowTests
