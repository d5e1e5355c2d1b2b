#include "core/GUserMessage.h"

const GUserMessage* GUserMessage::sInstance = nullptr;
bool GUserMessage::sHasDefaultInstance = true;

const GUserMessage& GUserMessage::GetInstance()
{
    if (sInstance == nullptr)
        sInstance = new GUserMessage;
    return *sInstance;
}

void GUserMessage::SetInstance(const GUserMessage* inInstance)
{
    if (inInstance == sInstance) {
        // Installing the installed instance again must not delete it.
        sHasDefaultInstance = inInstance == nullptr;
        return;
    }
    const GUserMessage* old = sInstance;
    sInstance = inInstance;
    sHasDefaultInstance = inInstance == nullptr;
    delete old;
}

bool GUserMessage::HasDefaultInstance()
{
    return sHasDefaultInstance;
}

GUserMessage::GUserMessage() = default;

GUserMessage::~GUserMessage() = default;

GUserMessage::Result GUserMessage::ShowMessage(const GString&, const GString&) const
{
    return cNegative;
}

void GUserMessage::ShowInfoMessage(const GString&, const GString&) const {}

void GUserMessage::ShowErrorMessage(const GString&, const GString&) const {}

GUserMessage::Result GUserMessage::ShowWarningMessage(const GString&, const GString&) const
{
    return cNegative;
}

GUserMessage::Result GUserMessage::ShowYesNoMessage(const GString&, const GString&) const
{
    return cNegative;
}

GUserMessage::Result GUserMessage::ShowFileChooserDialog(const GString&, const GTable<const GFileType*>&,
                                                         GTable<GPathName>& outFiles) const
{
    outFiles.RemoveAll();
    return cNegative;
}

GUserMessage::Result GUserMessage::ShowFileChooserDialog(const GString&, const GFileType*,
                                                         GTable<GPathName>& outFiles) const
{
    outFiles.RemoveAll();
    return cNegative;
}

GUserMessage::Result GUserMessage::ShowFileChooserDialog(const GString&, const GTable<const GFileType*>&,
                                                         GPathName&) const
{
    return cNegative;
}

GUserMessage::Result GUserMessage::ShowFileChooserDialog(const GString&, const GFileType*, GPathName&) const
{
    return cNegative;
}

bool GUserMessage::ShowOpenFolder(const GString&, GPathName&) const
{
    return false;
}

bool GUserMessage::ChooseSave(const GString&, const GString&, const GFileType*, GPathName&) const
{
    return false;
}

GUserMessage::Result GUserMessage::ShowPreferenceMessage(const GString&, const GString&, bool&, bool) const
{
    return cAffirmative;
}

bool GUserMessage::ShowPasswordDialog(const GString&, const GString&, GBuffer& outPassword) const
{
    outPassword.Clear();
    return false;
}

bool GUserMessage::CreatePasswordDialog(const GString&, const GString&, GString& outPassword) const
{
    outPassword.Clear();
    return false;
}
