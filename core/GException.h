// The framework's exceptions: every error is thrown as a GException carrying a
// numeric message id.
//
// This is the family's first stage: message ids and the kinds. Context texts,
// localisable descriptions and the handlers join it with the string pools.
#pragma once

#include <cstdint>
#include <new>
#include <string>

class GException {
public:
    GException();                  // message 2450 "General Exception"
    explicit GException(int32_t inMessageID);
    GException(const GException& inOther);
    GException& operator=(const GException& inOther);
    virtual ~GException();

    virtual int32_t GetExceptionID() const;

    enum { cGeneralException = 2450 };

protected:
    int32_t fMessageID;
};

class GSimpleException : public GException {
public:
    explicit GSimpleException(int32_t inMessageID) : GException(inMessageID) {}
};

// A user's cancel: handlers let it pass as a cancel, not an error.
class GAbortException : public GException {
public:
    GAbortException() : GException(2459) {}
};

// An exception with a text of its own in place of the id's message.
class GCustomException : public GException {
public:
    explicit GCustomException(int32_t inMessageID) : GException(inMessageID), fHasText(false) {}
    GCustomException(int32_t inMessageID, const std::string& inText)
        : GException(inMessageID), fText(inText), fHasText(true)
    {
    }

    bool HasCustomText() const { return fHasText; }
    const std::string& GetCustomText() const { return fText; }

private:
    std::string fText;
    bool fHasText;
};

// Out of memory: also a std::bad_alloc, so standard code catching that or
// std::exception catches it too.
class GMemoryException : public GException, public std::bad_alloc {
public:
    GMemoryException() : GException(2451) {}
    GMemoryException(const GMemoryException& inOther) : GException(inOther), std::bad_alloc(inOther) {}
    GMemoryException& operator=(const GMemoryException& inOther)
    {
        GException::operator=(inOther);
        return *this;
    }
    ~GMemoryException() override;

    const char* what() const noexcept override { return "bad allocation"; }
};
