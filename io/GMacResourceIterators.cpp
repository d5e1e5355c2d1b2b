#include "io/GMacResourceIterators.h"

#include "io/GPartialInStream.h"

GMacResourceTypeIterator::GMacResourceTypeIterator(GInStream* inStream) : fIndex(0), fResource(inStream)
{
}

GMacResourceTypeIterator::GMacResourceTypeIterator(GInStream& inStream) : fIndex(0), fResource(inStream)
{
}

bool GMacResourceTypeIterator::Next()
{
    if (fIndex >= fResource.GetNumTypeItems())
        return false;
    fType = fResource.GetTypeAtIndex(fIndex);
    ++fIndex;
    return true;
}

GMacResourceDataIterator::GMacResourceDataIterator(GInStream* inStream, const GMacResourceType& inType)
    : fIndex(0), fResource(inStream), fType(inType)
{
}

GMacResourceDataIterator::GMacResourceDataIterator(GInStream& inStream, const GMacResourceType& inType)
    : fIndex(0), fResource(inStream), fType(inType)
{
}

GMacResourceDataIterator::GMacResourceDataIterator(GInStream* inStream, uint32_t inCode)
    : fIndex(0), fResource(inStream)
{
    fType = fResource.GetType(inCode);
}

GMacResourceDataIterator::GMacResourceDataIterator(GInStream& inStream, uint32_t inCode)
    : fIndex(0), fResource(inStream)
{
    fType = fResource.GetType(inCode);
}

bool GMacResourceDataIterator::Next()
{
    if (fIndex >= fType.GetNumResources())
        return false;
    fData = fResource.GetDataAtIndex(fType, fIndex);
    ++fIndex;
    return true;
}

void GMacResourceDataIterator::Reset()
{
    fIndex = 0;
    fData = GMacResourceData();
}

GInStream* GMacResourceDataIterator::CreateData() const
{
    if (fData.GetLength() == 0)
        return nullptr;
    GInStream* const stream = fResource.CreateInStream();
    if (stream == nullptr)
        return nullptr;
    return new GPartialInStream(stream, fData.GetOffset(), fData.GetLength());
}
