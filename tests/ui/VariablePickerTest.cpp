// The variable picker: the offered variables, the option rows per variable,
// storing options into the variable text, insertion into line and text
// edits, and cancelling, with a modal exec driven from the event loop.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "qtbridge/GQStringSupport.h"
#include "tests/support/LayoutChecks.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIVariablePickerSource.h"
#include "ui/GQUIVariablePickerWindow.h"

namespace {

// Variables written as "name" or "name|key=value|..." (keys in a fixed order).
class FakeSource : public GQUIVariablePickerSource {
public:
    // The tests click and compare rows by position, so adding or reordering entries here shifts
    // the indices they use. The empty text becomes a separator row, and two of the names come
    // twice, the box one first with an option and later bare.
    void GetVariables(GTable<GString>& outVariables) override
    {
        for (const char* text : {"%Page Number%", "%Page Count%", "", "%Page Box Dimensions%|box=crop", "%Date%",
                                 "%Page Number%", "%Page Box Dimensions%"})
            outVariables.Append(GString(text));
    }
    void GetPresentValue(GString& ioVariable) override
    {
        // The prefix makes the present value differ from the variable text itself, so a test can
        // tell that the window shows what the source answered and not the raw variable.
        ioVariable = GQStringSupport::ToGString(QStringLiteral("value of ") + Q(ioVariable), false);
    }
    void ParseVariable(const GString& inVariable, GBuffer& outName, GDict<GBuffer, GString>& outOptions) override
    {
        // For "%Page Box Dimensions%|box=crop" the first part becomes the name and the second is
        // stored as box with the value crop. A split yields at least one part, so first() also
        // holds for an empty text.
        const QStringList parts = Q(inVariable).split(QLatin1Char('|'));
        outName = GBuffer(parts.first().toUtf8().constData());
        for (int i = 1; i < parts.size(); ++i) {
            const QStringList pair = parts.at(i).split(QLatin1Char('='));
            // value(1) gives an empty string for a part without "=", where at(1) would be out of
            // range.
            outOptions.Set(GBuffer(pair.first().toUtf8().constData()),
                           GQStringSupport::ToGString(pair.value(1), false));
        }
    }
    void ComposeVariable(const GBuffer& inName, const GDict<GBuffer, GString>& inOptions,
                         GString& ioVariable) override
    {
        // The length is passed along with the pointer, so the name need not end in a null
        // character.
        QString text = QString::fromUtf8(QByteArray(reinterpret_cast<const char*>(inName.GetPtr()), inName.GetLength()));
        // The loop sets the order of the result whatever order the dictionary has, which lets the
        // tests compare whole strings such as "%Page Number%|offset=-3|padding=4". Options under
        // other keys are dropped, so a new option has to be added here too.
        for (const char* key : {"offset", "padding", "box"})
            if (const GString* value = inOptions.Find(GBuffer(key)))
                text += QLatin1Char('|') + QString::fromLatin1(key) + QLatin1Char('=') + Q(*value);
        ioVariable = GQStringSupport::ToGString(text, false);
    }

private:
    static QString Q(const GString& inText) { return GQStringSupport::ToQString(inText); }
};

class VariablePickerTest : public UiTest::LayerTest {
protected:
    struct Rows {
        QLabel* Settings;
        QWidget* Offset;
        QWidget* Digits;
        QWidget* Box;
    };
    static QListWidget* List(QWidget* inWindow) { return inWindow->findChild<QListWidget*>(); }
    // Goes through a real mouse click on the viewport, whose coordinates visualItemRect uses, so
    // the item flags apply as they do for a user. Setting the current row directly would get past
    // a separator's missing selectable flag.
    static void Select(QWidget* inWindow, int inRow)
    {
        QListWidget* list = List(inWindow);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(inRow)).center());
    }
    // Looks the button up by its standard role, so it is found whatever its label says; the Ok
    // button here reads "Insert".
    static QPushButton* Button(QWidget* inWindow, QDialogButtonBox::StandardButton inWhich)
    {
        return inWindow->findChild<QDialogButtonBox*>()->button(inWhich);
    }
    // Works through key events because QLineEdit emits textEdited for typing but not for setText.
    // With an empty text the field is just cleared, as no keys follow the Delete.
    static void Retype(QLineEdit* inEntry, const QString& inText)
    {
        inEntry->selectAll();
        QTest::keyClick(inEntry, Qt::Key_Delete);
        QTest::keyClicks(inEntry, inText);
    }

    // The windows get this object's address. As a fixture member it outlives the windows made in a
    // test body, and each test starts with its own.
    FakeSource fSource;
};

TEST_F(VariablePickerTest, PageVariablesLeftOutAndSeparatorsNotSelectable)
{
    GQUIVariablePickerWindow window(&fSource, nullptr, nullptr, false);
    // Seven texts go in and five are left. The first "%Page Number%" is gone, yet index 4 still
    // holds that text, so an entry is not dropped for its name alone.
    ASSERT_EQ(window.GetVariables().GetCount(), 5);
    EXPECT_TRUE(window.GetVariables()[0] == GString("%Page Count%"));
    EXPECT_TRUE(window.GetVariables()[2] == GString("%Page Box Dimensions%|box=crop"));
    EXPECT_TRUE(window.GetVariables()[4] == GString("%Page Number%"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Use Variable"));
    EXPECT_EQ(Button(&window, QDialogButtonBox::Ok)->text(), QStringLiteral("Insert"));
    EXPECT_TRUE(window.isModal());
    QListWidget* list = List(&window);
    EXPECT_FALSE(list->item(1)->flags() & Qt::ItemIsSelectable);
    window.show();
    // Without the leading page number the separator moves up from row 2 to row 1. Clicking it must
    // leave row 0 current.
    Select(&window, 1);
    EXPECT_EQ(list->currentRow(), 0);
}

TEST_F(VariablePickerTest, OptionRowsFollowTheSelectedVariable)
{
    // With true the leading page number stays, so the rows are 0 page number, 1 page count, 2
    // separator, 3 box dimensions and 4 date.
    GQUIVariablePickerWindow window(&fSource, nullptr, nullptr, true);
    window.show();
    QLabel* settings = nullptr;
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Settings:"))
            settings = label;
    // The rows are found through their controls.
    QList<QLineEdit*> entries;
    // The disabled line edit shows the present value and is skipped; the two left are the offset
    // and then the digits entry, in the order findChildren returns them.
    for (QLineEdit* edit : window.findChildren<QLineEdit*>())
        if (edit->isEnabled())
            entries.append(edit);
    ASSERT_EQ(entries.size(), 2);
    QWidget* offsetRow = entries[0]->parentWidget();
    QWidget* digitsRow = entries[1]->parentWidget();
    QWidget* boxRow = window.findChild<QComboBox*>()->parentWidget();
    ASSERT_NE(settings, nullptr);
    const struct {
        int Row;
        bool Offset, Digits, Box;
    } cases[] = {{0, true, true, false}, {1, false, true, false}, {3, false, false, true}, {4, false, false, false}};
    for (const auto& c : cases) {
        Select(&window, c.Row);
        EXPECT_EQ(offsetRow->isVisible(), c.Offset) << c.Row;
        EXPECT_EQ(digitsRow->isVisible(), c.Digits) << c.Row;
        EXPECT_EQ(boxRow->isVisible(), c.Box) << c.Row;
        // The heading is expected exactly when at least one option row shows, so for the date in
        // row 4 it disappears with them.
        EXPECT_EQ(settings->isVisible(), c.Offset || c.Digits || c.Box) << c.Row;
    }
    // The box option matches its choice case-insensitively.
    Select(&window, 3);
    // The source supplies "crop" in lower case, while the choice's own data is "Crop".
    EXPECT_EQ(window.findChild<QComboBox*>()->currentData().toString(), QStringLiteral("Crop"));
    GTestSupport::ExpectTextsShownWhole(&window);
    UiTest::SavePicture(&window, QStringLiteral("variable-picker"));
}

TEST_F(VariablePickerTest, OptionsAreStoredAndTheVariableInsertedOverTheSelection)
{
    QLineEdit target(QStringLiteral("xxabcxx"));
    // Selects the three characters "abc" from position 2, which the inserted variable must replace
    // while the "xx" on both sides stays.
    target.setSelection(2, 3);
    // Set up before PickVariable, which does not return until the window closes; the handler runs
    // inside its event loop.
    UiTest::WhenModalOfClass("GQUIVariablePickerWindow", [this](QWidget* inWindow) {
        Select(inWindow, 0);
        QList<QLineEdit*> entries;
        for (QLineEdit* edit : inWindow->findChildren<QLineEdit*>())
            if (edit->isEnabled())
                entries.append(edit);
        Retype(entries[0], QStringLiteral("2"));
        Retype(entries[1], QStringLiteral("0"));
        // The 0 typed for the digits leaves no padding option in the text, so just the offset is
        // stored.
        EXPECT_TRUE(static_cast<GQUIVariablePickerWindow*>(inWindow)->GetVariables()[0] ==
                    GString("%Page Number%|offset=2"));
        // Clearing the offset removes its option altogether instead of storing "offset=", which
        // brings back the bare name.
        Retype(entries[0], QString());
        EXPECT_TRUE(static_cast<GQUIVariablePickerWindow*>(inWindow)->GetVariables()[0] ==
                    GString("%Page Number%"));
        Retype(entries[0], QStringLiteral("-3"));
        Retype(entries[1], QStringLiteral("4"));
        QLineEdit* present = nullptr;
        for (QLineEdit* edit : inWindow->findChildren<QLineEdit*>())
            if (!edit->isEnabled())
                present = edit;
        // The present value has followed both entries, including the negative offset, before the
        // window is accepted.
        EXPECT_EQ(present->text(), QStringLiteral("value of %Page Number%|offset=-3|padding=4"));
        QTest::mouseClick(Button(inWindow, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_TRUE(GQUISupport::PickVariable(&fSource, &target, true));
    EXPECT_EQ(target.text(), QStringLiteral("xx%Page Number%|offset=-3|padding=4xx"));
    EXPECT_EQ(UiTest::CountHooks("modal-opened"), 1);
    EXPECT_EQ(UiTest::CountHooks("modal-closed"), 1);
}

TEST_F(VariablePickerTest, DoubleClickInsertsIntoATextEditAndCancelLeavesItAlone)
{
    QTextEdit target;
    target.setPlainText(QStringLiteral("Date: "));
    // setPlainText leaves the cursor at the start, so without this move the variable would land
    // before "Date: ".
    target.moveCursor(QTextCursor::End);
    UiTest::WhenModalOfClass("GQUIVariablePickerWindow", [](QWidget* inWindow) {
        QListWidget* list = List(inWindow);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                           list->visualItemRect(list->item(2)).center());  // a separator: nothing
        EXPECT_TRUE(inWindow->isVisible());
        const QPoint date = list->visualItemRect(list->item(4)).center();
        // The click makes the date current first; the double click then accepts the window, with
        // no button pressed.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, date);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, date);
    });
    EXPECT_TRUE(GQUISupport::PickVariable(&fSource, &target, true));
    EXPECT_EQ(target.toPlainText(), QStringLiteral("Date: %Date%"));

    UiTest::WhenModalOfClass("GQUIVariablePickerWindow", [](QWidget* inWindow) {
        QTest::mouseClick(Button(inWindow, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    // The text still holds the first insertion, so a cancelled run that inserted anyway would show
    // up as a change to "Date: %Date%".
    EXPECT_FALSE(GQUISupport::PickVariable(&fSource, &target, true));
    EXPECT_EQ(target.toPlainText(), QStringLiteral("Date: %Date%"));
}

}  // namespace
