#include "ui/GQUIEdgeSupport.h"

#include <QGuiApplication>

#include <new>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GUserMessage.h"
#include "qtbridge/GQStringSupport.h"

GQUIEdgeSupport::Teller GQUIEdgeSupport::sTeller = nullptr;

namespace {

// The text of the exception being handled; empty for a user's cancel.
GString DescribeCurrentException()
{
    try {
        throw;
    } catch (const GAbortException&) {
        return GString();
    } catch (const GException& error) {
        return error.GetFullDescription();
    } catch (const std::bad_alloc&) {
        return GMemoryException().GetDescription();
    } catch (...) {
        return GSimpleException(GMessageIDs::cGeneralException).GetDescription();
    }
}

}  // namespace

void GQUIEdgeSupport::SetTeller(Teller inTeller)
{
    sTeller = inTeller;
}

void GQUIEdgeSupport::TellCurrentException() noexcept
{
    try {
        if (sTeller != nullptr) {
            sTeller();
            return;
        }
        const GString text = DescribeCurrentException();
        if (text.IsEmpty())
            return;
        GUserMessage::GetInstance().ShowErrorMessage(
            GQStringSupport::ToGString(QGuiApplication::applicationDisplayName(), false), text);
    } catch (...) {
        // Nothing is left to tell the user with; the event loop goes on.
    }
}
