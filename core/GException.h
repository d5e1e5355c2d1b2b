// The framework's exceptions: every error is thrown as a GException carrying a
// numeric message id and, captured when the exception is made, the text of
// the throwing thread's innermost error context (GExceptionLocation). The
// message is looked up by id in the current language only when the exception
// is shown; its full description reads: context, ": ", message.
//
// Copies capture the context anew on the copying thread (the source's context
// is not copied), so catch sites catch by reference to keep the thrower's
// context; assignment copies the source's context.
#pragma once

#include <cstdint>
#include <new>

#include "core/GMessageIDs.h"
#include "core/GString.h"
#include "io/GLngString.h"

class GException {
public:
    // Message 2450.
    GException();
    // The message of the id. Running out of memory while the context is
    // captured leaves the exception without context; id 2451 captures none.
    explicit GException(int32_t inMessageID);
    // The id, and the context of the copying thread.
    GException(const GException& inOther);
    // The id and the context of the source.
    GException& operator=(const GException& inOther);
    virtual ~GException();

    // The message: by default the text of the id.
    virtual GLngString GetLngDescription() const;
    // The captured context, ": " and the message; the message alone when no
    // context was captured.
    virtual GLngString GetLngFullDescription() const;
    virtual int32_t GetExceptionID() const;

    // The readable texts of GetLngDescription and GetLngFullDescription, in
    // the current language with English as fall-back.
    GString GetDescription() const;
    GString GetFullDescription() const;

    // Registers the framework's English message texts (ids 2450 to 40270)
    // under "enUS"; part of the framework's start-up.
    static void Initialize();

protected:
    int32_t fMessageID;
    GLngString fLocation;  // the context captured at construction; empty when there was none

private:
    // Takes the calling thread's innermost context as the location text. Runs
    // without touching the process-wide new-handler: an allocation of another
    // thread that fails meanwhile still meets the framework's handler. When
    // memory runs out during the capture itself, the location stays empty and
    // nothing propagates.
    void CaptureLocation();
};

class GSimpleException : public GException {
public:
    explicit GSimpleException(int32_t inMessageID) : GException(inMessageID) {}
};

// A user's cancel: handlers let it pass as a cancel, not an error.
class GAbortException : public GException {
public:
    GAbortException() : GException(GMessageIDs::cActionCanceled) {}
};

// An exception whose message is a text of its own (for example a system error
// text) in place of the id's registered message.
class GCustomException : public GException {
public:
    // No own text: the message is the id's.
    explicit GCustomException(int32_t inMessageID);
    // A copy of the text is the message, even when it is empty.
    GCustomException(int32_t inMessageID, const GString& inText);
    GCustomException(const GCustomException& inOther);
    GCustomException& operator=(const GCustomException& inOther);
    ~GCustomException() override;

    GLngString GetLngDescription() const override;

    // The own text; null when the exception was made with the id alone.
    const GString* GetCustomText() const { return fText; }

private:
    GString* fText;  // owned; null: none
};

// Out of memory: also a std::bad_alloc, so standard code catching that or
// std::exception catches it too. Made without a context, so throwing it
// allocates nothing for one.
class GMemoryException : public GException, public std::bad_alloc {
public:
    GMemoryException() : GException(GMessageIDs::cOutOfMemory) {}
    GMemoryException(const GMemoryException& inOther) : GException(inOther), std::bad_alloc(inOther) {}
    GMemoryException& operator=(const GMemoryException& inOther)
    {
        GException::operator=(inOther);
        if (this != &inOther)
            std::bad_alloc::operator=(inOther);
        return *this;
    }
    ~GMemoryException() override;

    const char* what() const noexcept override { return "bad allocation"; }
};
