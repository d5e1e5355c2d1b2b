// Page-adjustment settings over a preference module: defaults of an empty
// module, the exact text forms read and written, and the comparison.
#include <gtest/gtest.h>

#include "core/GASCIIEncoding.h"
#include "core/GBasicFrameworkCoreLayer.h"
#include "io/GPrefMemoryModule.h"
#include "plugin/GPluginSettings.h"
#include "tests/support/BufferText.h"

namespace {

// The settings work on a preference module in memory. Stored and Store reach the same module
// directly, so reading and writing are each tested without relying on the other.
class PluginSettings : public testing::Test {
protected:
    // Gives the raw text under the key, before any getter interprets it.
    std::string Stored(const char* inKey) const
    {
        GBuffer bytes;
        fModule.Get(GBuffer("PluginSettings"), GBuffer(inKey)).GetBuffer(bytes, GASCIIEncoding::GetInstance());
        return GTestSupport::StringOf(bytes);
    }
    // Goes round the setters, so a test can store texts that they would not write, such as a wrong
    // case or a trailing space.
    void Store(const char* inKey, const char* inText)
    {
        fModule.Set(GBuffer("PluginSettings"), GBuffer(inKey), GString(inText));
    }

    GBasicFrameworkCoreLayer fCore;
    GPrefMemoryModule fModule;
    // Declared after the module it points to, so it is built later and destroyed earlier.
    GPluginSettings fSettings{&fModule};
};

TEST_F(PluginSettings, AnEmptyModuleReadsAsTheDefaults)
{
    EXPECT_EQ(0, fSettings.GetBleedChoice());
    EXPECT_EQ(0.0, fSettings.GetBleedTopValue());
    EXPECT_EQ(0.0, fSettings.GetBleedBottomValue());
    EXPECT_EQ(0.0, fSettings.GetBleedInsideValue());
    EXPECT_EQ(0.0, fSettings.GetBleedOutsideValue());
    EXPECT_EQ(0.0, fSettings.GetMarkOffset());
    for (bool value : {fSettings.GetBleedSlugArea(), fSettings.GetPrintSpreads(), fSettings.GetPrinterMarks(),
                       fSettings.GetTrim(), fSettings.GetBleedMarks(), fSettings.GetPrinterRegistration(),
                       fSettings.GetColorBars(), fSettings.GetPageInfo(), fSettings.GetUserSettings(),
                       fSettings.GetIncludeFilePackage()})
        EXPECT_FALSE(value);
    // The weight is the exception among the defaults: an empty module gives 1, not 0.
    EXPECT_EQ(1, fSettings.GetMarkWeight());
}

TEST_F(PluginSettings, ChoicesAndBoolsReadOnlyTheirExactTexts)
{
    // The comparison is exact: another case, a trailing space or the number itself all fall back
    // to 0, the value of BleedNotSet.
    const struct {
        const char* Text;
        int32_t Choice;
    } choices[] = {{"BleedValueSet", 1}, {"BleedUseDocSettingsSet", 2}, {"BleedNotSet", 0}, {"bleedvalueset", 0},
                   {"BleedValueSet ", 0}, {"1", 0}};
    for (const auto& c : choices) {
        Store("BleedChoice", c.Text);
        EXPECT_EQ(c.Choice, fSettings.GetBleedChoice()) << c.Text;
    }
    // Unknown and empty texts fall back to 1, the same weight as MarkWeight025, and not to 0.
    const struct {
        const char* Text;
        int32_t Weight;
    } weights[] = {{"MarkWeight0125", 0}, {"MarkWeight025", 1}, {"MarkWeight050", 2}, {"markweight050", 1}, {"", 1}};
    for (const auto& c : weights) {
        Store("MarkWeight", c.Text);
        EXPECT_EQ(c.Weight, fSettings.GetMarkWeight()) << c.Text;
    }
    // Only the exact text "true" is true; everything else in the table, "1" included, reads as
    // false.
    const struct {
        const char* Text;
        bool Value;
    } bools[] = {{"true", true}, {"true ", false}, {"True", false}, {"1", false}, {"false", false}};
    for (const auto& c : bools) {
        Store("Trim", c.Text);
        EXPECT_EQ(c.Value, fSettings.GetTrim()) << c.Text;
    }
}

TEST_F(PluginSettings, SettersWriteTheTextForms)
{
    // A choice outside the known ones is stored as BleedNotSet, and a weight outside the known
    // ones, 7 below, as the default MarkWeight025.
    fSettings.SetBleedChoice(-1);
    EXPECT_EQ("BleedNotSet", Stored("BleedChoice"));
    fSettings.SetBleedChoice(2);
    EXPECT_EQ("BleedUseDocSettingsSet", Stored("BleedChoice"));
    fSettings.SetMarkWeight(7);
    EXPECT_EQ("MarkWeight025", Stored("MarkWeight"));
    fSettings.SetMarkWeight(0);
    EXPECT_EQ("MarkWeight0125", Stored("MarkWeight"));
    // 3 mm in points, with six decimals.
    fSettings.SetBleedTopValue(3 * 2.834645669291339);
    // The product is about 8.503937008, and the text keeps six decimals. Reading it back gives the
    // rounded number, not the one that was set.
    EXPECT_EQ("8.503937", Stored("BleedTopValue"));
    EXPECT_DOUBLE_EQ(8.503937, fSettings.GetBleedTopValue());
    fSettings.SetBleedMarks(true);
    // The key is "Bleed", unlike the setter's name, so a lookup under "BleedMarks" would miss the
    // value.
    EXPECT_EQ("true", Stored("Bleed"));
    fSettings.SetIncludeFilePackage(false);
    EXPECT_EQ("false", Stored("IncludeFilePackage"));
}

TEST_F(PluginSettings, ComparisonIgnoresSlugOffsetAndUnusedBleedValues)
{
    // A module of its own keeps the two settings independent; on a shared one every change would
    // show in both and they could never differ.
    GPrefMemoryModule otherModule;
    GPluginSettings other(&otherModule);
    EXPECT_TRUE(fSettings == other);

    fSettings.SetMarkOffset(5);
    fSettings.SetBleedSlugArea(true);
    EXPECT_TRUE(fSettings == other);

    // Bleed values count only when both use their own values.
    fSettings.SetBleedChoice(2);
    other.SetBleedChoice(2);
    // The top values are now 9 and 0, but with choice 2 on both sides they are not compared.
    fSettings.SetBleedTopValue(9);
    EXPECT_TRUE(fSettings == other);
    // The 9 is still stored from before, so changing both choices to 1 is enough to make the
    // difference count.
    fSettings.SetBleedChoice(1);
    other.SetBleedChoice(1);
    EXPECT_FALSE(fSettings == other);
    other.SetBleedTopValue(9);
    EXPECT_TRUE(fSettings == other);

    // Each flag is set on one side, which must break the equality, and then on the other, which
    // must restore it. The next flag therefore starts from equal settings, and a failure belongs
    // to that flag alone.
    for (void (GPluginSettings::*set)(bool) :
         {&GPluginSettings::SetPrintSpreads, &GPluginSettings::SetPrinterMarks, &GPluginSettings::SetTrim,
          &GPluginSettings::SetBleedMarks, &GPluginSettings::SetPrinterRegistration, &GPluginSettings::SetColorBars,
          &GPluginSettings::SetPageInfo, &GPluginSettings::SetUserSettings, &GPluginSettings::SetIncludeFilePackage}) {
        (fSettings.*set)(true);
        EXPECT_FALSE(fSettings == other);
        (other.*set)(true);
        EXPECT_TRUE(fSettings == other);
    }
    // The other side has no stored weight and reads as the default 1, so 2 differs from it.
    fSettings.SetMarkWeight(2);
    EXPECT_FALSE(fSettings == other);
}

}  // namespace
