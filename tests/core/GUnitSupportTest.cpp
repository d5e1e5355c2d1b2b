// Measurement units: the unit table, the default unit from the preferences,
// formatting lengths in the default unit and converting values to points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GASCIIEncoding.h"
#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GBasicSignals.h"
#include "core/GEmptyMessage.h"
#include "core/GOrlavexGeneralPrefs.h"
#include "core/GReceiver.h"
#include "core/GSignal.h"
#include "core/GUnitSupport.h"
#include "io/GPrefMemoryModule.h"
#include "io/GPreferences.h"
#include "io/GStringPool.h"
#include "io/GUnicodeEncoding.h"
#include "tests/core/GCoreTestSupport.h"
#include "tests/support/GStringTestSupport.h"

// Minimal geometry values with the accessors unit formatting reads (the
// geometry library is not linked into these tests).
template <class T>
class GSizeBase {
public:
    GSizeBase(T inWidth, T inHeight) : fWidth(inWidth), fHeight(inHeight) {}
    T GetWidth() const { return fWidth; }
    T GetHeight() const { return fHeight; }

private:
    T fWidth, fHeight;
};

template <class T>
class GRectBase {
public:
    // Both minimums come first here, then both maximums. The formatted text uses another order, so
    // a call such as (0, 72, 144, 216) means X from 0 to 144 and Y from 72 to 216.
    GRectBase(T inMinX, T inMinY, T inMaxX, T inMaxY) : fMinX(inMinX), fMinY(inMinY), fMaxX(inMaxX), fMaxY(inMaxY) {}
    T GetMinX() const { return fMinX; }
    T GetMinY() const { return fMinY; }
    T GetMaxX() const { return fMaxX; }
    T GetMaxY() const { return fMaxY; }

private:
    T fMinX, fMinY, fMaxX, fMaxY;
};

namespace {
namespace GUnitSupportTestLocal {

using GStringTestSupport::EncodingName;
using GTestSupport::AsciiOf;

// The framework with a memory module as the user's preferences (-3).
class GUnitSupportTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The framework has to be up before the preference module is installed. If this assertion
        // fails, SetUp returns at once and the test body is skipped, but TearDown still runs.
        ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
        // A new module for each test keeps a unit stored by one test from becoming the default of
        // the next.
        GPreferences::SetPrefModule(GPreferences::cUserDomain, new GPrefMemoryModule, true);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the module goes while the framework is still running.
        GPreferences::RemovePrefModule(GPreferences::cUserDomain);
        GBasicFrameworkCoreLayer::Finalize();
    }

    // Writes straight to the preferences instead of through GUnitSupport, so a test can plant
    // values that SetDefaultUnitCode has no code for, such as "yd" or an empty symbol.
    static void Store(const char* inKey, const char* inValue)
    {
        GPreferences::Set(GPreferences::cUserDomain, GOrlavexGeneralPrefs::cGroupIDGeneralPrefs, GBuffer(inKey),
                          GString(inValue));
    }
    static void StoreUnit(const char* inSymbol) { Store("Unit", inSymbol); }
};

// ---------------------------------------------------------------------------
// The unit table

TEST_F(GUnitSupportTest, TheTableHasFiveUnitsWithTheirSymbolsFactorsAndNames)
{
    struct Row {
        GUnitSupport::Unit fUnit;
        const char* fSymbol;
        double fFactor;
        const char* fName;
    };
    // The factor is the number of points in one unit. An inch is 72 points, so a centimeter is 72
    // / 2.54 and a millimeter 72 / 25.4.
    const Row rows[] = {
        {GUnitSupport::cPoints, "pt", 1.0, "Points"},
        {GUnitSupport::cPicas, "p", 12.0, "Picas"},
        {GUnitSupport::cInches, "in", 72.0, "Inches"},
        {GUnitSupport::cCentimeters, "cm", 28.346456692913385, "Centimeters"},
        {GUnitSupport::cMillimeters, "mm", 2.834645669291339, "Millimeters"},
    };
    GUnitSupport::Initialize();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fSymbol);
        const GString symbol = GUnitSupport::GetSymbolForUnitCode(row.fUnit);
        EXPECT_EQ(AsciiOf(symbol), row.fSymbol);
        EXPECT_EQ(EncodingName(symbol), "ASCIIEncoding");
        // Compared without tolerance: a factor that differs in its last bit fails.
        EXPECT_EQ(GUnitSupport::GetFactorForUnitCode(row.fUnit), row.fFactor);
        // The name's ID is the first name ID plus the unit code, so the names must lie in the
        // string pool in the order of the codes.
        EXPECT_EQ(AsciiOf(GStringPool::GetString(GUnitSupport::cFirstUnitNameID + row.fUnit)), row.fName);
    }
    // A code outside the table reads the points row.
    EXPECT_EQ(AsciiOf(GUnitSupport::GetSymbolForUnitCode(static_cast<GUnitSupport::Unit>(5))), "pt");
    // The code below the range matters as much as the one above it: a check of the upper bound
    // alone would read in front of the table.
    EXPECT_EQ(GUnitSupport::GetFactorForUnitCode(static_cast<GUnitSupport::Unit>(-1)), 1.0);
}

TEST_F(GUnitSupportTest, SymbolsMatchExactlyOrNotAtAll)
{
    struct Case {
        const char* fText;
        bool fMatches;
        GUnitSupport::Unit fUnit;
    };
    const Case cases[] = {
        {"pt", true, GUnitSupport::cPoints},        {"p", true, GUnitSupport::cPicas},
        {"in", true, GUnitSupport::cInches},        {"cm", true, GUnitSupport::cCentimeters},
        {"mm", true, GUnitSupport::cMillimeters},   {"MM", false, GUnitSupport::cPoints},
        {"PT", false, GUnitSupport::cPoints},       {" pt", false, GUnitSupport::cPoints},
        {"pt ", false, GUnitSupport::cPoints},      {"yd", false, GUnitSupport::cPoints},
        {"", false, GUnitSupport::cPoints},         {"pts", false, GUnitSupport::cPoints},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string("\"") + test.fText + "\"");
        // This form falls back to points, so its result cannot tell "pt" from a symbol that is
        // unknown. The form with an output argument reports that difference.
        EXPECT_EQ(GUnitSupport::GetUnitCodeForSymbol(GString(test.fText)), test.fUnit);
        // Inches rather than points as the start value: if a failed lookup wrote the points
        // fallback into the argument, the check below would notice.
        GUnitSupport::Unit unit = GUnitSupport::cInches;  // left alone when nothing matches
        EXPECT_EQ(GUnitSupport::GetUnitCodeForSymbol(GString(test.fText), unit), test.fMatches);
        EXPECT_EQ(unit, test.fMatches ? test.fUnit : GUnitSupport::cInches);
    }
    // Text in another encoding is compared by its ASCII bytes.
    const char16_t units[] = {u'c', u'm'};
    // The length counts bytes: two 16-bit characters make 4. Compared raw, these bytes would not
    // equal the two bytes of "cm".
    const GString unicode(reinterpret_cast<const unsigned char*>(units), 4, GUnicodeEncoding::GetInstance());
    EXPECT_EQ(GUnitSupport::GetUnitCodeForSymbol(unicode), GUnitSupport::cCentimeters);
}

// ---------------------------------------------------------------------------
// The default unit

TEST_F(GUnitSupportTest, WithoutAnyUnitPreferenceTheDefaultIsPoints)
{
    EXPECT_EQ(GUnitSupport::GetDefaultUnitCode(), GUnitSupport::cPoints);
    EXPECT_EQ(AsciiOf(GUnitSupport::GetDefaultUnitSymbol()), "pt");
    EXPECT_EQ(GUnitSupport::GetDefaultUnitFactor(), 1.0);
    EXPECT_EQ(AsciiOf(GUnitSupport::FormatValueWithUnit(12.5, 1)), "12.5 pt");
}

TEST_F(GUnitSupportTest, TheDefaultComesFromTheUnitSymbolElseFromTheLegacyCode)
{
    struct Case {
        const char* fUnit;    // null: no "Unit" key
        const char* fLegacy;  // null: no "2" key
        GUnitSupport::Unit fExpected;
    };
    // What decides is whether the "Unit" key exists, not whether its text is valid: an empty
    // symbol beside legacy code 4 gives points, while code 4 alone gives millimeters. Legacy text
    // is read up to the first character that is no digit, so "3cm" is 3, and text without a number
    // counts as 0, which is points.
    const Case cases[] = {
        {"cm", nullptr, GUnitSupport::cCentimeters},
        {"mm", "2", GUnitSupport::cMillimeters},  // the symbol wins
        {"MM", nullptr, GUnitSupport::cPoints},
        {"yd", "4", GUnitSupport::cPoints},       // an unknown symbol is points, not the legacy code
        {"", "4", GUnitSupport::cPoints},
        {nullptr, "4", GUnitSupport::cMillimeters},
        {nullptr, "1", GUnitSupport::cPicas},
        {nullptr, " 2", GUnitSupport::cInches},    // read as atol reads
        {nullptr, "3cm", GUnitSupport::cCentimeters},
        {nullptr, "5", GUnitSupport::cPoints},     // no unit code
        {nullptr, "-1", GUnitSupport::cPoints},
        {nullptr, "abc", GUnitSupport::cPoints},
        {nullptr, "", GUnitSupport::cPoints},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.fUnit ? test.fUnit : "(none)") + " / " + (test.fLegacy ? test.fLegacy : "(none)"));
        // Clears what the row before stored. Otherwise the row with legacy code 4 alone would
        // still find the empty symbol of its predecessor and yield points instead of millimeters.
        GPreferences::Remove(GPreferences::cUserDomain, GOrlavexGeneralPrefs::cGroupIDGeneralPrefs);
        // Null leaves the key out, while an empty string is stored as a value; the two lead to
        // different defaults.
        if (test.fUnit != nullptr)
            StoreUnit(test.fUnit);
        if (test.fLegacy != nullptr)
            Store("2", test.fLegacy);
        EXPECT_EQ(GUnitSupport::GetDefaultUnitCode(), test.fExpected);
    }
}

TEST_F(GUnitSupportTest, SettingTheDefaultStoresItsSymbolAndAlwaysSignalsTheChange)
{
    // Must exist before the first change, since the counts below start from zero here.
    GCoreTestSupport::GSignalCounter counter(GBasicSignals::cPreferencesChangedSignal);
    GUnitSupport::SetDefaultUnitCode(GUnitSupport::cCentimeters);
    EXPECT_EQ(AsciiOf(GPreferences::Get(GPreferences::cUserDomain, GOrlavexGeneralPrefs::cGroupIDGeneralPrefs,
                                        GOrlavexGeneralPrefs::cPrefIDUnit)),
              "cm");
    // Exactly one signal per call: storing the preference adds no second one.
    EXPECT_EQ(counter.fCount, 1);
    EXPECT_EQ(GUnitSupport::GetDefaultUnitCode(), GUnitSupport::cCentimeters);
    EXPECT_EQ(AsciiOf(GUnitSupport::GetDefaultUnitSymbol()), "cm");

    GUnitSupport::SetDefaultUnitCode(GUnitSupport::cCentimeters);  // unchanged: signalled all the same
    EXPECT_EQ(counter.fCount, 2);

    GUnitSupport::SetDefaultUnitCode(GUnitSupport::cPicas);
    EXPECT_EQ(counter.fCount, 3);
    EXPECT_EQ(GUnitSupport::GetDefaultUnitFactor(), 12.0);
}

// ---------------------------------------------------------------------------
// Formatting

TEST_F(GUnitSupportTest, LengthsAreWrittenInTheDefaultUnitWithOneMoreDigitForLargeUnits)
{
    struct Case {
        const char* fUnit;
        double fPoints;
        int32_t fPrecision;
        const char* fNumber;
    };
    // The number is points divided by the unit's factor, rounded, with trailing zeros dropped.
    // Picas, inches and centimeters get one digit more than asked for; points and millimeters do
    // not. So 18 points at precision 0 are 18 / 12 = 1.5 picas, written with one digit, while
    // 12.25 points at precision 0 become 12.
    const Case cases[] = {
        {"mm", 72.0, 2, "25.4"},
        {"in", 72.0, 2, "1"},
        {"cm", 100.0, 2, "3.528"},   // 3.5277...: three digits
        {"cm", 72.0, 2, "2.54"},
        {"p", 1.0, 0, "0.1"},        // one digit at precision 0
        {"mm", 1.0, 0, "0"},         // 0.35 rounds to 0
        {"mm", 1.0, 2, "0.35"},
        {"pt", 12.5, 1, "12.5"},
        {"pt", 12.25, 0, "12"},
        {"p", 18.0, 0, "1.5"},
        {"in", -36.0, 0, "-0.5"},
        {"pt", 1.0 / 3.0, 20, "0.3333333333333333"},  // more than 16 digits count as 16
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.fUnit) + " " + std::to_string(test.fPoints));
        StoreUnit(test.fUnit);
        const GString withoutUnit = GUnitSupport::FormatValueWithoutUnit(test.fPoints, test.fPrecision);
        EXPECT_EQ(AsciiOf(withoutUnit), test.fNumber);
        EXPECT_EQ(EncodingName(withoutUnit), "ASCIIEncoding");
        const GString withUnit = GUnitSupport::FormatValueWithUnit(test.fPoints, test.fPrecision);
        EXPECT_EQ(AsciiOf(withUnit), std::string(test.fNumber) + " " + test.fUnit);
        EXPECT_EQ(EncodingName(withUnit), "ASCIIEncoding");

        // Starts with text in it, to show that the result replaces the string and is not appended.
        GString out("old");
        GUnitSupport::FormatValueWithUnit(out, test.fPoints, test.fPrecision);
        EXPECT_EQ(AsciiOf(out), AsciiOf(withUnit));
        // The string still holds the number with its unit from the call above, so a leftover
        // symbol would show.
        GUnitSupport::FormatValueWithoutUnit(out, test.fPoints, test.fPrecision);
        EXPECT_EQ(AsciiOf(out), test.fNumber);
    }
}

TEST_F(GUnitSupportTest, SizesAndRectanglesAreBracketedWithBothXBoundsFirst)
{
    // In inches the four bounds become 0, 1, 2 and 3, all different, so any two that change places
    // alter the text.
    StoreUnit("in");
    // MinX 0, MinY 72, MaxX 144, MaxY 216.
    EXPECT_EQ(AsciiOf(GUnitSupport::FormatValueWithUnit(GRectBase<double>(0, 72, 144, 216), 0)), "(0, 2, 1, 3) in");
    // Unlike the rectangle's constructor, this call takes its arguments in the printed order:
    // MinX, MaxX, MinY, MaxY.
    EXPECT_EQ(AsciiOf(GUnitSupport::FormatRectWithUnit(0, 144, 72, 216, 0)), "(0, 2, 1, 3) in");
    EXPECT_EQ(AsciiOf(GUnitSupport::FormatValueWithUnit(GSizeBase<double>(36, 144), 0)), "(0.5, 2) in");

    StoreUnit("mm");
    // Millimeters get no extra digit: 1 point is 0.353 mm, which precision 1 turns into 0.4.
    EXPECT_EQ(AsciiOf(GUnitSupport::FormatSizeWithUnit(72, 1, 1)), "(25.4, 0.4) mm");
}

TEST_F(GUnitSupportTest, ValuesConvertToPointsWhateverTheDefaultUnit)
{
    struct Case {
        double fValue;
        GUnitSupport::Unit fUnit;
        const char* fPoints;
    };
    // Value times factor, rounded to six decimals without trailing zeros: 2.5 picas are 2.5 * 12 =
    // 30, and a ten-millionth of a point vanishes to 0.
    const Case cases[] = {
        {1.0, GUnitSupport::cInches, "72"},
        {1.0, GUnitSupport::cCentimeters, "28.346457"},
        {1.0, GUnitSupport::cMillimeters, "2.834646"},
        {2.5, GUnitSupport::cPicas, "30"},
        {3.0, GUnitSupport::cPoints, "3"},
        {-0.5, GUnitSupport::cInches, "-36"},
        {0.0000001, GUnitSupport::cPoints, "0"},
    };
    // A default other than points, so that a result converted to the default by mistake would
    // differ: one inch would read 25.4 instead of 72.
    StoreUnit("mm");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.fPoints);
        EXPECT_EQ(AsciiOf(GUnitSupport::FormatValueToPointsWithoutUnit(test.fValue, test.fUnit)), test.fPoints);
        GString out;
        GUnitSupport::FormatValueToPointsWithoutUnit(out, test.fValue, test.fUnit);
        EXPECT_EQ(AsciiOf(out), test.fPoints);
    }
}

}  // namespace GUnitSupportTestLocal
}  // namespace
