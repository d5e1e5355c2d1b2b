#include "core/GException.h"

#include <utility>

#include "core/GExceptionLocation.h"

GException::GException() : fMessageID(GMessageIDs::cGeneralException)
{
    CaptureLocation();
}

GException::GException(int32_t inMessageID) : fMessageID(inMessageID)
{
    // An out-of-memory exception must not need memory to be made.
    if (inMessageID != GMessageIDs::cOutOfMemory)
        CaptureLocation();
}

GException::GException(const GException& inOther) : fMessageID(inOther.fMessageID)
{
    CaptureLocation();
}

GException& GException::operator=(const GException& inOther)
{
    if (this != &inOther) {
        GLngString location(inOther.fLocation);
        fMessageID = inOther.fMessageID;
        fLocation = std::move(location);
    }
    return *this;
}

GException::~GException() = default;

// The capture changes nothing process-wide. A temporary new-handler would be
// the handler of every thread while installed, so an allocation failing on
// another thread meanwhile would miss the allocator's handler (its reserve and
// the low-memory signal). A failure of this thread's own allocations arrives
// as std::bad_alloc (GMemoryException is one) and is dropped here, so the
// exception is still made, without context.
void GException::CaptureLocation()
{
    try {
        fLocation = GExceptionLocation::GetLngDescription();
    } catch (const std::bad_alloc&) {
        // The location stays empty.
    }
}

GLngString GException::GetLngDescription() const
{
    return GLngString(fMessageID);
}

GLngString GException::GetLngFullDescription() const
{
    if (fLocation.IsEmpty())
        return GetLngDescription();
    GLngString full(fLocation);
    full += GLngString(GString(": "));
    full += GetLngDescription();
    return full;
}

int32_t GException::GetExceptionID() const
{
    return fMessageID;
}

GString GException::GetDescription() const
{
    return GetLngDescription().GetReadableString();
}

GString GException::GetFullDescription() const
{
    return GetLngFullDescription().GetReadableString();
}

GCustomException::GCustomException(int32_t inMessageID) : GException(inMessageID), fText(nullptr) {}

GCustomException::GCustomException(int32_t inMessageID, const GString& inText)
    : GException(inMessageID), fText(new GString(inText))
{
}

GCustomException::GCustomException(const GCustomException& inOther)
    : GException(inOther), fText(inOther.fText ? new GString(*inOther.fText) : nullptr)
{
}

GCustomException& GCustomException::operator=(const GCustomException& inOther)
{
    if (this != &inOther) {
        // The copy is made first, so a failure leaves this exception as it was.
        GString* text = inOther.fText ? new GString(*inOther.fText) : nullptr;
        try {
            GException::operator=(inOther);
        } catch (...) {
            delete text;
            throw;
        }
        delete fText;
        fText = text;
    }
    return *this;
}

GCustomException::~GCustomException()
{
    delete fText;
    fText = nullptr;
}

GLngString GCustomException::GetLngDescription() const
{
    if (fText)
        return GLngString(*fText);
    return GException::GetLngDescription();
}

GMemoryException::~GMemoryException() = default;
