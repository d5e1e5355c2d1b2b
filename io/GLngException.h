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
    // Copies the id, the captured context and the message.
    GLngException& operator=(const GLngException& inOther);
    ~GLngException() override;

    // A copy of the message, in place of the message of the id.
    GLngString GetLngDescription() const override;

private:
    GLngString fDescription;
};
