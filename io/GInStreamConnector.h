// GInStreamConnector: reads a table of in-streams one after another, as one
// stream.
//
// The table is copied. With the owning flag the connector deletes the member
// streams in its destructor, from the last to the first; otherwise the
// caller keeps them alive. Null members read as empty streams. Skip is the
// base one (read and drop).
#pragma once

#include <cstdint>

#include "core/GTable.h"
#include "io/GInStream.h"

class GInStreamConnector : public GInStream {
public:
    GInStreamConnector(GTable<GInStream*>& inStreams, bool inOwnsStreams);
    ~GInStreamConnector() override;

    // A connector that owns clones of all members and reads the same member;
    // null when a member cannot clone.
    GInStream* CreateClone() const override;
    // Replaces the buffer by up to inMaxCount bytes read from the current
    // member on, passing to the next member whenever one ends. The count
    // delivered, -1 when none (also without members or for a count of 0 or
    // below).
    int32_t Read(GBuffer& outBuffer, int32_t inMaxCount) override;
    // Resets every member; the first becomes current.
    void Reset() override;

protected:
    // An empty connector.
    explicit GInStreamConnector(bool inOwnsStreams);

    GTable<GInStream*> fStreams;
    bool fOwnsStreams;
    int32_t fCurrent;  // index of the member being read
};
