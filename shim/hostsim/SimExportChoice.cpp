#include "shim/hostsim/SimExportChoice.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

bool IsEnabled(QWidget* inDialog, const char* inName)
{
    QWidget* widget = SimUser::Find(inDialog, inName);
    return widget != nullptr && widget->isEnabled();
}

}  // namespace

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
            seen.RangeTextEnabled = IsEnabled(inDialog, "mRangeText");
            if (!SimUser::Type(inDialog, "mRangeText", QString::fromStdString(inChoice.Pages)))
                seen.Failures.push_back("the page range cannot be typed");
            if (QLineEdit* range = qobject_cast<QLineEdit*>(SimUser::Find(inDialog, "mRangeText")))
                seen.RangeTyped = range->text().toStdString();
        } else {
            seen.RangeTextEnabled = IsEnabled(inDialog, "mRangeText");
        }
        if (inChoice.Package >= 0 && package != nullptr && package->isVisible() &&
            package->isChecked() != (inChoice.Package == 1))
            SimUser::Click(inDialog, "mIncludeFilePackage");
        if (!inChoice.Picture.empty() && !SimUser::SavePicture(inDialog, QString::fromStdString(inChoice.Picture)))
            seen.Failures.push_back("no picture written to " + inChoice.Picture);
        // A user who finds OK greyed out cancels.
        const bool cancel = inChoice.Cancel || !seen.OKEnabled;
        if (!inChoice.Cancel && !seen.OKEnabled)
            seen.Failures.push_back("OK is disabled");
        if (!SimUser::ClickButton(inDialog, cancel ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok))
            seen.Failures.push_back(cancel ? "no Cancel button" : "no OK button");
    };
}
