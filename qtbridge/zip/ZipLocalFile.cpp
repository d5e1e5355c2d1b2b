/*
 * Wraps one disk file in a Windows handle for reading, writing and dating. The constructor strips
 * the path prefix and opens the handle for its mode; it reports no failure itself, so callers ask
 * IsOpen first. Reads and writes then run on from the handle's file pointer.
 */
#include "qtbridge/zip/ZipLocalFile.h"

#include <windows.h>

namespace Orlavex {

QString ZipPathWithoutLongPrefix(const QString& inPath)
{
    // The UNC form is tested first because the shorter prefix matches it too.
    if (inPath.startsWith(QLatin1String("\\\\?\\UNC\\")))
        return QStringLiteral("\\\\") + inPath.mid(8);
    if (inPath.startsWith(QLatin1String("\\\\?\\")))
        return inPath.mid(4);
    return inPath;
}

ZipLocalFile::ZipLocalFile(const QString& inPath, Mode inMode)
{
    // Held in a local because the pointer from utf16() must stay valid through CreateFileW.
    const QString path = ZipPathWithoutLongPrefix(inPath);
    const auto* name = reinterpret_cast<LPCWSTR>(path.utf16());
    if (inMode == cRead)
        fFile.Reset(CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    else if (inMode == cWrite)
        fFile.Reset(CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    else
        fFile.Reset(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

ZipLocalFile::~ZipLocalFile() {}

int ZipLocalFile::Read(char* outBuffer, unsigned inSize)
{
    DWORD got = 0;
    if (!ReadFile(fFile.Get(), outBuffer, inSize, &got, nullptr))
        return -1;
    return static_cast<int>(got);
}

bool ZipLocalFile::Write(const char* inData, unsigned inSize)
{
    DWORD written = 0;
    return WriteFile(fFile.Get(), inData, inSize, &written, nullptr) && written == inSize;
}

bool ZipLocalFile::SetDosDate(uint32_t inDosDate)
{
    FILETIME local;
    FILETIME time;
    // The chain stops at the first failure, so an impossible date leaves the file's times alone.
    // 0x58216000 splits into 0x5821 (1 January 2024) and 0x6000 (12:00).
    return DosDateTimeToFileTime(static_cast<WORD>(inDosDate >> 16), static_cast<WORD>(inDosDate & 0xFFFF),
                                 &local) &&
           LocalFileTimeToFileTime(&local, &time) && SetFileTime(fFile.Get(), &time, nullptr, &time);
}

void ZipLocalFile::Close()
{
    fFile.Close();
}

}  // namespace Orlavex
