#include "plugin/host/GIDDQPEdgeSupport.h"

#include <exception>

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

void GIDDQPEdgeSupport::ShowCurrentException() noexcept
{
    try {
        const GString text = DescribeException();
        if (text.IsEmpty())
            return;
        if (sOwnMessagesInstalled && !GUserMessage::HasDefaultInstance()) {
            GUserMessage::GetInstance().ShowErrorMessage(ErrorTitle(), text);
            return;
        }
        // The plug-in's message boxes are not up (its start failed, or it
        // has ended): the host's own alert tells the user.
        PMString alert;
        GStringToPMString(ErrorTitle() + GString(": ") + text, alert);
        CAlert::ModalAlert(alert, PMString("OK"), kNullString, kNullString, 1, 1);
    } catch (...) {
        // Nothing is left to tell the user with; the host goes on.
    }
}
