// The platform line end set for a scope (a test fixture's life, say) and the
// one before restored at its end.
#pragma once

#include "core/GBufferSupport.h"

namespace GTestSupport {

// Sets the line end (CR LF unless told otherwise) for the life of the object.
class LineEndScope {
public:
    explicit LineEndScope(bool inNeedsCR = true, bool inNeedsLF = true)
        : fSavedNeedsCR(GBufferSupport::sLineEndingNeedsCR), fSavedNeedsLF(GBufferSupport::sLineEndingNeedsLF)
    {
        GBufferSupport::SetLineEnding(inNeedsCR, inNeedsLF);
    }
    ~LineEndScope() { GBufferSupport::SetLineEnding(fSavedNeedsCR, fSavedNeedsLF); }
    LineEndScope(const LineEndScope&) = delete;
    LineEndScope& operator=(const LineEndScope&) = delete;

private:
    bool fSavedNeedsCR;
    bool fSavedNeedsLF;
};

}  // namespace GTestSupport
