#include "io/GPrefFileText.h"

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GString.h"
#include "io/GFileInStream.h"
#include "io/GMemoryOutStream.h"
#include "platform/GFileBase.h"
#include "platform/GFileSystemBase.h"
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

// Where a new text is written before it takes the file's place: beside the
// file, "_", a number and "_" before the file's name and ".tmp" after it. The
// number comes first, so no 'X' of the file's own name is taken for it.
GPathName TemporaryTemplate(const GPathName& inPath)
{
    GString leaf("_XXXXXX_");
    leaf += inPath.GetLeaf();
    leaf += GString(".tmp");
    return inPath.GetBranch() / GPathName(leaf);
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
    GPathName temporary;
    GFileSystem::CreateUniqueFile(TemporaryTemplate(inPath), temporary, nullptr, false);
    try {
        GFileBase<PWin32FileImp> file(temporary, false);
        // Written through: the text is on the disk before it replaces the file.
        file.Open(PWin32FileImp::cOpenWrite | PWin32FileImp::cOpenWriteThrough);
        file.Write(inText);
        file.Close();
        GFileSystem::MoveFileOver(temporary, inPath);
    } catch (...) {
        GFileSystem::TryToRemoveFile(temporary);
        throw;
    }
}

}  // namespace GPrefFileText
