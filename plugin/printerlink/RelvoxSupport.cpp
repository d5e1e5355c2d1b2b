#include "plugin/printerlink/RelvoxSupport.h"

#include <QByteArray>
#include <QString>

#include <algorithm>

#include "core/GBufferSupport.h"
#include "core/GException.h"
#include "core/GStringSupport.h"
#include "io/GFileOutStream.h"
#include "io/GLngException.h"
#include "io/GStringPoolSupport.h"
#include "io/GPrefMemoryModule.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "platform/win32/PSystem.h"
#include "platform/win32/PWin32SystemException.h"
#include "plugin/printerlink/GPPRegistry.h"
#include "qtbridge/GQStringSupport.h"
#include "qtbridge/zip/ZipArchive.h"

namespace RelvoxSupportLocal {

enum { cTemporaryFolderID = -2 };

const char* const cSettingsMarker = "PrinterFiles/";
const char* const cProjectPrefs = "Project/Project.prefs";

// The refusals of a package that would unpack to too much.
enum { cEntryTooLarge = 30050101, cPackageTooLarge = 30050102 };
const GStringPoolDataStruct cRefusalTexts[] = {
    {cEntryTooLarge, "The Relvox package %1 is refused: its entry %2 unpacks to more than %3 MB."},
    {cPackageTooLarge, "The Relvox package %1 is refused: its entries unpack to more than %2 MB together."},
};

GString sPasswordSetting;  // scrambled; empty: the build's default
GUniqueNameClaim* sRecorder = nullptr;

// Finds the actor of a non-empty name in a registry opened for this call.
bool Find(const GString& inName, GPPActorInfo& outInfo)
{
    if (inName.IsEmpty())
        return false;
    GPPRegistry registry(GPPRegistry::cReadFailureThrown);
    return registry.GetActorInfo(inName, outInfo);
}

// A new unique folder in the temporary folder, claimed by the recorder
// before it is made: a host that ends at any moment leaves it recorded or
// not made.
GPathName MakeExtractionFolder()
{
    GPathName folder;
    GFileSystem::CreateUniqueFolder(GFileSystem::GetSpecialPath(cTemporaryFolderID) / GPathName("XXXXX"), folder,
                                    sRecorder);
    return folder;
}

// Throws the refusal of the package. Its texts are registered here, as
// defaults that string files of the language keep precedence over.
[[noreturn]] void Refuse(int32_t inMessageID, const GPathName& inPackage, const QString* inEntry, int64_t inLimit)
{
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", cRefusalTexts,
                                          int32_t(sizeof(cRefusalTexts) / sizeof(cRefusalTexts[0])), false);
    GLngString message(inMessageID);
    message.AddString(inPackage.GetNativePathString());
    if (inEntry)
        message.AddString(GQStringSupport::FromQStringUnits(*inEntry));
    message.AddInt32(static_cast<int32_t>(inLimit >> 20));
    throw GLngException(message);
}

// Starts the walk over the package's entries; false when it cannot be read
// or has none. Memory that ran out while the package's file was opened is
// no fault of the package: the framework's out-of-memory failure. A package
// whose entries state more bytes together than a package may unpack to is
// refused before any entry is read.
bool OpenPackage(const Orlavex::ZipArchive& inArchive, const GPathName& inPackage)
{
    if (inArchive.StartIterate() <= 0) {
        PWin32SystemException::ThrowIfOutOfMemory(inArchive.GetFileOpenError());
        return false;
    }
    int64_t total = 0;
    for (; !inArchive.AtEnd(); inArchive.Next()) {
        const int64_t size = std::max<int64_t>(inArchive.GetCurrentUncompressedSize(), 0);
        if (size > cRelvoxPackageLimit - total)
            Refuse(cPackageTooLarge, inPackage, nullptr, cRelvoxPackageLimit);
        total += size;
    }
    return inArchive.StartIterate() > 0;
}

// The current entry's bytes, read within the bound of one entry: an entry
// that states or inflates to more refuses the package, and is never held
// whole. Empty when it cannot be read.
QByteArray ReadEntry(const Orlavex::ZipArchive& inArchive, const GPathName& inPackage, const QString& inPassword)
{
    bool tooLarge = false;
    QByteArray bytes = inArchive.ExtractCurrentToMemory(inPassword, cRelvoxEntryLimit, &tooLarge);
    if (tooLarge) {
        const QString name = inArchive.GetCurrentFileName();
        Refuse(cEntryTooLarge, inPackage, &name, cRelvoxEntryLimit);
    }
    return bytes;
}

// Whether the entry name stays below the folder it is extracted to: not
// empty, not absolute, no drive, no ".." component.
bool IsContainedName(const QString& inName)
{
    if (inName.isEmpty() || inName.startsWith('/') || inName.startsWith('\\') || inName.contains(':'))
        return false;
    const QStringList parts = QString(inName).replace('\\', '/').split('/');
    for (const QString& part : parts) {
        if (part == QStringLiteral(".."))
            return false;
    }
    return !inName.endsWith('/');
}

// Extracts the archive's current entry below the folder, with its own
// folders (a backslash separates folders as a slash does); false when its
// name leaves the folder or it cannot be read.
bool ExtractCurrent(const Orlavex::ZipArchive& inArchive, const GPathName& inPackage, const GPathName& inFolder,
                    const QString& inPassword, GPathName& outPath)
{
    const QString name = inArchive.GetCurrentFileName().replace('\\', '/');
    if (!IsContainedName(name))
        return false;  // refused: it would be written outside the folder
    const QByteArray bytes = ReadEntry(inArchive, inPackage, inPassword);
    if (bytes.isEmpty())
        return false;
    GPathName target = inFolder / GPathName(GQStringSupport::FromQStringUnits(name));
    if (!target.StartsWith(inFolder) || target == inFolder)
        return false;
    if (!GFileSystem::TryFolderExists(target.GetBranch()))
        GFileSystem::CreateFolder(target.GetBranch());  // with the folders above it
    GFileOutStream out(target, true);
    out.Write(GBuffer(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size()));
    out.Flush();
    outPath = target;
    return true;
}

// The project preferences' bytes into the settings module; false when they
// are no preference text.
bool ReadProjectPrefs(const QByteArray& inBytes, GPrefModule& ioSettings)
{
    GBuffer bytes(reinterpret_cast<const unsigned char*>(inBytes.constData()), inBytes.size());
    GBufferSupport::SwapLittleEndian(bytes);
    GString text;
    if (!GStringSupport::AssignEncoding(bytes, text))
        return false;
    try {
        GPrefMemoryModule module(text);
        module.FlushPrefs();
        ioSettings.UpdateWith(module);
        return true;
    } catch (const GException&) {
        return false;  // a damaged package: its defaults are not used
    }
}

// A package being extracted: its new extraction folder, the password and
// the archive, opened as OpenPackage opens it (fOpened false when it cannot
// be read or has no entry). The walk over the entries moves fArchive.
struct PackageExtraction {
    explicit PackageExtraction(const GPathName& inPackage)
        : fPackage(inPackage),
          fFolder(MakeExtractionFolder()),
          fPassword(GQStringSupport::ToQStringUnits(GetRelvoxPackagePassword())),
          fArchive(GQStringSupport::ToQStringUnits(inPackage.GetNativePathString())),
          fOpened(OpenPackage(fArchive, inPackage))
    {
    }

    // ReadEntry of the current entry.
    QByteArray ReadCurrent() const { return ReadEntry(fArchive, fPackage, fPassword); }
    // ExtractCurrent of the current entry into the extraction folder.
    bool ExtractCurrentTo(GPathName& outPath) const
    {
        return ExtractCurrent(fArchive, fPackage, fFolder, fPassword, outPath);
    }

    const GPathName fPackage;
    const GPathName fFolder;
    const QString fPassword;
    const Orlavex::ZipArchive fArchive;
    const bool fOpened;
};

}  // namespace RelvoxSupportLocal

bool ListRelvoxes(GTable<GString>& outNames)
{
    outNames.RemoveAll();
    GPPRegistry registry(GPPRegistry::cReadFailureThrown);
    GTable<GString> names;
    GTable<GPPActorInfo> infos;
    registry.GetActors(names, infos);
    for (int32_t i = 0; i < names.GetCount(); ++i) {
        if (infos[i].fIsPlugin)
            outNames.Append(names[i]);
    }
    return !outNames.IsEmpty();
}

bool ListRelvoxEntries(GTable<GRelvoxListEntry>& outEntries)
{
    outEntries.RemoveAll();
    GPPRegistry registry(GPPRegistry::cReadFailureThrown);
    GTable<GString> names;
    GTable<GPPActorInfo> infos;
    registry.GetActors(names, infos);
    for (int32_t i = 0; i < names.GetCount(); ++i) {
        const GPPActorInfo& info = infos[i];
        if (!info.fIsPlugin)
            continue;
        GRelvoxListEntry entry;
        entry.fName = names[i];
        // An empty name finds nothing, as in the functions that take one.
        if (!names[i].IsEmpty()) {
            entry.fHasDisplayName = true;
            entry.fDisplayName = info.fPDFSettings.IsEmpty() ? names[i] : info.fPDFSettings;
            entry.fHasCacheID = GPPRegistry::GetCacheID(info, entry.fCacheID);
        }
        outEntries.Append(entry);
    }
    return !outEntries.IsEmpty();
}

bool GetRelvoxDisplayName(const GString& inName, GString& outDisplayName)
{
    GPPActorInfo info;
    if (!RelvoxSupportLocal::Find(inName, info))
        return false;
    outDisplayName = info.fPDFSettings.IsEmpty() ? inName : info.fPDFSettings;
    return true;
}

bool GetRelvoxCacheID(const GString& inName, GString& outCacheID)
{
    GPPActorInfo info;
    if (!RelvoxSupportLocal::Find(inName, info))
        return false;
    return GPPRegistry::GetCacheID(info, outCacheID);
}

bool RemoveRelvox(const GString& inName)
{
    if (inName.IsEmpty())
        return false;
    GPPRegistry registry(GPPRegistry::cReadFailureThrown);
    GPPActorInfo info;
    if (!registry.GetActorInfo(inName, info))
        return false;
    info.fIsPlugin = false;
    return registry.UpdateActor(inName, info);
}

void GetOutputBaseFolder(GPathName& outPath)
{
    GString logonName;
    PSystem::GetLogonName(logonName);
    outPath = GFileSystem::GetSpecialPath(RelvoxSupportLocal::cTemporaryFolderID)
              / GPathName(GetSafeFileName(logonName));
}

void GetRelvoxOutputFolder(const GString& inName, GPathName& outPath)
{
    GetOutputBaseFolder(outPath);
    outPath /= GPathName(GetSafeFileName(inName));
}

bool CheckRelvoxPDFSettings(const GString& inName, GPathName& outPath)
{
    GPPActorInfo info;
    if (!RelvoxSupportLocal::Find(inName, info))
        return false;
    return ExtractPDFSettingsFile(info.fContextFilePath, outPath);
}

bool LoadRelvoxPackage(const GString& inName, GPathName& outJobOptionsPath, GPrefModule& ioSettings,
                       int32_t& outCacheNumber)
{
    outCacheNumber = 0;
    GPPActorInfo info;
    if (!RelvoxSupportLocal::Find(inName, info))
        return false;
    const bool result = ExtractRelvoxPackage(info.fContextFilePath, outJobOptionsPath, ioSettings);
    outCacheNumber = GPPRegistry::GetCacheNumber(info.fApplicationPath);
    return result;
}

bool ExtractPDFSettingsFile(const GPathName& inPackage, GPathName& outPath)
{
    using namespace RelvoxSupportLocal;
    PackageExtraction extraction(inPackage);
    if (!extraction.fOpened)
        return false;
    for (; !extraction.fArchive.AtEnd(); extraction.fArchive.Next()) {
        if (extraction.fArchive.GetCurrentFileName().contains(QLatin1String(cSettingsMarker))
            && extraction.ExtractCurrentTo(outPath))
            return true;
    }
    return false;
}

bool ExtractRelvoxPackage(const GPathName& inPackage, GPathName& outJobOptionsPath, GPrefModule& ioSettings)
{
    using namespace RelvoxSupportLocal;
    PackageExtraction extraction(inPackage);
    if (!extraction.fOpened)
        return false;
    bool extracted = false;
    bool read = false;
    for (; !extraction.fArchive.AtEnd() && !(extracted && read); extraction.fArchive.Next()) {
        const QString name = extraction.fArchive.GetCurrentFileName();
        if (name == QLatin1String(cProjectPrefs)) {
            if (!read) {
                const QByteArray bytes = extraction.ReadCurrent();
                read = !bytes.isEmpty() && ReadProjectPrefs(bytes, ioSettings);
            }
        } else if (!extracted && name.contains(QLatin1String(cSettingsMarker))) {
            extracted = extraction.ExtractCurrentTo(outJobOptionsPath);
        }
    }
    return extracted && read;
}

GString GetSafeFileName(const GString& inName)
{
    GString name = inName;
    GPathName::CreateValidFileName(name, -1, '_');
    // Control characters cannot stand in a file name either.
    for (int32_t i = 0; i < name.GetLength(); ++i) {
        if (name[i] < 0x20)
            name.SetChar(i, '_');
    }
    int32_t start = 0;
    int32_t end = name.GetLength();
    while (start < end && (name[start] == ' ' || name[start] == '.'))
        ++start;
    while (end > start && (name[end - 1] == ' ' || name[end - 1] == '.'))
        --end;
    name = name.GetSubstring(start, end - start);
    // Device names are reserved with any extension.
    GString stem = name;
    const int32_t dot = stem.FindFirst('.');
    if (dot >= 0)
        stem = stem.GetSubstring(0, dot);
    while (stem.GetLength() > 0 && stem[stem.GetLength() - 1] == ' ')
        stem = stem.GetSubstring(0, stem.GetLength() - 1);  // "CON .txt" names the device too
    stem.ToUpper();
    static const char* const cReserved[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                            "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                            "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    bool reserved = name.IsEmpty();
    for (const char* device : cReserved)
        reserved = reserved || stem == GString(device);
    if (reserved)
        name.Insert(0, GString("_"));
    return name;
}

GString GetRelvoxPackagePassword()
{
    const GString scrambled = RelvoxSupportLocal::sPasswordSetting.IsEmpty()
                                  ? GString(G_RELVOX_PACKAGE_PASSWORD_SCRAMBLED)
                                  : RelvoxSupportLocal::sPasswordSetting;
    return GStringSupport::DeScramble(scrambled);
}

void SetRelvoxPackagePasswordSetting(const GString& inScrambled)
{
    RelvoxSupportLocal::sPasswordSetting = inScrambled;
}

void SetRelvoxExtractionRecorder(GUniqueNameClaim* inRecorder)
{
    RelvoxSupportLocal::sRecorder = inRecorder;
}
