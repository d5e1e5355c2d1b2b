// Zip archives: any file reads without harm, entry by entry, into memory and
// into a folder, with and without a password; nothing lands outside the
// destination folder. The two ways of reading an entry give the same bytes,
// and they and the entry reader, in pieces of any size, give the bytes of a
// second reading path wherever that one can read the entry: its raw data
// taken from the zip library and inflated by zlib in one call.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRegExp>
#include <QString>
#include <QStringList>

#include <filesystem>

#include <minizip/unzip.h>
#include <zlib.h>

#include "fuzz/FuzzFramework.h"
#include "fuzz/FuzzSupport.h"
#include "qtbridge/zip/ZipArchive.h"
#include "qtbridge/zip/ZipEntryReader.h"
#include "qtbridge/zip/ZipWin32FileFunctions.h"

namespace {

// The most bytes an entry may state for the second path to inflate it.
const ZPOS64_T cLargestCompared = 16 * 1024 * 1024;

// The archive opened a second time, walked beside the reader under test.
class LibraryArchive {
public:
    explicit LibraryArchive(const QString& inPath)
    {
        zlib_filefunc64_def functions;
        fill_win32_filefunc64W(&functions, &fFile);
        QByteArray path(reinterpret_cast<const char*>(inPath.utf16()), inPath.size() * 2);
        path.append(2, '\0');
        fHandle = unzOpen2_64(path.constData(), &functions);
    }
    ~LibraryArchive()
    {
        if (fHandle != nullptr)
            unzClose(fHandle);
    }
    LibraryArchive(const LibraryArchive&) = delete;
    LibraryArchive& operator=(const LibraryArchive&) = delete;

    bool GoTo(int inIndex)
    {
        if (fHandle == nullptr || unzGoToFirstFile(fHandle) != UNZ_OK)
            return false;
        for (int i = 0; i < inIndex; ++i)
            if (unzGoToNextFile(fHandle) != UNZ_OK)
                return false;
        return true;
    }

    // Whether the current entry is one the second path reads: not encrypted,
    // stored or deflated, its sizes in the directory's own fields and not too
    // large, and its local header one the reader accepts (the reader opens
    // it). When it is, outValid says whether its data are whole (a deflate
    // stream that ends, the size and CRC it states) and outBytes holds them.
    bool Read(bool& outValid, QByteArray& outBytes)
    {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(fHandle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
            (info.flag & 1u) != 0 || (info.compression_method != 0 && info.compression_method != Z_DEFLATED) ||
            info.compressed_size == 0xFFFFFFFFu || info.uncompressed_size == 0xFFFFFFFFu ||
            info.uncompressed_size > cLargestCompared)
            return false;
        {
            Orlavex::ZipEntryReader reader(fHandle, fFile);
            if (reader.Open(nullptr) != UNZ_OK)
                return false;
        }
        outValid = false;
        QByteArray raw;
        if (!ReadRaw(raw))
            return true;  // the archive ends before the entry's data
        if (info.compression_method == 0) {
            outBytes = raw;
        } else if (!raw.isEmpty() && !Inflate(raw, info.uncompressed_size, outBytes)) {
            return true;
        }
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(outBytes.constData()), static_cast<uInt>(outBytes.size())));
        outValid = static_cast<ZPOS64_T>(outBytes.size()) == info.uncompressed_size && crc == info.crc;
        return true;
    }

    // The current entry read through the entry reader in pieces of inPiece
    // bytes: true with its bytes when it reads to its end and passes the
    // reader's checks.
    bool ReadInPieces(unsigned inPiece, QByteArray& outBytes)
    {
        Orlavex::ZipEntryReader reader(fHandle, fFile);
        if (reader.Open(nullptr) != UNZ_OK)
            return false;
        QByteArray piece(static_cast<int>(inPiece), '\0');
        int got = 0;
        while ((got = reader.Read(piece.data(), inPiece)) > 0) {
            outBytes.append(piece.constData(), got);
            if (static_cast<ZPOS64_T>(outBytes.size()) > cLargestCompared)
                return false;
        }
        return got == 0 && reader.Close() == UNZ_OK;
    }

private:
    // The entry's compressed bytes, as the zip library's raw mode gives them.
    bool ReadRaw(QByteArray& outRaw)
    {
        int method = 0;
        int level = 0;
        if (unzOpenCurrentFile2(fHandle, &method, &level, 1) != UNZ_OK)
            return false;
        char chunk[4096];
        int got = 0;
        while ((got = unzReadCurrentFile(fHandle, chunk, sizeof chunk)) > 0)
            outRaw.append(chunk, got);
        unzCloseCurrentFile(fHandle);
        return got == 0;
    }

    // All of the raw deflate data in one inflate call into room for one byte
    // more than the entry states: true when the stream ends there.
    static bool Inflate(const QByteArray& inRaw, ZPOS64_T inStated, QByteArray& outBytes)
    {
        z_stream stream = {};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return false;
        outBytes.resize(static_cast<int>(inStated) + 1);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(inRaw.constData()));
        stream.avail_in = static_cast<uInt>(inRaw.size());
        stream.next_out = reinterpret_cast<Bytef*>(outBytes.data());
        stream.avail_out = static_cast<uInt>(outBytes.size());
        const int status = inflate(&stream, Z_FINISH);
        outBytes.resize(static_cast<int>(stream.total_out));
        inflateEnd(&stream);
        return status == Z_STREAM_END;
    }

    Orlavex::ZipArchiveFile fFile;
    unzFile fHandle = nullptr;
};

QByteArray FileBytes(const QString& inPath)
{
    QFile file(inPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    using FuzzSupport::Require;
    FuzzFramework::Start();
    namespace fs = std::filesystem;
    const fs::path work = fs::path(GTestSupport::PrivateRootFolder()) / "drive_c" / "zipfuzz";
    const fs::path destination = work / "out";
    std::error_code ignored;
    fs::remove_all(work, ignored);
    fs::create_directories(destination);
    const std::string archivePath = FuzzFramework::WriteInput("zipfuzz/input.zip", inData, inSize);
    const QString destinationPath = QString::fromStdString(destination.string());

    const Orlavex::ZipArchive archive(QString::fromStdString(archivePath));
    LibraryArchive library(QString::fromStdString(archivePath));
    archive.GetFileList();
    for (const QString& password : {QString(), QString("secret")}) {
        for (archive.StartIterate(); !archive.AtEnd(); archive.Next()) {
            const QString name = archive.GetCurrentFileName();
            const QByteArray bytes = archive.ExtractCurrentToMemory(password);
            // A file written is the bytes read into memory (a file is written
            // afresh; a name that would leave the destination is refused).
            const QString target = destinationPath + "/" + QString(name).replace('\\', '/');
            if (archive.ExtractCurrentFile(destinationPath, password, 0) && QFileInfo(target).isFile())
                Require(FileBytes(target) == bytes);
            // The second path: an entry it reads whole is read, with its
            // bytes, whatever the pieces it is read in (those of the memory
            // extraction, the extraction to a folder and the static
            // extraction, and small ones); one it does not read whole is not.
            bool valid = false;
            QByteArray expected;
            if (password.isEmpty() && library.GoTo(archive.GetCurrentIndex()) && library.Read(valid, expected)) {
                Require(valid ? bytes == expected : bytes.isEmpty());
                for (const unsigned piece : {65536u, 16384u, 4096u, 7u}) {
                    QByteArray pieces;
                    Require(library.ReadInPieces(piece, pieces) == valid && (!valid || pieces == expected));
                }
            }
        }
    }
    archive.ExtractToMemory(QRegExp(".*"), QString());
    // The work folder holds the archive and the destination only.
    int32_t entries = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(work)) {
        (void)entry;
        ++entries;
    }
    FuzzSupport::Require(entries == 2);
    return 0;
}
