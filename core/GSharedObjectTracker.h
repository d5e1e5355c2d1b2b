// GSharedObjectTrackerData: a diagnostic registry of shared objects that are
// still open. A holder records a description of its object when it acquires
// it (MarkAcquire, which also records the call stack) and removes the record
// when it releases it (MarkRelease); the records still present can be
// written out as a report (DumpOpenParsedStreams).
//
// Keys are 64 bits: the object's address in the high part and a counter of
// clashes, in steps of 100, in the low part. Addresses are 64 bits here, so
// the address is shifted by cAddressShift (16) bits rather than 32: user
// addresses of this platform fit in 47 bits, so the whole address stays in
// the key. A key that is already taken moves on by 100.
//
// No lock: used from one thread at a time.
#pragma once

#include <cstdint>

#include "core/GDict.h"
#include "core/GString.h"

class GBuffer;
class GRefCount;
class GText2BinStream;

class GSharedObjectTrackerData {
public:
    GSharedObjectTrackerData() = delete;

    // The bits the address is moved up by in a key.
    static const int32_t cAddressShift = 16;
    // The step between keys of one address.
    static const uint64_t cKeyStep = 100;

    // Records the description with a line of asterisks above and below it
    // and the current call stack; returns the record's key.
    static uint64_t MarkAcquire(const GRefCount& inObject, const GString& inDescription);
    // Removes the key's record, if any, and sets the key to 0.
    static void MarkRelease(uint64_t& ioKey);

    // Writes every record's text to the stream, in table order.
    static void DumpOpenParsedStreams(GText2BinStream& ioStream);
    // Empties the buffer and writes the report into it as UTF-8 text.
    static void DumpOpenParsedStreams(GBuffer& outReport);
    // Creates the file at the portable path (or empties it) and writes the
    // report into it as UTF-8 text.
    static void DumpOpenParsedStreams(const char* inPath);

    // The number of records (for diagnostics and tests).
    static int32_t GetCount() { return sRecords.GetCount(); }

private:
    static GDict<uint64_t, GString> sRecords;
};
