#include "tools/printerprocessor/PPPackageWriter.h"

#include <QByteArray>

#include <minizip/zip.h>
#include <zlib.h>

#include "core/GException.h"
#include "core/GExceptionLocation.h"
#include "core/GMessageIDs.h"
#include "io/GPrefMemoryModule.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32SystemException.h"
#include "plugin/printerlink/RelvoxSupport.h"
#include "qtbridge/zip/ZipEntryWriter.h"
#include "qtbridge/zip/ZipWin32FileFunctions.h"

namespace PPPackageWriterLocal {

// The archive path as the zip library's wide file functions take it: UTF-16
// units and a zero unit.
QByteArray WidePath(const GPathName& inPath)
{
    const GBuffer units = inPath.GetNativePathString().GetBuffer(GUnicodeEncoding::GetInstance());
    QByteArray path(reinterpret_cast<const char*>(units.GetRawData()), units.GetLength());
    path.append('\0').append('\0');
    return path;
}

// A package that could not be written: nothing of it stays (neither the
// archive as far as it came, nor its folder when made for it), and the
// failure is told under the archive's path with the system's reason (a
// full disk, a write-protected medium, ...), or as a write that failed
// where the system gave none.
[[noreturn]] void ThrowWriteFailure(const GPathName& inArchive, bool inMadeFolder, uint32_t inError)
{
    GFileSystem::TryToRemoveFile(inArchive);
    if (inMadeFolder) {
        try {
            GFileSystem::RemoveFolderOnly(inArchive.GetBranch());
        } catch (const GException&) {
            // Left as an empty folder: the failure told is the write's.
        }
    }
    PWin32SystemException::ThrowIfOutOfMemory(inError);
    GExceptionLocation location(inArchive);
    if (inError != 0)
        throw PWin32SystemException(static_cast<int32_t>(inError));
    throw GSimpleException(GMessageIDs::cCouldNotWriteData);
}

}  // namespace PPPackageWriterLocal

void PPPackageWriter::Write(const GPathName& inArchive, const GTable<Entry>& inEntries, const GString& inPassword)
{
    const GPathName folder = inArchive.GetBranch();
    const bool madeFolder = !GFileSystem::TryFolderExists(folder);
    if (madeFolder)
        GFileSystem::CreateFolder(folder);
    Orlavex::ZipArchiveFile file;
    zlib_filefunc64_def functions;
    fill_win32_filefunc64W(&functions, &file);
    const QByteArray path = PPPackageWriterLocal::WidePath(inArchive);
    zipFile archive = zipOpen2_64(path.constData(), APPEND_STATUS_CREATE, nullptr, &functions);
    bool written = archive != nullptr;
    const GBuffer passwordBytes = inPassword.GetBuffer(GUnicodeEncoding::GetInstance());
    QByteArray password;
    for (int32_t i = 0; i + 1 < passwordBytes.GetLength(); i += 2)
        password.append(static_cast<char>(passwordBytes[i]));  // Latin-1, as the reader takes it
    for (int32_t i = 0; i < inEntries.GetCount() && written; ++i) {
        const Entry& entry = inEntries[i];
        Orlavex::ZipNewEntry header;
        header.fName = QByteArray(reinterpret_cast<const char*>(entry.fName.GetRawData()), entry.fName.GetLength());
        header.fInfo.tmz_date.tm_year = 2026;
        header.fInfo.tmz_date.tm_mon = 0;
        header.fInfo.tmz_date.tm_mday = 1;
        header.fPassword = &password;
        header.fCrcForCrypting = static_cast<uint32_t>(
            crc32(0, entry.fData.GetRawData(), static_cast<uInt>(entry.fData.GetLength())));
        Orlavex::ZipEntryWriter writer(archive);
        written = writer.Open(header) == ZIP_OK
                  && writer.Write(entry.fData.GetRawData(), static_cast<unsigned>(entry.fData.GetLength())) == ZIP_OK
                  && writer.Close() == ZIP_OK;
    }
    if (archive)
        written = zipClose(archive, nullptr) == ZIP_OK && written;
    if (!written)
        PPPackageWriterLocal::ThrowWriteFailure(inArchive, madeFolder, file.GetError());
}

void PPPackageWriter::WriteRelvoxPackage(const GPathName& inArchive, const GString& inRelvoxName)
{
    WriteRelvoxPackage(inArchive, inRelvoxName, GTable<GString>());
}

void PPPackageWriter::WriteRelvoxPackage(const GPathName& inArchive, const GString& inRelvoxName,
                                         const GTable<GString>& inAdjustments)
{
    GTable<Entry> entries;
    Entry jobOptions;
    jobOptions.fName = "PrinterFiles/Relvox.joboptions";
    jobOptions.fData = "<< /Name (";
    jobOptions.fData += GetSafeFileName(inRelvoxName).GetBuffer(GUTF8Encoding::GetInstance());
    jobOptions.fData += ") /PDFVersion 1.6 >>\r\n";
    entries.Append(jobOptions);

    GPrefMemoryModule project;
    project.Set(GBuffer("PluginSettings"), GBuffer("UserSettings"), GString("true"));
    for (int32_t i = 0; i < inAdjustments.GetCount(); ++i) {
        const GString& adjustment = inAdjustments[i];
        const int32_t equals = adjustment.FindFirst('=');
        if (equals <= 0)
            continue;
        project.Set(GBuffer("PluginSettings"), adjustment.GetSubstring(0, equals).GetBuffer(GUTF8Encoding::GetInstance()),
                    adjustment.GetSubstring(equals + 1, adjustment.GetLength() - equals - 1));
    }
    GString text;
    project.GetPrefsData(text);  // UTF-16, beginning with U+FEFF
    Entry prefs;
    prefs.fName = "Project/Project.prefs";
    prefs.fData = text.GetBuffer(GUnicodeEncoding::GetInstance());
    entries.Append(prefs);
    Write(inArchive, entries, GetRelvoxPackagePassword());
}
