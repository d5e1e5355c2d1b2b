// Extraction of a 50 MB package (2000 small files and one large file) by
// the zip layer, beside Info-ZIP unzip and Python's zipfile extracting the
// same archive, and raw zlib inflate of the same compressed bytes as the
// limit. The archives are made at start by Info-ZIP zip (plain and
// encrypted) in a temporary folder. The pairs compared:
//   BM_ReaderToMemory           / BM_RawInflateToMemory
//   BM_HelperToFiles            / BM_InfoZipUnzipToFiles
//   BM_ReaderToMemoryEncrypted  / BM_ReaderToMemory
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>
#include <vector>

#include <minizip/unzip.h>
#include <zlib.h>

#include "qtbridge/zip/ZipArchive.h"
#include "qtbridge/zip/ZipHelper.h"

namespace {

const int cSmallFiles = 2000;
const int cSmallSize = 10 * 1024;
const int cLargeSize = 30 * 1024 * 1024;

// Text-like content that compresses to about a third, as documents do.
QByteArray Content(int inSize, uint32_t inSeed)
{
    static const char* const words[] = {"page ", "bleed ", "marks ", "0.125 ", "colour ", "PDF/X-4 ",
                                        "\r\n", "trim ", "Relvox ", "printer ", "1200 ", "job "};
    QByteArray bytes;
    bytes.reserve(inSize);
    uint32_t state = inSeed;
    while (bytes.size() < inSize) {
        state = state * 1103515245u + 12345u;
        bytes.append(words[(state >> 16) % 12]);
        if ((state & 0xF) == 0)
            bytes.append(static_cast<char>('A' + (state >> 8) % 26));
    }
    bytes.truncate(inSize);
    return bytes;
}

struct Package {
    QTemporaryDir fFolder;
    QString fPlain;
    QString fEncrypted;
    int64_t fBytes = 0;
    std::vector<QByteArray> fCompressed;  // the raw deflate data of every entry
    std::vector<uLong> fSizes;

    Package()
    {
        const QString source = fFolder.path() + "/source";
        QDir().mkpath(source + "/small");
        for (int i = 0; i < cSmallFiles; ++i)
            Write(source + QString("/small/file%1.txt").arg(i), Content(cSmallSize, i));
        Write(source + "/large.bin", Content(cLargeSize, 77));
        fPlain = fFolder.path() + "/plain.zip";
        fEncrypted = fFolder.path() + "/encrypted.zip";
        const std::string cd = "cd '" + source.toStdString() + "' && ";
        std::system((cd + "zip -qr '" + fPlain.toStdString() + "' .").c_str());
        std::system((cd + "zip -qr -P secret '" + fEncrypted.toStdString() + "' .").c_str());
        LoadCompressed();
    }

    void Write(const QString& inPath, const QByteArray& inBytes)
    {
        QFile file(inPath);
        file.open(QIODevice::WriteOnly);
        file.write(inBytes);
        fBytes += inBytes.size();
    }

    void LoadCompressed()
    {
        unzFile archive = unzOpen64(fPlain.toLocal8Bit().constData());
        for (int status = unzGoToFirstFile(archive); status == UNZ_OK; status = unzGoToNextFile(archive)) {
            unz_file_info info;
            unzGetCurrentFileInfo(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0);
            int method = 0;
            int level = 0;
            if (info.compression_method != Z_DEFLATED || unzOpenCurrentFile2(archive, &method, &level, 1) != UNZ_OK)
                continue;
            QByteArray data(static_cast<int>(info.compressed_size), '\0');
            unzReadCurrentFile(archive, data.data(), static_cast<unsigned>(data.size()));
            unzCloseCurrentFile(archive);
            fCompressed.push_back(data);
            fSizes.push_back(info.uncompressed_size);
        }
        unzClose(archive);
    }
};

Package& ThePackage()
{
    static Package* package = new Package;
    return *package;
}

QString FreshDestination()
{
    const QString destination = ThePackage().fFolder.path() + "/out";
    QDir(destination).removeRecursively();
    QDir().mkpath(destination);
    return destination;
}

void Report(benchmark::State& ioState)
{
    ioState.SetBytesProcessed(ioState.iterations() * ThePackage().fBytes);
}

void ExtractWithReader(benchmark::State& ioState, const QString& inArchive, const QString& inPassword)
{
    for (auto _ : ioState) {
        ioState.PauseTiming();
        const QString destination = FreshDestination();
        ioState.ResumeTiming();
        Orlavex::ZipArchive archive(inArchive);
        for (archive.StartIterate(); !archive.AtEnd(); archive.Next())
            if (!archive.ExtractCurrentFile(destination, inPassword, 0))
                ioState.SkipWithError("extraction failed");
    }
    Report(ioState);
}

void BM_ReaderToFiles(benchmark::State& ioState)
{
    ExtractWithReader(ioState, ThePackage().fPlain, QString());
}
BENCHMARK(BM_ReaderToFiles)->Unit(benchmark::kMillisecond);

void BM_ReaderToFilesEncrypted(benchmark::State& ioState)
{
    ExtractWithReader(ioState, ThePackage().fEncrypted, "secret");
}
BENCHMARK(BM_ReaderToFilesEncrypted)->Unit(benchmark::kMillisecond);

void BM_HelperToFiles(benchmark::State& ioState)
{
    for (auto _ : ioState) {
        ioState.PauseTiming();
        const QString destination = FreshDestination();
        ioState.ResumeTiming();
        if (!ZipHelper::extractFiles(ThePackage().fPlain, destination, false, QString(), false, 0))
            ioState.SkipWithError("extraction failed");
    }
    Report(ioState);
}
BENCHMARK(BM_HelperToFiles)->Unit(benchmark::kMillisecond);

void RunTool(benchmark::State& ioState, const std::string& inCommand)
{
    for (auto _ : ioState) {
        ioState.PauseTiming();
        const std::string destination = FreshDestination().toStdString();
        ioState.ResumeTiming();
        const std::string command = inCommand + " '" + destination + "'";
        if (std::system(command.c_str()) != 0)
            ioState.SkipWithError("tool failed");
    }
    Report(ioState);
}

void BM_InfoZipUnzipToFiles(benchmark::State& ioState)
{
    RunTool(ioState, "unzip -qq -o '" + ThePackage().fPlain.toStdString() + "' -d");
}
BENCHMARK(BM_InfoZipUnzipToFiles)->Unit(benchmark::kMillisecond);

void BM_PythonZipfileToFiles(benchmark::State& ioState)
{
    RunTool(ioState, "python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' '" +
                         ThePackage().fPlain.toStdString() + "'");
}
BENCHMARK(BM_PythonZipfileToFiles)->Unit(benchmark::kMillisecond);

void ReaderToMemory(benchmark::State& ioState, const QString& inArchive, const QString& inPassword)
{
    for (auto _ : ioState) {
        Orlavex::ZipArchive archive(inArchive);
        int64_t total = 0;
        for (archive.StartIterate(); !archive.AtEnd(); archive.Next())
            total += archive.ExtractCurrentToMemory(inPassword).size();
        if (total != ThePackage().fBytes)
            ioState.SkipWithError("wrong size");
    }
    Report(ioState);
}

void BM_ReaderToMemory(benchmark::State& ioState)
{
    ReaderToMemory(ioState, ThePackage().fPlain, QString());
}
BENCHMARK(BM_ReaderToMemory)->Unit(benchmark::kMillisecond);

void BM_ReaderToMemoryEncrypted(benchmark::State& ioState)
{
    ReaderToMemory(ioState, ThePackage().fEncrypted, "secret");
}
BENCHMARK(BM_ReaderToMemoryEncrypted)->Unit(benchmark::kMillisecond);

// The limit: zlib inflating the same compressed bytes, already in memory,
// into one new array per entry of the size the entry states.
void BM_RawInflateToMemory(benchmark::State& ioState)
{
    const Package& package = ThePackage();
    for (auto _ : ioState) {
        for (size_t i = 0; i < package.fCompressed.size(); ++i) {
            QByteArray output(static_cast<int>(package.fSizes[i]), Qt::Uninitialized);
            z_stream stream = {};
            inflateInit2(&stream, -MAX_WBITS);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(package.fCompressed[i].constData()));
            stream.avail_in = static_cast<uInt>(package.fCompressed[i].size());
            stream.next_out = reinterpret_cast<Bytef*>(output.data());
            stream.avail_out = static_cast<uInt>(output.size());
            if (inflate(&stream, Z_FINISH) != Z_STREAM_END)
                ioState.SkipWithError("inflate failed");
            inflateEnd(&stream);
            benchmark::DoNotOptimize(output.data());
        }
    }
    Report(ioState);
}
BENCHMARK(BM_RawInflateToMemory)->Unit(benchmark::kMillisecond);

}  // namespace
