// GOutStream: the framework's writer of bytes.
//
// The virtual operations keep this order: destructor, Write, Skip, Reset,
// Flush. Write is the only one a class must provide; the others do nothing
// unless a class can move its write position or hold bytes back.
//
// Ownership follows the rule of GInStream: a stream built from a pointer owns
// what it writes to, one built from a reference borrows it. Streams are never
// copied by value.
#pragma once

#include <cstdint>

class GBuffer;

class GOutStream {
public:
    virtual ~GOutStream() = default;

    // Writes all bytes of the buffer and returns the count written. Failures
    // are thrown as framework exceptions.
    virtual int32_t Write(const GBuffer& inData) = 0;
    // Moves the write position forward; by default nothing moves and the
    // result is 0.
    virtual int64_t Skip(int64_t /*inCount*/) { return 0; }
    // Back to the start; by default nothing happens.
    virtual void Reset() {}
    // Hands held bytes on; by default nothing happens.
    virtual void Flush() {}

protected:
    GOutStream() = default;

private:
    GOutStream(const GOutStream&) = delete;
    GOutStream& operator=(const GOutStream&) = delete;
};
