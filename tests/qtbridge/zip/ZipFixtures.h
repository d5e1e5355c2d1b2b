// Archives made by tools nobody here wrote, for the reader's tests: Python's
// zipfile (plain entries, crafted names) and Info-ZIP zip (encryption, zip64).
#pragma once

#include <QString>
#include <QStringList>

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

// Prints every entry of argv[1] as "name<TAB>hex of content", decrypting
// with argv[2] when given.
inline const char* PythonDumpScript()
{
    return R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    pwd = sys.argv[2].encode() if len(sys.argv) > 2 else None
    for info in z.infolist():
        print(info.filename + '\t' + z.read(info, pwd=pwd).hex())
)PY";
}

}  // namespace ZipFixtures
