// GInStreamCloneSupport: cloning the filters that stand on another stream.
//
// A filter clones by cloning its source and building a filter of its own
// class over that clone; a source that cannot clone makes the filter unable
// to clone too. Filters built from a borrowed stream read a clone of it, and
// a stream that cannot clone is an invalid argument for them.
#pragma once

#include "io/GInStream.h"

class GInStreamCloneSupport {
public:
    // A clone of the stream, owned by the caller. Throws GSimpleException
    // 40017 "Invalid value passed a parameter" when the stream cannot clone.
    static GInStream* RequireClone(const GInStream& inSource);

    // A new Filter over a clone of inSource, built with the further
    // constructor arguments; the filter owns the clone. Null when inSource is
    // null or cannot clone. The caller copies the rest of its read state.
    template <class Filter, class... Args>
    static Filter* CloneOver(const GInStream* inSource, const Args&... inArgs)
    {
        GInStream* const source = inSource != nullptr ? inSource->CreateClone() : nullptr;
        if (source == nullptr)
            return nullptr;
        return new Filter(source, inArgs...);
    }
};
