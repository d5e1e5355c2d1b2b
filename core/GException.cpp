#include "core/GException.h"

GException::GException() : fMessageID(cGeneralException) {}

GException::GException(int32_t inMessageID) : fMessageID(inMessageID) {}

GException::GException(const GException& inOther) : fMessageID(inOther.fMessageID) {}

GException& GException::operator=(const GException& inOther)
{
    if (this != &inOther)
        fMessageID = inOther.fMessageID;
    return *this;
}

GException::~GException() = default;

int32_t GException::GetExceptionID() const
{
    return fMessageID;
}

GMemoryException::~GMemoryException() = default;
