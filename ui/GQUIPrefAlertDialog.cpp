/*
 * Shows an alert whose answer can be remembered, and skips it once one is. ShowPreferenceAlert
 * returns a remembered answer at once; otherwise it runs a dialog in which accept and reject
 * record the result, let StoreAnswer write the caller's variable and then close. The base class
 * builds the window and decides what is stored, while the template subclass supplies the access to
 * the variable through its callables.
 */
#include "ui/GQUIPrefAlertDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "qtbridge/GQStringSupport.h"
#include "ui/GQUIEdgeSupport.h"
#include "ui/GQUISupport.h"
#include "ui/GQUIWrappingLabel.h"

namespace {
// The text never gets narrower than this, however small the screen.
const int cMinimumTextWidth = 200;
}  // namespace

GQUIPrefAlertDialogBase::GQUIPrefAlertDialogBase(const GString& inTitle, const GString& inText,
                                                 const GString& inOKText, const GString& inCancelText,
                                                 const GString& inCheckBoxText, bool inWithCancel,
                                                 bool inRememberOnOK, bool inRememberOnCancel)
    : GQUIWindow(inTitle, true),
      fResult(0),
      fRememberOnOK(inRememberOnOK),
      fRememberOnCancel(inRememberOnCancel),
      fCheckBox(nullptr),
      fButtons(nullptr)
{
    GQUIWrappingLabel* text = new GQUIWrappingLabel(GQStringSupport::ToQString(inText));
    QLabel* icon = new QLabel;
    QStyle::StandardPixmap kind = inWithCancel ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
    icon->setPixmap(QApplication::style()->standardIcon(kind).pixmap(40, 40, QIcon::Normal, QIcon::Off));

    fButtons = new QDialogButtonBox(inWithCancel ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                                 : QDialogButtonBox::Ok);
    connect(fButtons, &QDialogButtonBox::accepted, this, &GQUIPrefAlertDialogBase::accept);
    if (!inOKText.IsEmpty())
        fButtons->button(QDialogButtonBox::Ok)->setText(GQStringSupport::ToQString(inOKText));
    // Without a Cancel button the rejected signal needs no connection: Escape and the close button
    // reach the reject() override through QDialog itself, and the result is 0.
    if (inWithCancel) {
        if (!inCancelText.IsEmpty())
            fButtons->button(QDialogButtonBox::Cancel)->setText(GQStringSupport::ToQString(inCancelText));
        connect(fButtons, &QDialogButtonBox::rejected, this, &GQUIPrefAlertDialogBase::reject);
    }
    // Without a text the pointer stays null, which StoreAnswer treats as not ticked, so no answer
    // is ever remembered.
    if (!inCheckBoxText.IsEmpty())
        fCheckBox = new QCheckBox(GQStringSupport::ToQString(inCheckBoxText));

    // The icon keeps its picture's size, so the text starts beside it.
    icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QHBoxLayout* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    QVBoxLayout* layout = new QVBoxLayout;
    layout->addLayout(row);
    if (fCheckBox != nullptr)
        layout->addWidget(fCheckBox);
    layout->addWidget(fButtons);
    setLayout(layout);
    // The text takes no more than the screen leaves beside the icon; its
    // lines break there, a word wider than that inside the word.
    text->setMaximumWidth(GQUISupport::GetTextRoomOnCursorScreen(
        layout, icon->sizeHint().width() + qMax(0, row->spacing()), cMinimumTextWidth));
    // The size is worked out only from here on, when the layout is complete and the text's maximum
    // width is set; both affect the hint.
    updateGeometry();
    // The text's height follows the width it gets.
    const int width = sizeHint().width();
    // Wrapped text needs more height the narrower it is, so the height is asked for exactly the
    // width being fixed. The plain hint serves only a layout whose height does not depend on
    // width.
    setFixedSize(width, layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : sizeHint().height());
    setSizeGripEnabled(false);
}

GQUIPrefAlertDialogBase::~GQUIPrefAlertDialogBase() = default;

// Reads fResult, so accept and reject must set it first. For example, a tick with Cancel while
// only fRememberOnOK is set matches neither branch: undefined is stored, and the next call asks
// again.
void GQUIPrefAlertDialogBase::StoreAnswer()
{
    bool ticked = fCheckBox != nullptr && fCheckBox->isChecked();
    if (ticked && fRememberOnOK && fResult == 1)
        SetAnswer(cTriStateTrue);
    else if (ticked && fRememberOnCancel && fResult == 0)
        SetAnswer(cTriStateFalse);
    else
        SetAnswer(cTriStateUndefined);
}

// An answer that cannot be stored is told; the dialog ends all the same.
void GQUIPrefAlertDialogBase::accept()
{
    fResult = 1;
    GQUIEdgeSupport::Guard([this] { StoreAnswer(); });
    // Closing comes last, so the caller's variable is already written when exec() returns.
    QDialog::accept();
}

void GQUIPrefAlertDialogBase::reject()
{
    fResult = 0;
    GQUIEdgeSupport::Guard([this] { StoreAnswer(); });
    QDialog::reject();
}

int GQUISupport::ShowPreferenceAlert(const GString& inTitle, const GString& inText, const GString& inOKText,
                                     const GString& inCancelText, const GString& inCheckBoxText, bool inWithCancel,
                                     bool inRememberOnOK, bool inRememberOnCancel, GTriState& ioAnswer)
{
    // A remembered yes counts as OK and a remembered no as Cancel; no window appears and the
    // variable stays as it is.
    if (ioAnswer != cTriStateUndefined)
        return ioAnswer == cTriStateTrue ? 1 : 0;
    // Holds only a pointer, so the copies captured by both lambdas reach the same caller's
    // variable. Its Set is const because captured copies are const inside a lambda.
    GetterSetter<GTriState> variable(&ioAnswer);
    auto getter = [variable]() { return variable.Get(); };
    auto setter = [variable](const GTriState& inAnswer) { variable.Set(inAnswer); };
    // A lambda's type has no name, hence decltype for the template arguments.
    GQUIPrefAlertDialogTemplate<decltype(getter), decltype(setter)> dialog(
        inTitle, inText, inOKText, inCancelText, inCheckBoxText, inWithCancel, inRememberOnOK, inRememberOnCancel,
        getter, setter);
    // The constructor has already fixed the size, so the window can be centred before exec() shows
    // it.
    CenterOnCursorScreen(&dialog);
    dialog.exec();
    return dialog.GetResult();
}
