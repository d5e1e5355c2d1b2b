// The contents of a fresh registry: the keys every Windows system has and
// the values the system reads (the Windows version, the processors, file-type
// descriptions), made from the layer's settings when a hive's file is first
// created or made anew in place of one not to be trusted, which is moved
// aside (or, for a caller who may not write the machine's hive, when it has
// none it may read). Tests change them through the registry functions.
#include <string>

#include "RegistryHive.h"
#include "SystemHost.h"
#include "SystemTime.h"
#include "shim/Win32Shim.h"

namespace Win32Shim {
namespace Registry {

// File-local: the layer's sources are compiled together.
namespace SeedValues {

// Fills an empty registry tree with its starting keys and values. A Builder takes
// backslash-separated paths, makes the keys along them that are missing and appends values in the
// registry's raw byte form: UTF-16 text with a terminator, or a four-byte number. SeedMachine
// derives the machine's values from the settings and the host's processor data; SeedUser makes
// just a key path for the configured user. Both work directly on the caller's tree, so they belong
// on a fresh one: values are appended without a look for an earlier one of that name.
std::vector<BYTE> Text(const std::string& inText)
{
    const std::u16string text = ToUtf16(inText);
    std::vector<BYTE> data;
    for (char16_t unit : text) {
        // Low byte first, as UTF-16LE wants: 'A' (0x0041) becomes 41 00.
        data.push_back(static_cast<BYTE>(unit & 0xFF));
        data.push_back(static_cast<BYTE>(unit >> 8));
    }
    // The terminator is one UTF-16 unit, hence two zero bytes; an empty text is stored as these
    // two bytes alone.
    data.push_back(0);
    data.push_back(0);
    return data;
}

// The four bytes of a number, lowest first whatever the host's byte order: 10 gives 0A 00 00 00.
std::vector<BYTE> Number(uint32_t inValue)
{
    return {static_cast<BYTE>(inValue), static_cast<BYTE>(inValue >> 8), static_cast<BYTE>(inValue >> 16),
            static_cast<BYTE>(inValue >> 24)};
}

// Writes keys and values into a tree it refers to but doesn't own, so the tree must outlive it.
// The time is read once, in the constructor, so keys made by one Builder carry the same time.
class Builder {
public:
    Builder(Tree& ioTree) : fTree(ioTree), fTime(SystemTime::Now()) {}

    // The key at a backslash-separated path below the top key, made as needed.
    Key& At(const std::string& inPath)
    {
        Key* key = &fTree.Top();
        size_t from = 0;
        // Takes one path component per turn and ends at the break, after the last one. For
        // "USER\\.DEFAULT\\Software" the components start at 0, 5 and 14.
        while (from <= inPath.size()) {
            const size_t separator = inPath.find('\\', from);
            const std::u16string name =
                ToUtf16(inPath.substr(from, separator == std::string::npos ? std::string::npos : separator - from));
            // Looks before adding, so that paths with a common beginning share their keys instead
            // of growing a second key of the same name.
            Key* sub = key->FindSubKey(name);
            key = sub ? sub : &fTree.AddSubKey(*key, name, fTime);
            if (separator == std::string::npos)
                break;
            from = separator + 1;
        }
        return *key;
    }

    // Appends the value without searching for the name, so a caller must set a name just once per
    // key; a second call would leave two entries. An empty name stands for the key's default
    // value.
    void Set(const std::string& inPath, const std::string& inName, DWORD inType, const std::vector<BYTE>& inData)
    {
        Key& key = At(inPath);
        key.Values.push_back({ToUtf16(inName), inType, inData});
    }

    void SetText(const std::string& inPath, const std::string& inName, const std::string& inText)
    {
        Set(inPath, inName, 1, Text(inText));  // REG_SZ
    }

    void SetNumber(const std::string& inPath, const std::string& inName, uint32_t inValue)
    {
        Set(inPath, inName, 4, Number(inValue));  // REG_DWORD
    }

private:
    Tree& fTree;
    uint64_t fTime;
};

// Picks the name by version, newest first. The order matters: the bare test for major 6 catches
// what the tests for 6.3, 6.2 and 6.1 let through, such as 6.0, and the last return takes whatever
// is left. A product type other than 1 counts as a server, so 6.1 with type 3 gives "Windows
// Server 2008 R2 Standard".
std::string ProductName(const Settings& inSettings)
{
    const bool server = inSettings.OsProductType != 1;
    const DWORD major = inSettings.OsMajorVersion, minor = inSettings.OsMinorVersion;
    if (major >= 10)
        return server ? "Windows Server 2016 Standard" : "Windows 10 Pro";
    if (major == 6 && minor == 3)
        return server ? "Windows Server 2012 R2 Standard" : "Windows 8.1 Pro";
    if (major == 6 && minor == 2)
        return server ? "Windows Server 2012 Standard" : "Windows 8 Pro";
    if (major == 6 && minor == 1)
        return server ? "Windows Server 2008 R2 Standard" : "Windows 7 Professional";
    if (major == 6)
        return server ? "Windows Server (R) 2008 Standard" : "Windows Vista (TM) Business";
    if (major == 5 && minor == 2)
        return server ? "Microsoft Windows Server 2003" : "Microsoft Windows XP";
    if (major == 5 && minor == 1)
        return "Microsoft Windows XP";
    return "Microsoft Windows 2000";
}

}  // namespace SeedValues

void SeedUser(Tree& ioTree)
{
    SeedValues::Builder seed(ioTree);
    // Only the keys are made, with no values; At makes the parents on the way down.
    seed.At("USER\\" + GetSettings().UserName + "\\Software\\Microsoft");
}

void SeedMachine(Tree& ioTree)
{
    const Settings& settings = GetSettings();
    SeedValues::Builder seed(ioTree);
    const bool server = settings.OsProductType != 1;

    // Named here so that they exist even if nothing is stored in them: SAM, SECURITY and the
    // default user's Software key get no values below.
    for (const char* root : {"MACHINE\\HARDWARE", "MACHINE\\SAM", "MACHINE\\SECURITY", "MACHINE\\SOFTWARE",
                             "MACHINE\\SYSTEM", "USER\\.DEFAULT\\Software"})
        seed.At(root);

    // The Windows version. Windows 10 keeps "6.3" as CurrentVersion and adds
    // the two numbers; earlier versions have no numbers.
    const std::string version = "MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    seed.SetText(version, "ProductName", SeedValues::ProductName(settings));
    seed.SetText(version, "CurrentVersion",
                 settings.OsMajorVersion >= 10
                     ? std::string("6.3")
                     : std::to_string(settings.OsMajorVersion) + "." + std::to_string(settings.OsMinorVersion));
    seed.SetText(version, "CurrentBuild", std::to_string(settings.OsBuildNumber));
    seed.SetText(version, "CurrentBuildNumber", std::to_string(settings.OsBuildNumber));
    if (settings.OsMajorVersion >= 10) {
        seed.SetNumber(version, "CurrentMajorVersionNumber", settings.OsMajorVersion);
        seed.SetNumber(version, "CurrentMinorVersionNumber", settings.OsMinorVersion);
    }
    // Without a service pack the value is left out altogether, not stored as an empty text.
    if (!settings.OsServicePackText.empty())
        seed.SetText(version, "CSDVersion", settings.OsServicePackText);
    seed.SetText(version, "EditionID", server ? "ServerStandard" : "Professional");
    seed.SetText(version, "InstallationType", server ? "Server" : "Client");
    seed.SetText(version, "SystemRoot", "C:\\Windows");
    seed.SetText(version, "PathName", "C:\\Windows");
    seed.SetText(version, "RegisteredOwner", settings.UserName);
    seed.SetText(version, "RegisteredOrganization", "");

    const std::string windows = "MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    seed.SetText(windows, "ProgramFilesDir", "C:\\Program Files");
    seed.SetText(windows, "CommonFilesDir", "C:\\Program Files\\Common Files");

    // The processors.
    const SystemHost::Processor processor = SystemHost::ProcessorInfo();
    seed.SetText("MACHINE\\HARDWARE\\DESCRIPTION\\System", "Identifier", "AT/AT COMPATIBLE");
    // Keeps the number of processor keys between 1 and 64: a setting of 0 gives 1, 8 stays 8 and
    // 100 gives 64.
    const DWORD count = settings.ProcessorCount == 0 ? 1 : settings.ProcessorCount > 64 ? 64 : settings.ProcessorCount;
    // The host is asked once, before the loop, so the processors differ only in their key name,
    // which counts from "0".
    for (DWORD i = 0; i < count; ++i) {
        const std::string key = "MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\" + std::to_string(i);
        seed.SetNumber(key, "~MHz", processor.MegaHertz);
        // With Wow64 set, family 6, model 158 and stepping 10 this reads "Intel64 Family 6 Model
        // 158 Stepping 10".
        seed.SetText(key, "Identifier",
                     std::string(settings.Wow64 ? "Intel64" : "x86") + " Family " + std::to_string(processor.Family) +
                         " Model " + std::to_string(processor.Model) + " Stepping " +
                         std::to_string(processor.Stepping));
        seed.SetText(key, "ProcessorNameString", processor.Name);
        seed.SetText(key, "VendorIdentifier", processor.Vendor);
    }

    seed.SetText("MACHINE\\SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName", "ComputerName",
                 settings.ComputerName);

    // File types: the extension's default value names its class, whose
    // default value is the description.
    struct FileType {
        const char* Extension;
        const char* Class;
        // Null for a type that gets no "Content Type" value.
        const char* ContentType;
    };
    // Several extensions may share a class. A class added here needs its own row in the
    // descriptions below, or the lookup from extension to description ends at a missing key.
    static const FileType cTypes[] = {
        {".txt", "txtfile", "text/plain"},          {".log", "txtfile", "text/plain"},
        {".ini", "inifile", nullptr},               {".xml", "xmlfile", "text/xml"},
        {".htm", "htmlfile", "text/html"},          {".html", "htmlfile", "text/html"},
        {".zip", "CompressedFolder", "application/x-zip-compressed"},
        {".exe", "exefile", "application/x-msdownload"},
        {".dll", "dllfile", "application/x-msdownload"},
        {".bat", "batfile", nullptr},               {".lnk", "lnkfile", nullptr},
        {".jpg", "jpegfile", "image/jpeg"},         {".jpeg", "jpegfile", "image/jpeg"},
        {".png", "pngfile", "image/png"},           {".rtf", "rtffile", "application/rtf"},
    };
    // One row per class, not per extension: a repeated class would get its default value twice.
    static const std::pair<const char*, const char*> cDescriptions[] = {
        {"txtfile", "Text Document"},
        {"inifile", "Configuration settings"},
        {"xmlfile", "XML Document"},
        {"htmlfile", "HTML Document"},
        {"CompressedFolder", "Compressed (zipped) Folder"},
        {"exefile", "Application"},
        {"dllfile", "Application extension"},
        {"batfile", "Windows Batch File"},
        {"lnkfile", "Shortcut"},
        {"jpegfile", "JPEG image"},
        {"pngfile", "PNG image"},
        {"rtffile", "Rich Text Format"},
    };
    const std::string classes = "MACHINE\\SOFTWARE\\Classes\\";
    // For ".txt" this stores "txtfile" as the default value of Classes\.txt; the next loop stores
    // "Text Document" as that of Classes\txtfile.
    for (const FileType& type : cTypes) {
        seed.SetText(classes + type.Extension, "", type.Class);
        if (type.ContentType)
            seed.SetText(classes + type.Extension, "Content Type", type.ContentType);
    }
    for (const auto& description : cDescriptions)
        seed.SetText(classes + description.first, "", description.second);
}

}  // namespace Registry
}  // namespace Win32Shim
