#include "platform/GMutexTimeOutException.h"

#include "core/GMessageIDs.h"

GMutexTimeOutException::GMutexTimeOutException(bool inMadeByAnotherUser)
    : GSimpleException(GMessageIDs::cCouldNotLockMutex), fMadeByAnotherUser(inMadeByAnotherUser)
{
}

bool GMutexTimeOutException::IsOfMutexMadeByAnotherUser(const GException& inFailure)
{
    const GMutexTimeOutException* failure = dynamic_cast<const GMutexTimeOutException*>(&inFailure);
    return failure && failure->fMadeByAnotherUser;
}
