// Scope of a modifier word of the platform encoding: sets the word of the
// encoding that GPlatformEncoding::GetInstance gives for the scope's lifetime
// and restores the saved word when the scope ends. The scope holds a
// reference to that encoding, so it restores the same object even if the
// factory changes meanwhile. Without an installed factory it does nothing.
#pragma once

#include <cstdint>

#include "core/GNonCopyable.h"
#include "core/GSharedObject.h"
#include "io/GPlatformEncoding.h"

class GPlatformEncodingModifier : private GNonCopyable {
public:
    explicit GPlatformEncodingModifier(int32_t inModifiers);
    ~GPlatformEncodingModifier();

private:
    GSharedObject<GPlatformEncoding> fEncoding;
    int32_t fSavedModifiers;
};
