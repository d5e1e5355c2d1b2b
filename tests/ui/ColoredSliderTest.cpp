// The coloured sliders: ramp colours read back from the painted widget
// (expected values worked out independently by a script from the CMYK, grey
// and RGB formulas), the handle's contrast colour, clicks and drags with the
// real mouse, the lazy ramp cache and the disabled look.
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIColoredSlider.h"

namespace {

// Each call paints the widget afresh through grab, which works without showing it. Widget
// coordinates serve directly as image coordinates, which holds at a device pixel ratio of 1.
QRgb PixelAt(QWidget* inWidget, int inX, int inY)
{
    return inWidget->grab().toImage().pixel(inX, inY);
}

// Counts how often the ramp colours are computed.
class CountingSlider : public GQUIRGBColoredSlider {
public:
    // Counts the call and leaves the colour to the base class, so the slider paints as usual while
    // being measured.
    void GetColorAt(unsigned char& r, unsigned char& g, unsigned char& b, int i, int n) override
    {
        ++fCalls;
        GQUIRGBColoredSlider::GetColorAt(r, g, b, i, n);
    }
    // Runs on until a test sets it back to 0, which has to happen before each step that is
    // measured on its own.
    int fCalls = 0;
};

// A 100 x 20 slider has the ramp area x 5..98 (94 columns), y 1..18; column
// i is at x = 5 + i. The handle covers about x p+1..p+9 around column p.
TEST(ColoredSlider, RampColumnsMatchIndependentTable)
{
    // Column i of n mixes the ends by i / n, and channels are truncated. For CMYK column 47 of 94
    // the mix is 0.5, so c = 0.55 and k = 0.4; red is 1 - (0.6 * 0.55 + 0.4) = 0.27, times 255 is
    // 68.85, giving 68.
    struct Row {
        int Column;
        int R, G, B;
    };
    // CMYK ramp (0.2, 0.4, 0.1, 0.3) -> (0.9, 0.1, 0.6, 0.5), 94 columns.
    const Row cmyk[] = {{0, 142, 107, 160}, {47, 68, 114, 99}, {93, 13, 114, 51}};
    GQUICMYKColoredSlider slider;
    slider.resize(100, 20);
    slider.SetStartColor(0.2, 0.4, 0.1, 0.3);
    slider.SetEndColor(0.9, 0.1, 0.6, 0.5);
    for (const Row& row : cmyk) {
        // The handle covers part of the ramp, so it goes to the far end for column 0 and back to
        // the start for columns 47 and 93.
        slider.SetValue(row.Column < 20 ? 1.0 : 0.0);  // keep the handle away
        EXPECT_EQ(PixelAt(&slider, 5 + row.Column, 10), qRgb(row.R, row.G, row.B)) << row.Column;
    }
    UiTest::SavePicture(&slider, QStringLiteral("cmyk-colored-slider"));

    // Grey ramp 0.25 -> 0.75.
    const Row gray[] = {{0, 63, 63, 63}, {47, 127, 127, 127}, {93, 189, 189, 189}};
    GQUIGrayColoredSlider graySlider;
    graySlider.resize(100, 20);
    graySlider.SetStartGray(0.25);
    graySlider.SetEndGray(0.75);
    // The same mixing with one channel: column 93 is 0.25 + 0.5 * 93 / 94 = 0.7447, times 255 is
    // 189.9, giving 189. The end grey itself would be 191.
    for (const Row& row : gray) {
        graySlider.SetValue(row.Column < 20 ? 1.0 : 0.0);
        EXPECT_EQ(PixelAt(&graySlider, 5 + row.Column, 10), qRgb(row.R, row.G, row.B)) << row.Column;
    }
}

TEST(ColoredSlider, RgbRampNeverReachesItsEndColour)
{
    GQUIRGBColoredSlider slider;
    // The ramp is 6 pixels narrower than the widget: 5 at the left and 1 at the right.
    slider.resize(106, 20);  // 100 ramp columns
    const QImage image = slider.grab().toImage();
    // The divisor is the number of columns, not the last index, so the last column gets 99 / 100
    // of white: 252.45, cut to 252.
    EXPECT_EQ(image.pixel(5 + 99, 2), qRgb(252, 252, 252));
    EXPECT_EQ(image.pixel(5 + 50, 10), qRgb(127, 127, 127));
}

TEST(ColoredSlider, CmykEndsPaintBlackStripAndWhiteToCyan)
{
    GQUICMYKColoredSlider slider;
    slider.resize(100, 20);
    slider.SetStartColor(0, 0, 0, 1);
    slider.SetEndColor(0, 0, 0, 1);
    // With k = 1 every channel is 1 - (0 * c + 1) = 0, whatever the other inks are.
    EXPECT_EQ(PixelAt(&slider, 60, 10), qRgb(0, 0, 0));
    slider.SetStartColor(0, 0, 0, 0);
    slider.SetEndColor(1, 0, 0, 0);
    // Moves the handle off the left end; at value 0 it would sit over column 0, which is read
    // next.
    slider.SetValue(1);
    const QImage image = slider.grab().toImage();
    EXPECT_EQ(image.pixel(5, 10), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(5 + 47, 10), qRgb(127, 255, 255));
}

TEST(ColoredSlider, TooSmallSliderPaintsWhite)
{
    GQUIRGBColoredSlider slider;
    // Resizing a widget stops at its minimum size, so without this the sizes below might not be
    // reached.
    slider.setMinimumSize(0, 0);
    // One size is too narrow at a good height and the other too low at a good width, so each limit
    // is tested alone.
    for (QSize size : {QSize(19, 20), QSize(100, 8)}) {
        slider.resize(size);
        const QImage image = slider.grab().toImage();
        // Every third column is enough to notice a ramp, frame or handle, and the assertion stops
        // at the first wrong pixel instead of reporting hundreds.
        for (int x = 0; x < image.width(); x += 3)
            for (int y = 0; y < image.height(); ++y)
                ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    }
}

TEST(ColoredSlider, HandleUsesContrastColour)
{
    GQUIRGBColoredSlider red;
    red.resize(100, 20);
    red.SetStartColor(1, 0, 0);
    red.SetEndColor(1, 0, 0);
    red.SetValue(0);
    const QImage image = red.grab().toImage();
    // The line is the inverse of the red under it. Both ends of the ramp are red, so the colour
    // doesn't depend on the handle's position.
    EXPECT_EQ(image.pixel(5, 1), qRgb(0, 255, 255));   // handle line
    EXPECT_EQ(image.pixel(5, 8), qRgb(255, 0, 0));     // handle filled with the colour
    UiTest::SavePicture(&red, QStringLiteral("red-colored-slider"));

    GQUIGrayColoredSlider gray;
    gray.resize(100, 20);
    // Middle grey is the hard case: its plain inverse, 128 against 127, could hardly be seen, so
    // the line is expected in black.
    gray.SetStartGray(0.5);
    gray.SetEndGray(0.5);
    gray.SetValue(1);
    // value 1: handle line on the last column, x = 93 + 5.
    EXPECT_EQ(PixelAt(&gray, 98, 1), qRgb(0, 0, 0));
}

TEST(ColoredSlider, SetValueClampsAndAlwaysEmits)
{
    GQUIGrayColoredSlider slider;
    QSignalSpy spy(&slider, &GQUIColoredSlider::ValueChanged);
    slider.SetValue(1.7);
    // The value is already 1.0 after the clamped 1.7, yet the signal comes again. Code that
    // refreshes a slider and wants no echo has to block its signals.
    slider.SetValue(1.0);
    slider.SetValue(-0.2);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy[0][0].toDouble(), 1.0);
    EXPECT_EQ(spy[1][0].toDouble(), 1.0);
    EXPECT_EQ(spy[2][0].toDouble(), 0.0);
}

TEST(ColoredSlider, ClicksInsideTheStripSetTheValue)
{
    GQUIGrayColoredSlider slider;
    slider.resize(100, 20);
    slider.show();
    QSignalSpy spy(&slider, &GQUIColoredSlider::ValueChanged);
    // The three clicks fit (x - 5) / 90: 95 gives 1, 50 gives 0.5 and 5 gives 0. The value is thus
    // reached over 90 pixels, a little less than the 94 columns of the ramp.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(95, 10));
    EXPECT_EQ(slider.GetValue(), 1.0);
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_DOUBLE_EQ(slider.GetValue(), 0.5);
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_EQ(slider.GetValue(), 0.0);
    slider.SetValue(0.5);
    // SetValue has just signalled, so the spy is emptied to count the clicks alone.
    spy.clear();
    // One pixel left of the strip, then in the row above it: both are presses that must not move
    // the value.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(4, 10));
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(50, 0));
    QTest::mouseClick(&slider, Qt::RightButton, {}, QPoint(20, 10));
    EXPECT_EQ(slider.GetValue(), 0.5);
    EXPECT_EQ(spy.count(), 2);  // only the releases of the left clicks re-announce
}

TEST(ColoredSlider, DragPastTheEndsAndReleaseEmitsAgain)
{
    GQUIGrayColoredSlider slider;
    slider.resize(100, 20);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    QWindow* window = slider.windowHandle();
    QSignalSpy spy(&slider, &GQUIColoredSlider::ValueChanged);
    // The mouse events go to the window, not the widget, so Qt delivers them as for a real mouse
    // and the slider keeps receiving moves outside its area while the button is down.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(50, 10));
    // Positions past either end are held to the range: -20 gives 0 and 150, further down, gives 1.
    QTest::mouseMove(window, QPoint(-20, 10));
    EXPECT_EQ(slider.GetValue(), 0.0);
    EXPECT_TRUE(slider.IsDragging());
    QTest::mouseMove(window, QPoint(150, 10));
    EXPECT_EQ(slider.GetValue(), 1.0);
    // Taken just before the release, to show that letting go adds exactly one signal carrying the
    // final value, although nothing moved.
    const int beforeRelease = spy.count();
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_FALSE(slider.IsDragging());
    EXPECT_EQ(spy.count(), beforeRelease + 1);
    EXPECT_EQ(spy.last()[0].toDouble(), 1.0);
    EXPECT_EQ(spy.count(), 4);  // press, two moves, release
}

TEST(ColoredSlider, RampIsRebuiltOnlyForNewSizeOrColour)
{
    CountingSlider slider;
    slider.resize(100, 20);
    slider.grab();
    // The first paint builds the ramp, so 95 calls less the one for the handle leave 94, one per
    // column.
    const int perBuild = slider.fCalls - 1;  // one more call for the handle colour
    EXPECT_EQ(perBuild, 94);
    slider.fCalls = 0;
    slider.SetValue(0.3);
    slider.grab();
    // Moving the handle reuses the stored ramp and asks only for the handle's own colour.
    EXPECT_EQ(slider.fCalls, 1);
    slider.fCalls = 0;
    // Two setters and one paint must cost a single build, 94 + 1 calls. Rebuilding inside each
    // setter would double the ramp's share.
    slider.SetStartColor(0, 0, 1);
    slider.SetEndColor(1, 0, 1);
    slider.grab();
    EXPECT_EQ(slider.fCalls, 95);
    slider.fCalls = 0;
    slider.resize(120, 20);
    slider.grab();
    // 120 pixels leave 114 columns, plus the handle's call.
    EXPECT_EQ(slider.fCalls, 115);
}

TEST(ColoredSlider, DisabledSliderLooksGreyAndIgnoresTheMouse)
{
    GQUIRGBColoredSlider slider;
    slider.resize(100, 20);
    slider.SetStartColor(1, 0, 0);
    slider.SetEndColor(1, 0, 0);
    slider.setEnabled(false);
    slider.show();
    const QImage image = slider.grab().toImage();
    const QRgb dark = QColor(Qt::darkGray).rgb();
    EXPECT_EQ(image.pixel(50, 0), dark);   // frame
    // On an enabled red slider this same pixel is cyan, so the check shows that the contrast
    // colour gives way to grey.
    EXPECT_EQ(image.pixel(5, 1), dark);    // handle line
    // Only the frame and the handle line turn grey; the ramp keeps its colours.
    EXPECT_EQ(image.pixel(50, 10), qRgb(255, 0, 0));
    QSignalSpy spy(&slider, &GQUIColoredSlider::ValueChanged);
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_EQ(spy.count(), 0);
    // The click at x = 50 would give 0.5 on an enabled slider.
    EXPECT_EQ(slider.GetValue(), 0.0);
}

}  // namespace
