#include "io/GFileInStream.h"

#include <algorithm>

#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/GMutexLocker.h"

namespace GFileInStreamLocal {

// A stream needs a file object to read.
const GSmartPtr<GFileBase<PWin32FileImp>>& CheckedFile(const GSmartPtr<GFileBase<PWin32FileImp>>& inFile)
{
    if (inFile.IsNull())
        throw GSimpleException(GMessageIDs::cGeneralException);
    return inFile;
}

}  // namespace GFileInStreamLocal

GFileInStream::GFileInStream(const GPathName& inPath)
    : fFile(new GFileBase<PWin32FileImp>(inPath, false)), fPosition(0)
{
}

GFileInStream::GFileInStream(const GSmartPtr<GFileBase<PWin32FileImp>>& inFile)
    : fFile(GFileInStreamLocal::CheckedFile(inFile)), fPosition(0)
{
}

GFileInStream::~GFileInStream() = default;

GInStream* GFileInStream::CreateClone() const
{
    GFileInStream* clone = new GFileInStream(fFile);
    clone->fPosition = fPosition;
    return clone;
}

int32_t GFileInStream::Read(GBuffer& outBuffer, int32_t inMaxCount)
{
    GMutexLocker locker(*fFile->GetLock());
    // Another stream on the file object may have moved it: the read starts
    // at this stream's own position.
    if (fFile->GetCachedPosition() != fPosition)
        fFile->SetPosition(fPosition);
    outBuffer.Clear();
    if (inMaxCount <= 0)
        return -1;
    fFile->Open(PWin32FileImp::cOpenRead);
    const int32_t count = fFile->Read(outBuffer, inMaxCount);
    if (count <= 0) {
        outBuffer.Clear();
        return -1;
    }
    fPosition += count;
    return count;
}

int64_t GFileInStream::Skip(int64_t inCount)
{
    if (inCount <= 0)
        return 0;
    const int64_t left = std::max<int64_t>(GetLength() - fPosition, 0);
    const int64_t count = std::min(inCount, left);
    fPosition += count;
    return count;
}

void GFileInStream::Reset()
{
    fPosition = 0;
}

int64_t GFileInStream::GetLength() const
{
    GMutexLocker locker(*fFile->GetLock());
    return fFile->GetLength();
}
