// GUserMessage: the one way the framework talks to the user. A replaceable
// process-wide service with one operation per kind of interaction: plain,
// information, error and warning messages, yes/no questions, file and folder
// choosers, a save-file chooser, a preference message and password entry.
//
// The framework's own instance (this base class) shows nothing and answers
// every question negatively, so code that asks the user without a real
// implementation installed takes its "cancel" path. A user-interface layer
// installs its own implementation with SetInstance; HasDefaultInstance tells
// whether one has been installed.
//
// No lock: the service is used from the host's user-interface thread.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "platform/GPathName.h"

class GFileType;

class GUserMessage {
public:
    // The answer to a question: 0 affirmative (OK, Yes, something was
    // chosen), 1 negative (Cancel, No, nothing chosen).
    typedef int32_t Result;
    enum : int32_t { cAffirmative = 0, cNegative = 1 };

    // The installed instance; when none is installed, a base instance is made
    // and installed (which leaves HasDefaultInstance as it is).
    static const GUserMessage& GetInstance();
    // Deletes the installed instance, if any, and installs the given one (the
    // service owns it; null: the next GetInstance makes a base instance).
    // HasDefaultInstance becomes true for null and false otherwise.
    static void SetInstance(const GUserMessage* inInstance);
    // True until a non-null instance is installed, and again after
    // SetInstance(nullptr).
    static bool HasDefaultInstance();

    // ---- The interactions, with what the framework's own instance does ----

    // Returns cNegative.
    virtual Result ShowMessage(const GString& inTitle, const GString& inMessage) const;
    // Nothing.
    virtual void ShowInfoMessage(const GString& inTitle, const GString& inMessage) const;
    // Nothing.
    virtual void ShowErrorMessage(const GString& inTitle, const GString& inMessage) const;
    // Returns cNegative.
    virtual Result ShowWarningMessage(const GString& inTitle, const GString& inMessage) const;
    // Returns cNegative.
    virtual Result ShowYesNoMessage(const GString& inTitle, const GString& inMessage) const;
    // Files of the accepted types: empties the table of chosen files; returns
    // cNegative.
    virtual Result ShowFileChooserDialog(const GString& inTitle, const GTable<const GFileType*>& inTypes,
                                         GTable<GPathName>& outFiles) const;
    // Files of one accepted type: empties the table; returns cNegative.
    virtual Result ShowFileChooserDialog(const GString& inTitle, const GFileType* inType,
                                         GTable<GPathName>& outFiles) const;
    // One file of the accepted types: leaves the path as it is; returns
    // cNegative.
    virtual Result ShowFileChooserDialog(const GString& inTitle, const GTable<const GFileType*>& inTypes,
                                         GPathName& ioFile) const;
    // One file of one accepted type: leaves the path as it is; returns
    // cNegative.
    virtual Result ShowFileChooserDialog(const GString& inTitle, const GFileType* inType, GPathName& ioFile) const;
    // A folder: returns false.
    virtual bool ShowOpenFolder(const GString& inTitle, GPathName& ioFolder) const;
    // The path to save to, from a proposed file name: returns false.
    virtual bool ChooseSave(const GString& inTitle, const GString& inProposedName, const GFileType* inType,
                            GPathName& ioPath) const;
    // A message with a flag the implementation may read and set and a
    // further option: returns cAffirmative, the flag unchanged.
    virtual Result ShowPreferenceMessage(const GString& inTitle, const GString& inMessage, bool& ioFlag,
                                         bool inOption) const;
    // The password entered: empties the buffer; returns false.
    virtual bool ShowPasswordDialog(const GString& inTitle, const GString& inMessage, GBuffer& outPassword) const;
    // A new password: empties the string; returns false.
    virtual bool CreatePasswordDialog(const GString& inTitle, const GString& inMessage, GString& outPassword) const;

protected:
    GUserMessage();
    // Instances are deleted by SetInstance only.
    virtual ~GUserMessage();

private:
    GUserMessage(const GUserMessage&) = delete;
    GUserMessage& operator=(const GUserMessage&) = delete;

    static const GUserMessage* sInstance;  // owned; null until installed or made
    static bool sHasDefaultInstance;
};
