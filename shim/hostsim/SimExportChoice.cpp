/*
 * Builds the function that works the export dialog as a user would, with clicks and typed text,
 * and notes what it saw. The steps first record the dialog's opening state, then make the choices,
 * take the picture and click OK or Cancel last. A choice that cannot be made adds a line to
 * Failures and the steps go on, so one run can report several problems.
 */
#include "shim/hostsim/SimExportChoice.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// A missing widget counts as disabled, so the record alone does not tell the two apart.
bool IsEnabled(QWidget* inDialog, const char* inName)
{
    QWidget* widget = SimUser::Find(inDialog, inName);
    return widget != nullptr && widget->isEnabled();
}

// A check box clicked until it is checked; false when it cannot be.
bool Check(QWidget* inDialog, const char* inName)
{
    QAbstractButton* box = qobject_cast<QAbstractButton*>(SimUser::Find(inDialog, inName));
    if (box == nullptr || !box->isVisible() || !box->isEnabled())
        return false;
    // A box already checked is not clicked, as a click could clear it. The limit of two clicks
    // ends the loop for a box that refuses the check.
    for (int click = 0; click < 2 && !box->isChecked(); ++click)
        SimUser::Click(inDialog, inName);
    return box->isChecked();
}

// The page adjustments of the choice in the "Options" pane, opened with its
// disclosure button.
void Adjust(QWidget* inDialog, const SimExportChoice& inChoice, std::vector<std::string>& outFailures)
{
    // With nothing asked for, the pane is left as it is; ShowOptions alone opens it and changes no
    // field.
    if (!inChoice.ShowOptions && inChoice.Bleed.empty() && inChoice.Boxes.empty() && inChoice.Weight.empty() &&
        inChoice.Offset.empty())
        return;
    QWidget* pane = SimUser::Find(inDialog, "mOptionsPane");
    // Only a direct child of the pane is taken, so tool buttons deeper inside it are not mistaken
    // for the disclosure button.
    QToolButton* disclose = pane ? pane->findChild<QToolButton*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    QWidget* panel = SimUser::Find(inDialog, "mPageAdjustments");
    if (disclose && panel && !panel->isVisible())
        QTest::mouseClick(disclose, Qt::LeftButton);
    // Tested again after the click, so a panel that stays shut gives one failure here and not one
    // for each field.
    if (!panel || !panel->isVisible()) {
        outFailures.push_back("the page adjustments cannot be shown");
        return;
    }
    // The box is checked before the amount is typed, and a box that cannot be checked skips the
    // typing.
    if (!inChoice.Bleed.empty() &&
        (!Check(inDialog, "mBleed") || !SimUser::Type(inDialog, "mBleedAmount", QString::fromStdString(inChoice.Bleed))))
        outFailures.push_back("the bleed cannot be set");
    for (const std::string& box : inChoice.Boxes)
        if (!Check(inDialog, box.c_str()))
            outFailures.push_back("the box " + box + " cannot be checked");
    if (!inChoice.Weight.empty() && !SimUser::Choose(inDialog, "mWeight", QString::fromStdString(inChoice.Weight)))
        outFailures.push_back("no weight \"" + inChoice.Weight + "\" to choose");
    if (!inChoice.Offset.empty() && !SimUser::Type(inDialog, "mOffset", QString::fromStdString(inChoice.Offset)))
        outFailures.push_back("the offset cannot be typed");
}

}  // namespace

// The returned steps hold a copy of inChoice but only a reference to outSeen, so outSeen must live
// until they have run. Lists in it are appended to, so each run needs a fresh one.
SimUser::Steps MakeExportSteps(const SimExportChoice& inChoice, SimExportDialogSeen& outSeen)
{
    return [inChoice, &outSeen](QWidget* inDialog) {
        SimExportDialogSeen& seen = outSeen;
        seen.Title = inDialog->windowTitle().toStdString();
        if (QComboBox* list = qobject_cast<QComboBox*>(SimUser::Find(inDialog, "mPDFSettings")))
            for (int index = 0; index < list->count(); ++index)
                seen.PDFSettings.push_back(list->itemText(index).toStdString());
        if (QLabel* message = qobject_cast<QLabel*>(SimUser::Find(inDialog, "mMessage")))
            seen.Message = message->text().toStdString();
        // Read before anything is clicked. OKEnabled also decides at the end which button is
        // pressed.
        seen.AllPagesEnabled = IsEnabled(inDialog, "mAllPages");
        seen.RangeEnabled = IsEnabled(inDialog, "mPageRange");
        QAbstractButton* package = qobject_cast<QAbstractButton*>(SimUser::Find(inDialog, "mIncludeFilePackage"));
        seen.PackageShown = package != nullptr && package->isVisible();
        QDialogButtonBox* buttons = inDialog->findChild<QDialogButtonBox*>();
        seen.OKEnabled = buttons != nullptr && buttons->button(QDialogButtonBox::Ok)->isEnabled();

        if (!inChoice.PDFSetting.empty() &&
            !SimUser::Choose(inDialog, "mPDFSettings", QString::fromStdString(inChoice.PDFSetting)))
            seen.Failures.push_back("no PDF setting \"" + inChoice.PDFSetting + "\" to choose");
        if (!inChoice.Pages.empty()) {
            SimUser::Click(inDialog, "mPageRange");
            // Read after the click on the range button, to show whether that click enabled the
            // field; without pages it is read in the opening state.
            seen.RangeTextEnabled = IsEnabled(inDialog, "mRangeText");
            if (!SimUser::Type(inDialog, "mRangeText", QString::fromStdString(inChoice.Pages)))
                seen.Failures.push_back("the page range cannot be typed");
            // Read back from the field, so the record holds what the field kept, even if that
            // differs from the text sent.
            if (QLineEdit* range = qobject_cast<QLineEdit*>(SimUser::Find(inDialog, "mRangeText")))
                seen.RangeTyped = range->text().toStdString();
        } else {
            seen.RangeTextEnabled = IsEnabled(inDialog, "mRangeText");
        }
        // Clicks only when the state differs: with Package 0, a checked box gets one click and an
        // unchecked one none. A hidden box is passed over without a failure; PackageShown tells of
        // it.
        if (inChoice.Package >= 0 && package != nullptr && package->isVisible() &&
            package->isChecked() != (inChoice.Package == 1))
            SimUser::Click(inDialog, "mIncludeFilePackage");
        Adjust(inDialog, inChoice, seen.Failures);
        // Taken after all the choices and before the last click, while the dialog is still open.
        if (!inChoice.Picture.empty() && !SimUser::SavePicture(inDialog, QString::fromStdString(inChoice.Picture)))
            seen.Failures.push_back("no picture written to " + inChoice.Picture);
        // A user who finds OK greyed out cancels.
        const bool cancel = inChoice.Cancel || !seen.OKEnabled;
        // A disabled OK is a failure only when the choice did not ask for Cancel anyway.
        if (!inChoice.Cancel && !seen.OKEnabled)
            seen.Failures.push_back("OK is disabled");
        // PressedOK is set only when the button was found and clicked.
        if (!SimUser::ClickButton(inDialog, cancel ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok))
            seen.Failures.push_back(cancel ? "no Cancel button" : "no OK button");
        else
            seen.PressedOK = !cancel;
    };
}
