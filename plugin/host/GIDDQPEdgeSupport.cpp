#include "plugin/host/GIDDQPEdgeSupport.h"

#include <exception>
#include <new>
#include <string>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GUserMessage.h"
#include "io/GLngString.h"
#include "plugin/host/GIDDQPHostSupport.h"
#include "shim/host/HostServices.h"

namespace {

// The plug-in's title of its error boxes; until its string table is loaded
// (a failure while the plug-in starts) the English text.
const int32_t cErrorTitleID = 30060014;
const char* const cErrorTitle = "Export to Relvox error";
const char* const cCannotStart = "Can't acquire plug-in";
// The framework's message 2451, for when not even its text can be had.
const char* const cOutOfMemory = "Out of memory";
// What the user reads for a standard exception other than a failed
// allocation: its own text is the programmer's, not the user's.
const int32_t cUnexpectedErrorID = 30060024;
const char* const cUnexpectedError =
    "An unexpected error occurred. Try again; if it happens again, restart the application.";

// The plug-in's string, or its English text while the table is not loaded.
GString PluginString(int32_t inID, const char* inEnglish)
{
    GString text = GLngString(inID).GetReadableString();
    return text.IsEmpty() ? GString(inEnglish) : text;
}

GString ErrorTitle()
{
    return PluginString(cErrorTitleID, cErrorTitle);
}

}  // namespace

bool GIDDQPEdgeSupport::sOwnMessagesInstalled = false;

void GIDDQPEdgeSupport::SetOwnMessagesInstalled(bool inInstalled)
{
    sOwnMessagesInstalled = inInstalled;
}

GString GIDDQPEdgeSupport::DescribeException()
{
    try {
        throw;
    } catch (const Told&) {
        return GString();
    } catch (const GAbortException&) {
        return GString();
    } catch (const GException& error) {
        return error.GetFullDescription();
    } catch (const std::bad_alloc&) {
        return GMemoryException().GetDescription();
    } catch (const std::exception&) {
        return PluginString(cUnexpectedErrorID, cUnexpectedError);
    } catch (...) {
        return GSimpleException(GMessageIDs::cGeneralException).GetDescription();
    }
}

namespace {

// Whether the exception being handled was told where it happened (maybe
// before the framework stopped: nothing of the framework is touched for it).
bool IsTold()
{
    try {
        throw;
    } catch (const GIDDQPEdgeSupport::Told&) {
        return true;
    } catch (...) {
        return false;
    }
}

bool IsCancel()
{
    try {
        throw;
    } catch (const GAbortException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Shows the text in the host's alert; true, as it was shown.
bool AlertHost(const PMString& inText)
{
    CAlert::ModalAlert(inText, PMString("OK"), kNullString, kNullString, 1, 1);
    return true;
}

// The alert of the last start of the plug-in that failed, told in this
// session of the host (ForgetFailedStart): the host asks for the plug-in
// again at each of its refreshes, and a start that fails again there for
// the cause told tells nothing more.
PMString& ToldStartFailure()
{
    static PMString told;
    return told;
}

// A failed start at a request of the host's own: told once per cause.
bool AlertHostOfStart(const PMString& inText)
{
    PMString& told = ToldStartFailure();
    if (inText == told)
        return false;
    told = inText;
    return AlertHost(inText);
}

// A failed start at an action the user chose: told each time, for she asked
// for something that cannot run; the host's own requests then pass over the
// cause as told.
bool AlertHostOfStartForUser(const PMString& inText)
{
    ToldStartFailure() = inText;
    return AlertHost(inText);
}

// How the exception being handled is shown in the host's alert: as any
// failure, or as a failed start at the host's own request or at the user's.
enum class AlertKind { Failure, HostsStart, UsersStart };

// Shows the exception being handled: in the plug-in's box when inOwnBox and
// its boxes are installed, else in the host's alert, as inKind says. When
// the framework cannot describe it (it has not started, or no longer runs:
// no strings, no encodings), the host's alert tells in the host's own words
// that the plug-in is not available (its message 30060000). Whether
// something was shown.
bool Show(bool inOwnBox, AlertKind inKind = AlertKind::Failure)
{
    const auto alertHost = inKind == AlertKind::HostsStart  ? &AlertHostOfStart
                           : inKind == AlertKind::UsersStart ? &AlertHostOfStartForUser
                                                            : &AlertHost;
    if (IsTold() || IsCancel())
        return false;
    GString text;
    PMString alert;
    try {
        text = GIDDQPEdgeSupport::DescribeException();
        if (text.IsEmpty())  // an exception without a text of its own
            text = GSimpleException(GMessageIDs::cGeneralException).GetDescription();
        if (!text.IsEmpty() && !(inOwnBox && GIDDQPEdgeSupport::AreOwnMessagesUp()))
            GStringToPMString(ErrorTitle() + GString(": ") + text, alert);
    } catch (...) {
        text = GString();
    }
    if (text.IsEmpty())
        return alertHost(PMString((std::string(cErrorTitle) + ": " + cCannotStart).c_str()));
    if (alert.IsEmpty()) {
        try {
            GUserMessage::GetInstance().ShowErrorMessage(ErrorTitle(), text);
            return true;
        } catch (...) {
            // The plug-in's box could not be shown (no room for one, say):
            // the host's alert tells instead.
        }
        try {
            GStringToPMString(ErrorTitle() + GString(": ") + text, alert);
        } catch (...) {
            alert = PMString((std::string(cErrorTitle) + ": " + cOutOfMemory).c_str());
        }
    }
    return alertHost(alert);
}

}  // namespace

bool GIDDQPEdgeSupport::AreOwnMessagesUp()
{
    return sOwnMessagesInstalled && !GUserMessage::HasDefaultInstance();
}

// The plug-in's message boxes when they are up; else (its start failed, or
// it has ended) the host's own alert.
void GIDDQPEdgeSupport::ShowCurrentException() noexcept
{
    try {
        Show(true);
    } catch (...) {
        // Nothing is left to tell the user with; the host goes on.
    }
}

bool GIDDQPEdgeSupport::AlertHostOfFailedStart(bool inUsersAction) noexcept
{
    try {
        return Show(false, inUsersAction ? AlertKind::UsersStart : AlertKind::HostsStart);
    } catch (...) {
        return false;
    }
}

void GIDDQPEdgeSupport::ForgetFailedStart() noexcept
{
    ToldStartFailure() = PMString();
}
