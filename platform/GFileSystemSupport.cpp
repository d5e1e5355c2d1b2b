#include "platform/GFileSystemSupport.h"

#include <cstdint>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/GPathName.h"

void GFileSystemSupport::ThrowIfRelative(const GPathName& inPath)
{
    if (inPath.IsRelative())
        throw GSimpleException(GMessageIDs::cInvalidPath);
}
