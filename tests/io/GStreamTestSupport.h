// Shared helpers of the stream tests: reading a stream's bytes as text, a
// byte pattern whose blocks differ, and an out-stream that records what it
// gets.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/GBuffer.h"
#include "core/GException.h"
#include "io/GInStream.h"
#include "io/GOutStream.h"
#include "tests/support/BufferText.h"

namespace GStreamTestSupport {

// Reads up to inCount bytes; "" at the end. A read answers with the count it
// delivered, -1 when it delivered nothing.
inline std::string ReadText(GInStream& ioStream, int32_t inCount)
{
    GBuffer out;
    const int32_t result = ioStream.Read(out, inCount);
    EXPECT_EQ(result, out.IsEmpty() ? -1 : out.GetLength());
    return GTestSupport::StringOf(out);
}

// inLength bytes of a pattern that does not repeat within 251 * 256 bytes,
// so blocks of a file or stream differ.
inline std::string PatternBytes(size_t inLength)
{
    std::string bytes(inLength, '\0');
    for (size_t i = 0; i < inLength; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
    return bytes;
}

// An out-stream that records each write and each flush, tells its
// destruction through outDeleted, and fails its writes (exception 2464) when
// told to.
class RecordingOutStream : public GOutStream {
public:
    explicit RecordingOutStream(bool* outDeleted = nullptr) : fDeleted(outDeleted) {}
    ~RecordingOutStream() override
    {
        if (fDeleted != nullptr)
            *fDeleted = true;
    }
    int32_t Write(const GBuffer& inData) override
    {
        if (fFailWrites)
            throw GSimpleException(2464);
        fWrites.push_back(GTestSupport::StringOf(inData));
        return inData.GetLength();
    }
    void Flush() override { ++fFlushes; }

    // Every write's bytes, in order.
    std::string All() const
    {
        std::string all;
        for (const std::string& write : fWrites)
            all += write;
        return all;
    }

    std::vector<std::string> fWrites;
    int32_t fFlushes = 0;
    bool fFailWrites = false;
    bool* fDeleted;
};

}  // namespace GStreamTestSupport
