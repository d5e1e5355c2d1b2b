#include "plugin/GDKTPrefWriteRefusal.h"

#include <windows.h>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GUserMessage.h"
#include "io/GLngString.h"
#include "io/GStringPoolSupport.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32SystemException.h"

namespace {

// The text told, registered as the default that a string file of the
// language keeps precedence over: the file's path and the cause.
enum { cSettingsNotSaved = 30060101 };
const GStringPoolDataStruct cTexts[] = {
    {cSettingsNotSaved, "Settings and the list of temporary files cannot be saved in %1: %2"},
};

GLngString sNoted;  // empty when nothing is noted
bool sTold = false;

// Windows refuses a write of a file with one of these: the file is read-only
// (or its place may not be written), a handle of another program shares no
// writing or deletion, or the place has no room left for it (a full disk, a
// roaming profile's quota reached) or is write-protected.
bool IsRefusal(DWORD inError)
{
    switch (inError) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_NOT_ENOUGH_QUOTA:
    case ERROR_WRITE_PROTECT:
        return true;
    default:
        return false;
    }
}

// The file's lock file refused by the system (the lock file's path and the
// system's text: access denied, a full or write-protected disk), which the
// file's other refusals come with; not a lock that another holder keeps, nor
// one whose folder is missing (no text of its own).
bool IsLockRefusal(const GException& inFailure)
{
    const GCustomException* lock = dynamic_cast<const GCustomException*>(&inFailure);
    return lock && lock->GetExceptionID() == GMessageIDs::cCouldNotLock && lock->GetCustomText();
}

}  // namespace

bool GDKTPrefWriteRefusal::Note(const GException& inFailure, const GPathName& inFile)
{
    const PWin32SystemException* system = dynamic_cast<const PWin32SystemException*>(&inFailure);
    if (!(system && IsRefusal(system->GetSystemErrorCode())) && !IsLockRefusal(inFailure))
        return false;
    GLngString message(cSettingsNotSaved);
    message.AddString(inFile.GetNativePathString());
    message.AddLngString(inFailure.GetLngDescription());
    sNoted = message;
    return true;
}

bool GDKTPrefWriteRefusal::MakeFolderOf(const GPathName& inFile)
{
    const GPathName folder = inFile.GetBranch();
    if (GFileSystem::TryFolderExists(folder))
        return true;
    try {
        GFileSystem::CreateFolder(folder);
    } catch (const GException& failure) {
        if (!Note(failure, inFile))
            throw;
        return false;
    }
    return true;
}

void GDKTPrefWriteRefusal::Clear()
{
    sNoted = GLngString();
}

void GDKTPrefWriteRefusal::TellOnce(const GString& inTitle) noexcept
{
    try {
        if (sTold || sNoted.IsEmpty())
            return;
        sTold = true;
        GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", cTexts,
                                              int32_t(sizeof(cTexts) / sizeof(cTexts[0])), false);
        const GString text = sNoted.GetReadableString();
        sNoted = GLngString();
        GUserMessage::GetInstance().ShowInfoMessage(inTitle, text);
    } catch (...) {
        // Telling is all this does: a failure of it is dropped, and the
        // refusal is not told again.
    }
}

void GDKTPrefWriteRefusal::Reset()
{
    sNoted = GLngString();
    sTold = false;
}
