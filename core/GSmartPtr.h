// Shared pointer with a separate count block: every copy points at one block
// holding the object and the number of copies; the last copy to go deletes
// the object and frees the block. The count is plain: a GSmartPtr and its
// copies belong to one thread at a time.
//
// Assignment shares the other pointer's block and then lets go of the old
// one, so assigning a pointer to itself or to a copy of itself is safe.
#pragma once

#include <cstdint>

#include "core/GFastAllocatable.h"

template <class T>
class GSmartPtr {
public:
    GSmartPtr() : fBlock(nullptr) {}
    // Takes ownership of a non-null object with a new block of count 1; a null
    // pointer gives an empty smart pointer. When the block cannot be
    // allocated the object is deleted before the exception leaves, so it does
    // not leak.
    explicit GSmartPtr(T* inObject) : fBlock(MakeBlock(inObject)) {}
    GSmartPtr(const GSmartPtr& inOther) : fBlock(inOther.fBlock)
    {
        if (fBlock)
            ++fBlock->fCount;
    }
    GSmartPtr(GSmartPtr&& inOther) noexcept : fBlock(inOther.fBlock) { inOther.fBlock = nullptr; }
    ~GSmartPtr()
    {
        Block* old = fBlock;
        fBlock = nullptr;
        ReleaseBlock(old);
    }

    GSmartPtr& operator=(const GSmartPtr& inOther)
    {
        Block* old = fBlock;
        fBlock = inOther.fBlock;
        if (fBlock)
            ++fBlock->fCount;
        ReleaseBlock(old);
        return *this;
    }
    GSmartPtr& operator=(GSmartPtr&& inOther) noexcept
    {
        if (this != &inOther) {
            Block* old = fBlock;
            fBlock = inOther.fBlock;
            inOther.fBlock = nullptr;
            ReleaseBlock(old);
        }
        return *this;
    }

    // Lets go of the current object and takes ownership of inObject, as
    // construction from it does. Resetting to the object already held is a
    // caller error (it would be owned twice) and leaves the pointer as it is.
    void Reset(T* inObject = nullptr)
    {
        if (inObject && inObject == Get())
            return;
        Block* old = fBlock;
        fBlock = MakeBlock(inObject);
        ReleaseBlock(old);
    }

    T* Get() const { return fBlock ? fBlock->fObject : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    bool IsNull() const { return fBlock == nullptr; }
    // The number of smart pointers sharing the object; 0 when empty.
    int32_t GetRefCount() const { return fBlock ? fBlock->fCount : 0; }

    bool operator==(const GSmartPtr& inOther) const { return Get() == inOther.Get(); }
    bool operator!=(const GSmartPtr& inOther) const { return Get() != inOther.Get(); }

private:
    // The count block: the object pointer (8 bytes on this 64-bit platform)
    // followed by the signed 32-bit count; allocated with GAllocator.
    struct Block : public GFastAllocatable {
        Block(T* inObject) : fObject(inObject), fCount(1) {}
        T* fObject;
        int32_t fCount;
    };

    static Block* MakeBlock(T* inObject)
    {
        if (!inObject)
            return nullptr;
        try {
            return new Block(inObject);
        } catch (...) {
            delete inObject;
            throw;
        }
    }

    // Drops one share of a block; the last share deletes the object and frees
    // the block. Callers detach the block from this pointer first, so an
    // object whose destructor reaches this pointer finds it already updated.
    static void ReleaseBlock(Block* inBlock)
    {
        if (inBlock && --inBlock->fCount <= 0) {
            delete inBlock->fObject;
            delete inBlock;
        }
    }

    Block* fBlock;
};
