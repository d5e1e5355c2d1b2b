// The platform line end set for a scope, for tests of text that ends lines
// the way the platform does.
#pragma once

#include "core/GBufferSupport.h"

namespace GTestSupport {

// Sets the platform line end and puts the previous one back when it ends.
class LineEndScope {
public:
    LineEndScope(bool inNeedsCR, bool inNeedsLF)
        : fSavedCR(GBufferSupport::sLineEndingNeedsCR), fSavedLF(GBufferSupport::sLineEndingNeedsLF)
    {
        GBufferSupport::SetLineEnding(inNeedsCR, inNeedsLF);
    }
    ~LineEndScope() { GBufferSupport::SetLineEnding(fSavedCR, fSavedLF); }

    LineEndScope(const LineEndScope&) = delete;
    LineEndScope& operator=(const LineEndScope&) = delete;

private:
    bool fSavedCR;
    bool fSavedLF;
};

}  // namespace GTestSupport
