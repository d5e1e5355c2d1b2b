/*
 * Plays the user by polling: a repeating timer calls Look, which takes the active modal widget and
 * either answers a message box or hands a new dialog to the next queued steps. The steps can act
 * on it through the static helpers, which send test clicks and keys to its widgets. The timer
 * fires in the dialog's own event loop, so this happens while the call that opened the dialog is
 * still running. Boxes seen and problems met are collected for the caller to read.
 */
#include "shim/hostsim/SimUser.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

namespace {

const char* const cAnsweredProperty = "simUserAnswered";

qint64 Now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

std::string Utf8(const QString& inText)
{
    return inText.toUtf8().toStdString();
}

// The modifier keys the user holds down: a click carries them, as the
// platform's mouse events do.
Qt::KeyboardModifiers sHeld = Qt::NoModifier;

// A click where every button takes it: check boxes and radio buttons only
// count clicks on their indicator or label, which start at the left.
void ClickOn(QWidget* inWidget)
{
    QTest::mouseClick(inWidget, Qt::LeftButton, sHeld, QPoint(qMin(8, inWidget->width() / 2), inWidget->height() / 2));
}

QWidget* KeyboardTarget(QWidget* inDialog)
{
    QWidget* focus = inDialog->focusWidget();
    return focus != nullptr ? focus : inDialog;
}

}  // namespace

SimUser::SimUser(int inPatienceMilliseconds) : fPatience(inPatienceMilliseconds)
{
    fTimer.setInterval(10);
    connect(&fTimer, &QTimer::timeout, this, [this] { Look(); });
    fTimer.start();
}

SimUser::~SimUser() = default;

void SimUser::WhenDialog(Steps inSteps)
{
    fSteps.push_back(inSteps);
}

std::vector<std::string> SimUser::GetProblems() const
{
    // Unused steps are added to a copy, so a second call does not report them twice. Called too
    // early, it counts steps still waiting as unused.
    std::vector<std::string> problems = fProblems;
    if (!fSteps.empty())
        problems.push_back(std::to_string(fSteps.size()) + " dialog step(s) never used: no dialog came");
    return problems;
}

void SimUser::Look()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible())
        return;
    // A QMessageBox is a QDialog too, so it is tested first; otherwise it would use up the steps
    // meant for the next dialog.
    if (qobject_cast<QMessageBox*>(modal) != nullptr) {
        if (!modal->property(cAnsweredProperty).toBool())
            Answer(modal);
        return;
    }
    if (qobject_cast<QDialog*>(modal) == nullptr)
        return;
    // fDialog becomes null when its widget is destroyed, so a new dialog at the same address still
    // counts as new.
    if (modal != fDialog) {
        fDialog = modal;
        fDialogSince = Now();
        ++fDialogsSeen;
        if (!fSteps.empty()) {
            Steps steps = fSteps.front();
            fSteps.pop_front();
            // Set before the timer fires, so that patience cannot run out while the steps are due
            // or at work.
            fActing = true;
            // From a timer of its own, so that this one keeps looking (and
            // answers the message boxes the steps bring up) meanwhile.
            QPointer<QWidget> dialog(modal);
            QTimer::singleShot(0, this, [this, steps, dialog] {
                if (dialog)
                    steps(dialog);
                fActing = false;
                fDialogSince = Now();
            });
            return;
        }
    }
    // Patience counts from the dialog's first sighting or the end of its steps: with 20000, steps
    // that end at 3000 ms leave it open until just after 23000. The count restarts before the
    // Escape, so a dialog that stays up gets the next one a whole patience later, not on the next
    // tick.
    if (!fActing && Now() - fDialogSince > fPatience) {
        fProblems.push_back("a dialog was left open and cancelled: \"" + Utf8(modal->windowTitle()) + "\"");
        fDialogSince = Now();
        QTest::keyClick(modal, Qt::Key_Escape);
    }
}

void SimUser::Answer(QWidget* inBox)
{
    QMessageBox* box = static_cast<QMessageBox*>(inBox);
    // Marked before anything else, so that a tick while the box is still up does not answer it
    // again.
    box->setProperty(cAnsweredProperty, true);
    SimMessageBox seen;
    seen.Title = Utf8(box->windowTitle());
    seen.Text = Utf8(box->text());
    seen.Error = box->icon() == QMessageBox::Critical;
    if (!fPicturePathStart.isEmpty()) {
        // The box is not in the list yet, hence the + 1: the first picture ends in -1.png.
        const QString path = fPicturePathStart + QStringLiteral("-%1.png").arg(fMessageBoxes.size() + 1);
        if (SavePicture(box, path))
            seen.Picture = Utf8(path);
    }
    fMessageBoxes.push_back(seen);
    QAbstractButton* button = box->button(QMessageBox::Ok);
    if (button == nullptr)
        button = box->button(QMessageBox::Cancel);
    if (button == nullptr && !box->buttons().isEmpty())
        button = box->buttons().first();
    if (button != nullptr)
        ClickOn(button);
    else
        QTest::keyClick(box, Qt::Key_Escape);
}

// ---- What a user does on a dialog ------------------------------------------------

QWidget* SimUser::Find(QWidget* inDialog, const char* inName)
{
    return inDialog != nullptr ? inDialog->findChild<QWidget*>(QString::fromLatin1(inName)) : nullptr;
}

bool SimUser::Click(QWidget* inDialog, const char* inName)
{
    QWidget* widget = Find(inDialog, inName);
    if (widget == nullptr)
        return false;
    ClickOn(widget);
    return true;
}

bool SimUser::ClickButton(QWidget* inDialog, QDialogButtonBox::StandardButton inButton)
{
    QDialogButtonBox* buttons = inDialog != nullptr ? inDialog->findChild<QDialogButtonBox*>() : nullptr;
    QPushButton* button = buttons != nullptr ? buttons->button(inButton) : nullptr;
    if (button == nullptr)
        return false;
    ClickOn(button);
    return true;
}

bool SimUser::Type(QWidget* inDialog, const char* inName, const QString& inText)
{
    // A line edit, or a spin box, whose line edit takes the keys through it.
    QWidget* edit = qobject_cast<QLineEdit*>(Find(inDialog, inName));
    if (edit == nullptr)
        edit = qobject_cast<QAbstractSpinBox*>(Find(inDialog, inName));
    if (edit == nullptr || !edit->isEnabled())
        return false;
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, inText);
    // True tells that the keys were sent, not that the field took them.
    return true;
}

bool SimUser::Choose(QWidget* inDialog, const char* inName, const QString& inText)
{
    QComboBox* list = qobject_cast<QComboBox*>(Find(inDialog, inName));
    // -1 also stands for no such list, so the test below never reaches a null list.
    const int wanted = list != nullptr ? list->findText(inText, Qt::MatchExactly) : -1;
    if (wanted < 0 || !list->isEnabled())
        return false;
    list->setFocus(Qt::TabFocusReason);
    // Home goes to the first item, so index 2 takes two Downs; the final comparison catches keys
    // that landed elsewhere.
    QTest::keyClick(list, Qt::Key_Home);
    for (int step = 0; step < wanted; ++step)
        QTest::keyClick(list, Qt::Key_Down);
    return list->currentIndex() == wanted;
}

void SimUser::PressAlt(QWidget* inDialog)
{
    QTest::keyPress(KeyboardTarget(inDialog), Qt::Key_Alt, Qt::AltModifier);
    // Stays set for every later click, the answers to message boxes included, until ReleaseAlt.
    sHeld |= Qt::AltModifier;
}

void SimUser::ReleaseAlt(QWidget* inDialog)
{
    sHeld &= ~Qt::KeyboardModifiers(Qt::AltModifier);
    QTest::keyRelease(KeyboardTarget(inDialog), Qt::Key_Alt, Qt::NoModifier);
}

bool SimUser::SavePicture(QWidget* inWidget, const QString& inPath)
{
    QDir().mkpath(QFileInfo(inPath).absolutePath());
    return inWidget != nullptr && inWidget->grab().save(inPath, "PNG");
}
