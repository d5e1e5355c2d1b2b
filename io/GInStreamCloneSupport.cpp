#include "io/GInStreamCloneSupport.h"

#include "core/GException.h"
#include "core/GMessageIDs.h"

GInStream* GInStreamCloneSupport::RequireClone(const GInStream& inSource)
{
    GInStream* const clone = inSource.CreateClone();
    if (clone == nullptr)
        throw GSimpleException(GMessageIDs::cInvalidParameter);
    return clone;
}
