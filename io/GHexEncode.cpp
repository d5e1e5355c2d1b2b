#include "io/GHexEncode.h"

#include <algorithm>
#include <cstdint>

#include "core/GBuffer.h"
#include "io/GInStreamCloneSupport.h"
#include "io/GMemoryInStream.h"

namespace {
namespace GHexEncodeLocal {

const char cDigits[] = "0123456789abcdef";

}  // namespace GHexEncodeLocal
}  // namespace

GHexEncode::GHexEncode(GInStream& inSource, bool inWriteEndMarker)
    : fSource(&inSource), fOwnsSource(false), fHeldDigit(0), fEnded(false), fWriteEndMarker(inWriteEndMarker)
{
}

GHexEncode::GHexEncode(GInStream* inSource, bool inWriteEndMarker)
    : fSource(inSource), fOwnsSource(true), fHeldDigit(0), fEnded(false), fWriteEndMarker(inWriteEndMarker)
{
    // A null source reads as an empty one.
    if (fSource == nullptr)
        fSource = new GMemoryInStream(static_cast<GBuffer*>(nullptr));
}

GHexEncode::~GHexEncode()
{
    if (fOwnsSource)
        delete fSource;
}

GInStream* GHexEncode::CreateClone() const
{
    GHexEncode* clone = GInStreamCloneSupport::CloneOver<GHexEncode>(fSource, fWriteEndMarker);
    if (clone == nullptr)
        return nullptr;
    clone->fHeldDigit = fHeldDigit;
    clone->fEnded = fEnded;
    return clone;
}

int32_t GHexEncode::Read(GBuffer& outBuffer, int32_t inMaxCount)
{
    namespace L = GHexEncodeLocal;
    outBuffer.Clear();
    if (fEnded)
        return -1;
    // Asking the source for nothing would look like its end: a request for
    // no characters leaves everything as it is.
    if (inMaxCount <= 0)
        return 0;

    const int32_t room = fHeldDigit != 0 ? inMaxCount - 1 : inMaxCount;
    const int32_t request = room / 2 + room % 2;
    if (fHeldDigit != 0) {
        outBuffer += static_cast<unsigned char>(fHeldDigit);
        fHeldDigit = 0;
    }
    if (request == 0)
        return outBuffer.GetLength();

    GBuffer bytes;
    const int32_t read = fSource->Read(bytes, request);
    const int32_t delivered = read > 0 ? read : 0;
    // Room for the digits of the bytes that came and the end marker, not
    // for the whole count: the source may hold far fewer bytes than asked.
    const int64_t digits = std::min<int64_t>(outBuffer.GetLength() + 2 * int64_t(delivered), inMaxCount);
    outBuffer.Allocate(static_cast<int32_t>(std::min<int64_t>(digits + 1, INT32_MAX)));
    for (int32_t i = 0; i < delivered; ++i) {
        const unsigned char byte = bytes[i];
        outBuffer += static_cast<unsigned char>(L::cDigits[byte >> 4]);
        const char low = L::cDigits[byte & 0x0F];
        if (outBuffer.GetLength() < inMaxCount)
            outBuffer += static_cast<unsigned char>(low);
        else
            fHeldDigit = low;  // only when the request was met in full
    }
    if (delivered < request) {
        fEnded = true;
        if (fWriteEndMarker)
            outBuffer += static_cast<unsigned char>('>');
    }
    return outBuffer.IsEmpty() ? -1 : outBuffer.GetLength();
}

void GHexEncode::Reset()
{
    fSource->Reset();
    fHeldDigit = 0;
    fEnded = false;
}
