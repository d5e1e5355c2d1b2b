// GQUIUserMessage: the library's implementation of the framework's
// user-message service: information, error, warning and yes/no questions as
// modal Qt message boxes under the default parent; single-file choosers and
// the save chooser through GQUISupport; the preference message through the
// preference alert; passwords through the password dialogs. The list file
// choosers and the folder chooser keep the framework's answers.
#pragma once

#include "core/GNonCopyable.h"
#include "core/GUserMessage.h"

class GQUIUserMessage : public GUserMessage, private GNonCopyable {
public:
    GQUIUserMessage();
    ~GQUIUserMessage() override;

    // Asks the installed service's ShowWarningMessage.
    Result ShowMessage(const GString& inTitle, const GString& inMessage) const override;
    void ShowInfoMessage(const GString& inTitle, const GString& inMessage) const override;
    void ShowErrorMessage(const GString& inTitle, const GString& inMessage) const override;
    // Ok and Cancel: 0 for Ok.
    Result ShowWarningMessage(const GString& inTitle, const GString& inMessage) const override;
    // Yes and No, Yes the default: 0 for Yes.
    Result ShowYesNoMessage(const GString& inTitle, const GString& inMessage) const override;
    using GUserMessage::ShowFileChooserDialog;
    Result ShowFileChooserDialog(const GString& inTitle, const GTable<const GFileType*>& inTypes,
                                 GPathName& ioFile) const override;
    Result ShowFileChooserDialog(const GString& inTitle, const GFileType* inType, GPathName& ioFile) const override;
    bool ChooseSave(const GString& inTitle, const GString& inProposedName, const GFileType* inType,
                    GPathName& ioPath) const override;
    // Nothing shown when the don't-show flag is set (0); else the preference
    // alert with the "Don't show this message again" box: a tick with OK sets the flag.
    Result ShowPreferenceMessage(const GString& inTitle, const GString& inMessage, bool& ioDontShow,
                                 bool inWithCancel) const override;
    bool ShowPasswordDialog(const GString& inTitle, const GString& inMessage, GBuffer& outPassword) const override;
    bool CreatePasswordDialog(const GString& inTitle, const GString& inMessage, GString& outPassword) const override;

    // An alert with the picture of the icon file and Yes and No: 0 for Yes.
    static Result ShowYesNoAlert(const GString& inTitle, const GString& inMessage, const GString& inIconFile);
};
