/*
 * Puts the framework's questions to the user and turns what was pressed into a
 * GUserMessage::Result. The info, error, warning and yes/no methods share RunMessageBox, which
 * blocks until the box closes; the choosers, the preference alert and the password dialogs are
 * handed on to GQUISupport. Answer() folds a yes-or-no outcome into cAffirmative or cNegative,
 * while the save chooser and the password methods pass their bool straight back. Nothing is kept
 * between calls: what must last, such as the don't-show flag, lives in the caller's variable.
 */
#include "ui/GQUIUserMessage.h"

#include "io/GStringPool.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUILayer.h"
#include "ui/GQUIMessageBox.h"
#include "ui/GQUIModalScope.h"
#include "ui/GQUISupport.h"

namespace {

enum : int32_t {
    cYesStringID = 15,
    cNoStringID = 16,
    cDontShowAgainStringID = 1100,
};

// A modal message box under the default parent, centred on the cursor's
// screen as it shows; the button pressed.
QMessageBox::StandardButton RunMessageBox(const GString& inTitle, const GString& inText,
                                          QMessageBox::StandardButtons inButtons,
                                          QMessageBox::StandardButton inDefault, QMessageBox::Icon inIcon)
{
    GQUIMessageBox box(GQUILayer::GetDefaultParent());
    box.setWindowTitle(GQStringSupport::ToQString(inTitle));
    box.setText(GQStringSupport::ToQString(inText));
    box.setStandardButtons(inButtons);
    box.setDefaultButton(inDefault);
    box.setIcon(inIcon);
    // Closing the box must never end the application that lives in the host.
    box.setAttribute(Qt::WA_QuitOnClose, false);
    // winId() makes the native window exist before exec() shows the box, so there is a handle to
    // pass. Being declared after the box, the scope ends first, while that window is still there.
    GQUIModalScope modal(box.winId());
    // exec() gives the pressed standard button as an int, hence the cast. Escape counts as the
    // box's escape button: Cancel beside Ok, No beside Yes, and Ok when it stands alone.
    return QMessageBox::StandardButton(box.exec());
}

// Whatever is not the affirmative button ends as cNegative, so a caller cannot tell No or Cancel
// from a box that was closed.
GUserMessage::Result Answer(bool inAffirmative)
{
    return inAffirmative ? GUserMessage::cAffirmative : GUserMessage::cNegative;
}

}  // namespace

GQUIUserMessage::GQUIUserMessage() = default;

GQUIUserMessage::~GQUIUserMessage() = default;

// With this object installed as the service, the call comes back to ShowWarningMessage below; with
// another one installed, that object's answer is returned.
GUserMessage::Result GQUIUserMessage::ShowMessage(const GString& inTitle, const GString& inMessage) const
{
    return GUserMessage::GetInstance().ShowWarningMessage(inTitle, inMessage);
}

void GQUIUserMessage::ShowInfoMessage(const GString& inTitle, const GString& inMessage) const
{
    RunMessageBox(inTitle, inMessage, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Information);
}

void GQUIUserMessage::ShowErrorMessage(const GString& inTitle, const GString& inMessage) const
{
    RunMessageBox(inTitle, inMessage, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Critical);
}

GUserMessage::Result GQUIUserMessage::ShowWarningMessage(const GString& inTitle, const GString& inMessage) const
{
    return Answer(RunMessageBox(inTitle, inMessage, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
                                QMessageBox::Warning) == QMessageBox::Ok);
}

GUserMessage::Result GQUIUserMessage::ShowYesNoMessage(const GString& inTitle, const GString& inMessage) const
{
    return Answer(RunMessageBox(inTitle, inMessage, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
                                QMessageBox::Question) == QMessageBox::Yes);
}

GUserMessage::Result GQUIUserMessage::ShowFileChooserDialog(const GString& inTitle,
                                                            const GTable<const GFileType*>& inTypes,
                                                            GPathName& ioFile) const
{
    return Answer(GQUISupport::ChooseOpenFile(ioFile, inTitle, inTypes, GPathName()));
}

GUserMessage::Result GQUIUserMessage::ShowFileChooserDialog(const GString& inTitle, const GFileType* inType,
                                                            GPathName& ioFile) const
{
    return Answer(GQUISupport::ChooseOpenFileOfType(ioFile, inTitle, inType, GPathName()));
}

bool GQUIUserMessage::ChooseSave(const GString& inTitle, const GString& inProposedName, const GFileType* inType,
                                 GPathName& ioPath) const
{
    return GQUISupport::ChooseSaveFile(ioPath, inTitle, inProposedName, GPathName(), inType);
}

GUserMessage::Result GQUIUserMessage::ShowPreferenceMessage(const GString& inTitle, const GString& inMessage,
                                                            bool& ioDontShow, bool inWithCancel) const
{
    // A message switched off earlier counts as confirmed, so the caller goes on as if OK had been
    // pressed.
    if (ioDontShow)
        return cAffirmative;
    GTriState answer = cTriStateUndefined;
    int result = GQUISupport::ShowPreferenceAlert(inTitle, inMessage, GString(), GString(),
                                                  GStringPool::GetString(cDontShowAgainStringID), inWithCancel, true,
                                                  false, answer);
    // The flag is only ever raised here: an answer of false, or one left at cTriStateUndefined,
    // leaves it as it came in.
    if (answer == cTriStateTrue)
        ioDontShow = true;
    return Answer(result == 1);
}

bool GQUIUserMessage::ShowPasswordDialog(const GString& inTitle, const GString& inMessage,
                                         GBuffer& outPassword) const
{
    return GQUISupport::AskPassword(inTitle, inMessage, outPassword);
}

bool GQUIUserMessage::CreatePasswordDialog(const GString& inTitle, const GString& inMessage,
                                           GString& outPassword) const
{
    return GQUISupport::AskNewPassword(inTitle, inMessage, outPassword);
}

GUserMessage::Result GQUIUserMessage::ShowYesNoAlert(const GString& inTitle, const GString& inMessage,
                                                     const GString& inIconFile)
{
    // Yes is passed as the first button text and 1 is taken as its number; any other result
    // becomes cNegative.
    return Answer(GQUISupport::ShowAlert(inTitle, inMessage, inIconFile, GStringPool::GetString(cYesStringID),
                                         GStringPool::GetString(cNoStringID), GString(), GString()) == 1);
}
