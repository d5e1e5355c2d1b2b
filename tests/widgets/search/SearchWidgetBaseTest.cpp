/*
 * Drives the search widget with key clicks and mouse events on its line edit and buttons, then
 * checks the text, search signals, history and menus that follow. Two delays matter throughout:
 * 200 ms from typing to the search and 2500 ms to the history entry, and the tests run out the
 * widget's timers with the matching value. Pressing the search button blocks while its menu is
 * open, so the steps inside the menu are queued with a zero timer before the press.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestPictures.h"
#include "tests/support/PendingTimers.h"
#include "tests/support/WindowKeys.h"
#include "tests/widgets/search/SearchTestSupport.h"
#include "widgets/search/SearchButton.h"
#include "widgets/search/SearchWidgetBase.h"
#include "widgets/search/SearchWidgetMenu.h"

namespace {

// A search widget that keeps what it is told about its history.
class RecordingSearchWidget : public SearchWidgetBase {
public:
    explicit RecordingSearchWidget(int inWidth = 200) : SearchWidgetBase(nullptr, inWidth) {}
    void historyChanged(const QStringList& inHistory) override { fReports.append(inHistory); }
    // Holds one list per call in order, so a test can check how often the history was reported as
    // well as what it held each time.
    QList<QStringList> fReports;
};

// Adds a setting in the form the widget looks up: a checkable action whose data is an int.
// findSettingAction and getSearchSettings find it by that number. The menu owns the action.
QAction* AddSetting(SearchWidgetBase& ioWidget, const QString& inText, int inType)
{
    QAction* action = ioWidget.settingsMenu()->addAction(inText);
    action->setCheckable(true);
    action->setData(inType);
    return action;
}

}  // namespace

TEST(SearchWidgetBase, SearchWordsKeepQuotedPhrasesTogether)
{
    struct Case {
        const char* text;
        QStringList expected;
    };
    // Quoted phrases are expected first, then the loose words: in the fourth case "four" comes
    // before "three" although it is typed after it. A lone quote separates words as a blank does,
    // as do comma and semicolon, and an empty phrase yields nothing.
    const Case cases[] = {
        {"find \"red car\" now", {"red car", "find", "now"}},
        // Both kinds of quote: no phrases, every quote a blank.
        {"find \"red car\" now'", {"find", "red", "car", "now"}},
        {"a \"lonely quote", {"a", "lonely", "quote"}},
        {"'one two' three 'four'", {"one two", "four", "three"}},
        {"x, y;z", {"x", "y", "z"}},
        {"\"\" empty", {"empty"}},
        {"", {}},
    };
    SearchWidgetBase widget;
    for (const Case& c : cases) {
        widget.lineEdit()->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(c.expected, widget.getSearchStringList()) << c.text;
    }
}

TEST(SearchWidgetBase, TypingSearchesAfterThePauseAndSetTextAtOnce)
{
    SearchWidgetBase widget;
    widget.show();
    QSignalSpy searches(&widget, &SearchWidgetBase::search);

    QTest::keyClicks(widget.lineEdit(), QStringLiteral("ab"));
    EXPECT_EQ(0, searches.count());
    // Both keys fall into one pause, so "ab" leads to a single search and not to one per letter.
    ASSERT_TRUE(GTestSupport::RunOutTimerOf(&widget, 200));
    EXPECT_EQ(1, searches.count());

    widget.setText(QStringLiteral("now"));
    EXPECT_EQ(2, searches.count()) << "a programmatic text searches at once";

    QTest::mouseClick(widget.clearButton(), Qt::LeftButton);
    EXPECT_TRUE(widget.text().isEmpty());
    // The widget itself is shown, so false means that the button was hidden and not merely that
    // its parent is.
    EXPECT_FALSE(widget.clearButton()->isVisible());
}

// The first three widgets each miss one condition for an entry: a history size above 0, a setting
// in the menu, and a text that is not listed yet. The recorder meets all three.
TEST(SearchWidgetBase, HistoryRecordsTypedTextsOnlyWithSizeAndSettings)
{
    // Four widgets typed into in turn: the last one's history entry arrives
    // after every earlier widget's history timer has run.
    RecordingSearchWidget noSize;  // history size 0
    AddSetting(noSize, QStringLiteral("Case"), 1);
    RecordingSearchWidget noSettings;  // nothing in the menu
    noSettings.setHistorySize(3);
    RecordingSearchWidget duplicate;
    duplicate.setHistorySize(3);
    AddSetting(duplicate, QStringLiteral("Case"), 1);
    // The typed "red" differs only in case, so the entry must stay "Red". Setting the list must
    // not call historyChanged either, since fReports is expected to be empty at the end.
    duplicate.setHistoryList({"Red"});
    RecordingSearchWidget recorder;
    recorder.setHistorySize(3);
    AddSetting(recorder, QStringLiteral("Case"), 1);

    QTest::keyClicks(noSize.lineEdit(), QStringLiteral("alpha"));
    QTest::keyClicks(noSettings.lineEdit(), QStringLiteral("beta"));
    QTest::keyClicks(duplicate.lineEdit(), QStringLiteral("red"));
    QTest::keyClicks(recorder.lineEdit(), QStringLiteral("Green"));
    // Each entry is due 2.5 s after the typing.
    for (RecordingSearchWidget* widget : {&noSize, &noSettings, &duplicate, &recorder})
        ASSERT_TRUE(GTestSupport::RunOutTimerOf(widget, 2500));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.fReports.isEmpty(); }, GTestSupport::cChildDeadlineMilliseconds));
    EXPECT_EQ(QStringList{"Green"}, recorder.fReports.first());
    EXPECT_EQ((QStringList{"Green", "|", "Case"}), SearchTestSupport::MenuTexts(recorder.menu()));

    EXPECT_TRUE(noSize.fReports.isEmpty());
    EXPECT_EQ(QStringList{"Case"}, SearchTestSupport::MenuTexts(noSize.menu()));
    EXPECT_TRUE(noSettings.fReports.isEmpty());
    EXPECT_TRUE(noSettings.menu()->actions().isEmpty());
    EXPECT_TRUE(duplicate.fReports.isEmpty());
    EXPECT_EQ(QStringList{"Red"}, duplicate.historyTexts());
}

TEST(SearchWidgetBase, ChoosingAHistoryEntrySearchesAtOnce)
{
    SearchWidgetBase widget;
    widget.setHistorySize(2);
    AddSetting(widget, QStringLiteral("Case"), 1);
    widget.setHistoryList({"older", "oldest", "dropped"});
    // A list that is set goes behind the settings without a separator, whereas a typed entry is
    // expected above them with one. The size of 2 cuts off "dropped".
    EXPECT_EQ((QStringList{"Case", "older", "oldest"}), SearchTestSupport::MenuTexts(widget.menu()));
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QSignalSpy searches(&widget, &SearchWidgetBase::search);

    QTimer::singleShot(0, [&] {
        if (QMenu* menu = SearchTestSupport::OpenMenu()) {
            // Nothing is highlighted at first, so three Downs pass "Case" and "older" and stop on
            // "oldest".
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    QTest::mousePress(widget.searchButton(), Qt::LeftButton);
    QTest::mouseRelease(widget.searchButton(), Qt::LeftButton);

    EXPECT_EQ(QStringLiteral("oldest"), widget.text());
    // Once for the new text, once because an action of the settings menu ran.
    EXPECT_EQ(2, searches.count());

    // Shrinking the size trims the list at once from its end: "older" stays and "oldest" goes.
    widget.setHistorySize(1);
    EXPECT_EQ((QStringList{"Case", "older"}), SearchTestSupport::MenuTexts(widget.menu()));
    EXPECT_EQ(1, widget.historySize());
}

// A typed text with "&" shows in the history as typed, counts as the same
// entry whatever its case, and comes back as typed.
TEST(SearchWidgetBase, HistoryEntriesShowAsTyped)
{
    RecordingSearchWidget widget;
    widget.setHistorySize(3);
    AddSetting(widget, QStringLiteral("Case"), 1);
    widget.show();
    // The texts are typed into the window and not sent to the line edit directly, so the window
    // must be active and the line edit must have the focus to receive them.
    QApplication::setActiveWindow(&widget);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
    widget.lineEdit()->setFocus(Qt::MouseFocusReason);
    for (const QString& typed : {QStringLiteral("R&D"), QStringLiteral("r&d"), QStringLiteral("A & B & C")}) {
        // Selecting everything lets the next text replace the last one. The history timer runs out
        // inside the loop so that each text gets its own turn before it is overwritten.
        widget.lineEdit()->selectAll();
        GTestSupport::TypeThroughWindow(widget.windowHandle(), typed);
        ASSERT_TRUE(GTestSupport::RunOutTimerOf(&widget, 2500));
    }
    // Three texts give two reports, as "r&d" adds nothing. The newest entry comes first.
    EXPECT_EQ((QList<QStringList>{{"R&D"}, {"A & B & C", "R&D"}}), widget.fReports);
    EXPECT_EQ((QStringList{"A & B & C", "R&D"}), widget.historyTexts());
    EXPECT_EQ((QStringList{"A & B & C", "R&D", "|", "Case"}), SearchTestSupport::MenuTexts(widget.menu()));

    widget.lineEdit()->selectAll();
    // With "other" in the line edit, the last check passes only if the chosen entry replaces it.
    // Its history timer is not run out here, so the second Down still reaches "R&D".
    GTestSupport::TypeThroughWindow(widget.windowHandle(), QStringLiteral("other"));
    QTimer::singleShot(0, [&] {
        if (QMenu* menu = SearchTestSupport::OpenMenu()) {
            GTestSupport::SavePicture(menu, QStringLiteral("search-widget-history-ampersand"));
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    QTest::mousePress(widget.searchButton(), Qt::LeftButton);
    QTest::mouseRelease(widget.searchButton(), Qt::LeftButton);
    EXPECT_EQ(QStringLiteral("R&D"), widget.text());
}

TEST(SearchWidgetBase, CtrlClickTogglesASettingAndKeepsTheMenuOpen)
{
    SearchWidgetBase widget;
    QAction* caseSetting = AddSetting(widget, QStringLiteral("Match case"), 7);
    QAction* wordSetting = AddSetting(widget, QStringLiteral("Whole words"), 8);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QSignalSpy searches(&widget, &SearchWidgetBase::search);

    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
        QMenu* menu = SearchTestSupport::OpenMenu();
        // Without an open menu stayedOpen remains false, and the check after the click fails.
        if (!menu)
            return;
        const QPoint onSetting = menu->actionGeometry(wordSetting).center();
        // A menu takes the mouse as moved only after a few motions.
        for (int i = 0; i < 8; ++i)
            QTest::mouseMove(menu, onSetting + QPoint(i % 2, 0));
        QTest::mouseRelease(menu, Qt::LeftButton, Qt::ControlModifier, onSetting);
        stayedOpen = menu->isVisible();
        // The menu has to be closed here, because the mouse press below returns only when it is
        // gone.
        menu->close();
    });
    QTest::mousePress(widget.searchButton(), Qt::LeftButton);
    QTest::mouseRelease(widget.searchButton(), Qt::LeftButton);

    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(wordSetting->isChecked());
    EXPECT_EQ(1, searches.count());
    EXPECT_TRUE(widget.getSearchSettings(8));
    EXPECT_FALSE(widget.getSearchSettings(7));
    // No action carries 99, and an unknown setting counts as off.
    EXPECT_FALSE(widget.getSearchSettings(99));
    EXPECT_EQ(caseSetting, widget.findSettingAction(7));
}

TEST(SearchWidgetBase, SettingDataMustBeAnInteger)
{
    SearchWidgetBase widget;
    QAction* text = widget.settingsMenu()->addAction(QStringLiteral("Text data"));
    // A QVariant holding the text "3" would convert to the number 3, so the lookup has to go by
    // the stored type and not by the converted value.
    text->setData(QStringLiteral("3"));
    EXPECT_EQ(nullptr, widget.findSettingAction(3));
}

TEST(SearchWidgetBase, HistoryOfOneEntryKeepsOneSeparator)
{
    RecordingSearchWidget widget;
    widget.setHistorySize(1);
    AddSetting(widget, QStringLiteral("Case"), 1);
    QTest::keyClicks(widget.lineEdit(), QStringLiteral("one"));
    ASSERT_TRUE(GTestSupport::RunOutTimerOf(&widget, 2500));
    // "one" must be in the history before the text is cleared, or "two" would have no entry to
    // push out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget.fReports.size() == 1; }, GTestSupport::cChildDeadlineMilliseconds));
    // Without this the second text would be typed behind the first and read "onetwo".
    widget.lineEdit()->clear();
    QTest::keyClicks(widget.lineEdit(), QStringLiteral("two"));
    ASSERT_TRUE(GTestSupport::RunOutTimerOf(&widget, 2500));
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget.fReports.size() == 2; }, GTestSupport::cChildDeadlineMilliseconds));
    EXPECT_EQ((QStringList{"two", "|", "Case"}), SearchTestSupport::MenuTexts(widget.menu()));
}

TEST(SearchWidgetBase, ChildrenAreLaidOutInsideTheFrame)
{
    SearchWidgetBase widget(nullptr, 240);
    widget.setInactiveText(QStringLiteral("Find"));
    widget.show();
    QTest::keyClicks(widget.lineEdit(), QStringLiteral("red car"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));

    EXPECT_EQ(QSize(240, 21), widget.size());
    EXPECT_EQ(QStringLiteral("Find"), widget.inactiveText());
    // The clear button is a square at the right edge: x is 219 at width 240 and 279 at width 300.
    EXPECT_EQ(QRect(240 - 21, 0, 21, 21), widget.clearButton()->geometry());
    const QRect left = widget.searchButton()->geometry();
    // The line edit starts on the last pixel column of the search button, so the two overlap by
    // one pixel.
    EXPECT_EQ(left.x() + left.width() - 1, widget.lineEdit()->x());
    EXPECT_FALSE(widget.lineEdit()->hasFrame());

    widget.setWidth(300);
    // The test runs no event loop after setWidth, so the new layout must be in place when the call
    // returns.
    EXPECT_EQ(QRect(300 - 21, 0, 21, 21), widget.clearButton()->geometry());
    GTestSupport::SavePicture(&widget, QStringLiteral("search-widget"));
}

TEST(SearchWidgetBase, ReplacedMenusGoButTheSettingsMenuStays)
{
    SearchWidgetBase widget;
    QMenu* settings = widget.menu();
    EXPECT_EQ(static_cast<QMenu*>(widget.settingsMenu()), settings);

    // The QPointer turns null when the menu is deleted, so the test can ask about it without
    // touching a dead object.
    QPointer<QMenu> own = new QMenu;
    widget.setMenu(own);
    widget.setMenu(nullptr);
    // A deletion made with deleteLater waits for the event loop, which does not run here, so
    // pending ones are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(own.isNull()) << "a replaced menu of the owner is deleted";
    EXPECT_NE(nullptr, widget.settingsMenu());

    QMenu* made = widget.menu();  // the button had none: a plain menu is made
    ASSERT_NE(nullptr, made);
    // As a child of the search button, the new menu is deleted together with it.
    EXPECT_EQ(widget.searchButton(), made->parent());
    EXPECT_EQ(made, widget.searchButton()->menu());
}
