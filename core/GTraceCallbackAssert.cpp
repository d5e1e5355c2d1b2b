#include "core/GTraceCallbackAssert.h"

GCallbackAssert* GCallbackAssert::sInstance = nullptr;
bool GCallbackAssert::sInstanceSet = false;

void GCallbackAssert::SetInstance(GCallbackAssert* inInstance)
{
    sInstanceSet = true;
    if (inInstance == sInstance)
        return;
    GCallbackAssert* old = sInstance;
    sInstance = inInstance;
    delete old;
}

void GCallbackAssert::SetDefaultInstance(GCallbackAssert* inInstance)
{
    if (sInstanceSet) {
        if (inInstance != sInstance)
            delete inInstance;
        return;
    }
    SetInstance(inInstance);
}
