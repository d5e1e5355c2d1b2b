#include "io/GPlatformEncodingModifier.h"

GPlatformEncodingModifier::GPlatformEncodingModifier(int32_t inModifiers)
    : fEncoding(GPlatformEncoding::GetInstance()), fSavedModifiers(0)
{
    if (!fEncoding.IsNull()) {
        fSavedModifiers = fEncoding->GetModifiers();
        fEncoding->SetModifiers(inModifiers);
    }
}

GPlatformEncodingModifier::~GPlatformEncodingModifier()
{
    if (!fEncoding.IsNull())
        fEncoding->SetModifiers(fSavedModifiers);
}
