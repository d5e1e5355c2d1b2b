// The unit spin box: expressions typed with units, the decimals rule,
// re-display on a change of the default unit, the free-text mode and a size
// that shows the widest text whole.
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <functional>

#include "core/GUnitSupport.h"
#include "tests/support/LayoutChecks.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIUnitSpinBox.h"

namespace {

// Gives each test a new box on a running layer, with millimetres as the default unit, and shows it
// so that keys can be typed into it.
class UnitSpinBoxTest : public UiTest::LayerTest {
protected:
    void SetUp() override
    {
        UiTest::LayerTest::SetUp();
        // The default unit is shared state that some tests change. It is set again before each box
        // is made, so no test depends on the one before.
        GUnitSupport::SetDefaultUnitCode(GUnitSupport::cMillimeters);
        fBox.reset(new GQUIUnitSpinBox);
        fBox->show();
    }
    void TearDown() override
    {
        // The box goes before the base tear-down finalizes the layer it runs on.
        fBox.reset();
        UiTest::LayerTest::TearDown();
    }
    QLineEdit* Edit() const { return fBox->findChild<QLineEdit*>(); }
    // Types the text into the box as a user does and confirms with Return.
    void Type(const QString& inText) { UiTest::TypeIntoSpinBox(fBox.get(), inText); }

    std::unique_ptr<GQUIUnitSpinBox> fBox;
};

const double cMM = 72.0 / 25.4;
const double cCM = 72.0 / 2.54;

struct ExpressionCase {
    const char* Text;
    double Points;
};

TEST_F(UnitSpinBoxTest, ExpressionsInMillimetres)
{
    // A number without a unit is in millimetres, or a plain factor next to one that has a unit, so
    // "2 * 3mm" is 6 mm. Comma and point both separate decimals, and the unit's case does not
    // matter. Division by zero leaves the number as it was, so "12 / 0" is 12 mm, and an empty
    // text is 0. Mixed units add up in points: "1in + 2cm" is 72 + 56.69 = 128.69.
    const ExpressionCase cases[] = {
        {"10", 10 * cMM},
        {"1,5 cm", 1.5 * cCM},
        {"1.5 cm", 1.5 * cCM},
        {"3 MM", 3 * cMM},
        {"12 / 0", 12 * cMM},
        {"2 * 3mm", 6 * cMM},
        {"3mm * 2", 6 * cMM},
        {"10 / 2", 5 * cMM},
        {"1in + 2cm", 72 + 2 * cCM},
        {"1in - 1cm", 72 - cCM},
        {"", 0},
    };
    for (const ExpressionCase& c : cases)
        EXPECT_NEAR(fBox->valueFromText(QString::fromLatin1(c.Text)), c.Points, 1e-9) << c.Text;
    EXPECT_DOUBLE_EQ(fBox->valueFromText(QStringLiteral("10")), 28.346456692913385);
}

TEST_F(UnitSpinBoxTest, TypedExpressionBecomesTheValueAndIsShownInTheDefaultUnit)
{
    QSignalSpy changes(fBox.get(), &GQUIUnitSpinBox::ValueChanged);
    Type(QStringLiteral("2 * 3mm"));
    // The tolerance is wider than for valueFromText above, in step with the 4 decimals the box
    // holds.
    EXPECT_NEAR(fBox->value(), 6 * cMM, 1e-4);
    EXPECT_EQ(Edit()->text(), QStringLiteral("6 mm"));
    // One signal for the whole entry: neither deleting the old text nor the single keys announce a
    // value on the way.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(fBox->decimals(), 4);
    UiTest::SavePicture(fBox.get(), QStringLiteral("unit-spin-box"));
}

TEST_F(UnitSpinBoxTest, ValidatorAcceptsTenTermsButNotEleven)
{
    int position = 0;
    // validate() takes its text and position by reference, hence the named variables. Ten numbers
    // are accepted and an eleventh is refused, even though each term is valid.
    QString ten = QStringLiteral("1+1+1+1+1+1+1+1+1+1");
    EXPECT_EQ(fBox->validate(ten, position), QValidator::Acceptable);
    QString eleven = ten + QStringLiteral("+1");
    EXPECT_NE(fBox->validate(eleven, position), QValidator::Acceptable);
    QString letters = QStringLiteral("abc");
    EXPECT_NE(fBox->validate(letters, position), QValidator::Acceptable);
}

TEST_F(UnitSpinBoxTest, DefaultUnitChangeRedisplaysTheValue)
{
    // Set once, in points, and never again. The loop changes nothing but the unit, so each new
    // text shows that the box follows the unit by itself: 72 pt is 1 in, 2.54 cm or 6 p.
    fBox->setValue(72);
    struct UnitCase {
        GUnitSupport::Unit Unit;
        const char* Text;
        int Decimals;
    };
    const UnitCase cases[] = {
        {GUnitSupport::cInches, "1 in", 4},
        {GUnitSupport::cCentimeters, "2.54 cm", 3},
        {GUnitSupport::cMillimeters, "25.4 mm", 4},
        {GUnitSupport::cPicas, "6 p", 3},
        {GUnitSupport::cPoints, "72 pt", 4},
    };
    for (const UnitCase& c : cases) {
        GUnitSupport::SetDefaultUnitCode(c.Unit);
        EXPECT_EQ(Edit()->text(), QString::fromLatin1(c.Text));
        EXPECT_EQ(fBox->decimals(), c.Decimals);
        EXPECT_EQ(GQUIUnitSpinBox::GetDecimalsForDefaultUnit(), c.Decimals);
    }
}

TEST_F(UnitSpinBoxTest, FreeTextMode)
{
    fBox->setValue(10);
    fBox->forceText(QStringLiteral("abc"));
    EXPECT_TRUE(fBox->IsFreeText());
    EXPECT_EQ(Edit()->text(), QStringLiteral("abc"));
    // Forcing a text that is no number leaves the value at 10. While that mode lasts, even a valid
    // text such as "5" is read as 0.
    EXPECT_DOUBLE_EQ(fBox->value(), 10);
    EXPECT_EQ(fBox->valueFromText(QStringLiteral("5")), 0);

    fBox->forceValue(std::nan(""));
    EXPECT_EQ(Edit()->text(), QString::number(std::nan(""), 'g', 6));

    // A forced text that is a number ends free-text mode and counts as points: "36" gives 36, not
    // 36 mm, which would be about 102.
    fBox->forceText(QStringLiteral("36"));
    EXPECT_FALSE(fBox->IsFreeText());
    EXPECT_DOUBLE_EQ(fBox->value(), 36);

    fBox->clear();
    EXPECT_TRUE(fBox->IsFreeText());
    // Unlike forceText, clear() also sets the value back to 0.
    EXPECT_DOUBLE_EQ(fBox->value(), 0);
    EXPECT_TRUE(Edit()->text().isEmpty());

    // Typing a number leaves free-text mode.
    Type(QStringLiteral("5"));
    EXPECT_FALSE(fBox->IsFreeText());
    EXPECT_NEAR(fBox->value(), 5 * cMM, 1e-4);
}

TEST_F(UnitSpinBoxTest, ValueSetAfterAFreeTextIsShown)
{
    // A box that was never in free-text mode supplies the expected text, so the comparison holds
    // whatever the format is.
    GQUIUnitSpinBox shown;
    shown.setValue(72);
    const std::function<void(GQUIUnitSpinBox&)> freeTexts[] = {
        [](GQUIUnitSpinBox& ioBox) { ioBox.clear(); },
        [](GQUIUnitSpinBox& ioBox) { ioBox.forceText(QStringLiteral("mixed")); },
        [](GQUIUnitSpinBox& ioBox) { ioBox.forceValue(std::nan("")); },
    };
    for (const auto& enterFreeText : freeTexts) {
        fBox->setValue(10);
        enterFreeText(*fBox);
        // Without this check the case would prove nothing, because the later expectations also
        // hold for a box that never left number mode.
        ASSERT_TRUE(fBox->IsFreeText());
        fBox->setValue(72);
        EXPECT_FALSE(fBox->IsFreeText());
        EXPECT_EQ(Edit()->text(), shown.text());
    }
}

TEST_F(UnitSpinBoxTest, RangeAndButtons)
{
    EXPECT_EQ(fBox->maximum(), 999999999999.0);
    EXPECT_EQ(fBox->minimum(), -999999999999.0);
    EXPECT_EQ(fBox->buttonSymbols(), QAbstractSpinBox::NoButtons);
    // With tracking off, a value is announced when the entry is finished and not at each key.
    EXPECT_FALSE(fBox->keyboardTracking());
}

// Sized by its hint (in millimetres), the box shows whole the widest text
// of its range in every unit, at the unit's full decimals: the spin box's
// own hint allows only for its range's ends as written, "-432 pt".
TEST_F(UnitSpinBoxTest, SizeHintHoldsTheWidestTextOfEveryUnit)
{
    // The range is in points: 432 pt is 36 p, 6 in, 15.24 cm or 152.4 mm. Each text below lies
    // just inside the lower end and uses many digits; -5.99999 in, for example, is -431.99928 pt.
    fBox->setRange(-432, 432);
    fBox->adjustSize();
    const struct {
        GUnitSupport::Unit Unit;
        const char* Text;
    } cases[] = {
        {GUnitSupport::cPoints, "-431.9999 pt"},      {GUnitSupport::cPicas, "-35.9999 p"},
        {GUnitSupport::cInches, "-5.99999 in"},       {GUnitSupport::cCentimeters, "-15.2399 cm"},
        {GUnitSupport::cMillimeters, "-152.3999 mm"},
    };
    for (const auto& c : cases) {
        GUnitSupport::SetDefaultUnitCode(c.Unit);
        Type(QString::fromLatin1(c.Text));
        // Shows that committing the text neither rounded it nor moved it to the end of the range.
        EXPECT_EQ(Edit()->displayText().toStdString(), c.Text);
        // The box was sized once, in millimetres. The hint must therefore stay the same in each
        // unit, or the box would be too small or too large after a change.
        EXPECT_EQ(fBox->size(), fBox->sizeHint());
        SCOPED_TRACE(c.Text);
        GTestSupport::ExpectEditTextShownWhole(Edit());
    }
}

}  // namespace
