// The colour wheel: disc geometry with the rounded circle constants, disc
// and strip pixels against a table worked out by a script with Python's
// colorsys HSV conversion, markers, clicks on the panes, the grid's degrees
// and percentages, and Clear; the colour patch and the colour dialog with
// the host's modal hooks.
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <cmath>

#include "tests/support/LayoutChecks.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIColorPanes.h"
#include "ui/GQUIColorPatch.h"
#include "ui/GQUIColorWheel.h"
#include "ui/GQUISliderGrid.h"
#include "ui/GQUISupport.h"

namespace {

// Each channel may be off by 1 either way, which absorbs rounding: an expected 126 accepts 125 to
// 127. inWhere goes into the failure message because a failure is reported at these lines, not at
// the caller's.
void ExpectNear(QRgb inActual, int inR, int inG, int inB, const char* inWhere)
{
    EXPECT_LE(std::abs(qRed(inActual) - inR), 1) << inWhere;
    EXPECT_LE(std::abs(qGreen(inActual) - inG), 1) << inWhere;
    EXPECT_LE(std::abs(qBlue(inActual) - inB), 1) << inWhere;
}

class ColorWheelTest : public UiTest::LayerTest {
protected:
    // Reads the text of the line edit rather than the spin box's number, so an emptied entry can
    // be told from one showing a value. Row 0 is the hue in degrees, row 1 the saturation and row
    // 2 the brightness, both in percent.
    QString Entry(GQUIColorWheel& inWheel, int inRow)
    {
        return inWheel.GetGrid()->GetEntry(inRow)->findChild<QLineEdit*>()->text();
    }
};

TEST_F(ColorWheelTest, DiscGeometry)
{
    GQUIHSPane pane;
    // Starting at -1, outside both ranges, makes an output that is left unwritten show up as a
    // failure.
    double h = -1, s = -1;
    pane.GetHSForPoint(49.5, 49.5, h, s);
    EXPECT_EQ(h, 0.0);
    EXPECT_EQ(s, 0.0);
    pane.GetHSForPoint(50, 50, h, s);
    // The centre lies between pixels at 49.5, so (50, 50) is already 0.707 away from it. A
    // saturation of 0.0150 at that distance means a radius of about 47.1.
    EXPECT_NEAR(s, 0.0150, 0.0001);
    // Hue runs anticlockwise while y grows downwards: half a pixel right and half a pixel down is
    // -45 degrees, or 0.875 of a turn.
    EXPECT_NEAR(h, 0.875, 0.0001);
    // 49.5 to the right of the centre is beyond the radius, so the saturation is held at 1.
    pane.GetHSForPoint(99, 50, h, s);
    EXPECT_EQ(s, 1.0);

    const struct {
        double Hue, Saturation;
        int X, Y;
    } points[] = {{0, 0, 50, 50}, {0, 1, 97, 50}, {0.25, 1, 50, 3}, {0.5, 1, 3, 50}, {0.75, 1, 50, 97}};
    // The reverse direction gives whole pixels around (50, 50), with full saturation 47 pixels
    // away. Hue 0.25 is at the top, y = 50 - 47 = 3, and hue 0.75 at the bottom, y = 97.
    for (const auto& p : points) {
        int x = 0, y = 0;
        pane.GetPointForHS(p.Hue, p.Saturation, x, y);
        EXPECT_EQ(x, p.X) << p.Hue << "," << p.Saturation;
        EXPECT_EQ(y, p.Y) << p.Hue << "," << p.Saturation;
    }
    // These two compare exactly, so they pin the rounded pi of 3.141593 and its half, 1.5707965.
    // Putting the full-precision constant in its place would fail here.
    EXPECT_EQ(GQUIColorWheel::GetAngle(-1, 0), 3.141593);
    EXPECT_EQ(GQUIColorWheel::GetAngle(0, -2), -1.5707965);
    double radius = 0, angle = 0;
    GQUIColorWheel::CartesianToPolar(3, 4, radius, angle);
    EXPECT_EQ(radius, 5.0);
    double x = 0, y = 0;
    // Feeds the radius and angle just computed for (3, 4) back in, so the two conversions are
    // checked as inverses of each other. The result passes through trigonometry, hence the small
    // tolerance.
    GQUIColorWheel::PolarToCartesian(radius, angle, x, y);
    EXPECT_NEAR(x, 3, 1e-12);
    EXPECT_NEAR(y, 4, 1e-12);
}

TEST_F(ColorWheelTest, RedShowsInGridPanesAndMarkers)
{
    GQUIColorWheel wheel;
    wheel.show();
    wheel.SetColor(GScreenColor(1.0, 0.0, 0.0));
    EXPECT_EQ(Entry(wheel, 0), QStringLiteral("0.00"));
    EXPECT_EQ(Entry(wheel, 1), QStringLiteral("100.00"));
    EXPECT_EQ(Entry(wheel, 2), QStringLiteral("100.00"));

    const QImage disc = wheel.GetHSPane()->grab().toImage();
    // Full saturation at hue 0 puts the marker at the disc's right edge; the pixel read is its
    // diagonal neighbour. The table's points below stay well away from it.
    EXPECT_EQ(disc.pixel(96, 49), qRgb(0, 0, 0));  // marker around (97, 50)
    const struct {
        int X, Y, R, G, B;
    } full[] = {{80, 20, 255, 194, 25}, {20, 70, 60, 142, 255}, {50, 90, 148, 35, 255}, {50, 50, 255, 251, 254}};
    // The point (50, 50) is not pure white because its saturation is 0.015: the lowest channel is
    // 255 * (1 - 0.015), about 251.
    for (const auto& p : full)
        ExpectNear(disc.pixel(p.X, p.Y), p.R, p.G, p.B, "disc at v 1");
    // Outside the circle the disc is transparent: the background shows.
    const QRgb background = wheel.palette().color(QPalette::Window).rgb();
    // Both corner points are outside the circle. Even (5, 5) is 44.5 off the centre on each axis,
    // about 63 away against a radius of 47.
    EXPECT_EQ(disc.pixel(1, 1), background);
    EXPECT_EQ(disc.pixel(5, 5), background);

    const QImage strip = wheel.GetVPane()->grab().toImage();
    EXPECT_EQ(strip.pixel(5, 0), qRgb(0, 0, 0));  // marker on row 1
    // Brightness falls linearly from row 0 to row 99: row 50 has (99 - 50) / 99 = 0.495, and 255
    // times that is about 126.
    ExpectNear(strip.pixel(5, 50), 126, 0, 0, "strip row 50");
    ExpectNear(strip.pixel(5, 99), 0, 0, 0, "strip row 99");
    GTestSupport::ExpectTextsShownWhole(&wheel);
    UiTest::SavePicture(&wheel, QStringLiteral("color-wheel"));

    // Half brightness darkens the disc, the same table at v 0.5.
    wheel.SetColor(GScreenColor(0.5, 0.0, 0.0));
    // Only the brightness differs from the first colour, so the pixel (255, 194, 25) comes out at
    // half, within the tolerance of 1.
    ExpectNear(wheel.GetHSPane()->grab().toImage().pixel(80, 20), 128, 97, 12, "disc at v 0.5");
}

TEST_F(ColorWheelTest, HueShowsAsSignedDegrees)
{
    GQUIColorWheel wheel;
    GScreenColor color;
    color.SetHSV(0.75, 1, 1);
    wheel.SetColor(color);
    // Hues above half a turn are shown as negative angles: 0.75 * 360 = 270, less 360 gives -90.
    EXPECT_EQ(Entry(wheel, 0), QStringLiteral("-90.00"));
    color.SetHSV(0.5, 1, 1);
    wheel.SetColor(color);
    // Exactly half a turn stays positive, since 180 is the top of the row's range and the bottom
    // stops at -179.99.
    EXPECT_EQ(Entry(wheel, 0), QStringLiteral("180.00"));
    double h = 0, s = 0, v = 0;
    wheel.GetColor().GetHSV(h, s, v);
    EXPECT_NEAR(h, 0.5, 1e-9);
}

TEST_F(ColorWheelTest, ShownHundredthsAreTheValuesGiven)
{
    GQUIColorWheel wheel;
    wheel.show();
    wheel.activateWindow();
    // The hue is typed through the window further down, which needs the window active for the
    // entry to hold the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&wheel));
    // Saturation and brightness set in hundredths of a percent read back.
    GScreenColor color;
    // In doubles 0.57 * 100 and 0.58 * 100 both land just below the whole number. A conversion
    // that truncated instead of rounding would show 56.99 and 57.99.
    color.SetHSV(0.25, 0.57, 0.58);
    wheel.SetColor(color);
    EXPECT_EQ(Entry(wheel, 1), QStringLiteral("57.00"));
    EXPECT_EQ(Entry(wheel, 2), QStringLiteral("58.00"));
    double h = 0, s = 0, v = 0;
    wheel.GetColor().GetHSV(h, s, v);
    EXPECT_DOUBLE_EQ(s, 0.57);
    EXPECT_DOUBLE_EQ(v, 0.58);

    // A typed hue: -179.8 lies 0.19 above the row's minimum -179.99.
    wheel.GetGrid()->GetEntry(0)->setFocus();
    UiTest::ReplaceThroughWindow(wheel.windowHandle(), QStringLiteral("-179.8"));
    EXPECT_EQ(Entry(wheel, 0), QStringLiteral("-179.80"));
    // The slider counts hundredths from the row's minimum, so 0.19 degrees is position 19.
    // Truncating a difference that came out slightly low would give 18.
    EXPECT_EQ(wheel.GetGrid()->GetSlider(0)->value(), 19);
    wheel.GetColor().GetHSV(h, s, v);
    // The colour keeps its hue as a fraction from 0 up, so the negative angle comes back as 180.2
    // degrees.
    EXPECT_NEAR(h * 360, 360 - 179.8, 1e-9);
}

TEST_F(ColorWheelTest, KeysMoveTheSlidersByOneAndTenShownUnits)
{
    GQUIColorWheel wheel;
    wheel.show();
    const struct {
        int Row;
        Qt::Key Key;
        const char* Shown;
    } cases[] = {
        {0, Qt::Key_Right, "1.00"},   {0, Qt::Key_Left, "-1.00"},  {0, Qt::Key_PageUp, "10.00"},
        {0, Qt::Key_PageDown, "-10.00"}, {1, Qt::Key_Left, "49.00"}, {2, Qt::Key_PageUp, "60.00"},
    };
    // The colour is set again for every case, so each key starts from 0 degrees, 50 and 50 percent
    // and the cases don't build on each other. One shown unit is 100 slider positions.
    for (const auto& c : cases) {
        GScreenColor color;
        color.SetHSV(0, 0.5, 0.5);
        wheel.SetColor(color);
        QSlider* slider = wheel.GetGrid()->GetSlider(c.Row);
        QTest::keyClick(slider, c.Key);
        EXPECT_EQ(Entry(wheel, c.Row), QString::fromLatin1(c.Shown)) << c.Row << " " << c.Key;
    }
    // The ranges stay: -179.99 to 180 degrees and 0 to 100 percent, in hundredths.
    EXPECT_EQ(wheel.GetGrid()->GetSlider(0)->maximum(), 35999);
    // The maximum is the range times 100: (180 + 179.99) * 100 = 35999 for the hue row above, and
    // 100 * 100 here.
    EXPECT_EQ(wheel.GetGrid()->GetSlider(1)->maximum(), 10000);
}

TEST_F(ColorWheelTest, ClickingThePanesPicksColours)
{
    GQUIColorWheel wheel;
    wheel.show();
    wheel.SetColor(GScreenColor(1.0, 0.0, 0.0));
    QSignalSpy spy(&wheel, &GQUIColorWheel::ValueChanged);
    QTest::mouseClick(wheel.GetHSPane(), Qt::LeftButton, {}, QPoint(50, 3));  // hue 0.25 at the top
    // At least one signal is asked for, not an exact number, so the test doesn't depend on how
    // many a press and release give together.
    ASSERT_GE(spy.count(), 1);
    double h = 0, s = 0, v = 0;
    wheel.GetColor().GetHSV(h, s, v);
    double clickedHue = 0, clickedSaturation = 0;
    // Pixel (50, 3) is half a pixel right of the centre, so its hue is about 0.248 rather than
    // 0.25. Asking the pane for the same point allows the tight comparison; the round 0.25 gets a
    // wider margin.
    wheel.GetHSPane()->GetHSForPoint(50, 3, clickedHue, clickedSaturation);
    EXPECT_NEAR(h, clickedHue, 0.0001);
    EXPECT_NEAR(h, 0.25, 0.02);
    EXPECT_NEAR(v, 1.0, 0.0001);
    // The entry shows two decimals, so it can differ from the exact angle by up to half a
    // hundredth.
    EXPECT_NEAR(Entry(wheel, 0).toDouble(), clickedHue * 360, 0.01);

    spy.clear();
    QTest::mouseClick(wheel.GetVPane(), Qt::LeftButton, {}, QPoint(8, 99));  // bottom row: black
    ASSERT_GE(spy.count(), 1);
    EXPECT_EQ(Entry(wheel, 2), QStringLiteral("0.00"));
    EXPECT_EQ(wheel.GetColor().GetRed(), 0.0);

    // A pane that isn't interactive must ignore the click. The spy is emptied first because the
    // earlier clicks have filled it.
    wheel.GetHSPane()->SetInteractive(false);
    spy.clear();
    QTest::mouseClick(wheel.GetHSPane(), Qt::LeftButton, {}, QPoint(3, 50));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(ColorWheelTest, ClearKeepsTheColourAndEmptiesTheEntries)
{
    GQUIColorWheel wheel;
    wheel.show();
    wheel.SetColor(GScreenColor(0.0, 0.0, 1.0));
    // A copy taken before Clear, to show that only the display is emptied while the colour behind
    // it stays blue, and without a signal.
    const GScreenColor before = wheel.GetColor();
    QSignalSpy spy(&wheel, &GQUIColorWheel::ValueChanged);
    wheel.Clear();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(wheel.GetColor() == before);
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(Entry(wheel, row).isEmpty());
    // The strip drops the blue and falls back to neutral white at full brightness. Its row 30 is
    // then (99 - 30) / 99 * 255, about 178 in each channel.
    EXPECT_TRUE(wheel.GetVPane()->GetColor() == GScreenColor(1.0, 1.0, 1.0));
    // The white strip is white at the top.
    ExpectNear(wheel.GetVPane()->grab().toImage().pixel(8, 30), 178, 178, 178, "white strip row 30");
}

TEST_F(ColorWheelTest, PatchDoubleClickPicksThroughTheDialog)
{
    GQUIColorPatch patch(GString("Pick"), 30, 20);
    EXPECT_EQ(patch.minimumSizeHint(), QSize(30, 20));
    patch.resize(40, 30);
    patch.show();
    QSignalSpy spy(&patch, &GQUIColorPatch::ColorChanged);
    patch.SetColor(GScreenColor(0.0, 1.0, 0.0));
    // The same colour a second time must stay silent, so the count below is 1 and not 2.
    patch.SetColor(GScreenColor(0.0, 1.0, 0.0));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(patch.grab().toImage().pixel(20, 15), qRgb(0, 255, 0));
    UiTest::SavePicture(&patch, QStringLiteral("color-patch"));

    spy.clear();
    // The handler has to be set up before the double click, because the modal dialog holds up that
    // call until something closes it.
    UiTest::WhenModalOfClass("QColorDialog", [](QWidget* inDialog) {
        EXPECT_EQ(inDialog->windowTitle(), QStringLiteral("Pick"));
        EXPECT_TRUE(static_cast<QColorDialog*>(inDialog)->testOption(QColorDialog::DontUseNativeDialog));
        static_cast<QDialog*>(inDialog)->reject();
    });
    QTest::mouseDClick(&patch, Qt::LeftButton, {}, QPoint(10, 10));
    // Cancelling still gives one signal, unlike the repeated SetColor above. Accepting a new
    // colour, further down, gives two.
    EXPECT_EQ(spy.count(), 1);
    // Opening and closing hooks must come in pairs, also when the dialog is cancelled.
    EXPECT_EQ(UiTest::CountHooks("modal-opened"), 1);
    EXPECT_EQ(UiTest::CountHooks("modal-closed"), 1);

    spy.clear();
    UiTest::WhenModalOfClass("QColorDialog", [](QWidget* inDialog) {
        auto* dialog = static_cast<QColorDialog*>(inDialog);
        UiTest::SavePicture(dialog, QStringLiteral("color-dialog"));
        dialog->setCurrentColor(QColor(255, 0, 0));
        dialog->accept();
    });
    QTest::mouseDClick(&patch, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(patch.GetColor() == GScreenColor(1.0, 0.0, 0.0));
}

}  // namespace
