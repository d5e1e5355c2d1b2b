// GInStream: the framework's reader of bytes.
//
// Every source of bytes (memory, files, and the filters that stand on another
// stream) is read through this interface. The virtual operations keep this
// order: destructor, CreateClone, Read, Skip, Reset.
//
// Contract of every in-stream:
// - Read replaces the buffer's content by the next bytes, at most the given
//   count of them, and returns how many it delivered. A stream delivers fewer
//   bytes than asked only when its data ends. When nothing is delivered the
//   buffer is empty and the result is below 1 (-1 for the streams of the
//   framework); callers test for a result below 1.
// - Skip moves forward over up to the given count of bytes and returns how
//   many it passed.
// - Reset goes back to the start of the data.
// - CreateClone gives a new stream, owned by the caller, that reads the same
//   data independently from the same position; null when the class cannot
//   clone.
// - Failures are thrown as framework exceptions; no stream returns error
//   codes.
//
// Ownership: a stream built from a pointer to another stream (or buffer) owns
// it and deletes it in its destructor; one built from a reference borrows it,
// and the caller keeps it alive for the stream's lifetime. Streams are never
// copied by value: CreateClone duplicates a stream.
#pragma once

#include <cstdint>

class GBuffer;

class GInStream {
public:
    virtual ~GInStream() = default;

    virtual GInStream* CreateClone() const = 0;
    virtual int32_t Read(GBuffer& outBuffer, int32_t inMaxCount) = 0;
    // Reads and drops chunks of at most cSkipChunkSize bytes through Read,
    // each asking for the smaller of that size and what is still to skip,
    // until the count is reached or a Read delivers nothing. A count of 0 or
    // below skips nothing. Returns the number of bytes dropped.
    virtual int64_t Skip(int64_t inCount);
    virtual void Reset() = 0;

    // The largest chunk the base Skip asks of Read (1 MiB).
    static constexpr int32_t cSkipChunkSize = 0x100000;

protected:
    GInStream() = default;

private:
    GInStream(const GInStream&) = delete;
    GInStream& operator=(const GInStream&) = delete;
};
