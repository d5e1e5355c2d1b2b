#include "io/GHexSupport.h"

#include "core/GBuffer.h"
#include "core/GBufferSupport.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "io/GHexDecode.h"
#include "io/GHexEncode.h"
#include "io/GMemoryInStream.h"

namespace {
namespace GHexSupportLocal {

// Each Read through the filters asks for this many bytes or characters.
const int32_t cChunkSize = 4096;

// Appends everything the stream delivers.
void AppendAll(GInStream& ioStream, GBuffer& ioTarget)
{
    GBuffer chunk;
    while (ioStream.Read(chunk, cChunkSize) > 0)
        ioTarget += chunk;
}

}  // namespace GHexSupportLocal
}  // namespace

namespace GHexSupport {

void SetFromHexArray(const unsigned char* inDigits, int32_t inCount, GBuffer& outBytes)
{
    GBuffer decoded;
    if (inDigits != nullptr && inCount > 1) {
        decoded.Allocate(inCount / 2);
        for (int32_t i = 0; i + 1 < inCount; i += 2) {
            const int32_t high = DigitValue(inDigits[i]);
            const int32_t low = DigitValue(inDigits[i + 1]);
            if (high < 0 || low < 0)
                throw GSimpleException(GMessageIDs::cInvalidDataToDecode);
            decoded += static_cast<unsigned char>((high << 4) | low);
        }
    }
    GBuffer result;
    result.Allocate(decoded.GetLength() + 1);
    for (int32_t i = 0; i < decoded.GetLength(); ++i) {
        const unsigned char byte = decoded[i];
        if (i > 0 && (byte == 't' || byte == 'n') && GBufferSupport::IsBackSlashCharacter(decoded[i - 1])) {
            // The backslash already copied and this byte become the escaped
            // character.
            result.SetLength(result.GetLength() - 1);
            if (byte == 't') {
                result += static_cast<unsigned char>('\t');
            } else {
                if (GBufferSupport::sLineEndingNeedsCR)
                    result += static_cast<unsigned char>('\r');
                if (GBufferSupport::sLineEndingNeedsLF)
                    result += static_cast<unsigned char>('\n');
            }
            continue;
        }
        result += byte;
    }
    outBytes.Swap(result);
}

void SetFromHexBuffer(const GBuffer& inText, GBuffer& outBytes)
{
    GMemoryInStream source(inText);
    GHexDecode decoder(source);
    GHexSupportLocal::AppendAll(decoder, outBytes);
}

void SetToHexBuffer(const GBuffer& inBytes, GBuffer& outText)
{
    GMemoryInStream source(inBytes);
    GHexEncode encoder(source, false);
    GHexSupportLocal::AppendAll(encoder, outText);
}

int32_t DigitValue(unsigned char inByte)
{
    if (inByte >= '0' && inByte <= '9')
        return inByte - '0';
    if (inByte >= 'a' && inByte <= 'f')
        return inByte - 'a' + 10;
    if (inByte >= 'A' && inByte <= 'F')
        return inByte - 'A' + 10;
    return -1;
}

}  // namespace GHexSupport
