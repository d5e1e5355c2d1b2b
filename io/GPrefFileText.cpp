#include "io/GPrefFileText.h"

#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "io/GFileInStream.h"
#include "io/GFileOutStream.h"
#include "io/GMemoryOutStream.h"
#include "platform/GPathName.h"

namespace GPrefFileText {

void ReadFile(const GPathName& inPath, ReadFunction inRead, GEncoding* inEncoding, GPrefModule::GroupsDict& ioGroups,
              bool& outIncomplete)
{
    GFileInStream stream(inPath);
    try {
        inRead(stream, inEncoding, ioGroups);
    } catch (const GException& exception) {
        if (exception.GetExceptionID() == GMessageIDs::cMalformedData)
            outIncomplete = true;  // the groups before the fault stay readable
        else
            ioGroups.RemoveAll();
        throw;
    }
}

void CheckWritable(bool inReadIncomplete)
{
    if (inReadIncomplete)
        throw GSimpleException(GMessageIDs::cMalformedData);
}

void MakeText(const GPrefModule& inModule, GEncoding* inEncoding, GBuffer& outText)
{
    GMemoryOutStream memory(outText);
    inModule.GetPrefsDataToStream(memory, inEncoding);
}

void WriteText(const GPathName& inPath, const GBuffer& inText)
{
    GFileOutStream file(inPath, true);
    file.Write(inText);
}

}  // namespace GPrefFileText
