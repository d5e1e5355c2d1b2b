/*
 * Encrypts and decrypts bytes in place with a key stream drawn from three running keys. The
 * constructor mixes the password into the keys; after that the header and then the data must pass
 * through the same object in file order, because each stream byte depends on all the plain bytes
 * before it. Data may come in blocks of any size, since each run stores its keys back for the
 * next.
 */
#include "qtbridge/zip/ZipTraditionalCipher.h"

#include <QRandomGenerator>

#include <zlib.h>

namespace Orlavex {

namespace {

// The three keys while a run of bytes passes: held in locals, so that the
// compiler keeps them in registers (the data bytes may alias any member).
struct Keys {
    const z_crc_t* fTable;
    uint32_t f0;
    uint32_t f1;
    uint32_t f2;

    explicit Keys(const uint32_t* inKeys) : fTable(get_crc_table()), f0(inKeys[0]), f1(inKeys[1]), f2(inKeys[2]) {}
    void Store(uint32_t* outKeys) const
    {
        outKeys[0] = f0;
        outKeys[1] = f1;
        outKeys[2] = f2;
    }
    // One step of the CRC-32 that the keys use: zlib's table-driven update.
    uint32_t CrcStep(uint32_t inCrc, unsigned char inByte) const
    {
        // Unlike zlib's crc32(), this inverts nothing before or after, so that function cannot
        // stand in for it.
        return static_cast<uint32_t>(fTable[(inCrc ^ inByte) & 0xFF]) ^ (inCrc >> 8);
    }
    unsigned char StreamByte() const
    {
        // Sixteen bits keep the product within 32. The starting f2 of 0x34567890 gives temp
        // 0x7892, and 0x7892 * 0x7893 yields stream byte 0xAB.
        const uint32_t temp = (f2 & 0xFFFFu) | 2u;
        return static_cast<unsigned char>(((temp * (temp ^ 1u)) >> 8) & 0xFFu);
    }
    void Update(unsigned char inPlainByte)
    {
        f0 = CrcStep(f0, inPlainByte);
        // The order matters: f1 takes in the new f0, and f2 the top byte of the new f1.
        f1 = (f1 + (f0 & 0xFFu)) * 134775813u + 1u;
        f2 = CrcStep(f2, static_cast<unsigned char>(f1 >> 24));
    }
};

}  // namespace

ZipTraditionalCipher::ZipTraditionalCipher(const QByteArray& inPassword)
    : fKeys{0x12345678u, 0x23456789u, 0x34567890u}
{
    for (const char c : inPassword)
        UpdateKeys(static_cast<unsigned char>(c));
}

void ZipTraditionalCipher::UpdateKeys(unsigned char inPlainByte)
{
    Keys keys(fKeys);
    keys.Update(inPlainByte);
    keys.Store(fKeys);
}

void ZipTraditionalCipher::Encrypt(unsigned char* ioData, int64_t inLength)
{
    Keys keys(fKeys);
    for (int64_t i = 0; i < inLength; ++i) {
        const unsigned char plain = ioData[i];
        ioData[i] = plain ^ keys.StreamByte();
        keys.Update(plain);
    }
    keys.Store(fKeys);
}

void ZipTraditionalCipher::Decrypt(unsigned char* ioData, int64_t inLength)
{
    Keys keys(fKeys);
    for (int64_t i = 0; i < inLength; ++i) {
        const unsigned char plain = ioData[i] ^ keys.StreamByte();
        ioData[i] = plain;
        // The keys take the recovered plain byte, not the encrypted one, and so follow the same
        // course as in Encrypt.
        keys.Update(plain);
    }
    keys.Store(fKeys);
}

QByteArray ZipTraditionalCipher::MakeHeader(unsigned char inCheckByte)
{
    QByteArray header(cHeaderSize, '\0');
    QRandomGenerator* random = QRandomGenerator::system();
    for (int i = 0; i < cHeaderSize - 1; ++i)
        header[i] = static_cast<char>(random->bounded(256));
    header[cHeaderSize - 1] = static_cast<char>(inCheckByte);
    // This also moves the keys past the header, ready for the entry's data.
    Encrypt(reinterpret_cast<unsigned char*>(header.data()), cHeaderSize);
    return header;
}

bool ZipTraditionalCipher::CheckHeader(unsigned char* ioHeader, unsigned char inCheckByte)
{
    // The keys advance even when the check fails, so another password needs a new object.
    Decrypt(ioHeader, cHeaderSize);
    return ioHeader[cHeaderSize - 1] == inCheckByte;
}

unsigned char ZipTraditionalCipher::CheckByteOf(uint32_t inFlags, uint32_t inCrc, uint32_t inDosDate)
{
    // CRC 0x12345678 gives 0x12; with bit 3 set, DOS date 0x58216000 gives 0x60.
    if (inFlags & 0x0008u)
        return static_cast<unsigned char>((inDosDate >> 8) & 0xFFu);
    return static_cast<unsigned char>(inCrc >> 24);
}

}  // namespace Orlavex
