// User messages as Qt message boxes, the alerts, the preference alert, the
// password dialogs and the file choosers, driven by real keys and clicks.
#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTest>

#include "core/GUserMessage.h"
#include "platform/GFileType.h"
#include "qtbridge/GQStringSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LayoutChecks.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIPasswordWindow.h"
#include "ui/GQUIPrefAlertDialog.h"
#include "ui/GQUISupport.h"
#include "ui/GQUIUserMessage.h"

namespace {

// Asks for the installed service at each call and keeps no reference, because a test may put
// another service in its place.
class UserMessageTest : public UiTest::LayerTest {
protected:
    const GUserMessage& Service() { return GUserMessage::GetInstance(); }
};

// What a message box looked like while it was open. The test can check it only after the modal
// call has returned, so the details are copied out in time.
struct BoxSeen {
    QMessageBox::StandardButtons Buttons;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QAbstractButton* Default = nullptr;
    bool QuitOnClose = true;
    WId Window = 0;
};

// Records the box, saves its picture and answers with the key or button.
void AnswerBox(BoxSeen& outSeen, const QString& inPicture, std::function<void(QMessageBox*)> inAnswer)
{
    // Has to be called before the box is opened, since opening it blocks until it is answered. The
    // answer and the picture name are captured by value because this function has returned by
    // then; outSeen is held by reference and must live until the box has closed.
    UiTest::WhenModalOfClass("QMessageBox", [&outSeen, inPicture, inAnswer](QWidget* inModal) {
        QMessageBox* box = static_cast<QMessageBox*>(inModal);
        outSeen.Buttons = box->standardButtons();
        outSeen.Icon = box->icon();
        outSeen.Default = box->defaultButton();
        outSeen.QuitOnClose = box->testAttribute(Qt::WA_QuitOnClose);
        outSeen.Window = box->winId();
        // An empty name means no picture, for boxes that are of no further interest.
        if (!inPicture.isEmpty())
            UiTest::SavePicture(box, inPicture);
        // Qt's own object names for the text and icon labels in a message box.
        const QLabel* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        GTestSupport::ExpectTextShownWhole(text);
        const QLabel* icon = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
        // A box without an icon may lack the label or hide it, so there is nothing to compare
        // then.
        if (icon != nullptr && icon->isVisible())
            GTestSupport::ExpectBesideIcon(icon, text, 30);
        // Comes last, because the answer closes the box.
        inAnswer(box);
    });
}

std::function<void(QMessageBox*)> Click(QMessageBox::StandardButton inButton)
{
    // Presses a button the box must contain: button() returns null for one that is absent.
    return [inButton](QMessageBox* inBox) { QTest::mouseClick(inBox->button(inButton), Qt::LeftButton); };
}

// Sends the key to the box itself, which leaves it to the box which button Return or Escape stands
// for. This is how the tests check the default and escape buttons.
std::function<void(QMessageBox*)> Key(Qt::Key inKey)
{
    return [inKey](QMessageBox* inBox) { QTest::keyClick(inBox, inKey); };
}

TEST_F(UserMessageTest, LayerInstallsTheQtServiceOnlyWhenNoneIsInstalled)
{
    // The base fixture does no more than initialize the layer, so finding the Qt service here
    // shows that the layer installed it.
    EXPECT_NE(dynamic_cast<const GQUIUserMessage*>(&Service()), nullptr);
}

TEST_F(UserMessageTest, InformationAndErrorBoxes)
{
    BoxSeen info;
    AnswerBox(info, QStringLiteral("message-info"), Key(Qt::Key_Return));
    Service().ShowInfoMessage(GString("Info"), GString("Something to know."));
    EXPECT_EQ(info.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(info.Icon, QMessageBox::Information);
    EXPECT_FALSE(info.QuitOnClose);

    BoxSeen error;
    // Escape closes a box whose only button is Ok, so there is no need for a cancel button.
    AnswerBox(error, QStringLiteral("message-error"), Key(Qt::Key_Escape));
    Service().ShowErrorMessage(GString("Error"), GString("Something went wrong."));
    EXPECT_EQ(error.Icon, QMessageBox::Critical);
    EXPECT_EQ(error.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    // Each box was announced to the host before and after, with its own window id.
    ASSERT_EQ(UiTest::HookCalls().size(), 4u);
    EXPECT_EQ(UiTest::HookCalls()[0].Kind, "modal-opened");
    EXPECT_EQ(UiTest::HookCalls()[0].Window, info.Window);
    EXPECT_EQ(UiTest::HookCalls()[1].Kind, "modal-closed");
    EXPECT_EQ(UiTest::HookCalls()[1].Window, info.Window);
}

TEST_F(UserMessageTest, WarningAnswers)
{
    struct Case {
        std::function<void(QMessageBox*)> Answer;
        GUserMessage::Result Expected;
    };
    // Ok gives 0 and Cancel 1. Escape and closing the window count as Cancel, and Return presses
    // Ok, so Ok is the default button.
    const Case cases[] = {
        {Click(QMessageBox::Ok), 0},
        {Click(QMessageBox::Cancel), 1},
        {Key(Qt::Key_Escape), 1},
        {[](QMessageBox* inBox) { inBox->close(); }, 1},
        {Key(Qt::Key_Return), 0},
    };
    for (const Case& c : cases) {
        BoxSeen seen;
        AnswerBox(seen, QStringLiteral("message-warning"), c.Answer);
        EXPECT_EQ(Service().ShowWarningMessage(GString("Warning"), GString("Go on?")), c.Expected);
        EXPECT_EQ(seen.Icon, QMessageBox::Warning);
        EXPECT_EQ(seen.Buttons, QMessageBox::Ok | QMessageBox::Cancel);
    }
    // ShowMessage asks the installed service's warning.
    BoxSeen seen;
    AnswerBox(seen, QString(), Click(QMessageBox::Ok));
    EXPECT_EQ(Service().ShowMessage(GString("Plain"), GString("Text")), 0);
    EXPECT_EQ(seen.Icon, QMessageBox::Warning);
}

TEST_F(UserMessageTest, YesNoAnswers)
{
    BoxSeen seen;
    // Return answers Yes, which makes Yes the default. Yes gives 0 and No gives 1.
    AnswerBox(seen, QStringLiteral("message-yesno"), Key(Qt::Key_Return));
    EXPECT_EQ(Service().ShowYesNoMessage(GString("Question"), GString("Really?")), 0);
    EXPECT_EQ(seen.Icon, QMessageBox::Question);
    EXPECT_EQ(seen.Buttons, QMessageBox::Yes | QMessageBox::No);
    AnswerBox(seen, QString(), Click(QMessageBox::No));
    EXPECT_EQ(Service().ShowYesNoMessage(GString("Question"), GString("Really?")), 1);
}

TEST_F(UserMessageTest, AlertsMapTheirButtonsAndIcons)
{
    BoxSeen seen;
    // A button with an empty label is left out, so this alert has Yes alone, labelled "Fine". The
    // results number the buttons: 1 for Yes, 2 for No, 3 for Yes to All and 4 for Cancel. The
    // number after the text picks the icon: 0 none, 1 critical, 2 warning, 3 information.
    AnswerBox(seen, QStringLiteral("alert-yes-only"), Click(QMessageBox::Yes));
    EXPECT_EQ(GQUISupport::ShowAlertNoIcon(GString("Alert"), GString("Only yes"), 0, GString("Fine"), GString(),
                                           GString(), GString()),
              1);
    EXPECT_EQ(seen.Buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
    EXPECT_EQ(seen.Icon, QMessageBox::NoIcon);
    EXPECT_TRUE(seen.QuitOnClose);  // the alerts leave the attribute alone

    AnswerBox(seen, QStringLiteral("alert-full"), Key(Qt::Key_Escape));
    EXPECT_EQ(GQUISupport::ShowAlertNoIcon(GString("Alert"), GString("All buttons"), 2, GString("Yes"), GString("No"),
                                           GString("Yes to All"), GString("Cancel")),
              2);  // No is the escape button
    EXPECT_EQ(seen.Icon, QMessageBox::Warning);

    // Leaving out Yes does not renumber the others: Yes to All is still 3.
    AnswerBox(seen, QString(), Click(QMessageBox::YesToAll));
    EXPECT_EQ(GQUISupport::ShowAlertNoIcon(GString("A"), GString("B"), 1, GString(), GString("No"), GString("All"),
                                           GString("Cancel")),
              3);
    EXPECT_EQ(seen.Icon, QMessageBox::Critical);
    AnswerBox(seen, QString(), Click(QMessageBox::Cancel));
    EXPECT_EQ(GQUISupport::ShowAlertNoIcon(GString("A"), GString("B"), 3, GString(), GString("No"), GString(),
                                           GString("Cancel")),
              4);
    EXPECT_EQ(seen.Icon, QMessageBox::Information);
    // The picture named here does not exist, and the alert must work all the same. No gives 1 from
    // this call, where ShowAlertNoIcon gives 2.
    AnswerBox(seen, QString(), Click(QMessageBox::No));
    EXPECT_EQ(GQUIUserMessage::ShowYesNoAlert(GString("A"), GString("B"), GString("missing.png")), 1);
}

// Every box on the small screen, with a short text and with a word wider
// than the screen: the frame and every button lie on the screen, every box
// shows the whole text (broken inside the word), and the message boxes and alerts come up in the middle of the cursor's screen once
// they have their size. (The preference alert goes back where it was last.)
TEST_F(UserMessageTest, BoxesFitTheScreenAndComeUpInItsMiddle)
{
    // The boxes come up on the cursor's screen, so the cursor is put on a known one first.
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
    const GString longText = GQStringSupport::ToGString(GTestSupport::TextWithScreenWideWord(), false);
    const GString shortText("Go on with the export?");
    // MessageBox tells which checks apply. Those boxes have Qt's message label and must be
    // centred; the preference alert has neither that label nor a fixed place, so just its texts
    // and its position on the screen are checked.
    const struct {
        const char* Name;
        bool MessageBox;
        std::function<void(const GString&)> Open;
    } boxes[] = {
        {"info", true, [this](const GString& inText) { Service().ShowInfoMessage(GString("Info"), inText); }},
        {"error", true, [this](const GString& inText) { Service().ShowErrorMessage(GString("Error"), inText); }},
        {"warning", true, [this](const GString& inText) { Service().ShowWarningMessage(GString("Warning"), inText); }},
        {"yes-no", true, [this](const GString& inText) { Service().ShowYesNoMessage(GString("Question"), inText); }},
        {"alert", true,
         [](const GString& inText) {
             GQUISupport::ShowAlertNoIcon(GString("Alert"), inText, 2, GString("Yes"), GString("No"), GString(),
                                          GString("Cancel"));
         }},
        {"alert-icon-file", true,
         [](const GString& inText) {
             GQUISupport::ShowAlert(GString("Alert"), inText, GString("missing.png"), GString(), GString("No"),
                                    GString(), GString());
         }},
        {"preference-alert", false,
         [](const GString& inText) {
             GTriState answer = cTriStateUndefined;
             GQUISupport::ShowPreferenceAlert(GString("Preference"), inText, GString(), GString(),
                                              GString("Don't ask again"), true, true, false, answer);
         }},
    };
    for (const auto& box : boxes) {
        // The short text comes first, then the one with the overlong word, so that each kind of
        // box is tried with both.
        for (const bool wide : {false, true}) {
            const std::string name = std::string("small-screen-") + box.Name + (wide ? "-long-word" : "");
            bool shown = false;
            // Armed before the box opens. Holding box and shown by reference is fine because Open
            // returns only after the box has closed, within this round of the loop.
            UiTest::WhenModal([&box, &shown, wide, name](QWidget* inModal) {
                shown = true;
                // Names the case in each failure below, which the shared checks could not do by
                // themselves.
                SCOPED_TRACE(name);
                UiTest::SaveScreenPicture(inModal, QString::fromStdString(name));
                GTestSupport::ExpectWholeOnScreen(inModal);
                if (box.MessageBox) {
                    GTestSupport::ExpectTextShownWhole(inModal->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")));
                    // Odd and even sizes cannot share an exact centre, so a small offset is
                    // allowed: 1 pixel each way adds up to 2 and passes, while 2 and 1 add up to 3
                    // and fail.
                    const QPoint offCentre = inModal->frameGeometry().center() - inModal->screen()->geometry().center();
                    EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << ", " << offCentre.y();
                } else {
                    GTestSupport::ExpectTextsShownWhole(inModal);
                }
                // Escape has to close each kind of box, whatever buttons it has; otherwise Open
                // would not return.
                QTest::keyClick(inModal, Qt::Key_Escape);
            });
            box.Open(wide ? longText : shortText);
            // The checks run inside the callback. Without this line a box that never appeared
            // would pass unnoticed.
            EXPECT_TRUE(shown) << name;
        }
    }
}

// A table of the preference alert: variable before, tick, button, remember flags.
TEST_F(UserMessageTest, PreferenceAlertTable)
{
    struct Case {
        GTriState Before;
        bool Tick;
        bool PressOK;
        bool RememberOnOK;
        GTriState After;
        int Result;
        bool Shown;
    };
    // A variable that is already decided answers by itself and nothing is shown: false gives 0 and
    // true gives 1. When undecided, the dialog asks: OK gives 1 and Cancel 0. The variable becomes
    // true only with the box ticked and OK pressed; a ticked box with Cancel, or OK without the
    // tick, leaves it undecided, so the question will come again.
    const Case cases[] = {
        {cTriStateFalse, false, false, true, cTriStateFalse, 0, false},
        {cTriStateTrue, false, false, true, cTriStateTrue, 1, false},
        {cTriStateUndefined, true, true, true, cTriStateTrue, 1, true},
        {cTriStateUndefined, true, false, true, cTriStateUndefined, 0, true},
        {cTriStateUndefined, false, true, true, cTriStateUndefined, 1, true},
    };
    for (const Case& c : cases) {
        bool shown = false;
        // Armed just for the cases that expect a dialog. In the others the flag shown stays false.
        if (c.Shown) {
            // The case is copied into the callback, while shown is shared with the loop so that
            // the result can be read afterwards.
            UiTest::WhenModalOfClass("GQUIPrefAlertDialogBase", [&shown, c](QWidget* inModal) {
                shown = true;
                UiTest::SavePicture(inModal, QStringLiteral("preference-alert"));
                const QLabel* icon = nullptr;
                const QLabel* text = nullptr;
                for (const QLabel* label : inModal->findChildren<QLabel*>())
                    (label->text().isEmpty() ? icon : text) = label;
                GTestSupport::ExpectBesideIcon(icon, text);
                GTestSupport::ExpectTextsShownWhole(inModal);
                QDialogButtonBox* buttons = inModal->findChild<QDialogButtonBox*>();
                if (c.Tick)
                    QTest::mouseClick(inModal->findChild<QCheckBox*>(), Qt::LeftButton);
                QTest::mouseClick(buttons->button(c.PressOK ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                                  Qt::LeftButton);
            });
        }
        GTriState answer = c.Before;
        int result = GQUISupport::ShowPreferenceAlert(GString("Preference"), GString("Proceed?"), GString(),
                                                      GString(), GString("Don't ask again"), true, c.RememberOnOK,
                                                      false, answer);
        EXPECT_EQ(result, c.Result) << "before " << c.Before;
        EXPECT_EQ(answer, c.After) << "before " << c.Before;
        EXPECT_EQ(shown, c.Shown);
    }
    QSettings settings(GeometryFile(), QSettings::IniFormat);
    // The dialog's place is stored under its class name alone, without the underscore and object
    // name that a named widget gets.
    EXPECT_TRUE(settings.contains(QStringLiteral("Geometry/GQUIPrefAlertDialogBase")));
}

TEST_F(UserMessageTest, PreferenceAlertWithoutCancelOrCheckBox)
{
    // An empty label for the remember text leaves out the check box, and Escape still closes the
    // dialog though no Cancel button was asked for.
    UiTest::WhenModalOfClass("GQUIPrefAlertDialogBase", [](QWidget* inModal) {
        EXPECT_EQ(inModal->findChild<QCheckBox*>(), nullptr);
        QTest::keyClick(inModal, Qt::Key_Escape);
    });
    GTriState answer = cTriStateUndefined;
    EXPECT_EQ(GQUISupport::ShowPreferenceAlert(GString("P"), GString("Text"), GString("Sure"), GString(), GString(),
                                               false, true, true, answer),
              0);
    // With no box to tick there is nothing to remember, so the variable stays undecided although
    // both remember flags are set.
    EXPECT_EQ(answer, cTriStateUndefined);
}

TEST_F(UserMessageTest, PreferenceMessageSetsTheDontShowFlag)
{
    // A flag that is already true skips the dialog and answers 0, the same result as OK. The empty
    // hook list proves that no window was opened.
    bool dontShow = true;
    EXPECT_EQ(Service().ShowPreferenceMessage(GString("T"), GString("M"), dontShow, true), 0);
    EXPECT_TRUE(UiTest::HookCalls().empty());  // nothing shown

    // Arms the answer for one dialog, so it is called again before each message. The button is
    // captured by value because the callback runs after this lambda has returned.
    auto tickAnd = [](QDialogButtonBox::StandardButton inButton) {
        UiTest::WhenModalOfClass("GQUIPrefAlertDialogBase", [inButton](QWidget* inModal) {
            QCheckBox* box = inModal->findChild<QCheckBox*>();
            EXPECT_EQ(box->text(), QStringLiteral("Don't show this message again"));
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::mouseClick(inModal->findChild<QDialogButtonBox*>()->button(inButton), Qt::LeftButton);
        });
    };
    dontShow = false;
    tickAnd(QDialogButtonBox::Cancel);
    // Here Cancel gives 1 and OK 0, the reverse of ShowPreferenceAlert, where OK is 1. Code that
    // moves from one call to the other must swap the test.
    EXPECT_EQ(Service().ShowPreferenceMessage(GString("T"), GString("M"), dontShow, true), 1);
    // The tick counts only together with OK: after Cancel the flag is still false, and the message
    // is shown again below.
    EXPECT_FALSE(dontShow);
    tickAnd(QDialogButtonBox::Ok);
    EXPECT_EQ(Service().ShowPreferenceMessage(GString("T"), GString("M"), dontShow, true), 0);
    EXPECT_TRUE(dontShow);
}

// Fills in either password dialog and presses OK. A dialog with a single entry takes the first
// text and ignores the second.
void TypePasswords(QWidget* inDialog, const QString& inFirst, const QString& inSecond)
{
    QList<QLineEdit*> entries = inDialog->findChildren<QLineEdit*>();
    ASSERT_GE(entries.size(), 1);
    // The entry must start empty. This matters most when the dialog comes back after a mismatch:
    // the first attempt must not still be there, or the new text would be added to it.
    EXPECT_TRUE(entries[0]->text().isEmpty());
    QTest::keyClicks(entries[0], inFirst);
    if (entries.size() > 1)
        QTest::keyClicks(entries[1], inSecond);
    QTest::mouseClick(inDialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

TEST_F(UserMessageTest, NewPasswordIsAskedAgainAfterAMismatch)
{
    // Takes the place of the Qt service, whose error box would otherwise open during the mismatch
    // with no callback to answer it.
    GUserMessage::SetInstance(new UiTest::RecordingMessages());
    // The record is static and outlives any one service object, so errors from before are cleared.
    UiTest::RecordingMessages::Errors().clear();
    UiTest::WhenModalOfClass("GQUICreatePasswordDialog", [](QWidget* inDialog) {
        GTestSupport::ExpectTextsShownWhole(inDialog);
        UiTest::SavePicture(inDialog, QStringLiteral("create-password"));
        // The title is wider than the texts in the dialog need, so the width must follow the
        // title, with 80 pixels to spare for the rest of the title bar.
        EXPECT_GE(inDialog->width(),
                  inDialog->fontMetrics().horizontalAdvance(inDialog->windowTitle()) + 80);
        // The two differ in the case of the last letter alone, so the comparison has to be exact.
        TypePasswords(inDialog, QStringLiteral("secret"), QStringLiteral("secreT"));
        // Armed after the first dialog's OK has been clicked, so that it answers the dialog that
        // opens next.
        UiTest::WhenModalOfClass("GQUICreatePasswordDialog", [](QWidget* inAgain) {
            TypePasswords(inAgain, QStringLiteral("secret"), QStringLiteral("secret"));
        });
    });
    GString password;
    // One call covers both rounds: it returns after the second, matching pair and hands back that
    // text.
    EXPECT_TRUE(GQUISupport::AskNewPassword(GString("A rather long title for a new password dialog"),
                                            GString("Enter a new password."), password));
    EXPECT_EQ(GQStringSupport::ToQString(password), QStringLiteral("secret"));
    // Exactly one error, from the first round. The record joins title and text with a bar.
    ASSERT_EQ(UiTest::RecordingMessages::Errors().size(), 1u);
    EXPECT_EQ(UiTest::RecordingMessages::Errors()[0], "Wrong confirm|Passwords do not match");
    // Takes the recording service out again, so that it does not stay in place for the tests that
    // follow.
    GUserMessage::SetInstance(nullptr);
}

TEST_F(UserMessageTest, PasswordEntryAndCancel)
{
    UiTest::WhenModalOfClass("GQUIPasswordWindow", [](QWidget* inDialog) {
        GTestSupport::ExpectTextsShownWhole(inDialog);
        UiTest::SavePicture(inDialog, QStringLiteral("password"));
        // This dialog has one entry, so the second text is not used.
        TypePasswords(inDialog, QStringLiteral("abc"), QString());
    });
    GBuffer bytes;
    EXPECT_TRUE(Service().ShowPasswordDialog(GString("Password"), GString("Enter the password."), bytes));
    EXPECT_EQ(bytes, GBuffer("abc"));

    UiTest::WhenModalOfClass("GQUIPasswordWindow", [](QWidget* inDialog) {
        QTest::keyClicks(inDialog->findChild<QLineEdit*>(), QStringLiteral("typed"));
        QTest::keyClick(inDialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(Service().ShowPasswordDialog(GString("Password"), GString("Enter the password."), bytes));
    // Cancelling empties the result: the "abc" of the first call is gone, and the text typed
    // before Escape is not handed over. A caller that wants to keep the old value must save it
    // first.
    EXPECT_EQ(bytes.GetLength(), 0);

    // Both entries empty and confirmed: accepted with an empty text.
    UiTest::WhenModalOfClass("GQUICreatePasswordDialog",
                             [](QWidget* inDialog) { TypePasswords(inDialog, QString(), QString()); });
    // Starts with a text, so that the empty result shows it was overwritten and not merely left
    // alone.
    GString created("old");
    EXPECT_TRUE(Service().CreatePasswordDialog(GString("New"), GString("Text"), created));
    EXPECT_TRUE(created.IsEmpty());
    QSettings settings(GeometryFile(), QSettings::IniFormat);
    // Each password dialog keeps its place under its own class name, so the two do not share one.
    EXPECT_TRUE(settings.contains(QStringLiteral("Geometry/GQUIPasswordWindow")));
    EXPECT_TRUE(settings.contains(QStringLiteral("Geometry/GQUICreatePasswordDialog")));
}

// Arms the cancelling of the next file dialog and saves its picture on the way. It must come
// before the call that opens the dialog, as that call blocks.
void CancelFileDialog(const QString& inPicture)
{
    UiTest::WhenModalOfClass("QFileDialog", [inPicture](QWidget* inDialog) {
        UiTest::SavePicture(inDialog, inPicture);
        static_cast<QDialog*>(inDialog)->reject();
    });
}

TEST_F(UserMessageTest, FileChoosersOnCancel)
{
    GPathName kept("C:\\kept.txt");
    CancelFileDialog(QStringLiteral("file-dialog-open"));
    EXPECT_EQ(Service().ShowFileChooserDialog(GString("Open"), static_cast<const GFileType*>(nullptr), kept), 1);
    // Cancelling the open chooser leaves the caller's path as it was.
    EXPECT_EQ(GQUISupport::ToNativePathString(kept), GString("C:\\kept.txt"));
    ASSERT_EQ(UiTest::HookCalls().size(), 2u);
    // A file dialog is announced to the host with window id 0, where the message boxes give their
    // own id. A host must not expect a usable window here.
    EXPECT_EQ(UiTest::HookCalls()[0].Window, WId(0));
    EXPECT_EQ(UiTest::HookCalls()[1].Kind, "modal-closed");

    GPathName saved("C:\\old.txt");
    CancelFileDialog(QStringLiteral("file-dialog-save"));
    EXPECT_FALSE(Service().ChooseSave(GString("Save"), GString("a/b"), nullptr, saved));
    // The save chooser clears the path on cancel, unlike the open chooser above, and the folder
    // chooser below does the same. Callers have to look at the result before they use the path.
    EXPECT_TRUE(saved.IsEmpty());
    GPathName folder("C:\\folder");
    CancelFileDialog(QStringLiteral("file-dialog-folder"));
    EXPECT_FALSE(GQUISupport::ChooseExistingFolder(folder, GString("Folder"), GPathName()));
    EXPECT_TRUE(folder.IsEmpty());

    // The list choosers and the folder chooser of the service show nothing.
    GTable<GPathName> files;
    files.Append(GPathName("C:\\x"));
    // No answer is armed because no dialog opens. The call reports 1, as for a cancelled chooser,
    // and empties the table: the one entry put in before is gone.
    EXPECT_EQ(Service().ShowFileChooserDialog(GString("Open"), static_cast<const GFileType*>(nullptr), files), 1);
    EXPECT_EQ(files.GetCount(), 0);
    EXPECT_FALSE(Service().ShowOpenFolder(GString("Folder"), folder));
    // An empty path gives an empty string.
    EXPECT_EQ(GQUISupport::ToNativePathQString(GPathName()), QString());
}

TEST_F(UserMessageTest, SaveChooserProposesTheNameWithoutSlashes)
{
    QString proposed;
    UiTest::WhenModalOfClass("QFileDialog", [&proposed](QWidget* inDialog) {
        QFileDialog* dialog = static_cast<QFileDialog*>(inDialog);
        // value(0) gives an empty string if nothing is selected, so the check below fails plainly
        // instead of reading past the end of the list.
        proposed = dialog->selectedFiles().value(0);
        dialog->reject();
    });
    GPathName path;
    GQUISupport::ChooseSaveFile(path, GString("Save"), GString("a/b"), nullptr);
    // A slash in the proposed name would be taken as a folder, so "a/b" becomes "a-b". With an
    // empty path to start from, the proposal lies in the home folder.
    EXPECT_EQ(proposed, QDir::homePath() + QStringLiteral("/a-b"));
}

TEST_F(UserMessageTest, FileDialogFilters)
{
    GTable<const GFileType*> types;
    // Two types with the same description share one entry with both patterns, in the order they
    // were added, and the entry for all files follows at the end.
    types.Append(GFileType::AddFileType(GString("Text"), GString("txt"), GBuffer("ttxt"), GBuffer("TEXT"), 0));
    types.Append(GFileType::AddFileType(GString("Text"), GString("csv"), GBuffer("tcsv"), GBuffer("TEXT"), 0));
    QString filter;
    GQUISupport::MakeFileDialogFilter(types, filter);
    EXPECT_EQ(filter, QStringLiteral("Text (*.txt *.csv);;All Files(*.*)"));
    // With no types the entry for all files stands alone, without leading separators, and the
    // earlier filter text is replaced.
    GQUISupport::MakeFileDialogFilter(GTable<const GFileType*>(), filter);
    EXPECT_EQ(filter, QStringLiteral("All Files(*.*)"));
}

}  // namespace

namespace {

// An exception leaving a message box, a file dialog or a window's modal loop
// still gives the host its closed call, so the host does not stay modal.
// Qt does not promise to survive exceptions through its event loop, so each
// case runs in a child process of its own.
G_TEST_CHILD(UiExceptionLeavesModalLoop)
{
    // The kind of window is the child's first argument; at() throws if the argument is missing.
    const std::string kind = inArguments.at(0);
    if (kind == "box") {
        return UiTest::ThrowOutOfModalLoop("QMessageBox", [] {
            // Armed inside the opening function, when the layer and its hooks are ready. Return
            // closes the box, the closing hides it, and the hide event is where the exception is
            // thrown.
            UiTest::WhenModalOfClass("QMessageBox", [](QWidget* inBox) { QTest::keyClick(inBox, Qt::Key_Return); });
            GUserMessage::GetInstance().ShowInfoMessage(GString("Info"), GString("Text"));
        });
    }
    if (kind == "file") {
        return UiTest::ThrowOutOfModalLoop("QFileDialog", [] {
            // Rejecting hides the dialog, which sets off the exception just as Return does for the
            // box.
            UiTest::WhenModalOfClass("QFileDialog", [](QWidget* inDialog) { static_cast<QDialog*>(inDialog)->reject(); });
            GPathName path;
            GQUISupport::ChooseOpenFileOfType(path, GString("Open"), nullptr, GPathName());
        });
    }
    // Any kind other than "box" and "file" ends up here, including a misspelt one.
    return UiTest::ThrowOutOfModalLoop("GQUIPasswordWindow", [] {
        UiTest::WhenModalOfClass("GQUIPasswordWindow", [](QWidget* inDialog) { QTest::keyClick(inDialog, Qt::Key_Escape); });
        GString password;
        GQUISupport::AskPassword(GString("Password"), GString("Text"), password);
    });
}

TEST(ModalExceptionTest, ExceptionLeavingTheDialogStillClosesForTheHost)
{
    // Exit code 0 stands for a full pass. Any other code tells which check failed in the child,
    // and the kind is printed with it.
    for (const char* kind : {"box", "file", "window"})
        EXPECT_EQ(GTestSupport::RunChild("UiExceptionLeavesModalLoop", {kind}), 0) << kind;
}

}  // namespace
