/*
 * Tests the search field: when a text is committed, how commits build the history, and how the
 * history shares a drop-down menu with actions added by the field's owner. Typed text waits for a
 * pause, while texts set by code, the clear button and a chosen history entry commit at once. The
 * tests run out the field's pending timer instead of sleeping, and count commits with a spy on
 * searchTextChanged. The menu blocks the mouse press that opens it, so tests that choose an entry
 * queue their key presses first.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "tests/support/TestPictures.h"
#include "tests/support/PendingTimers.h"
#include "tests/support/WindowKeys.h"
#include "tests/widgets/search/SearchTestSupport.h"
#include "widgets/search/GBQSearchField.h"

namespace {

int PaddingLeft(const GBQSearchField& inField)
{
    const QString sheet = inField.lineEdit()->styleSheet();
    const int at = sheet.indexOf(QStringLiteral("padding-left: "));
    // The searched text is 14 characters long, so the number starts right after it. Two characters
    // are read, which suits the two-digit paddings 18 and 23 tested here.
    return sheet.mid(at + 14, 2).toInt();
}

}  // namespace

TEST(GBQSearchField, TypingCommitsOnceWhenTypingPauses)
{
    GBQSearchField field(nullptr, 200);
    field.show();
    QSignalSpy commits(&field, &GBQSearchField::searchTextChanged);

    QTest::keyClicks(field.lineEdit(), QStringLiteral("abc"));
    EXPECT_EQ(0, commits.count()) << "typing commits only after the pause";
    EXPECT_TRUE(field.clearButton()->isVisible());

    // Runs out the typing timer, so that three key presses end in a single commit of "abc".
    ASSERT_TRUE(GTestSupport::RunOutTimerOf(&field, 500));
    EXPECT_EQ(1, commits.count());
    EXPECT_EQ(QStringList{QStringLiteral("abc")}, field.history());
    EXPECT_EQ(QStringList{QStringLiteral("abc")}, SearchTestSupport::MenuTexts(field.menu()));
    EXPECT_TRUE(GBQSearchField::isHistoryAction(field.menu()->actions().first()));
}

TEST(GBQSearchField, CommitsMoveTextsToTheFrontWithinTheMaximum)
{
    GBQSearchField field;
    field.setMaxHistoryCount(3);
    QSignalSpy commits(&field, &GBQSearchField::searchTextChanged);
    // The history grows as a, then b a, then c b a. The second "a" moves to the front, giving a c
    // b, and "d" pushes out "b" at the maximum of 3. Each of the five calls still counts as a
    // commit.
    for (const char* text : {"a", "b", "c", "a", "d"})
        field.setText(QString::fromLatin1(text));  // programmatic changes commit at once

    EXPECT_EQ(5, commits.count());
    EXPECT_EQ((QStringList{"d", "a", "c"}), field.history());
    EXPECT_EQ((QStringList{"d", "a", "c"}), SearchTestSupport::MenuTexts(field.menu()));

    field.setMaxHistoryCount(1);
    // The list "x", "y", "x" is cut from the end, so the first "x" remains.
    field.setHistory({"x", "y", "x"});  // taken unchecked, cut to the maximum
    EXPECT_EQ(QStringList{"x"}, field.history());
}

TEST(GBQSearchField, ClearButtonCommitsAtOnceWithoutHistory)
{
    GBQSearchField field(nullptr, 200);
    field.show();
    field.setText(QStringLiteral("word"));
    // The spy is attached after setText, so that commit is not counted and the clear button's is
    // the only one seen.
    QSignalSpy commits(&field, &GBQSearchField::searchTextChanged);

    QTest::mouseClick(field.clearButton(), Qt::LeftButton);
    EXPECT_EQ(1, commits.count());
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_FALSE(field.clearButton()->isVisible());
    // The emptied text is committed but not recorded; "word" is there from the earlier setText.
    EXPECT_EQ(QStringList{"word"}, field.history());
}

TEST(GBQSearchField, DisabledHistoryRecordsNothing)
{
    GBQSearchField field;
    field.setHistoryEnabled(false);
    field.setText(QStringLiteral("word"));
    EXPECT_TRUE(field.history().isEmpty());
    // With neither history nor owner actions there is no menu at all.
    EXPECT_EQ(nullptr, field.menu());
}

TEST(GBQSearchField, MenuKeepsHistoryAboveTheOwnersActions)
{
    GBQSearchField field;
    // The padding leaves room for the menu button, so it grows from 18 to 23 once an owner action
    // creates a menu.
    EXPECT_EQ(18, PaddingLeft(field));
    // A separator needs something to separate, so on an empty menu none is created and null is
    // returned.
    EXPECT_EQ(nullptr, field.addMenuSeparator());

    field.addMenuAction(QStringLiteral("Owner"));
    EXPECT_EQ(23, PaddingLeft(field));
    // The history goes in above the existing owner action, with a separator, listed as "|",
    // between the two groups.
    field.setHistory({"x", "y"});
    EXPECT_EQ((QStringList{"x", "y", "|", "Owner"}), SearchTestSupport::MenuTexts(field.menu()));
    field.setText(QStringLiteral("y"));
    EXPECT_EQ((QStringList{"y", "x", "|", "Owner"}), SearchTestSupport::MenuTexts(field.menu()));

    // An owner action added after the history gets its own separator.
    field.addMenuAction(QStringLiteral("Second"));
    EXPECT_EQ((QStringList{"y", "x", "|", "Owner", "Second"}), SearchTestSupport::MenuTexts(field.menu()));

    // Clearing the history takes its separator away too, so the menu does not start with a line.
    field.setHistory({});
    EXPECT_EQ((QStringList{"Owner", "Second"}), SearchTestSupport::MenuTexts(field.menu()));

    field.setHistory({"z"});
    // Removing the owner's actions drops the separator as well, and adding one again brings it
    // back.
    field.removeCustomMenuActions();
    EXPECT_EQ(QStringList{"z"}, SearchTestSupport::MenuTexts(field.menu()));
    field.addMenuAction(QStringLiteral("Again"));
    EXPECT_EQ((QStringList{"z", "|", "Again"}), SearchTestSupport::MenuTexts(field.menu()));
}

TEST(GBQSearchField, ChoosingAHistoryEntryFromTheMenuCommitsIt)
{
    GBQSearchField field(nullptr, 200);
    field.setHistory({"first", "second"});
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    QSignalSpy commits(&field, &GBQSearchField::searchTextChanged);

    // Shows that the queued handler really met an open menu; the later checks alone would not say
    // why they failed.
    bool menuSeen = false;
    QTimer::singleShot(0, [&] {
        QMenu* menu = SearchTestSupport::OpenMenu();
        menuSeen = menu != nullptr;
        if (!menu)
            return;
        // The first Down selects "first" and the next one "second", which Return then chooses.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mousePress(field.menuButton(), Qt::LeftButton);  // runs the menu modally
    QTest::mouseRelease(field.menuButton(), Qt::LeftButton);

    EXPECT_TRUE(menuSeen);
    EXPECT_EQ(QStringLiteral("second"), field.text());
    EXPECT_EQ(1, commits.count());
    // A chosen entry moves to the front like any other commit, without a duplicate.
    EXPECT_EQ((QStringList{"second", "first"}), field.history());
}

// Typed texts with "&" show in the history menu as typed, not with the
// letter after the "&" taken as the item's key, and come back as typed.
TEST(GBQSearchField, HistoryEntriesShowAsTyped)
{
    GBQSearchField field(nullptr, 200);
    field.show();
    // Keys sent through the window go to whichever widget has the focus, so the window must be
    // active and the edit focused before typing.
    QApplication::setActiveWindow(&field);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    for (const QString& typed : {QStringLiteral("R&D"), QStringLiteral("Fish && Chips & Co")}) {
        // Clears the text of the previous round, as the new keys would otherwise be added to it.
        QTest::mouseClick(field.clearButton(), Qt::LeftButton);
        field.lineEdit()->setFocus(Qt::MouseFocusReason);
        GTestSupport::TypeThroughWindow(field.windowHandle(), typed);
        ASSERT_TRUE(GTestSupport::RunOutTimerOf(&field, 500));
    }
    EXPECT_EQ((QStringList{"Fish && Chips & Co", "R&D"}), field.history());
    // Menu texts normally treat "&" as the mark of a shortcut letter and "&&" as one "&". The
    // entries must therefore be escaped for display and unescaped when read back.
    EXPECT_EQ((QStringList{"Fish && Chips & Co", "R&D"}), SearchTestSupport::MenuTexts(field.menu()));

    QTimer::singleShot(0, [&] {
        if (QMenu* menu = SearchTestSupport::OpenMenu()) {
            GTestSupport::SavePicture(menu, QStringLiteral("search-field-history-ampersand"));
            // "R&D" is the older text and so the second entry, reached with two Down keys.
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    QTest::mousePress(field.menuButton(), Qt::LeftButton);
    QTest::mouseRelease(field.menuButton(), Qt::LeftButton);
    EXPECT_EQ(QStringLiteral("R&D"), field.text());
}

TEST(GBQSearchField, ButtonsSitInsideTheEditAndThePicturesAreSaved)
{
    GBQSearchField field(nullptr, 220);
    field.addMenuAction(QStringLiteral("Owner"));
    field.show();
    field.setText(QStringLiteral("search text"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));

    const QRect edit = field.lineEdit()->geometry();
    EXPECT_EQ(QPoint(edit.left(), edit.top()), field.menuButton()->pos());
    // QRect::right() is the last column inside the rectangle, so starting 22 before it leaves 23
    // columns up to the edge.
    EXPECT_EQ(QPoint(edit.right() - 22, edit.top()), field.clearButton()->pos());
    EXPECT_EQ(23, field.height());

    field.setSizeHintWidth(300);
    EXPECT_EQ(300, field.sizeHint().width());
    // The qualified call skips the field's own sizeHint, which shows that the set width replaces
    // the width alone and leaves the height to the layout.
    EXPECT_EQ(field.QWidget::sizeHint().height(), field.sizeHint().height());

    GTestSupport::SavePicture(&field, QStringLiteral("search-field"));
}

TEST(GBQSearchField, CommonPrefixLength)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Covers an empty text on either side, a difference at the third letter, one text being the
    // start of the other, and equal texts. "Abc" against "abc" gives 0 because case counts.
    for (const Case& c : {Case{"", "abc", 0}, Case{"abc", "", 0}, Case{"abc", "abd", 2},
                          Case{"abc", "abcdef", 3}, Case{"Abc", "abc", 0}, Case{"same", "same", 4}})
        EXPECT_EQ(c.expected,
                  GBQSearchField::commonPrefixLength(QString::fromLatin1(c.a), QString::fromLatin1(c.b)))
            << c.a << " / " << c.b;
}
