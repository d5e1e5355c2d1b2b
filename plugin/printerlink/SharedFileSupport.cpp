/*
 * Registers the message text on the way to the throw, so the caller needs no set-up step first.
 */
#include "plugin/printerlink/SharedFileSupport.h"

#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GExceptionLocation.h"
#include "io/GStringPoolSupport.h"
#include "platform/GPathName.h"

namespace SharedFileSupportLocal {

const GStringPoolDataStruct cInUseTexts[] = {
    {SharedFileSupport::cFileInUse, "The file is in use by another program or host. Try again when it is done."},
};

}  // namespace SharedFileSupportLocal

void SharedFileSupport::ThrowFileInUse(const GPathName& inFile)
{
    using namespace SharedFileSupportLocal;
    // Must come before the exception is made. The count is worked out from the table, 1 here, so a
    // new row needs no other change.
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", cInUseTexts,
                                          int32_t(sizeof(cInUseTexts) / sizeof(cInUseTexts[0])), false);
    GExceptionLocation location(inFile);
    throw GSimpleException(cFileInUse);
}
