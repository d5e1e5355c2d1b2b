#include "io/GPlatformEncodingFactory.h"

GPlatformEncodingFactory* GPlatformEncodingFactory::sPlatformEncodingFactory = nullptr;

GPlatformEncodingFactory::~GPlatformEncodingFactory() = default;

void GPlatformEncodingFactory::SetInstance(GPlatformEncodingFactory* inFactory) noexcept
{
    GPlatformEncodingFactory* previous = sPlatformEncodingFactory;
    sPlatformEncodingFactory = inFactory;
    if (previous != inFactory)
        delete previous;
}

GPlatformEncodingFactory* GPlatformEncodingFactory::GetInstance()
{
    return sPlatformEncodingFactory;
}
