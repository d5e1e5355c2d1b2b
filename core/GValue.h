// GValue: a handle sharing one reference-counted value implementation
// (GValueImp). Copies share the implementation; the last handle to let go of
// it deletes it.
//
// Not locked: a value and its copies are for one thread at a time.
#pragma once

#include <cstdint>

#include "core/GValueImp.h"

class GValue {
public:
    // The value without implementation; its type is cNoType.
    GValue() : fImp(nullptr) {}
    // Shares the given implementation (null: no implementation).
    explicit GValue(GValueImp* inImp);
    GValue(const GValue& inOther);
    // Takes the new implementation before letting go of the old one, so
    // assigning a value to itself (or to a copy of itself) keeps it alive.
    GValue& operator=(const GValue& inOther);
    ~GValue();

    // The implementation's type; cNoType without implementation.
    int32_t GetType() const;
    // The shared implementation, for the typed accessors of derived kinds;
    // may be null.
    GValueImp* GetImp() const { return fImp; }

    enum : int32_t { cNoType = 0 };

private:
    GValueImp* fImp;
};
