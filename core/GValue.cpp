// Sharing of value implementations between GValue handles.
#include "core/GValue.h"

GValue::GValue(GValueImp* inImp) : fImp(inImp)
{
    if (fImp != nullptr)
        fImp->Acquire();
}

GValue::GValue(const GValue& inOther) : fImp(inOther.fImp)
{
    if (fImp != nullptr)
        fImp->Acquire();
}

GValue& GValue::operator=(const GValue& inOther)
{
    GValueImp* const imp = inOther.fImp;
    if (imp != nullptr)
        imp->Acquire();
    if (fImp != nullptr)
        fImp->Release();  // deletes it when this was the last handle
    fImp = imp;
    return *this;
}

GValue::~GValue()
{
    if (fImp != nullptr)
        fImp->Release();
}

int32_t GValue::GetType() const
{
    return fImp != nullptr ? fImp->GetType() : cNoType;
}
