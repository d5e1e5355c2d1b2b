// The export dialog as a window of the window base: on the small screen
// (800 x 600) with a long PDF-settings name and its options opened, opened
// again after that Relvox has gone, and destroyed when its constructor fails;
// its amounts and options whole at each display setting.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

#include "core/GUnitSupport.h"
#include "core/GUserMessage.h"
#include "plugin/GDKTSaveAsTool.h"
#include "plugin/GDQPUSaveAsKalveredPDFDialog.h"
#include "plugin/GIDDQPActionComponent.h"
#include "shim/host/HostRuntime.h"
#include "tests/plugin/RelvoxTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DisplaySettings.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/LayoutChecks.h"
#include "tests/support/WindowKeys.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUICollapsibleFrame.h"
#include "ui/GQUIScrollingBody.h"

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
    EXPECT_TRUE(QTest::qWaitFor([&] { return inDialog->height() > closedHeight; }, GTestSupport::cChildDeadlineMilliseconds));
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

// The screens, in device pixels, that the dialog with its options open is
// checked on at each setting: the offscreen platform's own, which the
// dialog is shown on, and a larger one, by the size the dialog takes there.
const QSize cSmallScreen(800, 600);
const QSize cLargeScreen(1366, 768);

// Run at each display setting by ExportDialogAtEachSetting, and in the
// program's own run at its own.
class ExportDialogDisplay : public ExportDialogWindowTest {
protected:
    static QString PictureName(const char* inWhat)
    {
        return QStringLiteral("export-dialog-%1-%2").arg(inWhat).arg(GTestSupport::CurrentDisplaySetting().Name);
    }
    static GQUIScrollingBody* Body(QWidget* inDialog) { return inDialog->findChild<GQUIScrollingBody*>(); }
    // Clicks the control where it shows, as a user does once the body is
    // scrolled to it.
    static void ClickInView(QWidget* inDialog, QWidget* inControl)
    {
        ASSERT_NE(Body(inDialog), nullptr);
        Body(inDialog)->ShowWhole(inControl);
        QTest::mouseClick(inControl, Qt::LeftButton, {}, QPoint(5, 5));
    }
    // The control shows in the body's view as far as the view allows: whole,
    // or where the layout made it wider than the view (the settings list
    // stretched by the options below it), from its start across the view.
    static void ExpectInView(const GQUIScrollingBody* inBody, const QWidget* inControl)
    {
        const QRect whole = GTestSupport::ContentRectInWindow(inControl);
        const QRect shown = GTestSupport::ShownRectInWindow(inControl) & whole;
        const QRect view = GTestSupport::RectInWindow(inBody->viewport());
        const std::string name = GTestSupport::ControlName(inControl);
        EXPECT_EQ(shown.topLeft(), whole.topLeft()) << name;
        EXPECT_EQ(shown.height(), whole.height()) << name;
        EXPECT_EQ(shown.right(), qMin(whole.right(), view.right())) << name;
    }
    static void OpenOptions(QWidget* inDialog)
    {
        ClickInView(inDialog, inDialog->findChild<GQUICollapsibleFrame*>("mOptionsPane")->GetButton());
        const QWidget* panel = inDialog->findChild<QWidget*>("mPageAdjustments");
        EXPECT_TRUE(QTest::qWaitFor([panel] { return panel->isVisible(); }, GTestSupport::cChildDeadlineMilliseconds));
    }
};

// Each amount typed through the dialog's window and left with Tab shows
// whole in its box, in the box's font, once the box is back in view (Shift
// Tab returns to it, and Tab leaves it again).
TEST_F(ExportDialogDisplay, TypedAmountsShowWhole)
{
    Add("Short", "Short Setting", 912);
    RunAndCancel([](QWidget* inDialog) {
        OpenOptions(inDialog);
        ClickInView(inDialog, inDialog->findChild<QCheckBox*>("mBleed"));
        QWindow* window = inDialog->windowHandle();
        for (const AmountText& amount : cAmountTexts) {
            SCOPED_TRACE(amount.Name);
            GUnitSupport::SetDefaultUnitCode(amount.Unit);
            for (const char* name : {"mBleedAmount", "mOffset"}) {
                SCOPED_TRACE(name);
                QAbstractSpinBox* box = inDialog->findChild<QAbstractSpinBox*>(name);
                QLineEdit* edit = box->findChild<QLineEdit*>();
                ClickInView(inDialog, edit);
                QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
                GTestSupport::TypeThroughWindow(window, QString::fromLatin1(amount.Typed));
                QTest::keyClick(window, Qt::Key_Tab);
                EXPECT_FALSE(edit->hasFocus());
                EXPECT_EQ(amount.Shown, edit->displayText().toStdString());
                QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
                EXPECT_TRUE(box->hasFocus());
                GTestSupport::ExpectEditTextShownWhole(edit);
                QTest::keyClick(window, Qt::Key_Tab);
            }
            if (amount.Unit == GUnitSupport::cMillimeters)
                UiTest::SavePicture(inDialog, PictureName("amounts"));
        }
        GUnitSupport::SetDefaultUnitCode(GUnitSupport::cPoints);
    });
}

// Every control of the options shows whole once the user brings it into
// view. Tab walks round the dialog, and each control it focuses lies wholly
// in the body's view (where the body scrolls, as it does at 192 dpi on the
// small screen, the view follows the focus); every control of the options
// that takes the focus is one of them. Those Tab passes by (texts, boxes
// turned off) are scrolled to. Below the body, OK, Cancel and the Alt hint
// show whole. The dialog lies whole on the small screen, and on the larger
// one it takes a size whose frame fits that screen.
TEST_F(ExportDialogDisplay, OptionsWholeOnTheScreens)
{
    Add("Short", "Short Setting", 912);
    RunAndCancel([](QWidget* inDialog) {
        OpenOptions(inDialog);
        UiTest::SaveScreenPicture(inDialog, PictureName("options"));
        GQUIScrollingBody* body = Body(inDialog);
        ASSERT_NE(body, nullptr);
        const QWidget* panel = inDialog->findChild<QWidget*>("mPageAdjustments");
        const auto viewAt = [body] {
            return QPoint(body->horizontalScrollBar()->value(), body->verticalScrollBar()->value());
        };
        QPoint shownFrom = viewAt();
        bool viewMoved = false;
        const std::set<const QWidget*> reached =
            GTestSupport::TabRound(inDialog->windowHandle(), 100, [&](const QWidget* inFocus) {
                viewMoved = viewMoved || viewAt() != shownFrom;
                shownFrom = viewAt();
                if (body->widget()->isAncestorOf(inFocus)) {
                    SCOPED_TRACE("focused by Tab");
                    ExpectInView(body, inFocus);
                }
                if (inFocus->objectName() == QLatin1String("mPrintSpreads"))
                    UiTest::SaveScreenPicture(inDialog, PictureName("options-tabbed-to-the-end"));
            });
        if (GTestSupport::CurrentDisplaySetting().FontDpi == 192) {
            EXPECT_GT(body->verticalScrollBar()->maximum(), 0);
            EXPECT_TRUE(viewMoved);
        }

        int checked = 0;
        for (QWidget* control : panel->findChildren<QWidget*>()) {
            if (!control->isVisible() || !GTestSupport::IsCheckedControl(control))
                continue;
            SCOPED_TRACE(GTestSupport::ControlName(control));
            const bool tabStop =
                control->isEnabled() && (control->focusPolicy() & Qt::TabFocus) && control->focusProxy() == nullptr;
            if (tabStop) {
                EXPECT_EQ(reached.count(control), 1u) << "Tab passes it by";
            }
            body->ShowWhole(control);
            GTestSupport::ExpectControlWhole(control);
            ++checked;
        }
        EXPECT_GE(checked, 10);
        {
            SCOPED_TRACE("below the body");
            const QDialogButtonBox* buttons = inDialog->findChild<QDialogButtonBox*>("mButtons");
            GTestSupport::ExpectControlWhole(buttons->button(QDialogButtonBox::Ok));
            GTestSupport::ExpectControlWhole(buttons->button(QDialogButtonBox::Cancel));
            GTestSupport::ExpectControlWhole(inDialog->findChild<QLabel*>("mAltHint"));
        }

        const qreal ratio = inDialog->devicePixelRatioF();
        ASSERT_EQ(inDialog->screen()->geometry().size() * ratio, cSmallScreen);
        {
            SCOPED_TRACE("800 x 600");
            GTestSupport::ExpectWholeOnScreen(inDialog);
        }
        SCOPED_TRACE("1366 x 768");
        const QSize frameExtent = inDialog->frameGeometry().size() - inDialog->size();
        const QSize fitted =
            static_cast<GQUIWindow*>(inDialog)->GetFittedSize(QRect(QPoint(0, 0), cLargeScreen / ratio));
        const QSize frame = (fitted + frameExtent) * ratio;
        EXPECT_LE(frame.width(), cLargeScreen.width());
        EXPECT_LE(frame.height(), cLargeScreen.height());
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
