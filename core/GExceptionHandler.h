// Sorting a caught exception by kind: GExceptionHandler::Handle(), called in a
// catch block, rethrows the exception being handled and passes it to the
// handler of its kind. Cancels (GAbortException) and exceptions from outside
// the framework pass on to the caller unchanged.
#pragma once

#include "core/GException.h"

class GExceptionHandler {
public:
    virtual ~GExceptionHandler();

    virtual void Handle(const GSimpleException& inException) const = 0;
    virtual void Handle(const GMemoryException& inException) const = 0;
    virtual void Handle(const GException& inException) const = 0;

    // To be called while a caught exception is being handled. Tests the kinds
    // in this order: GMemoryException, GSimpleException, GAbortException
    // (rethrown), any other GException; anything else is rethrown. Outside a
    // catch block there is nothing to handle and it does nothing.
    virtual void Handle() const;
};

// Reports every framework exception's full description through the error
// reporter. Simple and memory exceptions go through Handle(GException const &),
// so a further subclass that overrides only that one receives them too.
class GDefaultExceptionHandler : public GExceptionHandler {
public:
    using GExceptionHandler::Handle;

    void Handle(const GSimpleException& inException) const override;
    void Handle(const GMemoryException& inException) const override;
    void Handle(const GException& inException) const override;
};
