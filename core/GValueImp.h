// GValueImp: the shared implementation behind a GValue. A typed value is a
// class derived from it that says its kind through GetType. Implementations
// are counted by the GValue handles that share them (a plain count: a value
// and its copies are used by one thread at a time) and are never copied.
#pragma once

#include <cstdint>

#include "core/GNonCopyable.h"
#include "core/GRefCount.h"

class GValueImp : public GRefCount, private GNonCopyable {
public:
    // The count starts at 0: the first GValue to hold it makes it 1.
    GValueImp() = default;
    ~GValueImp() override = default;

    // The kind of value, a code the derived class defines.
    virtual int32_t GetType() const = 0;
};
