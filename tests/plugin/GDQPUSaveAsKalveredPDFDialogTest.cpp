// The export dialog driven as a user does: modal exec() acted on from a
// zero-time timer, clicks, and keys sent through the dialog's window as the
// platform sends them (modifier keys pressed before the key they change).
// The export behind OK is a recording action: it keeps the request it was
// sent and stops there with an error, which the save-as tool shows
// (recorded).
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

#include "core/GUnitSupport.h"
#include "core/GUserMessage.h"
#include "io/GPrefFileModule.h"
#include "io/GPreferences.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"
#include "plugin/GDKTSaveAsTool.h"
#include "plugin/GDQPUSaveAsKalveredPDFDialog.h"
#include "plugin/GDUXAmountSpinBox.h"
#include "plugin/GIDDQPActionComponent.h"
#include "qtbridge/GQStringSupport.h"
#include "shim/Win32ShimFaults.h"
#include "tests/plugin/RelvoxTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileOpenings.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/WindowKeys.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUICollapsibleFrame.h"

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
        fUnit = GUnitSupport::GetDefaultUnitCode();
        GUnitSupport::SetDefaultUnitCode(GUnitSupport::cMillimeters);
    }
    void TearDown() override
    {
        GUnitSupport::SetDefaultUnitCode(fUnit);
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
    // Alpha with a bleed of its own and a mark offset, both 5 pt, and Zeta.
    void AddAdjusted()
    {
        Add("Zeta", "Zeta Setting", 901, {{"UserSettings", "true"}});
        Add("Alpha", "Alpha Setting", 902,
            {{"UserSettings", "true"}, {"BleedChoice", "BleedValueSet"}, {"BleedTopValue", "5"}, {"MarkOffset", "5"}});
    }
    // A Relvox shown under a name given in UTF-8, on a package all such
    // Relvoxes share, in a cache folder of its own.
    void AddNamed(const std::string& inName, const std::string& inSetting)
    {
        if (fShared.IsEmpty())
            fShared = MakePackage(fFolder, "shared",
                                  {{"PrinterFiles/x.joboptions", "<< /A >>"},
                                   {"Project/Project.prefs", ProjectPrefs({{"UserSettings", "true"}})}});
        GPPActorInfo info;
        info.fApplicationPath = GPPRegistry::GetCacheFolder() / GPathName("812/app.exe");
        info.fContextFilePath = GPPRegistry::GetCacheFolder() / GPathName("Settings") /
                                GPathName((inName + "-id").c_str()) / GPathName("Relvox.zip");
        GFileSystem::CreateFolder(info.fContextFilePath.GetBranch());
        GFileSystem::CopyAndRenameFile(fShared, info.fContextFilePath, true, false);
        info.fPDFSettings = GStringTestSupport::UTF8(inSetting);
        info.fRelvoxName = GString(inName.c_str());
        info.fIsPlugin = true;
        GPPRegistry().AddActor(GString(inName.c_str()), info);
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
    GPathName fShared;
    GDQPUDialogOptions fOptions;
    std::unique_ptr<RecordingAction> fAction;
    GUnitSupport::Unit fUnit = GUnitSupport::cPoints;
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
        EXPECT_TRUE(QTest::qWaitFor([&] { return spreads->isVisible(); }, GTestSupport::cChildDeadlineMilliseconds));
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
        QTest::keyPress(inDialog->windowHandle(), Qt::Key_Alt, Qt::AltModifier);
        EXPECT_EQ("Remove", ok->text().toStdString());
        // Alpha leaves the list; the dialog stays open.
        QTest::mouseClick(ok, Qt::LeftButton, Qt::AltModifier, QPoint(5, 5));
        QComboBox* list = Child<QComboBox>(inDialog, "mPDFSettings");
        EXPECT_EQ(1, list->count());
        EXPECT_EQ("Zeta", list->itemData(0).toString().toStdString());
        EXPECT_TRUE(inDialog->isVisible());
        QTest::keyRelease(inDialog->windowHandle(), Qt::Key_Alt, Qt::NoModifier);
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

// ---- The user's keys, through the dialog's window ----------------------------

const double cNone = std::numeric_limits<double>::quiet_NaN();
const double cThreeMillimetres = 3 * 72 / 25.4;

// One thing the user does: keys typed (capitals with Shift held), one key
// with the modifier keys held for it, a key held down, or the keyboard taken
// by another window and given back.
struct Step {
    enum Kind { cType, cKey, cHold, cLeave, cComeBack };
    Kind fKind;
    std::string fText;
    Qt::Key fKey;
    Qt::KeyboardModifiers fModifiers;
};

Step Type(const char* inText)
{
    return {Step::cType, inText, Qt::Key_unknown, Qt::NoModifier};
}
Step Key(Qt::Key inKey, Qt::KeyboardModifiers inModifiers = Qt::NoModifier)
{
    return {Step::cKey, std::string(), inKey, inModifiers};
}
Step Hold(Qt::Key inKey, Qt::KeyboardModifiers inModifiers)
{
    return {Step::cHold, std::string(), inKey, inModifiers};
}
Step Leave()
{
    return {Step::cLeave, std::string(), Qt::Key_unknown, Qt::NoModifier};
}
Step ComeBack()
{
    return {Step::cComeBack, std::string(), Qt::Key_unknown, Qt::NoModifier};
}

// How the user ends: Return, a click on OK, or a click on OK with Alt held.
enum Finish { cReturn, cClickOK, cAltClickOK };

void TypeInto(QWindow* inWindow, const std::string& inText)
{
    GTestSupport::TypeThroughWindow(inWindow, QString::fromStdString(inText));
}

// The dialog's focus control (the one the keys go to while the dialog has
// the keyboard) by its object name, or its class when it has none.
std::string FocusOf(QWidget* inDialog)
{
    QWidget* focus = inDialog->focusWidget();
    if (focus == nullptr)
        return "none";
    return focus->objectName().isEmpty() ? focus->metaObject()->className() : focus->objectName().toStdString();
}

void Perform(QWidget* inDialog, QWidget* inOtherWindow, const Step& inStep)
{
    QWindow* window = inDialog->windowHandle();
    switch (inStep.fKind) {
    case Step::cType:
        TypeInto(window, inStep.fText);
        break;
    case Step::cKey:
        QTest::keyClick(window, inStep.fKey, inStep.fModifiers);
        break;
    case Step::cHold:
        QTest::keyPress(window, inStep.fKey, inStep.fModifiers);
        break;
    case Step::cLeave:
        inOtherWindow->show();
        inOtherWindow->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(inOtherWindow));
        break;
    case Step::cComeBack:
        inDialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(inDialog));
        break;
    }
}

// Ends the dialog as the user chose to.
void End(QWidget* inDialog, Finish inFinish)
{
    if (inFinish == cReturn)
        QTest::keyClick(inDialog->windowHandle(), Qt::Key_Return);
    else
        QTest::mouseClick(inDialog->findChild<QDialogButtonBox*>("mButtons")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton, inFinish == cAltClickOK ? Qt::AltModifier : Qt::NoModifier, QPoint(5, 5));
}

// A dialog still open after the user's end is cancelled with a click.
bool CancelWhenOpen(QWidget* inDialog)
{
    if (!inDialog->isVisible())
        return false;
    QTest::mouseClick(inDialog->findChild<QDialogButtonBox*>("mButtons")->button(QDialogButtonBox::Cancel),
                      Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    return true;
}

// Alpha (a bleed of its own, 5 pt, and an offset of 5 pt) is chosen first;
// the options are open. Starting in the range text, "Range:" is chosen first.
struct KeyCase {
    const char* fName;
    const char* fStart;  // the control that has the focus first
    std::vector<Step> fSteps;
    const char* fFocusPath;  // the focus controls in turn, the start first
    const char* fField;      // a control, and the text it shows after the steps
    const char* fText;
    Finish fFinish;
    const char* fSent;   // the Relvox of the request sent; null: the dialog stays open
    const char* fRange;  // the page range sent; null: all pages
    double fBleed;       // the bleed sent; cNone: not looked at
    int fListed;         // the Relvoxes listed at the end
};

void PrintTo(const KeyCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.fName;
}

std::vector<Step> Tabs(int inCount)
{
    return std::vector<Step>(size_t(inCount), Key(Qt::Key_Tab));
}

// One row to a case.
// clang-format off
const KeyCase cKeyCases[] = {
    {"ShiftTabFromTheRange", "mRangeText", {Type("2"), Key(Qt::Key_Backtab, Qt::ShiftModifier)},
     "mRangeText mPageRange", "mRangeText", "2", cReturn, "Alpha", "2", cNone, 2},
    {"DigitsTypedWithShift", "mRangeText",
     {Key(Qt::Key_1, Qt::ShiftModifier), Type("-"), Key(Qt::Key_3, Qt::ShiftModifier)}, "mRangeText", "mRangeText",
     "1-3", cReturn, "Alpha", "1-3", cNone, 2},
    {"UpThenTyping", "mRangeText", {Type("1-"), Key(Qt::Key_Up), Type("4")}, "mRangeText", "mRangeText", "1-4",
     cReturn, "Alpha", "1-4", cNone, 2},
    {"BleedInCapitals", "mBleedAmount", {Key(Qt::Key_A, Qt::ControlModifier), Type("3 MM")}, "mBleedAmount",
     "mBleedAmount", "3 MM", cReturn, "Alpha", nullptr, cThreeMillimetres, 2},
    {"AltHeldWhileAnotherWindowHasTheKeys", "mPDFSettings", {Hold(Qt::Key_Alt, Qt::AltModifier), Leave(), ComeBack()},
     "mPDFSettings", "mOK", "OK", cReturn, "Alpha", nullptr, cNone, 2},
    {"AltLetGoUnheard", "mPDFSettings", {Hold(Qt::Key_Alt, Qt::AltModifier)}, "mPDFSettings", "mOK", "Remove", cReturn,
     "Alpha", nullptr, cNone, 2},
    {"AltHeldInTheRangeRemoves", "mRangeText", {Type("2"), Hold(Qt::Key_Alt, Qt::AltModifier)}, "mRangeText", "mOK",
     "Remove", cAltClickOK, nullptr, nullptr, cNone, 1},
    {"TabFollowsThePanelsRows", "mAllMarks", Tabs(12),
     "mAllMarks mCrop mBleedMarks mRegistration mColorBars mPageInfo mWeight mOffset mBleed mBleedAmount "
     "mUseDocumentBleed mSlugArea mPrintSpreads",
     "mOK", "OK", cReturn, "Alpha", nullptr, 5, 2},
};
// clang-format on

class DialogKeys : public DialogTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(DialogKeys, FocusTextAndRequest)
{
    const KeyCase& row = GetParam();
    AddAdjusted();
    QWidget otherWindow;
    otherWindow.setWindowTitle(QStringLiteral("Another window"));
    otherWindow.resize(200, 100);
    std::string path, field;
    int listed = -1;
    bool stayedOpen = false;
    Run([&](QWidget* inDialog) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(inDialog));
        Click(Child<GQUICollapsibleFrame>(inDialog, "mOptionsPane")->GetButton());
        if (std::string(row.fStart) == "mRangeText")
            Click(Child<QRadioButton>(inDialog, "mPageRange"));
        Child<QWidget>(inDialog, row.fStart)->setFocus(Qt::OtherFocusReason);
        path = FocusOf(inDialog);
        for (const Step& step : row.fSteps) {
            Perform(inDialog, &otherWindow, step);
            const std::string focus = FocusOf(inDialog);
            if (path.size() < focus.size() || path.compare(path.size() - focus.size(), focus.size(), focus) != 0)
                path += " " + focus;
        }
        field = Child<QWidget>(inDialog, row.fField)->property("text").toString().toStdString();
        UiTest::SavePicture(inDialog, QStringLiteral("plugin-export-dialog-keys-") + row.fName);
        End(inDialog, row.fFinish);
        listed = Child<QComboBox>(inDialog, "mPDFSettings")->count();
        stayedOpen = CancelWhenOpen(inDialog);
    });
    EXPECT_EQ(row.fFocusPath, path);
    EXPECT_EQ(row.fText, field);
    EXPECT_EQ(row.fListed, listed);
    if (row.fSent == nullptr) {
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(nullptr, fAction->fSent.Get());
        return;
    }
    EXPECT_FALSE(stayedOpen);
    ASSERT_NE(nullptr, fAction->fSent.Get());
    const GDKTSaveAsProperties& sent = *fAction->fSent;
    EXPECT_EQ(row.fSent, GTestSupport::Utf8Of(sent.GetRelvoxName()));
    EXPECT_EQ(row.fRange != nullptr, sent.IsPageRangeSet());
    if (row.fRange != nullptr) {
        EXPECT_EQ(row.fRange, GTestSupport::Utf8Of(sent.GetPageRange()));
    }
    if (!std::isnan(row.fBleed)) {
        EXPECT_NEAR(row.fBleed, sent.GetSettings().GetBleedTopValue(), 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, DialogKeys, testing::ValuesIn(cKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& inInfo) { return std::string(inInfo.param.fName); });

// ---- Amounts typed into the bleed and the mark offset ----------------------------

// Alpha's bleed and offset are 5 pt before; the text typed replaces the box's.
// Millimetres are the user's unit.
struct AmountCase {
    const char* fName;
    const char* fBox;
    const char* fText;
    Finish fFinish;
    double fSent;         // the amount the request carries in points; cNone: the dialog stays open
    const char* fReason;  // what the user reads after the box and the text, when the dialog stays
};

void PrintTo(const AmountCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.fBox << " \"" << inCase.fText << "\"";
}

const char* const cNotAnAmount = "Type a number, followed by one of the units pt, p, in, cm or mm.";
const char* const cBelowZero = "An amount cannot be below 0.";
const char* const cAboveLargest = "The largest amount is 152.4 mm.";

const AmountCase cAmountCases[] = {
    {"NegativeBleed", "mBleedAmount", "-3 mm", cReturn, cNone, cBelowZero},
    {"BleedOverSixInches", "mBleedAmount", "7 in", cReturn, cNone, cAboveLargest},
    {"BleedWithAnUnfinishedUnit", "mBleedAmount", "3 m", cReturn, cNone, cNotAnAmount},
    {"BleedWithAnUnfinishedUnitThenOK", "mBleedAmount", "3 m", cClickOK, cNone, cNotAnAmount},
    {"BleedOfTwentyDigits", "mBleedAmount", "99999999999999999999", cClickOK, cNone, cAboveLargest},
    {"NoBleed", "mBleedAmount", "0 mm", cReturn, 0, nullptr},
    {"BleedOfSixInches", "mBleedAmount", "6 in", cClickOK, 432, nullptr},
    // The largest amount as the refusal names it, read a hair above 432 pt.
    {"BleedOfTheLargestInMillimetres", "mBleedAmount", "152.4 mm", cReturn, 432, nullptr},
    {"BleedOfThreeMillimetres", "mBleedAmount", "3 mm", cReturn, cThreeMillimetres, nullptr},
    {"NegativeOffset", "mOffset", "-3 mm", cClickOK, cNone, cBelowZero},
    {"NegativeOffsetByReturn", "mOffset", "-1 mm", cReturn, cNone, cBelowZero},
    {"NoOffset", "mOffset", "0 mm", cReturn, 0, nullptr},
    {"NoOffsetWithoutUnit", "mOffset", "0", cClickOK, 0, nullptr},
    {"NoOffsetWithAFraction", "mOffset", "0.0", cReturn, 0, nullptr},
    {"NoOffsetInPoints", "mOffset", "0 pt", cClickOK, 0, nullptr},
    {"OffsetOverSixInches", "mOffset", "7 in", cReturn, cNone, cAboveLargest},
    {"OffsetWithAnUnfinishedUnit", "mOffset", "3 m", cClickOK, cNone, cNotAnAmount},
    {"OffsetOfSixInches", "mOffset", "6 in", cReturn, 432, nullptr},
    {"OffsetOfTheLargestInMillimetres", "mOffset", "152.4 mm", cClickOK, 432, nullptr},
    {"OffsetJustOverTheLargest", "mOffset", "152.41 mm", cClickOK, cNone, cAboveLargest},
    {"OffsetOfThreeMillimetres", "mOffset", "3 mm", cClickOK, cThreeMillimetres, nullptr},
};

class DialogAmounts : public DialogTest, public testing::WithParamInterface<AmountCase> {};

// An amount the box takes is sent; one it does not stays in the box as
// typed, the focus on it, and the user is told which box and why.
TEST_P(DialogAmounts, TakenOrKeptAsTypedAndTold)
{
    const AmountCase& row = GetParam();
    AddAdjusted();
    bool stayedOpen = false;
    std::string focus, shown;
    Run([&](QWidget* inDialog) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(inDialog));
        Click(Child<GQUICollapsibleFrame>(inDialog, "mOptionsPane")->GetButton());
        QWidget* box = Child<QWidget>(inDialog, row.fBox);
        box->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(inDialog->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        TypeInto(inDialog->windowHandle(), row.fText);
        End(inDialog, row.fFinish);
        focus = FocusOf(inDialog);
        shown = box->property("text").toString().toStdString();
        if (inDialog->isVisible())
            UiTest::SavePicture(inDialog, QStringLiteral("plugin-export-dialog-amount-") + row.fName);
        stayedOpen = CancelWhenOpen(inDialog);
    });
    if (std::isnan(row.fSent)) {
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(nullptr, fAction->fSent.Get());
        EXPECT_EQ(row.fBox, focus);
        EXPECT_EQ(row.fText, shown);
        const std::string name = std::string(row.fBox) == "mOffset" ? "Offset" : "Bleed";
        EXPECT_EQ(std::vector<std::string>{"Export as Kalvered PDF error|The " + name + " amount \"" + row.fText +
                                           "\" cannot be used. " + row.fReason},
                  sErrors);
        return;
    }
    EXPECT_FALSE(stayedOpen);
    ASSERT_NE(nullptr, fAction->fSent.Get());
    const GPluginSettings& sent = fAction->fSent->GetSettings();
    const double amount = std::string(row.fBox) == "mOffset" ? sent.GetMarkOffset() : sent.GetBleedTopValue();
    EXPECT_NEAR(row.fSent, amount, 1e-3);
    EXPECT_LE(amount, GDUXAmountSpinBox::cLargestAmount);  // never past what the host takes
}

INSTANTIATE_TEST_SUITE_P(Amounts, DialogAmounts, testing::ValuesIn(cAmountCases),
                         [](const testing::TestParamInfo<AmountCase>& inInfo) {
                             return std::string(inInfo.param.fName);
                         });

// ---- The list ------------------------------------------------------------------------

TEST_F(DialogTest, TheListIsSortedAsPeopleRead)
{
    for (const char* name : {"Zeta", "proof", "\xC3\x89preuve", "Demo", "alpha"})
        AddNamed(std::string("R ") + name, name);
    QStringList shown;
    Run([&](QWidget* inDialog) {
        shown = UiTest::ComboItems(*Child<QComboBox>(inDialog, "mPDFSettings"));
        Click(Child<QDialogButtonBox>(inDialog, "mButtons")->button(QDialogButtonBox::Cancel));
    });
    EXPECT_EQ("alpha, Demo, \xC3\x89preuve, proof, Zeta", shown.join(QStringLiteral(", ")).toStdString());
}

TEST_F(DialogTest, ALongNameIsShortenedAndWholeInItsTip)
{
    std::string longName = "Proof";
    while (longName.size() < 140)
        longName += " on coated stock, FOGRA39, 300 lpi";
    AddNamed("Long", longName);
    AddNamed("Short", "Brochure");
    Run([&](QWidget* inDialog) {
        QComboBox* list = Child<QComboBox>(inDialog, "mPDFSettings");
        const QString whole = QString::fromStdString(longName);
        const int item = list->findData(QStringLiteral("Long"));
        ASSERT_GE(item, 0);
        list->setCurrentIndex(item);
        EXPECT_LT(list->itemText(item).size(), whole.size());
        EXPECT_EQ(whole, list->itemData(item, Qt::ToolTipRole).toString());
        EXPECT_EQ(whole, list->toolTip());
        EXPECT_EQ("Brochure", list->itemText(list->findData(QStringLiteral("Short"))).toStdString());
        const QRect screen = inDialog->screen()->availableGeometry();
        EXPECT_LE(inDialog->frameGeometry().width(), screen.width());
        UiTest::SavePicture(inDialog, QStringLiteral("plugin-export-dialog-long-name"));
        Click(Child<GQUICollapsibleFrame>(inDialog, "mOptionsPane")->GetButton());
        EXPECT_TRUE(QTest::qWaitFor([&] { return Child<QWidget>(inDialog, "mPrintSpreads")->isVisible(); },
                                    GTestSupport::cChildDeadlineMilliseconds));
        EXPECT_LE(inDialog->frameGeometry().width(), screen.width());
        UiTest::SavePicture(inDialog, QStringLiteral("plugin-export-dialog-long-name-options"));
        Click(Child<QDialogButtonBox>(inDialog, "mButtons")->button(QDialogButtonBox::Cancel));
    });
}

// The registry file, as the layer keeps it on Linux.
std::string RegistryFile()
{
    GPathName path;
    GPPRegistry::GetPathName(path);
    return HostOf(path);
}

TEST_F(DialogTest, AnOpeningReadsTheRegistryOnceForItsList)
{
    for (int i = 0; i < 12; ++i)
        AddNamed("R" + std::to_string(i), "Setting " + std::to_string(i));
    SetIncludeFilePackageChecked(GString("R5-id"), true);
    GTestSupport::FileOpenings openings(RegistryFile());
    Run([](QWidget* inDialog) {
        Click(Child<QDialogButtonBox>(inDialog, "mButtons")->button(QDialogButtonBox::Cancel));
    });
    // The list with its names and cache ids, and the chosen Relvox's package
    // for the request; closing uses the list read.
    EXPECT_EQ(2, openings.Count());
    EXPECT_TRUE(HasIncludeFilePackageChecked(GString("R5-id")));
}

// ---- A registry that cannot be read ------------------------------------------------

struct UnreadableCase {
    const char* fName;
    bool fLinkToItself;  // true: the file is a link to itself; false: another writer holds it
};

void PrintTo(const UnreadableCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.fName;
}

class DialogUnreadableRegistry : public DialogTest, public testing::WithParamInterface<UnreadableCase> {};

TEST_P(DialogUnreadableRegistry, TheUserIsToldAndTheChoicesStay)
{
    AddUsual();
    const GString alpha = CacheID("Alpha");
    SetIncludeFilePackageChecked(alpha, true);
    SetLastSelectedPDFSetting(GString("Zeta"));
    const std::string file = RegistryFile();
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (GetParam().fLinkToItself) {
        // A link to itself: the link is there, but its name leads to no file
        // that could be opened.
        std::filesystem::remove(file);
        std::filesystem::create_symlink(std::filesystem::path(file).filename(), file);
    } else {
        // Held by another writer that lets nobody read it meanwhile.
        GPathName path;
        GPPRegistry::GetPathName(path);
        holder = CreateFileW(reinterpret_cast<LPCWSTR>(GTestSupport::ApiOf(path).c_str()), GENERIC_READ | GENERIC_WRITE,
                             0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    }
    Run([](QWidget* inDialog) {
        EXPECT_EQ(0, Child<QComboBox>(inDialog, "mPDFSettings")->count());
        EXPECT_EQ("No PDF Settings found", Child<QLabel>(inDialog, "mMessage")->text().toStdString());
        EXPECT_FALSE(OK(inDialog)->isEnabled());
        UiTest::SavePicture(inDialog, QStringLiteral("plugin-export-dialog-unreadable-registry"));
        Click(Child<QDialogButtonBox>(inDialog, "mButtons")->button(QDialogButtonBox::Cancel));
    });
    if (holder != INVALID_HANDLE_VALUE)
        CloseHandle(holder);
    else
        std::filesystem::remove(file);
    ASSERT_EQ(1u, sErrors.size());
    EXPECT_EQ(0u, sErrors[0].find("Export as Kalvered PDF Error|Unable to read the list of Relvoxes: ")) << sErrors[0];
    EXPECT_NE(std::string::npos, sErrors[0].find("OrlavexPrinterProcessor.prefs")) << sErrors[0];
    // Nothing is known of Relvoxes that have gone, nor of the user's choice:
    // the package choices and the chosen Relvox stay.
    EXPECT_TRUE(HasIncludeFilePackageChecked(alpha));
    GString last;
    GetLastSelectedPDFSetting(last);
    EXPECT_EQ("Zeta", GTestSupport::Utf8Of(last));
}

INSTANTIATE_TEST_SUITE_P(Causes, DialogUnreadableRegistry,
                         testing::Values(UnreadableCase{"LinkToItself", true}, UnreadableCase{"HeldByAWriter", false}),
                         [](const testing::TestParamInfo<UnreadableCase>& inInfo) {
                             return std::string(inInfo.param.fName);
                         });

// ---- A preference file that could not be read -------------------------------------

// The plug-in's preference file kept the user's choices (Zeta, and Alpha's
// package checked, against its default), but its read failed when the
// plug-in started (here memory ran out). The dialog shows the first Relvox
// and the package's default for want of them; the file is readable again
// when the preferences are next written, which keeps what the file holds
// under the values set since. What the dialog only showed replaces nothing;
// what the user chose does.
struct UnreadPrefsCase {
    const char* fName;
    bool fUserChoosesBeta;  // false: the dialog is cancelled as it came
    const char* fLastSelected;  // in the file afterwards
};

class DialogUnreadPreferences : public DialogTest, public testing::WithParamInterface<UnreadPrefsCase> {};

TEST_P(DialogUnreadPreferences, WhatTheDialogOnlyShowedReplacesNoSavedChoice)
{
    AddUsual();
    Add("Beta", "Beta Setting", 903, {{"UserSettings", "true"}, {"IncludeFilePackage", "false"}});
    const GString alpha = CacheID("Alpha");
    const GPathName file = GTestSupport::PathOf(fFolder + "/DravikPlugins.pref");
    {
        GPrefFileModule saved(file, GUnicodeEncoding::GetInstance());
        saved.Set(GBuffer("DQPluginUI"), GBuffer("LastSelectedPDFSetting"), GString("Zeta"));
        saved.Set(alpha.GetBuffer(GUTF8Encoding::GetInstance()), GBuffer("IncludeFilePackageChecked"), GString("true"));
        saved.FlushPrefs();
    }
    Win32Shim::FailCall("ReadFile", 1, ERROR_NOT_ENOUGH_MEMORY);
    GPrefFileModule* module = new GPrefFileModule(file, GUnicodeEncoding::GetInstance());
    EXPECT_TRUE(Win32Shim::HasFailedCall());
    Win32Shim::EndCallFaults();
    GPreferences::SetPrefModule(-3, module, true);

    const bool choose = GetParam().fUserChoosesBeta;
    Run([choose](QWidget* inDialog) {
        QComboBox* list = Child<QComboBox>(inDialog, "mPDFSettings");
        EXPECT_EQ("Alpha", list->currentData().toString().toStdString());
        EXPECT_FALSE(Child<QCheckBox>(inDialog, "mIncludeFilePackage")->isChecked());  // Alpha's default
        if (choose) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(inDialog));
            list->setFocus(Qt::OtherFocusReason);
            EXPECT_EQ(list, inDialog->focusWidget());
            QTest::keyClick(inDialog->windowHandle(), Qt::Key_Down);
            EXPECT_EQ("Beta", list->currentData().toString().toStdString());
        }
        Click(Child<QDialogButtonBox>(inDialog, "mButtons")->button(QDialogButtonBox::Cancel));
    });
    module->FlushPrefs();

    const GPrefFileModule reread(file, GUnicodeEncoding::GetInstance());
    EXPECT_EQ(GetParam().fLastSelected,
              GTestSupport::Utf8Of(reread.Get(GBuffer("DQPluginUI"), GBuffer("LastSelectedPDFSetting"))));
    EXPECT_EQ("true", GTestSupport::Utf8Of(reread.Get(alpha.GetBuffer(GUTF8Encoding::GetInstance()),
                                                      GBuffer("IncludeFilePackageChecked"))));
}

INSTANTIATE_TEST_SUITE_P(Ends, DialogUnreadPreferences,
                         testing::Values(UnreadPrefsCase{"Cancelled", false, "Zeta"},
                                         UnreadPrefsCase{"UserChoosesAnother", true, "Beta"}),
                         [](const testing::TestParamInfo<UnreadPrefsCase>& inInfo) {
                             return std::string(inInfo.param.fName);
                         });

}  // namespace

}  // namespace GDQPUSaveAsKalveredPDFDialogTests
