#include "io/GShiftJISEncoding.h"

#include "io/GPlatformEncodingFactory.h"

GPlatformEncoding* GShiftJISEncoding::GetInstance()
{
    GPlatformEncodingFactory* factory = GPlatformEncodingFactory::GetInstance();
    return factory ? factory->GetShiftJISEncoding() : nullptr;
}
