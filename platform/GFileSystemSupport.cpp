#include "platform/GFileSystemSupport.h"

#include <cstdint>

#include "core/GException.h"
#include "platform/GPathName.h"

namespace GFileSystemSupportLocal {

const int32_t cInvalidPath = 40068;

}  // namespace GFileSystemSupportLocal

void GFileSystemSupport::ThrowIfRelative(const GPathName& inPath)
{
    if (inPath.IsRelative())
        throw GSimpleException(GFileSystemSupportLocal::cInvalidPath);
}
