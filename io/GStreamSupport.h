// GStreamSupport: operations on whole streams.
//
// Length, whole content, copying and comparing streams, and recognising the
// kind of content a stream holds (GTypeEnums::Types) from its length and its
// head, its first 4,096 bytes. The recognisers work on a clone of the stream
// (CreateClone), so the caller's stream does not move; a stream that cannot
// clone is read itself and left at its start.
//
// Errors of the streams themselves (a file that cannot be read) pass through
// as their exceptions. Content that is merely malformed is no error: it is
// not of the kind tested (a damaged resource fork only fails its own test).
//
// Everything is static and keeps no state.
#pragma once

#include <cstdint>

#include "io/GTypeEnums.h"

class GBuffer;
class GInStream;
class GOutStream;
class GString;

class GStreamSupport {
public:
    // The size of each read and skip of the whole-stream operations.
    static constexpr int32_t cChunkSize = 102400;
    // The bytes the recognisers look at.
    static constexpr int32_t cHeadSize = 4096;
    // The string id of the display text of type 0; type n has id + n.
    static constexpr int32_t cFirstTypeTextID = 7201;
    // The string id answered for a value that is no type (no text of the
    // system has this id, so the answer is the empty text).
    static constexpr int32_t cUnknownTypeTextID = 7100;

    // The bytes from the stream's position to its end, found by skipping in
    // steps of cChunkSize; the stream is reset to its start afterwards.
    static uint64_t GetStreamLength(GInStream& ioStream);
    // Resets the stream, appends all its bytes to the buffer (which is not
    // emptied first), resets the stream again and returns the count
    // appended.
    static int32_t GetContent(GInStream& ioStream, GBuffer& ioContent);
    // Reads the stream from its position and writes every chunk to the
    // out-stream until a read delivers nothing; returns the sum of the write
    // results. Each chunk is one step of progress (weight 0), so a cancel
    // ends the copy with GAbortException.
    static int64_t CopyStream(GInStream& ioSource, GOutStream& ioTarget);
    // Whether both streams deliver the same bytes from their positions to
    // their ends (two empty streams are equal). Each pair of chunks is one
    // step of progress (weight 0).
    static bool StreamsAreEqual(GInStream& ioFirst, GInStream& ioSecond);

    // Whether the content is of the kind; kinds 2 to 22 have a test, every
    // other value gives false (also 0 and 1: an empty stream is kind 1 only
    // for GetStreamType).
    static bool StreamIsOfType(GInStream& inStream, GTypeEnums::Types inType);
    // The kind of the content: 1 for an empty stream, else the first kind
    // whose test accepts it, else 0.
    static GTypeEnums::Types GetStreamType(GInStream& inStream);
    // The display text of a kind (string id 7201 + kind) in the current
    // language; any other value gives the text of id 7100.
    static const GString& StreamTypeToGString(GTypeEnums::Types inType);

    // Whether the content is an sfnt font whose tables allow it to be
    // embedded: CFF flavour ("OTTO") with at least 2 tables among them cmap
    // and "CFF ", or TrueType flavour (00 01) with at least 7 tables among
    // them head, hhea, loca, maxp, glyf, hmtx and cmap. The stream's length
    // (as a 32-bit count) goes to outLength.
    static bool StreamIsOpenTypeEmbeddable(GInStream& inStream, int32_t& outLength);

private:
    // The resource-fork test (kind 19) on a stream at any position: the
    // header, the map, the type list and every resource of every type must
    // be readable and consistent with the 32-bit length.
    static bool IsMacResourceFork(GInStream& ioStream, uint32_t inLength);
};
