// GHexSupport: hexadecimal text and bytes on whole buffers.
#pragma once

#include <cstdint>

class GBuffer;

namespace GHexSupport {

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other byte.
int32_t DigitValue(unsigned char inByte);

// Decodes an array of hexadecimal digits (0-9, a-f, A-F), two per byte, first
// digit high half, and then undoes two escapes judged against the byte
// decoded just before: a backslash-like byte (GBufferSupport::
// IsBackSlashCharacter: 0x5C, 0x80, 0xA5) followed by t becomes TAB, followed
// by n the platform line end. The result replaces the buffer's content; a
// count of 0 (or a null array) leaves it empty, and a single last digit of
// an odd count is dropped. A byte that is not a hexadecimal digit throws
// GSimpleException 2452 "Invalid data to decode" and leaves the buffer as it
// was.
void SetFromHexArray(const unsigned char* inDigits, int32_t inCount, GBuffer& outBytes);

// Appends to outBytes what a GHexDecode delivers over the text (white space
// skipped, ">" ends the data); throws as GHexDecode does.
void SetFromHexBuffer(const GBuffer& inText, GBuffer& outBytes);

// Appends to outText the bytes as lower-case hexadecimal digits, two per
// byte, without separators, line breaks or end marker (GHexEncode).
void SetToHexBuffer(const GBuffer& inBytes, GBuffer& outText);

}  // namespace GHexSupport
