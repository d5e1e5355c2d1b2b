// The numeric spin boxes and validators: comma input, trailing zeros,
// rounding and clamping, prefixes and suffixes, and the cleared state.
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "qtbridge/GBQCSignalBlocker.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUINumericSpinBoxes.h"

namespace {

// Checks comma, rounding and range handling at three levels: the free validation and fix-up
// functions called on literal text, the validators inside a line edit, and the spin boxes driven
// by typed keys. The tables pair an input with the state and the text each stage must give, and
// one string passes through validation and then fix-up. The box tests read back both the value and
// the displayed text, since the two can differ once a box is cleared. The parameterised test at
// the end counts the value changes that follow clearing.
struct TextCase {
    const char* Text;
    QValidator::State State;
    const char* Validated;  // the text after validation
    const char* Fixed;      // the text after fix-up
};

TEST(NumericTextTest, DoubleTextWithThreeAndOneDecimals)
{
    // The range is -10 to 100 with three decimals. Text that fix-up could repair is Intermediate,
    // not Invalid: "-20" lies below the bottom and becomes "-10", "1,2346" has a decimal too many
    // and becomes "1.235", and "1.50" only loses its trailing zero.
    const TextCase three[] = {
        {"1,5", QValidator::Acceptable, "1.5", "1.5"},
        {"1.50", QValidator::Intermediate, "1.50", "1.5"},
        {"2", QValidator::Acceptable, "2", "2"},
        {"abc", QValidator::Invalid, "abc", "0"},
        {"", QValidator::Intermediate, "", "0"},
        {"-20", QValidator::Intermediate, "-20", "-10"},
        {"1,2346", QValidator::Intermediate, "1.2346", "1.235"},
    };
    // Fix-up gets the string as validation left it, so the comma is already a point by then. The
    // check between the two calls tells which stage changed the text.
    for (const TextCase& c : three) {
        QString text = QString::fromLatin1(c.Text);
        int position = 0;
        EXPECT_EQ(ValidateDoubleText(text, position, 3, -10, 100), c.State) << c.Text;
        EXPECT_EQ(text, QString::fromLatin1(c.Validated)) << c.Text;
        FixupDoubleText(text, 3, -10, 100);
        EXPECT_EQ(text, QString::fromLatin1(c.Fixed)) << c.Text;
    }
    // Two decimals against a limit of one are Intermediate, and 1.25 is a half that fix-up rounds
    // up to 1.3.
    QString text = QStringLiteral("1,25");
    int position = 0;
    EXPECT_EQ(ValidateDoubleText(text, position, 1, 0, 10), QValidator::Intermediate);
    FixupDoubleText(text, 1, 0, 10);
    EXPECT_EQ(text, QStringLiteral("1.3"));
}

TEST(NumericTextTest, IntegerTextRoundsHalfAwayFromZeroAndClamps)
{
    // Unreadable text ends up where 0 clamped to the range would: "2.6.1" gives 0 in -100..100,
    // but "abc" gives 5 in 5..10. "99999999999" does not fit 32 bits and must still clamp to the
    // top, 10, rather than wrap around.
    const struct {
        const char* Text;
        int Bottom, Top;
        QValidator::State State;
        const char* Fixed;
    } cases[] = {
        {"2.6", -100, 100, QValidator::Intermediate, "3"},
        {"-2.5", -100, 100, QValidator::Intermediate, "-3"},
        {"2.4", -100, 100, QValidator::Intermediate, "2"},
        {"2,6", -100, 100, QValidator::Intermediate, "3"},
        {"2.", -100, 100, QValidator::Intermediate, "2"},
        {"2.6.1", -100, 100, QValidator::Invalid, "0"},
        {"abc", 5, 10, QValidator::Invalid, "5"},
        {"0", 1, 10, QValidator::Intermediate, "1"},
        {"7", 1, 10, QValidator::Acceptable, "7"},
        {" 7", 1, 10, QValidator::Intermediate, "7"},
        {"", 1, 10, QValidator::Intermediate, "1"},
        {"1e20", 1, 10, QValidator::Invalid, "10"},
        {"99999999999", 1, 10, QValidator::Intermediate, "10"},
    };
    for (const auto& c : cases) {
        QString text = QString::fromLatin1(c.Text);
        int position = 0;
        EXPECT_EQ(ValidateIntText(text, position, c.Bottom, c.Top), c.State) << c.Text;
        // The comma in "2,6" survives validation here, unlike in the double text, so FixupIntText
        // has to read it itself to arrive at 3.
        EXPECT_EQ(text, QString::fromLatin1(c.Text)) << "validation leaves the integer text alone";
        FixupIntText(text, c.Bottom, c.Top);
        EXPECT_EQ(text, QString::fromLatin1(c.Fixed)) << c.Text;
    }
}

TEST(NumericTextTest, ValidatorsCarryTheirDefaultsAndRanges)
{
    GQUIDoubleValidator doubles;
    EXPECT_EQ(doubles.GetBottom(), -999999999999.0);
    EXPECT_EQ(doubles.GetTop(), 999999999999.0);
    EXPECT_EQ(doubles.GetDecimals(), 14);
    GQUIIntValidator ints;
    EXPECT_EQ(ints.GetBottom(), INT32_MIN);
    EXPECT_EQ(ints.GetTop(), INT32_MAX);

    QLineEdit edit;
    // QLineEdit::setValidator takes no ownership, so the edit is also passed as the validator's
    // parent.
    edit.setValidator(new GQUIIntValidator(1, 10, &edit));
    edit.show();
    QTest::keyClicks(&edit, QStringLiteral("1x5"));
    EXPECT_EQ(edit.text(), QStringLiteral("15"));  // "x" is refused, "15" is intermediate
    // Intermediate text may stand in the field while typing, but it does not count as acceptable
    // input: 15 is above the top of 10. The Backspace below leaves "1", which is in range.
    EXPECT_FALSE(edit.hasAcceptableInput());
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_TRUE(edit.hasAcceptableInput());
    edit.clearFocus();
    QLineEdit doubleEdit;
    doubleEdit.setValidator(new GQUIDoubleValidator(0, 5, 2, &doubleEdit));
    doubleEdit.show();
    // The validator rewrites the text while it is being typed, so the comma shows as a point
    // without Return or a focus change.
    QTest::keyClicks(&doubleEdit, QStringLiteral("2,75"));
    EXPECT_EQ(doubleEdit.text(), QStringLiteral("2.75"));
    EXPECT_TRUE(doubleEdit.hasAcceptableInput());
}

// The boxes run with the layer started.
class NumericSpinBoxTest : public UiTest::LayerTest {};

TEST_F(NumericSpinBoxTest, DoubleBoxTakesCommasAndPutsItsPrefixBack)
{
    GQUIDoubleSpinBox box;
    EXPECT_EQ(box.minimum(), -999999999999.0);
    EXPECT_EQ(box.maximum(), 999999999999.0);
    box.setDecimals(3);
    box.setPrefix(QStringLiteral("x "));
    box.setSuffix(QStringLiteral(" mm"));
    // The text comes in without prefix and suffix. Validation must accept it and write both back
    // around the converted number.
    QString text = QStringLiteral("1,5");
    int position = 0;
    EXPECT_EQ(box.validate(text, position), QValidator::Acceptable);
    EXPECT_EQ(text, QStringLiteral("x 1.5 mm"));
    box.show();
    UiTest::TypeIntoSpinBox(&box, QStringLiteral("2,25"));
    EXPECT_DOUBLE_EQ(box.value(), 2.25);
    // The box pads to its three decimals, whereas FixupDoubleText strips trailing zeros.
    EXPECT_EQ(box.text(), QStringLiteral("x 2.250 mm"));
    UiTest::SavePicture(&box, QStringLiteral("double-spin-box"));
}

TEST_F(NumericSpinBoxTest, IntBoxRoundsATypedDoubleOnReturn)
{
    GQUIIntSpinBox box;
    EXPECT_EQ(box.minimum(), INT32_MIN);
    box.setSuffix(QStringLiteral(" pt"));
    box.show();
    // The typed point is kept, not dropped (which would give 26 or the top).
    const struct {
        int Top;
        const char* Typed;
        int Value;
    } cases[] = {{10, "7", 7}, {10, "2.6", 3}, {100, "2.6", 3}, {100, "2,4", 2}, {10, "12.5", 10}};
    // "2.6" runs under two tops because losing the point would show differently: 26 would clamp to
    // 10 under the first and stand as 26 under the second. "12.5" is above 10 however it is
    // rounded, so it gives the top.
    for (const auto& c : cases) {
        box.setRange(1, c.Top);
        UiTest::TypeIntoSpinBox(&box, QString::fromLatin1(c.Typed));
        EXPECT_EQ(box.value(), c.Value) << c.Typed << " in 1.." << c.Top;
        EXPECT_EQ(box.text(), QString::number(c.Value) + QStringLiteral(" pt")) << c.Typed;
    }
}

TEST_F(NumericSpinBoxTest, DoubleBoxReadsTheDecimalSeparatorOfItsLocale)
{
    // A default-constructed QLocale copies the current default, which the last line of the test
    // restores so that later tests are not run in German. The inner block destroys the box before
    // that.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        GQUIDoubleSpinBox box;
        box.setDecimals(2);
        box.show();
        // German writes the decimal separator as a comma and groups digits with a point, so "1.5"
        // must not be read as 15.
        for (const char* typed : {"1,5", "1.5"}) {
            UiTest::TypeIntoSpinBox(&box, QString::fromLatin1(typed));
            EXPECT_DOUBLE_EQ(box.value(), 1.5) << typed;
        }
        // The box's own text, in the locale's form, reads back unchanged.
        box.setValue(2.25);
        // Return makes the box parse the text it displays itself. Taking that comma for a grouping
        // mark would turn 2.25 into 225.
        QTest::keyClick(box.findChild<QLineEdit*>(), Qt::Key_Return);
        EXPECT_DOUBLE_EQ(box.value(), 2.25);
    }
    QLocale::setDefault(saved);
}

TEST_F(NumericSpinBoxTest, ClearedDoubleBoxShowsItsValueAgainAtFocusInWithoutSignal)
{
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* box = new GQUIDoubleSpinBox(&window);
    box->move(0, 40);
    box->setValue(4.5);
    window.show();
    QApplication::setActiveWindow(&window);
    // The focus is parked in the other field so that the click below brings a real focus-in to the
    // box.
    other->setFocus();
    // Clearing empties only the text; the value behind it stays 4.5.
    box->clear();
    EXPECT_EQ(box->text(), QString());
    EXPECT_DOUBLE_EQ(box->value(), 4.5);
    // The spy starts after setValue and clear, so it counts only what the click causes.
    QSignalSpy changes(box, qOverload<double>(&QDoubleSpinBox::valueChanged));
    QTest::mouseClick(box->findChild<QLineEdit*>(), Qt::LeftButton);
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(box->text(), QStringLiteral("4.50"));
    EXPECT_EQ(changes.count(), 0);
}

// What the user does in a cleared box that holds 4.5 behind its empty text,
// and how many value changes that makes: the first value committed into the
// empty field counts, whatever number it is.
struct ClearedEntryCase {
    // Also serves as the test name suffix, so it must be unique and hold only characters that
    // GoogleTest allows in names.
    const char* name;
    bool focusedFirst;   // the box has the focus when it is cleared
    bool refilledFirst;  // the box's owner shows a number in it before the user comes
    const char* typed;   // nullptr: nothing typed
    Qt::Key finish;      // Return, or Tab to leave the field
    int changes;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const ClearedEntryCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

class ClearedEntryTest : public UiTest::LayerTest, public testing::WithParamInterface<ClearedEntryCase> {};

TEST_P(ClearedEntryTest, FirstCommitIntoTheEmptyFieldIsAChange)
{
    const ClearedEntryCase& c = GetParam();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit;
    auto* box = new GQUIDoubleSpinBox;
    // With keyboard tracking on, typing "4.5" could signal at each key; off, only commits count.
    box->setKeyboardTracking(false);
    layout->addWidget(box);
    layout->addWidget(other);
    box->setValue(4.5);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // A box that already has the focus gets no focus-in from the click below, so its text is still
    // empty when the keys arrive.
    if (c.focusedFirst)
        box->setFocus();
    else
        other->setFocus();
    box->clear();
    if (c.refilledFirst) {
        // The blocker lives only for this block, so the refill is silent but later signals get
        // through.
        GBQCSignalBlocker blocker(box);
        box->setValue(4.5);
    }
    QSignalSpy changes(box, qOverload<double>(&QDoubleSpinBox::valueChanged));
    QTest::mouseClick(box->findChild<QLineEdit*>(), Qt::LeftButton);
    ASSERT_TRUE(box->hasFocus());
    QWindow* keys = window.windowHandle();
    if (c.typed != nullptr)
        UiTest::ReplaceThroughWindow(keys, QString::fromLatin1(c.typed), c.finish);
    else
        QTest::keyClick(keys, c.finish);
    EXPECT_EQ(changes.count(), c.changes);
    if (changes.count() > 0) {
        EXPECT_DOUBLE_EQ(changes.last().at(0).toDouble(), box->value());
    }
    // Once committed the field is an ordinary one: the same number again is no change.
    const int before = changes.count();
    // Also runs for the rows that expect 0 changes; there the count must stay 0. After Tab this
    // click brings the focus back first.
    QTest::mouseClick(box->findChild<QLineEdit*>(), Qt::LeftButton);
    QTest::keyClick(keys, Qt::Key_Return);
    EXPECT_EQ(changes.count(), before);
}

// Return on the kept number counts as a commit even without typing. Tab counts only after typing:
// "4.5" then Tab gives 1, Tab alone gives 0.
INSTANTIATE_TEST_SUITE_P(
    Commits, ClearedEntryTest,
    testing::Values(ClearedEntryCase{"ReturnOnTheKeptNumber", false, false, nullptr, Qt::Key_Return, 1},
                    ClearedEntryCase{"KeptNumberTypedThenReturn", false, false, "4.5", Qt::Key_Return, 1},
                    ClearedEntryCase{"KeptNumberTypedThenTab", false, false, "4.5", Qt::Key_Tab, 1},
                    ClearedEntryCase{"KeptNumberTypedWhileFocused", true, false, "4.5", Qt::Key_Return, 1},
                    ClearedEntryCase{"OtherNumberTypedThenReturn", false, false, "7", Qt::Key_Return, 1},
                    ClearedEntryCase{"LeftWithoutTyping", false, false, nullptr, Qt::Key_Tab, 0},
                    ClearedEntryCase{"ReturnInTheFieldStillEmpty", true, false, nullptr, Qt::Key_Return, 0},
                    ClearedEntryCase{"RefilledByItsOwner", false, true, "4.5", Qt::Key_Return, 0}),
    [](const testing::TestParamInfo<ClearedEntryCase>& inInfo) { return std::string(inInfo.param.name); });

}  // namespace
