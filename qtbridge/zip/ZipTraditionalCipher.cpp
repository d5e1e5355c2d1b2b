#include "qtbridge/zip/ZipTraditionalCipher.h"

#include <QRandomGenerator>

#include <zlib.h>

namespace Orlavex {

namespace {

// One step of the CRC-32 that the keys use: zlib's table-driven update.
inline uint32_t CrcStep(uint32_t inCrc, unsigned char inByte)
{
    static const z_crc_t* table = get_crc_table();
    return static_cast<uint32_t>(table[(inCrc ^ inByte) & 0xFF]) ^ (inCrc >> 8);
}

}  // namespace

ZipTraditionalCipher::ZipTraditionalCipher(const QByteArray& inPassword)
    : fKeys{0x12345678u, 0x23456789u, 0x34567890u}
{
    for (const char c : inPassword)
        UpdateKeys(static_cast<unsigned char>(c));
}

unsigned char ZipTraditionalCipher::KeyStreamByte() const
{
    const uint32_t temp = (fKeys[2] & 0xFFFFu) | 2u;
    return static_cast<unsigned char>(((temp * (temp ^ 1u)) >> 8) & 0xFFu);
}

void ZipTraditionalCipher::UpdateKeys(unsigned char inPlainByte)
{
    fKeys[0] = CrcStep(fKeys[0], inPlainByte);
    fKeys[1] = (fKeys[1] + (fKeys[0] & 0xFFu)) * 134775813u + 1u;
    fKeys[2] = CrcStep(fKeys[2], static_cast<unsigned char>(fKeys[1] >> 24));
}

void ZipTraditionalCipher::Encrypt(unsigned char* ioData, int64_t inLength)
{
    for (int64_t i = 0; i < inLength; ++i) {
        const unsigned char plain = ioData[i];
        ioData[i] = plain ^ KeyStreamByte();
        UpdateKeys(plain);
    }
}

void ZipTraditionalCipher::Decrypt(unsigned char* ioData, int64_t inLength)
{
    for (int64_t i = 0; i < inLength; ++i) {
        const unsigned char plain = ioData[i] ^ KeyStreamByte();
        ioData[i] = plain;
        UpdateKeys(plain);
    }
}

QByteArray ZipTraditionalCipher::MakeHeader(unsigned char inCheckByte)
{
    QByteArray header(cHeaderSize, '\0');
    QRandomGenerator* random = QRandomGenerator::system();
    for (int i = 0; i < cHeaderSize - 1; ++i)
        header[i] = static_cast<char>(random->bounded(256));
    header[cHeaderSize - 1] = static_cast<char>(inCheckByte);
    Encrypt(reinterpret_cast<unsigned char*>(header.data()), cHeaderSize);
    return header;
}

bool ZipTraditionalCipher::CheckHeader(unsigned char* ioHeader, unsigned char inCheckByte)
{
    Decrypt(ioHeader, cHeaderSize);
    return ioHeader[cHeaderSize - 1] == inCheckByte;
}

unsigned char ZipTraditionalCipher::CheckByteOf(uint32_t inFlags, uint32_t inCrc, uint32_t inDosDate)
{
    if (inFlags & 0x0008u)
        return static_cast<unsigned char>((inDosDate >> 8) & 0xFFu);
    return static_cast<unsigned char>(inCrc >> 24);
}

}  // namespace Orlavex
