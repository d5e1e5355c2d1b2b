// Iterators over a resource fork (GMacResource): the types, and the
// resources of one type. Built from a pointer they take the stream over;
// from a reference they work on a clone. Errors of the fork are
// GSimpleException 2453.
#pragma once

#include <cstdint>

#include "io/GMacResource.h"

class GMacResourceTypeIterator {
public:
    explicit GMacResourceTypeIterator(GInStream* inStream);
    explicit GMacResourceTypeIterator(GInStream& inStream);

    // False once every type was visited; otherwise the next type becomes
    // current.
    bool Next();
    const GMacResourceType& GetResourceType() const { return fType; }

private:
    uint16_t fIndex;
    GMacResource fResource;
    GMacResourceType fType;
};

class GMacResourceDataIterator {
public:
    GMacResourceDataIterator(GInStream* inStream, const GMacResourceType& inType);
    GMacResourceDataIterator(GInStream& inStream, const GMacResourceType& inType);
    // The type of the code (first character most significant), or no type.
    GMacResourceDataIterator(GInStream* inStream, uint32_t inCode);
    GMacResourceDataIterator(GInStream& inStream, uint32_t inCode);

    // False once every resource of the type was visited; otherwise the next
    // resource becomes current.
    bool Next();
    const GMacResourceData& GetResourceData() const { return fData; }
    // Back before the first resource.
    void Reset();
    // A stream of exactly the current resource's data, over a clone of the
    // fork's stream (owned by the caller); null for an empty resource.
    GInStream* CreateData() const;

private:
    // Wider than the stored count: a type may hold 65,536 resources.
    int32_t fIndex;
    GMacResource fResource;
    GMacResourceType fType;
    GMacResourceData fData;
};
