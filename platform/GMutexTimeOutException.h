// GMutexTimeOutException: a named mutex that another holder kept past the
// wait for it, the framework's exception 40202 ("Could not lock the mutex").
// No system call names a mutex's holder; what the exception keeps is whether
// the mutex is known to have been made by another user of the computer (its
// owner), so that the caller can tell the user who most likely holds it.
#pragma once

#include "core/GException.h"

class GMutexTimeOutException : public GSimpleException {
public:
    explicit GMutexTimeOutException(bool inMadeByAnotherUser);

    bool IsMadeByAnotherUser() const { return fMadeByAnotherUser; }

    // Whether the failure is this exception for a mutex that another user
    // made. False for every other failure, 40202 without the owner known
    // included.
    static bool IsOfMutexMadeByAnotherUser(const GException& inFailure);

private:
    bool fMadeByAnotherUser;
};
