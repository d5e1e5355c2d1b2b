// The page-adjustment panel with real clicks: the bleed enabling rules, the
// tri-state "all marks" box, what is read and written, and a picture.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "core/GASCIIEncoding.h"
#include "core/GUnitSupport.h"
#include "io/GPrefMemoryModule.h"
#include "plugin/GDUXPDFSettingsAdjWdt.h"
#include "plugin/GPluginSettings.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIUnitSpinBox.h"
#include "tests/support/BufferText.h"

namespace {

// Drives the panel as a user would and checks both its widgets and what it stores. A test loads
// settings into the panel with ReadSettings or clicks its boxes, then calls WriteSettings and
// looks at the result through fSettings or as raw text through Stored. SetUp builds a new panel
// for each test, and the settings live in memory, so no test sees another's values. Widgets are
// found by object name, so renaming one in the panel breaks these tests.
class PanelTest : public UiTest::LayerTest {
protected:
    void SetUp() override
    {
        UiTest::LayerTest::SetUp();
        GUnitSupport::SetDefaultUnitCode(GUnitSupport::cMillimeters);
        fPanel.reset(new GDUXPDFSettingsAdjWdt);
        fPanel->show();
    }
    // The panel is destroyed before the base class tears down the layer it was built on, the
    // reverse of SetUp.
    void TearDown() override
    {
        fPanel.reset();
        UiTest::LayerTest::TearDown();
    }
    // EXPECT_NE records a wrong name but does not stop the test, and the null pointer is still
    // returned. Callers use the result unchecked, so the name and the type must both match an
    // existing child.
    template <class T>
    T* Child(const char* inName) const
    {
        T* child = fPanel->findChild<T*>(inName);
        EXPECT_NE(nullptr, child) << inName;
        return child;
    }
    QCheckBox* Box(const char* inName) const { return Child<QCheckBox>(inName); }
    // Without a point QTest clicks the widget's centre, which in a wide box can lie beyond the
    // label, where QCheckBox ignores the click. A point near the left edge avoids that.
    void Click(const char* inName) { QTest::mouseClick(Box(inName), Qt::LeftButton, {}, QPoint(5, 5)); }
    // Reads the module directly instead of using the getters of GPluginSettings, so the test sees
    // the stored spelling, such as "BleedNotSet", and not a converted value.
    std::string Stored(const char* inKey) const
    {
        GBuffer bytes;
        fModule.Get(GBuffer("PluginSettings"), GBuffer(inKey)).GetBuffer(bytes, GASCIIEncoding::GetInstance());
        return GTestSupport::StringOf(bytes);
    }

    GPrefMemoryModule fModule;
    // Keeps a pointer to fModule, so it must stay declared after it: members are built in this
    // order and destroyed in reverse.
    GPluginSettings fSettings{&fModule};
    std::unique_ptr<GDUXPDFSettingsAdjWdt> fPanel;
};

TEST_F(PanelTest, BleedChoicesDriveTheEnabling)
{
    // Built: bleed off, so the document bleed and the amount are disabled.
    EXPECT_FALSE(Box("mUseDocumentBleed")->isEnabled());
    EXPECT_FALSE(Child<GQUIUnitSpinBox>("mBleedAmount")->isEnabled());

    // Choice 2 is bleed taken from the document: both boxes are checked, and the amount stays
    // disabled because the document supplies it.
    fSettings.SetBleedChoice(2);
    fPanel->ReadSettings(fSettings);
    EXPECT_TRUE(Box("mBleed")->isChecked());
    EXPECT_TRUE(Box("mUseDocumentBleed")->isChecked());
    EXPECT_TRUE(Box("mUseDocumentBleed")->isEnabled());
    EXPECT_FALSE(Child<GQUIUnitSpinBox>("mBleedAmount")->isEnabled());

    // Unchecks the document bleed while bleed stays on, which leaves the panel's own amount as the
    // source and so enables it.
    Click("mUseDocumentBleed");
    EXPECT_TRUE(Child<GQUIUnitSpinBox>("mBleedAmount")->isEnabled());
    fPanel->WriteSettings(fSettings);
    EXPECT_EQ("BleedValueSet", Stored("BleedChoice"));

    Click("mBleed");
    EXPECT_FALSE(Box("mUseDocumentBleed")->isEnabled());
    EXPECT_FALSE(Child<GQUIUnitSpinBox>("mBleedAmount")->isEnabled());
    fPanel->WriteSettings(fSettings);
    EXPECT_EQ("BleedNotSet", Stored("BleedChoice"));
}

TEST_F(PanelTest, TheMarksMakeAllMarksPartialThenChecked)
{
    QCheckBox* all = Box("mAllMarks");
    Click("mCrop");
    Click("mColorBars");
    EXPECT_EQ(Qt::PartiallyChecked, all->checkState());
    fPanel->WriteSettings(fSettings);
    EXPECT_EQ("true", Stored("PrinterMarks"));  // a partial box counts as checked

    Click("mBleedMarks");
    Click("mRegistration");
    Click("mPageInfo");
    EXPECT_EQ(Qt::Checked, all->checkState());
    // Qt makes a box tristate when it is set to partially checked, and user clicks would then
    // cycle through that state too. It must be off again here so that a click only switches
    // between checked and unchecked.
    EXPECT_FALSE(all->isTristate());

    // Unchecking all marks clears every mark.
    Click("mAllMarks");
    for (const char* name : {"mCrop", "mColorBars", "mBleedMarks", "mRegistration", "mPageInfo"})
        EXPECT_FALSE(Box(name)->isChecked()) << name;
    EXPECT_EQ(Qt::Unchecked, all->checkState());
}

TEST_F(PanelTest, HiddenBleedMarksDoNotCount)
{
    fPanel->SetBleedMarkVisible(false);
    QCheckBox* all = Box("mAllMarks");
    const char* const visible[] = {"mCrop", "mColorBars", "mRegistration", "mPageInfo"};
    // The visible marks alone make all marks checked, then unchecked.
    for (const char* name : visible)
        Click(name);
    EXPECT_EQ(Qt::Checked, all->checkState());
    for (const char* name : visible)
        Click(name);
    EXPECT_EQ(Qt::Unchecked, all->checkState());

    // Checking all marks checks the visible ones and leaves the hidden one.
    Click("mAllMarks");
    for (const char* name : visible)
        EXPECT_TRUE(Box(name)->isChecked()) << name;
    EXPECT_FALSE(Box("mBleedMarks")->isChecked());
    fPanel->WriteSettings(fSettings);
    EXPECT_FALSE(fSettings.GetBleedMarks());
}

TEST_F(PanelTest, VisibilityFunctionsHideTheirParts)
{
    fPanel->SetSlugAreaVisible(false);
    fPanel->SetPrintSpreadsVisible(false);
    fPanel->SetMarkWeightVisible(false);
    // isHidden tells whether the widget itself was hidden, whereas isVisible also depends on its
    // parents.
    EXPECT_TRUE(Box("mSlugArea")->isHidden());
    EXPECT_TRUE(Box("mPrintSpreads")->isHidden());
    EXPECT_TRUE(Child<QLabel>("mWeightLabel")->isHidden());
    EXPECT_TRUE(Child<QComboBox>("mWeight")->isHidden());
}

TEST_F(PanelTest, WritesOneAmountToAllFourBleedKeysAndTheWeightData)
{
    fSettings.SetBleedChoice(1);
    fSettings.SetBleedTopValue(72.0);
    fSettings.SetMarkWeight(2);
    fSettings.SetMarkOffset(6.0);
    fPanel->ReadSettings(fSettings);
    EXPECT_EQ(2, Child<QComboBox>("mWeight")->currentIndex());

    GQUIUnitSpinBox* amount = Child<GQUIUnitSpinBox>("mBleedAmount");
    QLineEdit* edit = amount->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, "3mm");
    QTest::keyClick(edit, Qt::Key_Return);

    // Writing to an empty module proves that the values come from the panel and are not left over
    // from fSettings.
    GPrefMemoryModule out;
    GPluginSettings written(&out);
    fPanel->WriteSettings(written);
    // Settings hold points, 72 to the inch of 25.4 mm, so 3 mm is about 8.504.
    const double points = 3.0 * 72.0 / 25.4;
    EXPECT_NEAR(points, written.GetBleedTopValue(), 1e-3);
    EXPECT_NEAR(points, written.GetBleedBottomValue(), 1e-3);
    EXPECT_NEAR(points, written.GetBleedInsideValue(), 1e-3);
    EXPECT_NEAR(points, written.GetBleedOutsideValue(), 1e-3);
    EXPECT_EQ(1, written.GetBleedChoice());
    EXPECT_EQ(2, written.GetMarkWeight());
    EXPECT_NEAR(6.0, written.GetMarkOffset(), 1e-3);
}

TEST_F(PanelTest, ReadThenWriteChangesOnlyBleedAmountsAndAllMarks)
{
    fSettings.SetBleedChoice(1);
    fSettings.SetBleedTopValue(9.0);
    // Differs from the top value on purpose: the panel has one amount, loaded from the top, so
    // writing replaces this 4.0 with 9.0.
    fSettings.SetBleedBottomValue(4.0);
    fSettings.SetBleedSlugArea(true);
    // Contradicts the trim mark set next. The panel derives the all-marks state from the single
    // marks, so the box becomes partial and true is written back.
    fSettings.SetPrinterMarks(false);
    fSettings.SetTrim(true);
    fSettings.SetMarkWeight(0);
    fSettings.SetMarkOffset(3.0);
    QSignalSpy changes(fPanel.get(), &GDUXPDFSettingsAdjWdt::DataChanged);
    fPanel->ReadSettings(fSettings);
    EXPECT_EQ(0, changes.count());  // nothing reported while loading
    EXPECT_EQ(Qt::PartiallyChecked, Box("mAllMarks")->checkState());

    fPanel->WriteSettings(fSettings);
    EXPECT_EQ(1, fSettings.GetBleedChoice());
    EXPECT_NEAR(9.0, fSettings.GetBleedBottomValue(), 1e-6);
    EXPECT_TRUE(fSettings.GetBleedSlugArea());
    EXPECT_TRUE(fSettings.GetPrinterMarks());  // one mark on
    EXPECT_TRUE(fSettings.GetTrim());
    EXPECT_FALSE(fSettings.GetColorBars());
    EXPECT_EQ(0, fSettings.GetMarkWeight());
    EXPECT_NEAR(3.0, fSettings.GetMarkOffset(), 1e-6);
    EXPECT_TRUE(fPanel->HasAdjustments());
}

TEST_F(PanelTest, APictureOfThePanel)
{
    fSettings.SetBleedChoice(1);
    // 8.5 points is just under 3 mm, the unit chosen in SetUp.
    fSettings.SetBleedTopValue(8.5);
    fSettings.SetTrim(true);
    fSettings.SetColorBars(true);
    fPanel->ReadSettings(fSettings);
    UiTest::SavePicture(fPanel.get(), "plugin-page-adjustment-panel");
}

}  // namespace
