// GLngException: a framework exception whose message is any localisable
// message (GLngString), rendered in the language current when it is shown.
#pragma once

#include <cstdint>

#include "core/GException.h"
#include "core/GString.h"
#include "io/GLngString.h"

class GLngException : public GException {
public:
    // The exception's id is the message's own string id (0 for a literal
    // message); the message is copied.
    explicit GLngException(const GLngString& inDescription);
    // The message is the string id with the text as its first substitution.
    GLngException(int32_t inMessageID, const GString& inText);
    GLngException(const GLngException& inOther);
    // Copies the id and the message.
    GLngException& operator=(const GLngException& inOther);
    ~GLngException() override;

    // A copy of the message. (It takes the place of the exception family's
    // own description, the message of the id, once the family renders its
    // descriptions as GLngString.)
    virtual GLngString GetLngDescription() const;

private:
    GLngString fDescription;
};
