// Streams over resource forks:
// - GMacResourceInStream: one resource's data, a window over a new in-stream
//   of the fork;
// - GMacResourcePostInStream: the font program of a Mac PostScript Type 1
//   font file, joined from its 'POST' resources 501, 502, ... by the first
//   byte of each: 1 (text) and 2 (binary) add the resource's data after its
//   2-byte header, 0 (comment) and 3 (end of file) add nothing, 4 hands over
//   to the file's data fork, 5 (end of the font) and above end the program.
//   Segment bytes are passed on unchanged. An unreadable segment ends the
//   output; errors of the resource map itself pass to the caller of Read.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "io/GInStream.h"
#include "io/GMacResource.h"
#include "io/GPartialInStream.h"
#include "platform/GForkBase.h"

class GMacResourceInStream : public GPartialInStream {
public:
    GMacResourceInStream(const GForkBase<PWinForkImp>& inFork, const GMacResourceData& inData);
};

class GMacResourcePostInStream : public GInStream {
public:
    // The fork gives the data-fork stream a segment of type 4 hands over to;
    // the resource object (copied) reads the 'POST' resources.
    GMacResourcePostInStream(const GForkBase<PWinForkImp>& inFork, const GMacResource& inResource);
    // The same with the data-fork stream given (owned).
    GMacResourcePostInStream(GInStream* inDataFork, const GMacResource& inResource);
    ~GMacResourcePostInStream() override;

    GInStream* CreateClone() const override;
    // Up to inMaxCount bytes of the font program; -1 at its end.
    int32_t Read(GBuffer& outBuffer, int32_t inMaxCount) override;
    void Reset() override;

    static constexpr int16_t cFirstPostID = 501;

private:
    enum State : int32_t {
        cEnded = 0,
        cReadingResources = 1,
        cReadingDataFork = 2,
    };

    GMacResourcePostInStream(const GMacResourcePostInStream& inOther);
    // Appends the next 'POST' resource's segment to the pending bytes.
    void ReadNextSegment();

    GInStream* fDataFork;  // owned; may be null
    GMacResource fResource;
    GBuffer fPending;
    int16_t fNextID;
    State fState;
};
