#include "core/GExceptionHandler.h"

#include <exception>

#include "core/GErrorReporter.h"

GExceptionHandler::~GExceptionHandler() = default;

void GExceptionHandler::Handle() const
{
    // A bare rethrow with no exception in flight would end the process.
    if (!std::current_exception())
        return;
    try {
        throw;
    } catch (const GMemoryException& e) {
        Handle(e);
    } catch (const GSimpleException& e) {
        Handle(e);
    } catch (const GAbortException&) {
        throw;  // a cancel is not an error
    } catch (const GException& e) {
        Handle(e);
    }
    // Anything else leaves the try block unchanged.
}

void GDefaultExceptionHandler::Handle(const GSimpleException& inException) const
{
    Handle(static_cast<const GException&>(inException));
}

void GDefaultExceptionHandler::Handle(const GMemoryException& inException) const
{
    Handle(static_cast<const GException&>(inException));
}

void GDefaultExceptionHandler::Handle(const GException& inException) const
{
    GErrorReporter::GetInstance()->Report(inException.GetFullDescription());
}
