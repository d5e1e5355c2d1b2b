#include "io/GLngException.h"

#include <utility>

GLngException::GLngException(const GLngString& inDescription)
    : GException(inDescription.fBaseStringID), fDescription(inDescription)
{
}

GLngException::GLngException(int32_t inMessageID, const GString& inText)
    : GException(inMessageID), fDescription(inMessageID)
{
    fDescription.AddString(inText);
}

GLngException::GLngException(const GLngException& inOther) : GException(inOther), fDescription(inOther.fDescription)
{
}

GLngException& GLngException::operator=(const GLngException& inOther)
{
    if (this != &inOther) {
        GLngString description(inOther.fDescription);
        GException::operator=(inOther);
        fDescription = std::move(description);
    }
    return *this;
}

GLngException::~GLngException() = default;

GLngString GLngException::GetLngDescription() const
{
    return fDescription;
}
