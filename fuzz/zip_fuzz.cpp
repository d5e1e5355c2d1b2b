// Zip archives: any file reads without harm, entry by entry, into memory and
// into a folder, with and without a password; nothing lands outside the
// destination folder.
#include <QByteArray>
#include <QRegExp>
#include <QString>
#include <QStringList>

#include <filesystem>

#include "fuzz/FuzzFramework.h"
#include "fuzz/FuzzSupport.h"
#include "qtbridge/zip/ZipArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    FuzzFramework::Start();
    namespace fs = std::filesystem;
    const fs::path work = fs::path(GTestSupport::PrivateRootFolder()) / "drive_c" / "zipfuzz";
    const fs::path destination = work / "out";
    std::error_code ignored;
    fs::remove_all(work, ignored);
    fs::create_directories(destination);
    const std::string archivePath = FuzzFramework::WriteInput("zipfuzz/input.zip", inData, inSize);

    const Orlavex::ZipArchive archive(QString::fromStdString(archivePath));
    archive.GetFileList();
    for (const QString& password : {QString(), QString("secret")}) {
        for (archive.StartIterate(); !archive.AtEnd(); archive.Next()) {
            archive.GetCurrentFileName();
            archive.ExtractCurrentToMemory(password);
            archive.ExtractCurrentFile(QString::fromStdString(destination.string()), password, 0);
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
