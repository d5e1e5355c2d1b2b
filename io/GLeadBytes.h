// GLeadBytes: the first bytes of two-byte characters in 8-bit text of a
// double-byte code page (Shift-JIS, GBK, Korean, Big5). The second byte of
// such a character may be the byte of an ASCII character (a backslash,
// 0x5C), so the text readers step over it with the first: it is never an
// escape. There are none in 16-bit text and for single-byte encodings.
#pragma once

class GEncoding;

class GLeadBytes {
public:
    // Finds the first bytes of the encoding's code page.
    void Find(const GEncoding* inEncoding, bool inIs16Bit);
    // Whether the unit is the first byte of a two-byte character.
    bool Has(unsigned short inUnit) const { return inUnit < 256 && fBytes[inUnit]; }

private:
    bool fBytes[256] = {};
};
