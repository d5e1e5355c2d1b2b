// Archives made by tools nobody here wrote, for the reader's tests: Python's
// zipfile (plain entries, crafted names) and Info-ZIP zip (encryption, zip64).
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "tests/qtbridge/zip/ZipTestSupport.h"

namespace ZipFixtures {

// The plain archive's entries and contents, as Python writes them.
inline const char* PythonPlainArchiveScript()
{
    return R"PY(
import sys, zipfile
out = sys.argv[1]
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('Project/', b'')
    z.writestr('Project/Project.prefs', b'#BEGINPREFS\r\n' * 300)
    z.writestr('PrinterFiles/x.joboptions', bytes(range(256)) * 40)
    z.writestr('empty.txt', b'')
    z.writestr('Grüße/ünï.txt', 'utf-8 flagged name'.encode())
    z.writestr('stored.bin', b'stored' * 10, compress_type=zipfile.ZIP_STORED)
    z.writestr('a\\b\\back.txt', b'backslashes')
    z.writestr('GrXYe.txt', b'oem name')
data = open(out, 'rb').read().replace(b'GrXYe.txt', b'Gr\x81\xe1e.txt')
open(out, 'wb').write(data)
)PY";
}

// Entries whose names leave the destination: argv[2:] are the names.
inline const char* PythonNamedEntriesScript()
{
    return R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name in sys.argv[2:]:
        z.writestr(zipfile.ZipInfo(name), ('content of ' + name).encode())
)PY";
}

// A deflated entry "big.txt" whose compressed data has a damaged byte.
inline const char* PythonCorruptEntryScript()
{
    return R"PY(
import sys, zipfile, struct
out = sys.argv[1]
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('big.txt', ''.join('line %d\n' % i for i in range(20000)).encode())
data = bytearray(open(out, 'rb').read())
name_len, extra_len = struct.unpack('<HH', data[26:30])
start = 30 + name_len + extra_len
for i in range(200, 260):
    data[start + i] ^= 0x5A
open(out, 'wb').write(bytes(data))
)PY";
}

// Prints every entry of argv[1] as one line "name|flags|method|attributes|
// hex of content", decrypting with the password whose UTF-8 bytes argv[2]
// gives in hex (so that no locale decodes it on the way).
inline const char* PythonDumpScript()
{
    return R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    pwd = bytes.fromhex(sys.argv[2]) if len(sys.argv) > 2 else None
    for info in z.infolist():
        print('%s|%d|%d|%d|%s' % (info.filename, info.flag_bits, info.compress_type, info.external_attr,
                                  z.read(info, pwd=pwd).hex()))
)PY";
}

// A stored entry "crc.txt" whose CRC (local header and central directory)
// does not match its data.
inline const char* PythonWrongCrcScript()
{
    return R"PY(
import sys, zipfile, struct
out = sys.argv[1]
with zipfile.ZipFile(out, 'w', zipfile.ZIP_STORED) as z:
    z.writestr('crc.txt', b'the data of the entry')
data = bytearray(open(out, 'rb').read())
for signature, offset in ((b'PK\x03\x04', 14), (b'PK\x01\x02', 16)):
    at = data.find(signature) + offset
    data[at] ^= 0xFF
open(out, 'wb').write(bytes(data))
)PY";
}

// One entry of a dump.
struct DumpedEntry {
    QString fName;
    int fFlags = 0;
    int fMethod = 0;
    uint32_t fAttributes = 0;
    QByteArray fContent;
};

// The entries of an archive as Python's zipfile reads them.
inline std::vector<DumpedEntry> DumpWithPython(const QString& inArchive, const QString& inPassword,
                                               const QString& inFolder)
{
    QStringList arguments{inArchive};
    if (!inPassword.isEmpty())
        arguments.append(QString::fromLatin1(inPassword.toUtf8().toHex()));
    QByteArray output;
    const int code = ZipTestSupport::RunPython(PythonDumpScript(), arguments, inFolder, &output);
    EXPECT_EQ(code, 0) << output.toStdString();
    std::vector<DumpedEntry> entries;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split('|');
        if (fields.size() != 5)
            continue;
        entries.push_back({QString::fromUtf8(fields[0]), fields[1].toInt(), fields[2].toInt(),
                           fields[3].toUInt(), QByteArray::fromHex(fields[4])});
    }
    return entries;
}

}  // namespace ZipFixtures
