#include "io/GHexDecode.h"

#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GStringSupport.h"
#include "io/GHexSupport.h"
#include "io/GInStreamCloneSupport.h"
#include "io/GMemoryInStream.h"

GHexDecode::GHexDecode(GInStream& inSource) : fSource(&inSource), fOwnsSource(false), fEnded(false)
{
}

GHexDecode::GHexDecode(GInStream* inSource) : fSource(inSource), fOwnsSource(true), fEnded(false)
{
    // A null source reads as an empty one.
    if (fSource == nullptr)
        fSource = new GMemoryInStream(static_cast<GBuffer*>(nullptr));
}

GHexDecode::~GHexDecode()
{
    if (fOwnsSource)
        delete fSource;
}

GInStream* GHexDecode::CreateClone() const
{
    GHexDecode* clone = GInStreamCloneSupport::CloneOver<GHexDecode>(fSource);
    if (clone == nullptr)
        return nullptr;
    clone->fEnded = fEnded;
    return clone;
}

int32_t GHexDecode::Read(GBuffer& outBuffer, int32_t inMaxCount)
{
    outBuffer.Clear();
    if (inMaxCount <= 0)
        return fEnded ? -1 : 0;
    if (fEnded)
        return -1;

    // Each request asks for exactly the digits still missing (one fewer
    // while a first digit waits for its partner), so a Read that fills its
    // count ends on a whole byte and no digit waits between calls.
    int32_t pending = -1;
    GBuffer chunk;
    while (outBuffer.GetLength() < inMaxCount && !fEnded) {
        const int64_t wanted = 2 * int64_t(inMaxCount - outBuffer.GetLength()) - (pending >= 0 ? 1 : 0);
        const int32_t request = wanted > INT32_MAX ? INT32_MAX : static_cast<int32_t>(wanted);
        const int32_t read = fSource->Read(chunk, request);
        if (read < 1) {
            // The source ran out without ">": a single waiting digit is dropped.
            fEnded = true;
            break;
        }
        for (int32_t i = 0; i < read; ++i) {
            const unsigned char byte = chunk[i];
            if (GStringSupport::IsWhiteSpace(byte))
                continue;
            if (byte == '>') {
                if (pending >= 0)
                    outBuffer += static_cast<unsigned char>(pending << 4);
                fEnded = true;
                break;  // the rest of the chunk is not data
            }
            const int32_t value = GHexSupport::DigitValue(byte);
            if (value < 0)
                throw GSimpleException(GMessageIDs::cInvalidDataToDecode);
            if (pending < 0) {
                pending = value;
            } else {
                outBuffer += static_cast<unsigned char>((pending << 4) | value);
                pending = -1;
            }
        }
    }
    return outBuffer.IsEmpty() ? -1 : outBuffer.GetLength();
}

void GHexDecode::Reset()
{
    fSource->Reset();
    fEnded = false;
}
