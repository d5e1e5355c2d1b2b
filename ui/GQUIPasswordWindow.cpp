/*
 * Asks the user for a password in modal dialogs and hands back the typed text. The Ask functions
 * build a dialog on the stack, run it with exec() and then call its GetPassword, which relies on
 * result() and so has an answer only once exec() has returned. Both dialogs get their content from
 * BuildLayout and their size from WidenedSize. Asking for a new password repeats until both
 * entries agree or the user cancels. The combo box helper at the end is independent of the
 * dialogs.
 */
#include "ui/GQUIPasswordWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

#include "core/GASCIIEncoding.h"
#include "core/GUserMessage.h"
#include "io/GStringPool.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUISupport.h"

namespace {

enum : int32_t {
    cPasswordLabelID = 2440,
    cConfirmLabelID = 2441,
    cWrongConfirmID = 2442,
    cNoMatchID = 2443,
};

QLineEdit* MakeEntry()
{
    // Has no parent yet; the dialog becomes its owner when BuildLayout adds the filled grid to the
    // dialog's layout.
    QLineEdit* entry = new QLineEdit;
    entry->setEchoMode(QLineEdit::Password);
    return entry;
}

// The layout of both dialogs: icon and text, the entries with their labels,
// OK and Cancel. The button box is returned for its connections.
QDialogButtonBox* BuildLayout(QDialog* ioDialog, const GString& inText, QLineEdit* inPassword,
                              QLineEdit* inConfirmation)
{
    QDialogButtonBox* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QLabel* text = new QLabel(GQStringSupport::ToQString(inText));
    text->setWordWrap(true);
    QLabel* icon = new QLabel;
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(40, 40));

    QHBoxLayout* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(text, 1);
    QGridLayout* grid = new QGridLayout;
    grid->addWidget(new QLabel(GQStringSupport::StringIDToQString(cPasswordLabelID)), 0, 0);
    grid->addWidget(inPassword, 0, 1);
    // A null confirmation entry means the dialog for an existing password, whose grid ends after
    // row 0.
    if (inConfirmation != nullptr) {
        grid->addWidget(new QLabel(GQStringSupport::StringIDToQString(cConfirmLabelID)), 1, 0);
        grid->addWidget(inConfirmation, 1, 1);
    }
    // The entries' column takes all spare width, so a long title widens the entries and not their
    // labels.
    grid->setColumnStretch(1, 1);
    QVBoxLayout* layout = new QVBoxLayout(ioDialog);
    layout->addLayout(top);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    return buttons;
}

// The dialog's own size hint widened to the title's width plus 80 pixels.
QSize WidenedSize(const QWidget* inDialog, QSize inHint)
{
    // With a title 200 pixels wide the minimum is 280: a hint of 250 grows to 280, a hint of 300
    // stays.
    int titleWidth = inDialog->fontMetrics().horizontalAdvance(inDialog->windowTitle()) + 80;
    if (inHint.width() < titleWidth)
        inHint.setWidth(titleWidth);
    return inHint;
}

}  // namespace

GQUIPasswordWindow::GQUIPasswordWindow(const GString& inTitle, const GString& inText)
    : GQUIWindow(inTitle, true), fPassword(MakeEntry())
{
    QDialogButtonBox* buttons = BuildLayout(this, inText, fPassword, nullptr);
    // Must follow BuildLayout, since the hint comes from the finished layout. Inside a constructor
    // the virtual call reaches this class's own sizeHint, so the title's width counts.
    setFixedSize(sizeHint());
    setSizeGripEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    fPassword->setFocus();
}

GQUIPasswordWindow::~GQUIPasswordWindow() = default;

QSize GQUIPasswordWindow::sizeHint() const
{
    return WidenedSize(this, QDialog::sizeHint());
}

bool GQUIPasswordWindow::GetPassword(GString& outPassword) const
{
    // Only accept() makes the result Accepted; Cancel and Escape go through reject() and end here.
    if (result() != QDialog::Accepted) {
        outPassword.Clear();
        return false;
    }
    // OK with an empty entry also returns true, so a caller tells it from a cancelled dialog by
    // the return value, not by the text.
    outPassword = GQStringSupport::ToGString(fPassword->text(), true);
    return true;
}


GQUICreatePasswordDialog::GQUICreatePasswordDialog(const GString& inTitle, const GString& inText)
    : GQUIWindow(inTitle, true), fPassword(MakeEntry()), fConfirmation(MakeEntry())
{
    QDialogButtonBox* buttons = BuildLayout(this, inText, fPassword, fConfirmation);
    setFixedSize(sizeHint());
    setSizeGripEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    fPassword->setFocus();
}

GQUICreatePasswordDialog::~GQUICreatePasswordDialog() = default;

QSize GQUICreatePasswordDialog::sizeHint() const
{
    return WidenedSize(this, QDialog::sizeHint());
}

bool GQUICreatePasswordDialog::PasswordsMatch() const
{
    // The comparison is exact, including case. Two empty entries are equal, so an empty new
    // password passes.
    return fPassword->text() == fConfirmation->text();
}

bool GQUICreatePasswordDialog::GetPassword(GString& outPassword, bool& outMatched) const
{
    // Set first, so that both the cancelled and the mismatch path leave it false.
    outMatched = false;
    if (result() != QDialog::Accepted) {
        outPassword.Clear();
        return false;
    }
    if (PasswordsMatch()) {
        outPassword = GQStringSupport::ToGString(fPassword->text(), true);
        outMatched = true;
    }
    else
        GUserMessage::GetInstance().ShowErrorMessage(GStringPool::GetString(cWrongConfirmID),
                                                     GStringPool::GetString(cNoMatchID));
    return true;
}


bool GQUISupport::AskPassword(const GString& inTitle, const GString& inText, GString& outPassword)
{
    GQUIPasswordWindow window(inTitle, inText);
    window.exec();
    return window.GetPassword(outPassword);
}

bool GQUISupport::AskPassword(const GString& inTitle, const GString& inText, GBuffer& outPassword)
{
    GString text;
    bool accepted = AskPassword(inTitle, inText, text);
    // Drops whatever the caller's buffer held. After Cancel or an empty entry it stays empty, and
    // only the return value tells the two apart.
    outPassword = GBuffer();
    if (!text.IsEmpty())
        text.GetBuffer(outPassword, GASCIIEncoding::GetInstance());
    return accepted;
}

bool GQUISupport::AskNewPassword(const GString& inTitle, const GString& inText, GString& outPassword)
{
    GQUICreatePasswordDialog dialog(inTitle, inText);
    dialog.exec();
    bool matched = false;
    bool accepted = dialog.GetPassword(outPassword, matched);
    // GetPassword has already shown the mismatch message, so a fresh dialog with empty entries
    // follows at once. Its outcome becomes this call's outcome: cancelling the second round
    // returns false with the text cleared.
    if (accepted && !matched)
        return AskNewPassword(inTitle, inText, outPassword);
    return accepted;
}

void GQUISupport::SetUniformPopupItemSizes(QComboBox* inComboBox)
{
    // The cast gives null for a popup view that is no QListView, which is then left as it is.
    // Uniform sizes spare the list measuring each item, so the items must really be of equal size.
    QListView* view = qobject_cast<QListView*>(inComboBox->view());
    if (view != nullptr)
        view->setUniformItemSizes(true);
}
