// The measurement-unit spin box: display in the largest dividing unit,
// typed amounts with units, stepping by the typed unit, and large amounts.
#include <QLineEdit>
#include <QTest>

#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIMeasurementUnitSpinBox.h"

namespace {

class MeasurementUnitSpinBoxTest : public UiTest::LayerTest {
protected:
    // Names and factors go together by position, and the box's value is in units of factor 1, here
    // seconds.
    static std::unique_ptr<GQUIMeasurementUnitSpinBox> MakeTimeBox(Qt::CaseSensitivity inCase)
    {
        return std::unique_ptr<GQUIMeasurementUnitSpinBox>(new GQUIMeasurementUnitSpinBox(
            {QStringLiteral("s"), QStringLiteral("min"), QStringLiteral("h")}, {1, 60, 3600}, inCase));
    }
};

TEST_F(MeasurementUnitSpinBoxTest, ShowsTheLargestDividingUnit)
{
    auto box = MakeTimeBox(Qt::CaseInsensitive);
    // The largest multiple of the largest factor that fits an int: 2147483647 / 3600 is 596523
    // whole hours, times 3600.
    EXPECT_EQ(box->maximum(), 2147482800);
    EXPECT_EQ(box->minimum(), 0);
    // 7200 divides by 60 and by 3600, so the larger unit wins; 90 divides only by 1. Zero divides
    // by everything but is shown in the smallest unit.
    const struct {
        int Value;
        const char* Text;
    } cases[] = {{7200, "2 h"}, {90, "90 s"}, {0, "0 s"}, {180, "3 min"}};
    for (const auto& c : cases) {
        box->setValue(c.Value);
        EXPECT_EQ(box->text(), QString::fromLatin1(c.Text)) << c.Value;
    }
    // There is no unit of factor 1 here, so 100, which 1024 doesn't divide, is shown as a bare
    // number, and so is 0.
    GQUIMeasurementUnitSpinBox bytes({QStringLiteral("KB"), QStringLiteral("MB")}, {1024, 1048576},
                                     Qt::CaseSensitive);
    bytes.setValue(100);
    EXPECT_EQ(bytes.text(), QStringLiteral("100"));
    bytes.setValue(0);
    EXPECT_EQ(bytes.text(), QStringLiteral("0"));
    bytes.setValue(3 * 1048576);
    EXPECT_EQ(bytes.text(), QStringLiteral("3 MB"));
}

TEST_F(MeasurementUnitSpinBoxTest, TypedUnitsAndStepping)
{
    auto box = MakeTimeBox(Qt::CaseInsensitive);
    box->show();
    UiTest::TypeIntoSpinBox(box.get(), QStringLiteral("3 min"));
    EXPECT_EQ(box->value(), 180);
    // The step follows the unit in the text: 180 + 60, not 180 + 1.
    QTest::keyClick(box->findChild<QLineEdit*>(), Qt::Key_Up);
    EXPECT_EQ(box->value(), 240);
    EXPECT_EQ(box->text(), QStringLiteral("4 min"));
    UiTest::TypeIntoSpinBox(box.get(), QStringLiteral("2 H"));
    EXPECT_EQ(box->value(), 7200);
    // An amount without a unit counts as seconds, and the next step is then 1.
    UiTest::TypeIntoSpinBox(box.get(), QStringLiteral("45"));
    EXPECT_EQ(box->value(), 45);
    QTest::keyClick(box->findChild<QLineEdit*>(), Qt::Key_Up);
    EXPECT_EQ(box->value(), 46);
    UiTest::SavePicture(box.get(), QStringLiteral("measurement-unit-spin-box"));

    auto strict = MakeTimeBox(Qt::CaseSensitive);
    // validate takes both arguments by reference, so they have to be variables.
    QString text = QStringLiteral("2 H");
    int position = 0;
    // Leaves open whether the text is Intermediate or Invalid; it only may not be accepted, as "H"
    // is not "h" here.
    EXPECT_NE(strict->validate(text, position), QValidator::Acceptable);
    text = QStringLiteral("2 h");
    EXPECT_EQ(strict->validate(text, position), QValidator::Acceptable);
    // The step comes from the text passed in, not from the box's current value.
    EXPECT_EQ(strict->GetStepForText(QStringLiteral("5 min")), 60);
    EXPECT_EQ(strict->GetStepForText(QStringLiteral("5")), 1);
}

TEST_F(MeasurementUnitSpinBoxTest, TypedDecimalAmountsAreRounded)
{
    auto box = MakeTimeBox(Qt::CaseInsensitive);
    box->show();
    // The point is kept, not dropped (which would give ten times the amount).
    const struct {
        const char* Typed;
        int Value;
    } cases[] = {{"1.5 h", 5400}, {"1,5 min", 90}, {"2.6", 3}, {"2.5 s", 3}, {"0.01 min", 1}, {".5 h", 1800},
                 {"3. min", 180}};
    // The amount is multiplied by its factor first and then rounded, with halves going up: 0.01
    // min is 0.6 s and gives 1, 2.5 s gives 3. A comma counts as a decimal point.
    for (const auto& c : cases) {
        UiTest::TypeIntoSpinBox(box.get(), QString::fromLatin1(c.Typed));
        EXPECT_EQ(box->value(), c.Value) << c.Typed;
    }
    QString text = QStringLiteral("1.2.3 h");
    int position = 0;
    // Invalid and not Intermediate, because no further typing can repair a second point.
    EXPECT_EQ(box->validate(text, position), QValidator::Invalid);
}

TEST_F(MeasurementUnitSpinBoxTest, FactorsOfZeroOrBelowAreIgnored)
{
    // A unit without a usable factor drops out. With 1, 60, -3600 the largest factor left is 60,
    // so the maximum is 35791394 * 60 = 2147483640 and 7200 shows as "120 y". With only 0 no unit
    // is left and the number stands alone.
    const struct {
        QList<int> Factors;
        int Maximum;
        int Value;
        const char* Text;
        // The step for "2 z" is 3600 only where z has a positive factor; otherwise it falls back
        // to 1.
        int StepOfZ;
    } cases[] = {
        {{1, 0}, 2147483647, 120, "120 x", 1},
        {{1, 60, -3600}, 2147483640, 7200, "120 y", 1},
        {{0}, 2147483647, 120, "120", 1},
        {{1, 60, 3600}, 2147482800, 7200, "2 z", 3600},
    };
    for (const auto& c : cases) {
        GQUIMeasurementUnitSpinBox box({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}, c.Factors,
                                       Qt::CaseSensitive);
        EXPECT_EQ(box.maximum(), c.Maximum) << c.Text;
        box.setValue(c.Value);
        EXPECT_EQ(box.text(), QString::fromLatin1(c.Text));
        EXPECT_EQ(box.GetStepForText(QStringLiteral("2 z")), c.StepOfZ) << c.Text;
    }
}

TEST_F(MeasurementUnitSpinBoxTest, LargeAmountsClampToTheMaximumInsteadOfWrapping)
{
    auto box = MakeTimeBox(Qt::CaseInsensitive);
    box->show();
    // The amounts fail at different sizes: 999999 h is 3599996400 s, too large for an int; the
    // second is too large before any factor is applied; the third doesn't fit 64 bits either.
    for (const char* text : {"999999 h", "99999999999 s", "123456789012345678901234567890 min"}) {
        UiTest::TypeIntoSpinBox(box.get(), QString::fromLatin1(text));
        EXPECT_EQ(box->value(), 2147482800) << text;
    }
    // The largest number of whole hours that fits, so the typed amount is exactly the maximum.
    UiTest::TypeIntoSpinBox(box.get(), QStringLiteral("596523 h"));
    EXPECT_EQ(box->value(), 596523 * 3600);
}

}  // namespace
