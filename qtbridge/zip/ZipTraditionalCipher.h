// Traditional PKWARE encryption of zip entries: three 32-bit keys set up from
// the password and updated after every plain byte. An encrypted entry's data
// begin with a 12-byte header whose last byte is a check byte (the high byte
// of the entry's CRC, or of its DOS time when the sizes follow the data).
// The zip library works in raw mode for such entries; this class encrypts
// and decrypts what passes through.
#pragma once

#include <cstdint>

#include <QByteArray>

namespace Orlavex {

class ZipTraditionalCipher {
public:
    enum { cHeaderSize = 12 };

    explicit ZipTraditionalCipher(const QByteArray& inPassword);

    void Encrypt(unsigned char* ioData, int64_t inLength);
    void Decrypt(unsigned char* ioData, int64_t inLength);

    // A fresh header for an entry with the given check byte, encrypted.
    QByteArray MakeHeader(unsigned char inCheckByte);
    // Decrypts a header and tells whether its check byte matches.
    bool CheckHeader(unsigned char* ioHeader, unsigned char inCheckByte);

    // The check byte of an entry: from its CRC, or from its DOS time when
    // general-purpose bit 3 (sizes after the data) is set.
    static unsigned char CheckByteOf(uint32_t inFlags, uint32_t inCrc, uint32_t inDosDate);

private:
    void UpdateKeys(unsigned char inPlainByte);

    uint32_t fKeys[3];
};

}  // namespace Orlavex
