#include "io/GFileOutStream.h"

#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"

namespace GFileOutStreamLocal {

// Write access; the missing parent folder and the file are created.
const int32_t cWriteMode = PWin32FileImp::cOpenWrite | PWin32FileImp::cOpenCreate;
// The same, and the file is emptied.
const int32_t cEmptyMode = cWriteMode | PWin32FileImp::cOpenEmpty;

// A stream needs a file object to write to.
GFileBase<PWin32FileImp>* CheckedFile(GFileBase<PWin32FileImp>* inFile)
{
    if (inFile == nullptr)
        throw GSimpleException(GMessageIDs::cGeneralException);
    return inFile;
}

}  // namespace GFileOutStreamLocal

GFileOutStream::GFileOutStream(const GPathName& inPath, bool inEmpty) : fOwnsFile(true), fFile(nullptr)
{
    // Opening creates the parent folder and the file when they are missing.
    // The object is deleted again when the open fails.
    GAutoPtr<GFileBase<PWin32FileImp>> file(new GFileBase<PWin32FileImp>(inPath, false));
    file->Open(inEmpty ? GFileOutStreamLocal::cEmptyMode : GFileOutStreamLocal::cWriteMode);
    fFile = file.Release();
}

GFileOutStream::GFileOutStream(GFileBase<PWin32FileImp>* inFile)
    : fOwnsFile(false), fFile(GFileOutStreamLocal::CheckedFile(inFile))
{
    fFile->SetPosition(0);
}

GFileOutStream::GFileOutStream(GAutoPtr<GFileBase<PWin32FileImp>, GDeletePtr> inFile)
    : fOwnsFile(inFile.IsOwner()), fFile(GFileOutStreamLocal::CheckedFile(inFile.Release()))
{
    fFile->SetPosition(0);
}

GFileOutStream::~GFileOutStream()
{
    if (fOwnsFile)
        delete fFile;
    else
        fFile->Flush();
}

int32_t GFileOutStream::Write(const GBuffer& inData)
{
    if (inData.IsEmpty())
        return 0;
    return fFile->Write(inData);
}

int64_t GFileOutStream::Skip(int64_t inCount)
{
    if (inCount <= 0)
        return 0;
    fFile->SetPosition(fFile->GetPosition() + inCount);
    return inCount;
}

void GFileOutStream::Reset()
{
    fFile->SetPosition(0);
}

void GFileOutStream::Flush()
{
    fFile->Flush();
}

int64_t GFileOutStream::GetLength() const
{
    return fFile->GetLength();
}
