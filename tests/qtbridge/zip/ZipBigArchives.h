// Archives of 65,535 entries and more, and a small one with zip64 end
// records, for the zip layer's tests. Writing tens of thousands of entries
// takes seconds (Python's zipfile) or tens of seconds (our writer, entry by
// entry through the Windows layer), so each archive is built once per test
// program, on first use, in a folder removed when the program ends; a test
// works on its own copy (CopyTo).
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <map>

#include "qtbridge/FileHandlerNative.h"
#include "qtbridge/zip/ZipArchiveEnd.h"
#include "qtbridge/zip/ZipArchiver.h"
#include "qtbridge/zip/ZipHelper.h"
#include "tests/qtbridge/zip/ZipHelperAccess.h"
#include "tests/qtbridge/zip/ZipTestSupport.h"

namespace ZipBigArchives {

enum class Kind {
    // Python's 65,534 stored entries "e/000000.txt", ... (each holding its
    // number) with the comment "kept comment", and "added.txt" added by
    // ZipArchiver: the directory and the end records are our writer's.
    cOurs65535,
    // cOurs65535 and "added2.txt" added by ZipArchiver.
    cOurs65536,
    // Python's archive of 65,535 entries: its end record's count, 0xFFFF,
    // is exact, and Python writes no zip64 records for it.
    cPython65535,
    // Python's archive of 70,000 entries, with its own zip64 end records.
    cPython70000,
    // 65,536 entries "e/000000.txt", ... holding "1", every one written by
    // ZipArchiver: a long check's archive.
    cOursWhole65536,
    // Python's three entries "a.txt", "b.txt", "c.txt" whose end record says
    // 0xFFFF entries, completed with zip64 end records by
    // ZipCompleteEndRecords.
    cSmallWithZip64Records,
};

struct BigArchive {
    QString fPath;  // empty when it could not be built (the failure is reported)
    int fCount = 0;
    QString fFirstName;
    QString fLastName;
    QByteArray fLast;  // the last entry's content
    QString fComment;
};

// argv: the archive, the number of stored entries "e/000000.txt", ... each
// holding its number, the comment. Written in memory with one date for
// every entry: zipfile's file writes and clock reads take as long again.
inline const char* PythonManyEntriesScript()
{
    return R"PY(
import io, sys, zipfile
data = io.BytesIO()
with zipfile.ZipFile(data, 'w', zipfile.ZIP_STORED) as z:
    for i in range(int(sys.argv[2])):
        z.writestr(zipfile.ZipInfo('e/%06d.txt' % i, (2024, 1, 2, 3, 4, 6)), b'%d' % i)
    z.comment = sys.argv[3].encode()
open(sys.argv[1], 'wb').write(data.getvalue())
)PY";
}

// argv: the archive. Three entries; the end record's counts say 0xFFFF.
inline const char* PythonSmallFullCountScript()
{
    return R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name in ('a.txt', 'b.txt', 'c.txt'):
        z.writestr(name, ('content of ' + name).encode())
data = bytearray(open(sys.argv[1], 'rb').read())
end = data.rfind(b'PK\x05\x06')
data[end + 8:end + 12] = b'\xff\xff\xff\xff'
open(sys.argv[1], 'wb').write(bytes(data))
)PY";
}

inline QString EntryName(int inIndex)
{
    return QString("e/%1.txt").arg(inIndex, 6, 10, QChar('0'));
}

// The archive, built on first use; a test reads it or copies it (CopyTo),
// never changes it.
inline const BigArchive& Get(Kind inKind);

namespace BigArchivesLocal {

// Each step reports its failure and returns false.
inline bool WritePython(const QString& inFolder, BigArchive& ioArchive, int inCount, const QString& inComment)
{
    const int code = ZipTestSupport::RunPython(PythonManyEntriesScript(),
                                               {ioArchive.fPath, QString::number(inCount), inComment}, inFolder);
    EXPECT_EQ(code, 0) << "Python's archive of " << inCount << " entries";
    ioArchive.fCount = inCount;
    ioArchive.fFirstName = EntryName(0);
    ioArchive.fLastName = EntryName(inCount - 1);
    ioArchive.fLast = QByteArray::number(inCount - 1);
    ioArchive.fComment = inComment;
    return code == 0;
}

// ZipArchiver adds inName holding inContent.
inline bool AddWithArchiver(const QString& inFolder, BigArchive& ioArchive, const QString& inName,
                            const QByteArray& inContent)
{
    const QString source = inFolder + "/" + inName;
    ZipTestSupport::WriteBytes(source, inContent);
    Orlavex::ZipArchiver archiver(ioArchive.fPath);
    const bool added = archiver.StartWriting(true, QString(), -1) && archiver.AddFile(source, inName, 0, false, true);
    const bool finished = archiver.FinishWriting();
    EXPECT_TRUE(added && finished) << "ZipArchiver adding " << inName.toStdString();
    ++ioArchive.fCount;
    ioArchive.fLastName = inName;
    ioArchive.fLast = inContent;
    return added && finished;
}

inline bool Build(Kind inKind, const QString& inFolder, BigArchive& ioArchive)
{
    switch (inKind) {
    case Kind::cOurs65535:
        return WritePython(inFolder, ioArchive, 65534, "kept comment") &&
               AddWithArchiver(inFolder, ioArchive, "added.txt", "the added entry");
    case Kind::cOurs65536: {
        const BigArchive& before = Get(Kind::cOurs65535);
        const QString path = ioArchive.fPath;
        if (before.fPath.isEmpty() || !QFile::copy(before.fPath, path))
            return false;
        ioArchive = before;
        ioArchive.fPath = path;
        return AddWithArchiver(inFolder, ioArchive, "added2.txt", "the second added entry");
    }
    case Kind::cPython65535:
        return WritePython(inFolder, ioArchive, 65535, QString());
    case Kind::cPython70000:
        return WritePython(inFolder, ioArchive, 70000, QString());
    case Kind::cOursWhole65536: {
        const QString source = inFolder + "/one.txt";
        ZipTestSupport::WriteBytes(source, "1");
        Orlavex::ZipArchiver archiver(ioArchive.fPath);
        bool written = archiver.StartWriting(false, QString(), 0);
        for (int i = 0; written && i < 65536; ++i)
            written = archiver.AddFile(source, EntryName(i), 0, false, true);
        written = archiver.FinishWriting() && written;
        EXPECT_TRUE(written) << "ZipArchiver writing 65,536 entries";
        ioArchive.fCount = 65536;
        ioArchive.fFirstName = EntryName(0);
        ioArchive.fLastName = EntryName(65535);
        ioArchive.fLast = "1";
        return written;
    }
    case Kind::cSmallWithZip64Records: {
        const bool written =
            ZipTestSupport::RunPython(PythonSmallFullCountScript(), {ioArchive.fPath}, inFolder) == 0 &&
            Orlavex::ZipCompleteEndRecords(
                ZipHelperAccess::toChar(Orlavex::FileHandlerNative::toNativeSeparators(ioArchive.fPath))) == ZIP_OK;
        EXPECT_TRUE(written) << "the small archive with zip64 records";
        ioArchive.fCount = 3;
        ioArchive.fFirstName = "a.txt";
        ioArchive.fLastName = "c.txt";
        ioArchive.fLast = "content of c.txt";
        return written;
    }
    }
    return false;
}

}  // namespace BigArchivesLocal

inline const BigArchive& Get(Kind inKind)
{
    static GTestSupport::RootTemporaryDir folder("big-archives");
    static std::map<Kind, BigArchive> built;
    const auto found = built.find(inKind);
    if (found != built.end())
        return found->second;
    BigArchive& archive = built[inKind];
    if (!folder.isValid()) {
        ADD_FAILURE() << "no folder for the big archives";
        return archive;
    }
    // A failure is reported to the test that asked first; the archive then
    // has no path, and later tests fail on that at once.
    const QString place = QString("%1/%2").arg(folder.path()).arg(static_cast<int>(inKind));
    QDir().mkpath(place);
    archive.fPath = place + "/archive.zip";
    if (!BigArchivesLocal::Build(inKind, place, archive))
        archive.fPath.clear();
    return archive;
}

// Copies the archive to inPath for a test to change: the archive with the
// copy's path, or one without a path when it could not be built or copied.
inline BigArchive CopyTo(Kind inKind, const QString& inPath)
{
    BigArchive copy = Get(inKind);
    if (copy.fPath.isEmpty())
        return copy;
    EXPECT_TRUE(QFile::copy(copy.fPath, inPath)) << inPath.toStdString();
    copy.fPath = QFile::exists(inPath) ? inPath : QString();
    return copy;
}

}  // namespace ZipBigArchives
