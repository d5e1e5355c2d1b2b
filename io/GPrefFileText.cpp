#include "io/GPrefFileText.h"

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "io/GFileInStream.h"
#include "io/GFileOutStream.h"
#include "io/GMemoryOutStream.h"
#include "platform/GPathName.h"

namespace GPrefFileText {

namespace {

// The pieces a file is read in after the length it had when opened.
const int32_t cPieceSize = 65536;

// The file's bytes in as few reads as its length allows: every read of a
// file is a call into the system, and the text is then parsed in place.
void ReadWhole(const GPathName& inPath, GBuffer& outText)
{
    GFileInStream stream(inPath);
    const int64_t length = stream.GetLength();
    int32_t count = length > 0 && length < INT32_MAX - 1 ? static_cast<int32_t>(length) + 1 : cPieceSize;
    GBuffer piece;
    while (stream.Read(piece, count) > 0) {
        if (outText.IsEmpty())
            outText.Swap(piece);
        else
            outText += piece;
        count = cPieceSize;
    }
}

}  // namespace

void ReadFile(const GPathName& inPath, ReadFunction inRead, GEncoding* inEncoding, GPrefModule::GroupsDict& ioGroups,
              bool& outIncomplete)
{
    try {
        GBuffer text;
        ReadWhole(inPath, text);
        inRead(text, inEncoding, ioGroups);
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
