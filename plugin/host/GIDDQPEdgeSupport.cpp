#include "plugin/host/GIDDQPEdgeSupport.h"

#include <exception>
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

GString ErrorTitle()
{
    GString title = GLngString(cErrorTitleID).GetReadableString();
    return title.IsEmpty() ? GString(cErrorTitle) : title;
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
    } catch (const std::exception& error) {
        return GString(error.what());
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

void AlertHost(const GString& inText)
{
    PMString alert;
    GStringToPMString(ErrorTitle() + GString(": ") + inText, alert);
    CAlert::ModalAlert(alert, PMString("OK"), kNullString, kNullString, 1, 1);
}

}  // namespace

void GIDDQPEdgeSupport::ShowCurrentException() noexcept
{
    try {
        if (IsTold())
            return;
        const GString text = DescribeException();
        if (text.IsEmpty())
            return;
        if (sOwnMessagesInstalled && !GUserMessage::HasDefaultInstance()) {
            GUserMessage::GetInstance().ShowErrorMessage(ErrorTitle(), text);
            return;
        }
        // The plug-in's message boxes are not up (its start failed, or it
        // has ended): the host's own alert tells the user.
        AlertHost(text);
    } catch (...) {
        // Nothing is left to tell the user with; the host goes on.
    }
}

void GIDDQPEdgeSupport::AlertHostOfCurrentException() noexcept
{
    try {
        if (IsTold())
            return;
        PMString alert;
        bool described = false;
        try {
            const GString text = DescribeException();
            if (text.IsEmpty() && IsCancel())
                return;
            if (!text.IsEmpty()) {
                GStringToPMString(ErrorTitle() + GString(": ") + text, alert);
                described = true;
            }
        } catch (...) {
        }
        // A start that failed before the framework could describe anything
        // (its strings and encodings not up): the host's own text of the
        // plug-in's message 30060000.
        if (!described)
            alert = PMString((std::string(cErrorTitle) + ": " + cCannotStart).c_str());
        CAlert::ModalAlert(alert, PMString("OK"), kNullString, kNullString, 1, 1);
    } catch (...) {
    }
}
