#include "platform/GFileSupportBase.h"

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GExceptionLocation.h"
#include "io/GFileInStream.h"
#include "io/GStreamSupport.h"
#include "platform/GFileBase.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"

namespace GFileSupportBaseLocal {

// The bytes read from each file in one step of the comparison.
const int32_t cCompareBlockSize = 4096;

typedef GFileBase<PWin32FileImp> File;

int64_t LengthOf(File& ioFile)
{
    GExceptionLocation location(ioFile.GetPathName());
    return ioFile.GetLength();
}

void OpenForReading(File& ioFile)
{
    GExceptionLocation location(ioFile.GetPathName());
    ioFile.Open(PWin32FileImp::cOpenRead);
}

int32_t ReadBlock(File& ioFile, GBuffer& outBlock)
{
    GExceptionLocation location(ioFile.GetPathName());
    return ioFile.Read(outBlock, cCompareBlockSize);
}

}  // namespace GFileSupportBaseLocal

template <class Imp>
bool GFileSupportBase<Imp>::AreEqual(const GPathName& inFirst, const GPathName& inSecond)
{
    namespace L = GFileSupportBaseLocal;
    try {
        // Neither is opened yet; both close when they go out of scope.
        L::File first(inFirst, false);
        L::File second(inSecond, false);
        const int64_t length = L::LengthOf(first);
        // A missing file (length -1) is equal to nothing, not even to another
        // missing file.
        if (length < 0 || length != L::LengthOf(second))
            return false;
        L::OpenForReading(first);
        L::OpenForReading(second);
        GBuffer firstBlock;
        GBuffer secondBlock;
        for (;;) {
            const int32_t count = L::ReadBlock(first, firstBlock);
            if (count < 1)
                return true;
            if (L::ReadBlock(second, secondBlock) != count || !(firstBlock == secondBlock))
                return false;
        }
    } catch (const GSimpleException&) {
        return false;
    }
}

template <class Imp>
bool GFileSupportBase<Imp>::FileIsOfType(const GPathName& inPath, GTypeEnums::Types inType)
{
    if (!GFileSystem::FileExists(inPath))
        return false;
    GFileInStream stream(inPath);
    return GStreamSupport::StreamIsOfType(stream, inType);
}

template <class Imp>
GTypeEnums::Types GFileSupportBase<Imp>::GetFileType(const GPathName& inPath)
{
    if (!GFileSystem::FileExists(inPath))
        return GTypeEnums::cNotImplemented;
    GFileInStream stream(inPath);
    return GStreamSupport::GetStreamType(stream);
}

template bool GFileSupportBase<PWinFileSupportImp>::AreEqual(const GPathName&, const GPathName&);
template bool GFileSupportBase<PWinFileSupportImp>::FileIsOfType(const GPathName&, GTypeEnums::Types);
template GTypeEnums::Types GFileSupportBase<PWinFileSupportImp>::GetFileType(const GPathName&);
