#include "core/GCallbackManager.h"

#include "core/GDict.h"
#include "core/GDictUtil.h"

namespace {
namespace GCallbackManagerLocal {

GDict<int32_t, void*>* sCallbacks = nullptr;  // owned; null until the first Put

}  // namespace GCallbackManagerLocal
}  // namespace

namespace GCallbackManager {

void Put(int32_t inID, void* inPointer)
{
    GDict<int32_t, void*>*& callbacks = GCallbackManagerLocal::sCallbacks;
    if (callbacks == nullptr)
        callbacks = new GDict<int32_t, void*>(GDictUtil::GetAllocation(7));
    callbacks->Set(inID, inPointer);
}

void* Get(int32_t inID)
{
    const GDict<int32_t, void*>* callbacks = GCallbackManagerLocal::sCallbacks;
    if (callbacks == nullptr)
        return nullptr;
    void* const* found = callbacks->Find(inID);
    return found != nullptr ? *found : nullptr;
}

void Clear()
{
    GDict<int32_t, void*>* callbacks = GCallbackManagerLocal::sCallbacks;
    GCallbackManagerLocal::sCallbacks = nullptr;
    delete callbacks;
}

}  // namespace GCallbackManager
