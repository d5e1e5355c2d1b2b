/*
 * Checks the text string and the text column by painting them off screen and comparing pixels,
 * texts and sizes with values worked out from font metrics, so that most expectations follow the
 * machine's font. Search marks are recognised by their exact grey, which is why the tests read
 * them below the letters or draw the letters in red. A table of search words runs through both
 * items, and the column tests go on to rows, capacity and linked pairs. Cut texts are compared
 * after a paint, because a row that was not drawn still shows its full text.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "tests/support/LayoutChecks.h"
#include "tests/widgets/cardview/CardTestSupport.h"
#include "widgets/cardview/TextColumn.h"
#include "widgets/cardview/TextString.h"

namespace {

// The grey of a search mark. Comparisons are exact, so a smoothed edge of black text could match
// it by chance wherever letters are in the area.
const QColor kMark(150, 150, 150);

bool HasColour(const QImage& inImage, const QRect& inArea, const QColor& inColour)
{
    // An area outside the picture becomes empty and gives false, so a false answer proves
    // something only for the part inside the picture.
    const QRect area = inArea.intersected(inImage.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (inImage.pixelColor(x, y) == inColour)
                return true;
    return false;
}

// A text string two words wide (each line begins with a blank).
struct TwoWordString {
    QFontMetrics metrics{QFont()};
    TextString item{nullptr};
    explicit TwoWordString(int inLines)
    {
        // The extra pixel keeps the two words from filling the width exactly. A third word of
        // three letters does not fit.
        item.setSize(metrics.horizontalAdvance(QStringLiteral(" aaa bbb")) + 1,
                     inLines * metrics.height());
    }
};

}  // namespace

TEST(TextString, WordsFillTheLinesGreedily)
{
    struct Case {
        const char* text;
        int lines;
        const char* expected;  // null: ends in the font's elision mark
    };
    // Lines are joined without a break character: " aaa bbb" and " ccc" give " aaa bbb ccc". Five
    // words need three lines of two, so in two lines the last one is left over and the text is
    // elided.
    const Case cases[] = {
        {"aaa bbb ccc", 2, " aaa bbb ccc"},
        {"aaa  bbb ccc ddd", 2, " aaa bbb ccc ddd"},  // empty words dropped
        {"aaa bbb ccc ddd eee", 2, nullptr},          // the last word does not fit
        {"aaa bbb ccc ddd eee", 3, " aaa bbb ccc ddd eee"},
        {"aaa", 2, "aaa"},  // one line: the text itself
    };
    for (const Case& c : cases) {
        TwoWordString s(c.lines);
        s.item.setText(QString::fromLatin1(c.text));
        const QString fitted = s.item.fittedText(s.metrics);
        if (c.expected != nullptr) {
            EXPECT_EQ(QString::fromLatin1(c.expected), fitted) << c.text;
        } else {
            // How much of the text remains before the elision mark depends on the font, so just
            // the start and the end are compared.
            EXPECT_TRUE(fitted.startsWith(QStringLiteral(" aaa bbb ccc"))) << fitted.toStdString();
            EXPECT_TRUE(fitted.endsWith(GTestSupport::ElisionMark(QFont()))) << fitted.toStdString();
        }
    }
}

TEST(TextString, TooLowForALineShowsNothing)
{
    TwoWordString s(1);
    // One pixel less than a line's height leaves room for no line at all, and not for a clipped
    // one.
    s.item.setHeight(s.metrics.height() - 1);
    s.item.setText(QStringLiteral("aaa"));
    EXPECT_TRUE(s.item.fittedText(s.metrics).isEmpty());
}

TEST(TextString, ToolTipsBreakTheTextOrStayEmptyWhenItFits)
{
    TwoWordString s(2);
    s.item.setText(QStringLiteral("aaa bbb ccc ddd eee"));
    // A blank follows each word, the last included. The tip breaks after three words although the
    // item's own lines hold two, so its lines are independent of the drawn ones.
    EXPECT_EQ(QStringLiteral("aaa bbb ccc \nddd eee "), s.item.toolTipText(s.metrics));

    QSignalSpy tips(&s.item, &TextString::toolTipStr);
    CardTestSupport::Render(QSize(300, 60), [&](QPainter& painter) { s.item.paint(&painter); });
    s.item.toolTip(0, 5);  // on the edge
    EXPECT_EQ(0, tips.count());
    s.item.toolTip(5, 5);
    ASSERT_EQ(1, tips.count());
    // takeFirst also removes the recorded signal.
    EXPECT_EQ(QStringLiteral("aaa bbb ccc \nddd eee "), tips.takeFirst().at(0).toString());

    TextString fits(nullptr);
    fits.setHeight(s.metrics.height());
    fits.setText(QStringLiteral("short"));
    // toolTipText returns the text even when it fits. It is toolTip that then sends an empty
    // string, and it does send the signal.
    EXPECT_EQ(QStringLiteral("short"), fits.toolTipText(s.metrics));
    QSignalSpy fitTips(&fits, &TextString::toolTipStr);
    CardTestSupport::Render(QSize(300, 60), [&](QPainter& painter) { fits.paint(&painter); });
    EXPECT_EQ(QStringLiteral("short"), fits.displayText());
    fits.toolTip(5, 5);
    ASSERT_EQ(1, fitTips.count());
    EXPECT_TRUE(fitTips.takeFirst().at(0).toString().isEmpty());
}

TEST(TextString, FitToTextSizesTheItem)
{
    TextString item(nullptr);
    item.setSizeMode(ViewWidgetBase::kSizeFitText);
    // With the fit mode set beforehand, setText sizes the item at once, here in bold because of
    // the second argument.
    item.setText(QStringLiteral("Heading"), true);
    QFont bold;
    bold.setWeight(QFont::Bold);
    const QFontMetrics boldMetrics(bold);
    EXPECT_EQ(QSize(boldMetrics.horizontalAdvance(QStringLiteral("Heading")), boldMetrics.height()),
              item.size());

    TextString plain(nullptr);
    plain.setText(QStringLiteral("Heading"));
    // Without the fit mode a new text leaves the default size alone until fitToText is called.
    EXPECT_EQ(QSize(240, 18), plain.size());
    plain.fitToText();
    const QFontMetrics metrics{QFont()};
    EXPECT_EQ(QSize(metrics.horizontalAdvance(QStringLiteral("Heading")), metrics.height()), plain.size());
}

TEST(TextString, MarksTheFirstOccurrenceOfEachWord)
{
    struct Case {
        int alignment;
        const char* name;
    };
    for (const Case& c : {Case{2, "left"}, Case{1, "right"}, Case{0, "centre"}}) {
        const QFontMetrics m{QFont()};
        const QString text = QStringLiteral("a car and car");
        TextString item(nullptr);
        item.setPosition(10, 4);
        item.setSize(220, m.height());
        item.setAlignment(c.alignment);
        item.setText(text);
        // Case is ignored, and a word that does not occur in the text does not keep the other from
        // being marked.
        QStringList words{QStringLiteral("CAR"), QStringLiteral("absent")};
        EXPECT_TRUE(item.setHighlightWords(&words));
        const QImage image = CardTestSupport::Render(QSize(260, 40), [&](QPainter& painter) { item.paint(&painter); });

        const int width = m.horizontalAdvance(text);
        // The free width is 220 - width: left alignment puts none of it before the text, right
        // alignment all of it, and centring half.
        const int shift = c.alignment == 2 ? 0 : c.alignment == 1 ? 220 - width : (220 - width) / 2;
        const int first = 10 + shift + m.horizontalAdvance(QStringLiteral("a "));
        const int second = 10 + shift + m.horizontalAdvance(QStringLiteral("a car and "));
        const int band = 4 + m.height();  // below the text, inside the mark
        // Two pixels to the right keeps the probe clear of the mark's left edge. The same probe at
        // the second "car" must miss, as a word is marked once.
        EXPECT_EQ(kMark, image.pixelColor(first + 2, band)) << c.name;
        EXPECT_NE(kMark, image.pixelColor(second + 2, band)) << c.name;
    }

    TextString silent(nullptr);
    silent.setText(QStringLiteral("nothing drawn"));
    // Alignments 0, 1 and 2 are the ones that draw. With another value the text is not painted at
    // all.
    silent.setAlignment(5);
    const QImage image = CardTestSupport::Render(QSize(260, 40), [&](QPainter& painter) { silent.paint(&painter); });
    EXPECT_FALSE(CardTestSupport::HasInk(image, image.rect()));
}

namespace {

// A font whose lines are as high as a column's rows, 14 pixels, or as near
// to it as the machine's font has: a column drawn in it is given its line
// height as its row height.
const QFont& RowFont()
{
    // Made at the first call, not at program start, because a QFont needs the application object
    // to exist.
    static const QFont font = CardTestSupport::FontOfHeight(14);
    return font;
}

int RowHeight()
{
    // The real height, which may differ from 14 when no size of the font gives it.
    return QFontMetrics(RowFont()).height();
}

void AddRows(TextColumn& ioColumn, int inCount, const QString& inStem = QStringLiteral("row"))
{
    // Row i gets id i. The text is wider than a default column, so a drawn row is cut, which lets
    // a test tell drawn rows from the others.
    for (int i = 0; i < inCount; ++i)
        ioColumn.addRow(QStringLiteral("%1 %2 with a text too long for the column").arg(inStem).arg(i), i);
}

// A search word in a text where letters before or inside the match have
// longer capitals; the mark covers the shown text's characters from start on.
struct MarkCase {
    const char* name;
    const char16_t* text;
    const char* word;
    // Counted in UTF-16 units of the shown text, not in letters of the search word: "STRASSE" has
    // 7 letters but covers the 6 of "Straße", and a surrogate pair counts as 2.
    int start, length;
};

// Positions found in a capitalised copy would be wrong here. "Große " becomes "GROSSE ", 7 units
// instead of 6, so a mark taken from the capitals would start one letter late. "ix" begins in the
// middle of the ligature, which cannot be split, so the mark takes in the whole of it.
const MarkCase kMarkCases[] = {
    {"AfterSharpS", u"Große Mast", "mast", 6, 4},
    {"AfterLigature", u"\uFB01ne Mast", "MAST", 4, 4},
    {"AfterApostropheNAndGreek", u"\u0149 \u0390 Mast", "mast", 4, 4},
    {"AfterSurrogatePair", u"\U00010428 Mast", "mast", 3, 4},
    {"OverSharpS", u"Die Straße Mast", "STRASSE", 4, 6},
    {"FromInsideLigature", u"a \uFB01x b", "ix", 2, 2},
    {"PlainText", u"a car", "Car", 2, 3},
};

// The first and last column of the mark colour on the row; (-1, -1) when none.
std::pair<int, int> MarkColumns(const QImage& inImage, int inRow)
{
    std::pair<int, int> columns(-1, -1);
    for (int x = 0; x < inImage.width(); ++x) {
        if (inImage.pixelColor(x, inRow) == kMark) {
            // The first column is kept and the last overwritten, so two separate marks on the row
            // would come out as one span.
            if (columns.first < 0)
                columns.first = x;
            columns.second = x;
        }
    }
    return columns;
}

class MarkPlaces : public testing::TestWithParam<MarkCase> {
protected:
    QString Text() const { return QString::fromUtf16(GetParam().text); }
    // Where the mark of the case lies, left-aligned at inLeft, in a font's measures.
    std::pair<int, int> Expected(int inLeft, const QFontMetrics& inMetrics) const
    {
        // The mark starts one pixel before the match and both ends are inclusive. With inLeft 10,
        // a prefix of 12 and a match of 20 pixels it runs from 21 to 41.
        const int prefix = inMetrics.horizontalAdvance(Text().left(GetParam().start));
        const int match = inMetrics.horizontalAdvance(Text().mid(GetParam().start, GetParam().length));
        return {inLeft + prefix - 1, inLeft + prefix + match - 1};
    }
};

// The marks lie under the letters of the shown text that match, in both text
// items (no letter of the texts reaches below the line, where the marks are read).
TEST_P(MarkPlaces, MarksCoverTheMatchInTheShownText)
{
    QStringList words{QString::fromUtf8(GetParam().word)};

    const QFontMetrics m{QFont()};
    TextString string(nullptr);
    string.setPosition(10, 4);
    string.setSize(400, m.height());
    string.setText(Text());
    string.setHighlightWords(&words);
    const QImage stringImage =
        CardTestSupport::Render(QSize(440, 40), [&](QPainter& painter) { string.paint(&painter); });
    // The expected columns are measured on the full text, so they mean something only if nothing
    // was cut.
    ASSERT_EQ(Text(), string.displayText());
    EXPECT_EQ(Expected(10, m), MarkColumns(stringImage, 4 + m.height())) << "TextString";

    const QFontMetrics rows{RowFont()};
    TextColumn column(nullptr);
    column.setPosition(10, 0);
    column.setSize(400, 65);
    column.addRow(Text(), 1);
    column.setHighlight(&words, nullptr);
    const QImage columnImage =
        CardTestSupport::Render(QSize(440, 80), [&](QPainter& painter) { column.paint(&painter); }, RowFont());
    ASSERT_EQ(Text(), column.shownRows().at(0).displayText);
    // The first row's mark spans rows h + 2 to 2 h - 2.
    EXPECT_EQ(Expected(10, rows), MarkColumns(columnImage, 2 * rows.height() - 2)) << "TextColumn";
}

// The case names become part of the test names, so they must be unique and consist of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Words, MarkPlaces, testing::ValuesIn(kMarkCases),
                         [](const testing::TestParamInfo<MarkCase>& inInfo) { return std::string(inInfo.param.name); });

}  // namespace

TEST(TextColumn, DrawsTheRowsThatFitBelowAnEmptyFirstRow)
{
    const int h = RowHeight();
    // Between these bounds exactly four rows start inside the 65 pixels below the empty one: the
    // fourth at 4 x 16 = 64 at the latest, a fifth at 5 x 13 = 65 at the earliest.
    ASSERT_GE(h, 13) << "no font of lines near 14 pixels";
    ASSERT_LE(h, 16) << "no font of lines near 14 pixels";
    TextColumn column(nullptr);  // 150 x 65: four rows below the first
    column.setRowHeight(h);
    AddRows(column, 6);
    const QImage image = CardTestSupport::Render(QSize(160, 100), [&](QPainter& painter) { column.paint(&painter); },
                                RowFont());

    EXPECT_FALSE(CardTestSupport::HasInk(image, QRect(0, 0, 150, h)));
    for (int row = 1; row <= 4; ++row)
        EXPECT_TRUE(CardTestSupport::HasInk(image, QRect(0, row * h, 150, h))) << row;
    EXPECT_FALSE(CardTestSupport::HasInk(image, QRect(0, 5 * h, 160, 100)));
    // A row that was not drawn keeps its full text as display text, so a difference shows that
    // painting reached it.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(i < 4, column.shownRows().at(i).displayText != column.shownRows().at(i).fullText)
            << "row " << i << " drawn (and cut) or not";

    QSignalSpy tips(&column, &TextColumn::toolTipStr);
    column.toolTip(5, 10);
    EXPECT_EQ(0, tips.count()) << "the empty first row has no tool tip";
    column.toolTip(5, 20);
    ASSERT_EQ(1, tips.count());
    EXPECT_EQ(column.shownRows().at(0).fullText, tips.takeFirst().at(0).toString());
    column.toolTip(5, 60);
    ASSERT_EQ(1, tips.count());
    EXPECT_EQ(column.shownRows().at(3).fullText, tips.takeFirst().at(0).toString());
}

TEST(TextColumn, MarksOnlyTheListedRows)
{
    TextColumn column(nullptr);
    column.setSize(200, 65);
    // Both rows have the same text, so a difference in marking can come from the ids alone.
    column.addRow(QStringLiteral("red car"), 1);
    column.addRow(QStringLiteral("red car"), 2);
    QStringList words{QStringLiteral("Car")};
    const QList<int> ids{2};
    EXPECT_TRUE(column.setHighlight(&words, &ids));
    EXPECT_TRUE(column.isHighlightId(2));
    EXPECT_FALSE(column.isHighlightId(1));
    // Red letters: their smoothed edges on white are never the mark's grey.
    const QImage image = CardTestSupport::Render(
        QSize(220, 80),
        [&](QPainter& painter) {
            painter.setPen(Qt::red);
            column.paint(&painter);
        },
        RowFont());
    const int h = RowHeight();
    EXPECT_FALSE(HasColour(image, QRect(0, h, 200, h), kMark));
    EXPECT_TRUE(HasColour(image, QRect(0, 2 * h, 200, h), kMark));
}

TEST(TextColumn, TakingRowsRespectsTheCapacity)
{
    // Capacity counts whole lines: 65 / 14 gives 4, and the first stays empty. Painting is more
    // generous and also draws a row that merely starts inside the height.
    TextColumn target(nullptr);  // 65 / 14: capacity 3
    TextColumn four(nullptr);
    AddRows(four, 4, QStringLiteral("four"));
    // All or nothing: one row too many, and neither column changes.
    EXPECT_FALSE(target.takeAllIfRoom(&four));
    EXPECT_EQ(4, four.ownRows().size());
    EXPECT_TRUE(target.ownRows().isEmpty());

    TextColumn three(nullptr);
    AddRows(three, 3, QStringLiteral("three"));
    EXPECT_TRUE(target.takeAllIfRoom(&three));
    EXPECT_EQ(3, target.ownRows().size());
    EXPECT_TRUE(three.ownRows().isEmpty());

    TextColumn partial(nullptr);
    partial.addRow(QStringLiteral("kept"), 9);
    // One row is there already, so two of the four move, in order and behind the existing one. The
    // other two stay where they were.
    EXPECT_TRUE(partial.takeWhatFits(&four));
    EXPECT_EQ((QStringList{"kept", "four 0 with a text too long for the column",
                           "four 1 with a text too long for the column"}),
              [&] {
                  QStringList texts;
                  for (const TextColumn::Row& row : partial.ownRows())
                      texts.append(row.fullText);
                  return texts;
              }());
    EXPECT_FALSE(partial.takeWhatFits(&four));
    // takeAll ignores the capacity: 3 rows and the remaining 2 make 5.
    EXPECT_TRUE(partial.takeAll(&four));
    EXPECT_EQ(5, partial.ownRows().size());
    EXPECT_TRUE(four.ownRows().isEmpty());
    // The flag is true although the column has no rows left, so it cannot stand for an emptiness
    // check.
    EXPECT_TRUE(four.contentFlag());
}

TEST(TextColumn, LinkedColumnDrawsWhileItsMasterIsHidden)
{
    TextColumn master(nullptr);
    TextColumn linked(nullptr);
    linked.setPosition(200, 0);
    linked.setSize(100, 65);
    AddRows(master, 3);
    master.linkTo(&linked);
    // Passing null does not undo the link, as the next checks show.
    master.linkTo(nullptr);
    EXPECT_TRUE(linked.isLinked());
    EXPECT_EQ(&master, linked.partner());
    // The linked column has had no rows added; these are its master's.
    EXPECT_EQ(3, linked.shownRows().size());

    // Paints afresh at each call, so it reflects the visibility at that moment. The area examined
    // is the linked column's own rectangle.
    const auto linkedInk = [&] {
        const QImage image = CardTestSupport::Render(QSize(320, 80),
                                    [&](QPainter& painter) { linked.paint(&painter); }, RowFont());
        return CardTestSupport::HasInk(image, QRect(200, 0, 100, 65));
    };
    EXPECT_FALSE(linkedInk()) << "the master is shown";
    master.setVisible(false);
    EXPECT_TRUE(linkedInk());
    // For a hidden master with a partner, isVisible tells whether its rows can be seen there, and
    // not what setVisible was last given.
    EXPECT_TRUE(master.isVisible()) << "its rows are all shown by the partner: (3 + 1) x 14 < 65";
    master.addRow(QStringLiteral("fourth"), 4);
    EXPECT_FALSE(master.isVisible()) << "(4 + 1) x 14 >= 65";

    master.setWidth(90);
    // The new width is passed on to the partner, which was 100 wide.
    EXPECT_EQ(90, linked.size().width());
    linked.copyGeometry(&master, 0, 100);
    EXPECT_EQ(QRect(0, 100, 90, 65), linked.itemRect()) << "a linked column keeps its size";

    // Each column's answer can depend on the other's. Without a stop, this would end in endless
    // recursion and not in a failed check.
    linked.setVisible(false);
    EXPECT_FALSE(master.isVisible());
    EXPECT_FALSE(linked.isVisible()) << "two hidden partners answer without asking each other forever";
}

TEST(TextColumn, LinkedColumnOutlivesItsMaster)
{
    TextColumn linked(nullptr);
    {
        // The block destroys the master while the linked column still refers to it. Hiding it
        // first puts the linked column in the state where it would draw the master's rows.
        TextColumn master(nullptr);
        AddRows(master, 2);
        master.linkTo(&linked);
        master.setVisible(false);
    }
    EXPECT_EQ(nullptr, linked.partner());
    EXPECT_TRUE(linked.shownRows().isEmpty());
    // Nothing is compared here: the paint must simply get through without touching the destroyed
    // master.
    CardTestSupport::Render(QSize(160, 80), [&](QPainter& painter) { linked.paint(&painter); });
}
