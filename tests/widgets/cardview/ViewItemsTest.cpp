/*
 * Checks the drawn items of a card view: their hit testing, their signals, the cursor they set and
 * the pixels they paint. Where mouse input is simulated it goes to a host widget whose list names
 * the buttons, and signal spies count what comes back. Painting is checked by rendering an item
 * into an image and reading single pixels, so those tests depend on exact positions, colours and
 * fonts. In general a test sets position and size first, because the results that follow are
 * computed from them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include "tests/widgets/cardview/CardTestSupport.h"
#include "widgets/cardview/ViewButton.h"
#include "widgets/cardview/ViewPixmap.h"
#include "widgets/cardview/ViewProgressBar.h"

// The expected hits fit a strict comparison with the unrounded edges, 10.5 < x < 40.5 and 20 < y <
// 30. So x 40 is inside although itemRect() ends at 39, and y 20 and 30 are both outside.
// itemRect() drops the fraction: 10.5 becomes 10, where rounding to the nearest would give 11.
TEST(ViewWidgetBase, PointsOnTheBorderAreOutside)
{
    ViewButton item(nullptr);
    item.setPosition(10.5f, 20);
    item.setSize(30, 10);
    EXPECT_EQ(QRect(10, 20, 30, 10), item.itemRect());
    struct Case {
        int x, y;
        bool inside;
    };
    for (const Case& c : {Case{11, 21, true}, Case{10, 25, false}, Case{20, 20, false},
                          Case{40, 25, true}, Case{41, 25, false}, Case{20, 30, false},
                          Case{20, 29, true}})
        EXPECT_EQ(c.inside, item.contains(c.x, c.y)) << c.x << "," << c.y;
}

TEST(ViewWidgetBase, CopyGeometryMovesAndSizes)
{
    ViewButton model(nullptr);
    model.setPosition(5, 6);
    model.setSize(70, 20);
    ViewPixmap copy(nullptr);
    // A null model is refused with false, and the item can still take a geometry afterwards.
    EXPECT_FALSE(copy.copyGeometry(nullptr, 1, 1));
    // The two numbers are offsets added to the model's position: 5 + 100 = 105 and 6 - 2 = 4. The
    // size is taken over unchanged.
    EXPECT_TRUE(copy.copyGeometry(&model, 100, -2));
    EXPECT_EQ(QRect(105, 4, 70, 20), copy.itemRect());
    EXPECT_EQ(QSize(70, 20), copy.size());
}

TEST(ViewButton, ClicksOnlyForAPressAndReleaseInside)
{
    CardTestSupport::ButtonHost host;
    ViewButton button(QStringLiteral("Go"), &host);
    button.setPosition(10, 10);
    button.setSize(50, 20);
    // The mouse events below are sent to the host and not to the button, so the button has to be
    // in the host's list before the first click.
    host.fButtons.append(&button);
    host.show();
    QSignalSpy clicks(&button, &ViewButton::click);

    QTest::mouseClick(&host, Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
    EXPECT_EQ(1, clicks.count());

    // x 10 is exactly the button's left edge, which counts as outside, so the count stays at 1.
    QTest::mouseClick(&host, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));  // left edge
    EXPECT_EQ(1, clicks.count());

    // Press and release are sent apart here so that the pressed state between them can be seen.
    // The release at x 80 lies beyond the right edge at 10 + 50 = 60: it ends the pressed state
    // and its look but gives no click.
    QTest::mousePress(&host, Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
    EXPECT_TRUE(button.isPressed());
    EXPECT_TRUE(button.hasPressedLook());
    QTest::mouseRelease(&host, Qt::LeftButton, Qt::NoModifier, QPoint(80, 20));  // outside
    EXPECT_EQ(1, clicks.count());
    EXPECT_FALSE(button.isPressed());
    EXPECT_FALSE(button.hasPressedLook());
    // The release outside has already ended the press, so a release inside now has nothing to
    // complete.
    QTest::mouseRelease(&host, Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));  // no new press
    EXPECT_EQ(1, clicks.count());

    button.setEnabled(false);
    QTest::mouseClick(&host, Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
    EXPECT_EQ(1, clicks.count()) << "a disabled button does not click";
}

TEST(ViewButton, ToolTipsAndMovesReportTexts)
{
    ViewButton button(QStringLiteral("Go"), nullptr);
    button.setPosition(0, 0);
    button.setSize(50, 20);
    button.setToolTip(QStringLiteral("Start now"));
    QSignalSpy tips(&button, &ViewButton::toolTipStr);

    // x 0 is the left edge of the button, so the border rule of the hit test holds for tool tips
    // too.
    button.toolTip(0, 10);  // on the edge
    EXPECT_EQ(0, tips.count());
    button.toolTip(25, 10);
    ASSERT_EQ(1, tips.count());
    // takeFirst() also removes the recorded signal, so the next count starts from zero again.
    EXPECT_EQ(QStringLiteral("Start now"), tips.takeFirst().at(0).toString());

    // A move inside the button sends the same signal with an empty text, so a receiver that shows
    // the texts must accept an empty one as well.
    QMouseEvent move(QEvent::MouseMove, QPointF(25, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    button.mouseMove(&move);
    ASSERT_EQ(1, tips.count());
    EXPECT_TRUE(tips.takeFirst().at(0).toString().isEmpty());
}

TEST(ViewButton, LinkCursorFollowsEnabledLinksOfTheSameHost)
{
    CardTestSupport::ButtonHost host;
    CardTestSupport::ButtonHost otherHost;
    ViewButton link(QStringLiteral("link"), &host);
    link.setStyle(ViewButton::kLink);
    link.setPosition(0, 0);
    link.setSize(50, 20);
    ViewButton disabledLink(QStringLiteral("off"), &host);
    disabledLink.setStyle(ViewButton::kLink);
    disabledLink.setPosition(100, 0);
    disabledLink.setSize(50, 20);
    disabledLink.setEnabled(false);
    ViewButton plain(QStringLiteral("plain"), &host);
    plain.setPosition(200, 0);
    plain.setSize(50, 20);
    // Has the same rectangle as plain but another host. It must be missing from the list for host,
    // which shows that buttons are told apart by host and not by place.
    ViewButton foreign(QStringLiteral("foreign"), &otherHost);
    foreign.setStyle(ViewButton::kLink);
    foreign.setPosition(200, 0);
    foreign.setSize(50, 20);
    // The list holds the buttons constructed with this host, in the order of their construction.
    // It does not depend on fButtons, which this test has not filled yet, nor on style or enabled
    // state.
    EXPECT_EQ((QList<ViewButton*>{&link, &disabledLink, &plain}), ViewButton::buttonsOfHost(&host));

    host.fButtons = {&link};
    host.show();
    // From another point first: a move to where the pointer already is (a
    // repeated run) reaches no widget.
    QTest::mouseMove(&host, QPoint(1, 1));
    QTest::mouseMove(&host, QPoint(25, 10));
    EXPECT_EQ(Qt::PointingHandCursor, host.cursor().shape());
    // x 125 lies in disabledLink, which reaches from 100 to 150, and outside link, which ends at
    // 50. The hand cursor set by the move before must go away again.
    QTest::mouseMove(&host, QPoint(125, 10));  // only a disabled link there
    EXPECT_EQ(Qt::ArrowCursor, host.cursor().shape());

    // A button of another style leaves the cursor alone.
    host.setCursor(Qt::CrossCursor);
    // The point (25, 10) still lies in link's rectangle, but the host's list now holds plain
    // alone. The cross was set by hand, so it would be lost if a button without the link style
    // reset the cursor.
    host.fButtons = {&plain};
    QTest::mouseMove(&host, QPoint(25, 10));
    EXPECT_EQ(Qt::CrossCursor, host.cursor().shape());

    {
        // A button leaves the list of its host when it is destroyed: 3 + 1 = 4 inside the block, 3
        // after it. Otherwise the list would hand out a dangling pointer.
        ViewButton temporary(&host);
        EXPECT_EQ(4, ViewButton::buttonsOfHost(&host).size());
    }
    EXPECT_EQ(3, ViewButton::buttonsOfHost(&host).size());
}

TEST(ViewButton, LinkTextSetsTheSizeFromTheDefaultFont)
{
    ViewButton link(nullptr);
    link.setStyle(ViewButton::kLink);
    // The style must be set before the text: it is setText() on a link that fits the size to the
    // text.
    link.setText(QStringLiteral("open the folder"));
    // The braces are needed: with round brackets the line would declare a function instead of a
    // variable.
    const QFontMetrics metrics{QFont()};
    EXPECT_EQ(QSize(metrics.horizontalAdvance(QStringLiteral("open the folder")), metrics.height()),
              link.size());

    // The text comes first here, and setting the style later does not measure it. The size stays
    // at 50 by 15 whatever the text's width.
    ViewButton late(QStringLiteral("text first"), nullptr);
    late.setStyle(ViewButton::kLink);
    EXPECT_EQ(QSize(50, 15), late.size()) << "the style is not re-examined";
}

namespace {

// The number of filled segments a painted progress bar shows.
int FilledSegments(ViewProgressBar& ioBar)
{
    // Pixels are compared with this colour exactly, so one blended with its surroundings does not
    // count as filled.
    const QColor fill = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    const QImage image = CardTestSupport::Render(QSize(200, 40), [&](QPainter& painter) { ioBar.paint(&painter); });
    int count = 0;
    // Samples one pixel in each possible segment: segments repeat every 10 pixels, starting 2
    // pixels into the bar, and 4 more lead to the middle. For a bar at x 5 the samples are at 11,
    // 21 and so on up to 201. The last lies outside the 200 pixel image, which is why the position
    // is checked before the pixel is read.
    for (int i = 0; i < 20; ++i) {
        const QPoint centre(int(ioBar.x()) + 2 + 10 * i + 4, int(ioBar.y()) + 10);
        if (image.rect().contains(centre) && image.pixelColor(centre) == fill)
            ++count;
    }
    return count;
}

}  // namespace

TEST(ViewProgressBar, ValuesGiveTextsAndSegments)
{
    struct Case {
        const char* name;
        std::function<void(ViewProgressBar&)> set;
        const char* text;
        double filled;  // the part of the bar's segments that is filled
    };
    // The type of the argument decides its meaning. An int or a double is a percentage, a float is
    // a fraction. An int out of range keeps its number in the text but fills nothing, while the
    // float 2.5 is cut to 100%. The fraction 0.349 gives 34% and not 35%, so the text drops the
    // rest instead of rounding.
    const Case cases[] = {
        {"initial", [](ViewProgressBar&) {}, "0%", 0},
        {"int 50", [](ViewProgressBar& b) { b.value(50); }, "50%", 0.5},
        {"int 150", [](ViewProgressBar& b) { b.value(150); }, "150%", 0},
        {"int -5", [](ViewProgressBar& b) { b.value(-5); }, "-5%", 0},
        {"float 2.5", [](ViewProgressBar& b) { b.value(2.5f); }, "100%", 1},
        {"float 0.349", [](ViewProgressBar& b) { b.value(0.349f); }, "34%", 0.349},
        {"double 70", [](ViewProgressBar& b) { b.value(70.0); }, "70%", 0.7},
    };
    ViewProgressBar full(nullptr);
    full.setPosition(5, 5);
    full.value(100);
    // The number of segments that fit depends on the room the text leaves, so it is measured on a
    // full bar rather than written down. The cases below rely on their bars having room for as
    // many.
    const int segments = FilledSegments(full);
    EXPECT_GE(segments, 5) << "a bar of 120 pixels keeps most of its segments beside its text";
    for (const Case& c : cases) {
        ViewProgressBar bar(nullptr);
        bar.setPosition(5, 5);
        c.set(bar);
        EXPECT_EQ(QString::fromLatin1(c.text), bar.text()) << c.name;
        EXPECT_TRUE(bar.isBarShown()) << c.name;
        // The product is cut to a whole number, as a partly reached segment is not filled. If 8
        // segments fit, 0.349 gives 2.79 and so 2 filled ones.
        EXPECT_EQ(int(segments * c.filled), FilledSegments(bar)) << c.name;
    }
}

TEST(ViewProgressBar, EveryWholePercentageShowsAsItself)
{
    // 0.53 as a float lies below 0.53, and so does its product with 100:
    // the text still reads 53%, whether the percentage came as a double or
    // the fraction as a float made from a decimal or from a division.
    for (int percent = 0; percent <= 100; ++percent) {
        const QString expected = QString::number(percent) + QLatin1Char('%');
        ViewProgressBar bar(nullptr);
        bar.value(double(percent));
        EXPECT_EQ(expected, bar.text()) << "value(" << percent << ".0)";
        // Together with the 34% expected for 0.349 above, this rules out both simple ways to get
        // the text: cutting 52.99999 would show 52%, and rounding 34.9 to the nearest would show
        // 35%.
        bar.value(float(percent / 100.0));
        EXPECT_EQ(expected, bar.text()) << "value(float(" << percent << " / 100.0))";
        bar.value(float(percent) / 100.0f);
        EXPECT_EQ(expected, bar.text()) << "value(" << percent << "f / 100)";
    }
}

TEST(ViewProgressBar, PercentageStaysInsideTheItem)
{
    // The percentage is drawn inside the item, beside the bar, in the
    // default font and in a large one; so is all else but the frame's
    // bottom edge.
    QFont large;
    large.setPixelSize(14);
    for (const QFont& font : {QFont(), large}) {
        for (int width : {120, 100, 60}) {
            for (int percent : {0, 60, 100}) {
                ViewProgressBar bar(nullptr);
                bar.setPosition(10, 10);
                bar.setSize(width, 20);
                bar.value(percent);
                // The image is larger than the item on all sides, with 10 pixels to the left and
                // above, 50 to the right and 30 below, so that anything drawn too far out lands in
                // the image and is seen.
                const QImage image =
                    CardTestSupport::Render(QSize(width + 60, 60), [&](QPainter& painter) { bar.paint(&painter); }, font);
                const QRect item = bar.itemRect();
                // The frame's top edge ends at frameRight; its bottom edge is
                // drawn on the row below the item, as a drawn rectangle's is.
                int frameRight = item.left();
                // Ends with the last column in the item's top row that is not white. This takes
                // the frame to be the only thing drawn in that row.
                for (int x = item.left(); x <= item.right(); ++x)
                    frameRight = image.pixel(x, item.top()) != qRgb(255, 255, 255) ? x : frameRight;
                // Works on a copy, because the untouched image is still needed to look for the
                // text. Once the allowed areas are painted white, any ink left over lies outside
                // the item.
                QImage outside = image;
                QPainter whitener(&outside);
                whitener.fillRect(item, Qt::white);
                whitener.fillRect(QRect(QPoint(item.left(), item.bottom() + 1), QPoint(frameRight, item.bottom() + 1)),
                                  Qt::white);
                whitener.end();
                EXPECT_FALSE(CardTestSupport::HasInk(outside, outside.rect())) << width << " " << percent << "%";
                // The text is drawn right of the frame.
                EXPECT_TRUE(CardTestSupport::HasInk(image, QRect(QPoint(frameRight + 2, item.top()), item.bottomRight())))
                    << "the text is drawn: " << width << " " << percent << "%";
            }
        }
    }
}

TEST(ViewProgressBar, NarrowBarsAndTextsDrawNoSegments)
{
    ViewProgressBar narrow(nullptr);
    // At 29 pixels there is no room for a segment, so even a value of 100 fills none.
    narrow.setSize(29, 20);
    narrow.value(100);
    EXPECT_EQ(0, FilledSegments(narrow));

    ViewProgressBar texted(nullptr);
    // The bar is full before the text is set, so the zero count below comes from the text and not
    // from an empty bar.
    texted.value(100);
    texted.setText(QStringLiteral("waiting"));
    EXPECT_FALSE(texted.isBarShown());
    EXPECT_EQ(0, FilledSegments(texted));
}

TEST(ViewPixmap, PicturesAreScaledDownCentred)
{
    struct Case {
        QSize picture;
        QRectF item;
        QRect target;
    };
    // The picture keeps its proportions and is centred in the item. 200 x 100 in 50 x 50 shrinks
    // to a quarter, 50 x 25, and the free height of 25 is halved to 12.5 and cut to 12. In the
    // second case the same happens across: 10 + 12.5 gives 22.
    const Case cases[] = {
        {QSize(200, 100), QRectF(0, 0, 50, 50), QRect(0, 12, 50, 25)},
        {QSize(100, 200), QRectF(10, 10, 50, 50), QRect(22, 10, 25, 50)},
        {QSize(20, 10), QRectF(0, 0, 50, 50), QRect(15, 20, 20, 10)},  // never scaled up
        {QSize(60, 60), QRectF(0, 0, 30, 40), QRect(0, 5, 30, 30)},
    };
    for (const Case& c : cases) {
        QPixmap picture(c.picture);
        picture.fill(Qt::red);
        ViewPixmap item(nullptr);
        EXPECT_FALSE(item.contentFlag());
        item.setPixmap(picture);
        EXPECT_TRUE(item.contentFlag());
        item.setPosition(float(c.item.x()), float(c.item.y()));
        item.setSize(float(c.item.width()), float(c.item.height()));
        EXPECT_EQ(c.target, item.targetRect()) << c.picture.width() << "x" << c.picture.height();
    }

    // The first pixmap is never filled, so its pixels are undefined. The red one that replaces it
    // gives the colour checks something to rely on.
    ViewPixmap item(new QPixmap(QSize(200, 100)), nullptr);
    item.replacePixmap([] {
        QPixmap red(200, 100);
        red.fill(Qt::red);
        return red;
    }());
    item.setSize(50, 50);
    item.setFramed(true);
    const QImage image = CardTestSupport::Render(QSize(60, 60), [&](QPainter& painter) { item.paint(&painter); });
    // The picture covers rows 12 to 36 of the 50 x 50 item. Row 24 is inside it, row 11 just above
    // it is still background, and (0, 12) is its top left corner, where the frame hides the red.
    EXPECT_EQ(QColor(Qt::red), image.pixelColor(25, 24));
    EXPECT_EQ(QColor(Qt::white), image.pixelColor(25, 11));
    EXPECT_NE(QColor(Qt::red), image.pixelColor(0, 12)) << "framed";
}
