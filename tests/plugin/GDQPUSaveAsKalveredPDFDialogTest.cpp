// The export dialog driven as a user does: modal exec() acted on from a
// zero-time timer, clicks, typed page ranges, Alt held and released. The
// export behind OK is a recording action: it keeps the request it was sent
// and stops there with an error, which the save-as tool shows (recorded).
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

#include "core/GUserMessage.h"
#include "io/GPreferences.h"
#include "plugin/GDKTSaveAsTool.h"
#include "plugin/GDQPUSaveAsKalveredPDFDialog.h"
#include "plugin/GIDDQPActionComponent.h"
#include "qtbridge/GQStringSupport.h"
#include "tests/plugin/RelvoxTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUICollapsibleFrame.h"
#include "tests/support/GStringTestSupport.h"

namespace GDQPUSaveAsKalveredPDFDialogTests {

using namespace RelvoxTestSupport;

namespace {

// Error boxes recorded instead of shown: "title|text".
std::vector<std::string> sErrors;
class RecordingMessage : public GUserMessage {
public:
    void ShowErrorMessage(const GString& inTitle, const GString& inMessage) const override
    {
        sErrors.push_back(GTestSupport::Utf8Of(inTitle) + "|" + GTestSupport::Utf8Of(inMessage));
    }
};

// Keeps a copy of the request and fails: nothing is handed on.
class RecordingAction : public GDKTSaveAsAction {
public:
    GAutoPtr<GDKTSaveAsProperties> fSent;

protected:
    bool ExportPDF(GDKTSaveAsProperties& ioRequest, const GPathName&) override
    {
        fSent.Reset(new GDKTSaveAsProperties(ioRequest));
        SetErrorText(GString("stopped by the test"));
        return false;
    }
    bool Package(const GPathName&) override { return false; }
};

class DialogTest : public UiTest::LayerTest {
protected:
    void SetUp() override
    {
        UiTest::LayerTest::SetUp();
        sErrors.clear();
        GUserMessage::SetInstance(new RecordingMessage);
        fFolder = GTestSupport::TestFolder();
        ClearRegistry();
        BuildDocumentExportOptions(fOptions);
        fAction.reset(new RecordingAction);  // once the framework runs
    }
    void TearDown() override
    {
        fAction.reset();
        GUserMessage::SetInstance(nullptr);
        ClearRegistry();
        UiTest::LayerTest::TearDown();
    }
    // A Relvox whose package holds the given page adjustments.
    void Add(const std::string& inName, const char* inSetting, int inCacheNumber,
             const std::vector<std::pair<std::string, std::string>>& inSettings)
    {
        const GPathName package =
            MakePackage(fFolder, inName, {{"PrinterFiles/x.joboptions", "<< /A >>"},
                                          {"Project/Project.prefs", ProjectPrefs(inSettings)}});
        AddRelvox(inName, package, inSetting, inCacheNumber);
    }
    void AddUsual()
    {
        Add("Zeta", "Zeta Setting", 901, {{"UserSettings", "true"}, {"IncludeFilePackage", "true"}});
        Add("Alpha", "Alpha Setting", 902, {{"UserSettings", "true"}, {"IncludeFilePackage", "false"}});
    }
    static GString CacheID(const char* inName)
    {
        GString cacheID;
        EXPECT_TRUE(GetRelvoxCacheID(GString(inName), cacheID)) << inName;
        return cacheID;
    }
    template <class T>
    static T* Child(QWidget* inDialog, const char* inName)
    {
        T* child = inDialog->findChild<T*>(inName);
        EXPECT_NE(nullptr, child) << inName;
        return child;
    }
    static QPushButton* OK(QWidget* inDialog)
    {
        return Child<QDialogButtonBox>(inDialog, "mButtons")->button(QDialogButtonBox::Ok);
    }
    static void Click(QWidget* inWidget) { QTest::mouseClick(inWidget, Qt::LeftButton, {}, QPoint(5, 5)); }
    // Runs the dialog modally with the action done on it once it is up.
    int Run(std::function<void(QWidget*)> inAction)
    {
        GDKTSaveAsTool tool(fAction.get(), &fOptions);
        GDQPUSaveAsKalveredPDFDialog dialog(GString("Export to Relvox"), &tool);
        UiTest::WhenModal(inAction);
        return dialog.exec();
    }

    std::string fFolder;
    GDQPUDialogOptions fOptions;
    std::unique_ptr<RecordingAction> fAction;
};

TEST_F(DialogTest, OKSendsTheTypedRangeAndThePanelsChoices)
{
    AddUsual();
    const int result = Run([](QWidget* inDialog) {
        QComboBox* list = Child<QComboBox>(inDialog, "mPDFSettings");
        EXPECT_EQ(2, list->count());
        EXPECT_EQ("Alpha Setting", list->itemText(0).toStdString());  // sorted by text
        EXPECT_EQ("Alpha", list->itemData(0).toString().toStdString());
        EXPECT_EQ(0, list->currentIndex());
        EXPECT_FALSE(Child<QLineEdit>(inDialog, "mRangeText")->isEnabled());

        Click(Child<QRadioButton>(inDialog, "mPageRange"));
        QLineEdit* range = Child<QLineEdit>(inDialog, "mRangeText");
        EXPECT_TRUE(range->isEnabled());
        QTest::keyClicks(range, "1-5, 8,x11-13");  // the blank and the letter are refused
        EXPECT_EQ("1-5,8,11-13", range->text().toStdString());

        // Open the options and check "Print Spreads".
        GQUICollapsibleFrame* pane = Child<GQUICollapsibleFrame>(inDialog, "mOptionsPane");
        Click(pane->GetButton());
        QCheckBox* spreads = Child<QCheckBox>(inDialog, "mPrintSpreads");
        EXPECT_TRUE(QTest::qWaitFor([&] { return spreads->isVisible(); }));
        Click(spreads);
        UiTest::SavePicture(inDialog, "plugin-export-dialog");
        Click(OK(inDialog));
    });
    EXPECT_EQ(QDialog::Accepted, result);
    ASSERT_NE(nullptr, fAction->fSent.Get());
    const GDKTSaveAsProperties& sent = *fAction->fSent;
    EXPECT_EQ("Alpha", GTestSupport::Utf8Of(sent.GetRelvoxName()));
    EXPECT_TRUE(sent.IsPageRangeSet());
    EXPECT_EQ("1-5,8,11-13", GTestSupport::Utf8Of(sent.GetPageRange()));
    EXPECT_TRUE(sent.GetSettings().GetPrintSpreads());
    EXPECT_FALSE(sent.GetSettings().GetIncludeFilePackage());
    // The export's failure was shown by the tool.
    ASSERT_EQ(1u, sErrors.size());
    EXPECT_NE(std::string::npos, sErrors[0].find("stopped by the test"));
    GString last;
    GetLastSelectedPDFSetting(last);
    EXPECT_EQ("Alpha", GTestSupport::Utf8Of(last));
}

TEST_F(DialogTest, TheLastSelectionAndThePackageChoiceAreRemembered)
{
    AddUsual();
    SetLastSelectedPDFSetting(GString("Zeta"));
    Run([](QWidget* inDialog) {
        EXPECT_EQ(1, Child<QComboBox>(inDialog, "mPDFSettings")->currentIndex());
        QCheckBox* package = Child<QCheckBox>(inDialog, "mIncludeFilePackage");
        EXPECT_TRUE(package->isVisible());
        EXPECT_TRUE(package->isChecked());  // the package's default, now stored
        Click(package);
        Click(Child<QDialogButtonBox>(inDialog, "mButtons")->button(QDialogButtonBox::Cancel));
    });
    EXPECT_EQ(nullptr, fAction->fSent.Get());
    EXPECT_TRUE(HasIncludeFilePackageChecked(CacheID("Zeta")));
    EXPECT_FALSE(GetIncludeFilePackageChecked(CacheID("Zeta")));

    // Reopened: the stored choice wins over the package's default.
    Run([](QWidget* inDialog) {
        EXPECT_FALSE(Child<QCheckBox>(inDialog, "mIncludeFilePackage")->isChecked());
        Click(OK(inDialog));
    });
    ASSERT_NE(nullptr, fAction->fSent.Get());
    EXPECT_EQ("Zeta", GTestSupport::Utf8Of(fAction->fSent->GetRelvoxName()));
    EXPECT_FALSE(fAction->fSent->IsPageRangeSet());
    EXPECT_FALSE(fAction->fSent->GetSettings().GetIncludeFilePackage());
}

TEST_F(DialogTest, ClosingDropsPackageChoicesOfGoneRelvoxesOnly)
{
    AddUsual();
    SetIncludeFilePackageChecked(GString("777"), true);  // a Relvox that has gone
    GPreferences::Set(-3, GBuffer("Other"), GBuffer("Key"), GString("kept"));
    Run([](QWidget* inDialog) { Click(Child<QDialogButtonBox>(inDialog, "mButtons")->button(QDialogButtonBox::Cancel)); });
    EXPECT_FALSE(HasIncludeFilePackageChecked(GString("777")));
    EXPECT_TRUE(HasIncludeFilePackageChecked(CacheID("Alpha")));
    EXPECT_TRUE(GPreferences::Has(-3, GBuffer("Other"), GBuffer("Key")));
}

TEST_F(DialogTest, WithoutUserSettingsThePackageFlagStillGoesOut)
{
    Add("Plain", "Plain Setting", 903, {{"UserSettings", "false"}, {"IncludeFilePackage", "true"}});
    Run([](QWidget* inDialog) {
        EXPECT_FALSE(Child<GQUICollapsibleFrame>(inDialog, "mOptionsPane")->isVisible());
        EXPECT_FALSE(Child<QCheckBox>(inDialog, "mIncludeFilePackage")->isVisible());
        Click(OK(inDialog));
    });
    ASSERT_NE(nullptr, fAction->fSent.Get());
    EXPECT_TRUE(fAction->fSent->GetSettings().GetIncludeFilePackage());
}

TEST_F(DialogTest, ABookDisablesThePageChoice)
{
    AddUsual();
    BuildBookExportOptions(fOptions);
    Run([](QWidget* inDialog) {
        EXPECT_FALSE(Child<QRadioButton>(inDialog, "mAllPages")->isEnabled());
        EXPECT_FALSE(Child<QRadioButton>(inDialog, "mPageRange")->isEnabled());
        EXPECT_FALSE(Child<QLineEdit>(inDialog, "mRangeText")->isEnabled());
        Click(OK(inDialog));
    });
    ASSERT_NE(nullptr, fAction->fSent.Get());
    EXPECT_FALSE(fAction->fSent->IsPageRangeSet());
}

TEST_F(DialogTest, NoRelvoxMeansNoSettingsAndNoOK)
{
    Run([](QWidget* inDialog) {
        EXPECT_EQ("No PDF Settings found", Child<QLabel>(inDialog, "mMessage")->text().toStdString());
        EXPECT_FALSE(OK(inDialog)->isEnabled());
        EXPECT_FALSE(Child<GQUICollapsibleFrame>(inDialog, "mOptionsPane")->isVisible());
        UiTest::SavePicture(inDialog, "plugin-export-dialog-empty");
        Click(Child<QDialogButtonBox>(inDialog, "mButtons")->button(QDialogButtonBox::Cancel));
    });
    EXPECT_EQ(nullptr, fAction->fSent.Get());
    GString last("x");
    GetLastSelectedPDFSetting(last);
    EXPECT_TRUE(last.IsEmpty());
}

TEST_F(DialogTest, AltTurnsOKIntoRemove)
{
    AddUsual();
    const int result = Run([](QWidget* inDialog) {
        QPushButton* ok = OK(inDialog);
        QTest::keyPress(inDialog, Qt::Key_Alt, Qt::AltModifier);
        EXPECT_EQ("Remove", ok->text().toStdString());
        Click(ok);  // Alpha leaves the list; the dialog stays open
        QComboBox* list = Child<QComboBox>(inDialog, "mPDFSettings");
        EXPECT_EQ(1, list->count());
        EXPECT_EQ("Zeta", list->itemData(0).toString().toStdString());
        EXPECT_TRUE(inDialog->isVisible());
        QTest::keyRelease(inDialog, Qt::Key_Alt, Qt::NoModifier);
        EXPECT_EQ("OK", ok->text().toStdString());
        Click(Child<QDialogButtonBox>(inDialog, "mButtons")->button(QDialogButtonBox::Cancel));
    });
    EXPECT_EQ(QDialog::Rejected, result);
    GTable<GString> names;
    ListRelvoxes(names);
    ASSERT_EQ(1, names.GetCount());
    EXPECT_EQ("Zeta", GTestSupport::Utf8Of(names[0]));
    EXPECT_TRUE(sErrors.empty());
}

}  // namespace

}  // namespace GDQPUSaveAsKalveredPDFDialogTests
