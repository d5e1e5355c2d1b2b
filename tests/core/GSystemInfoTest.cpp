// System information: the replaceable instance, and the Windows reporter's
// processor, version and memory reports, module search and version texts.
//
// The OS code is asked once per process, so each version report is made in a
// child process of its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GSystemInfo.h"
#include "io/GUTF8Encoding.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "platform/win32/PSystem.h"
#include "platform/win32/PWin32PathNameText.h"
#include "platform/win32/PWin32SystemInfo.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "tests/core/GCoreTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/TestRoot.h"

namespace {
namespace GSystemInfoTestLocal {

using GCoreTestSupport::LinuxPathOf;
using GTestSupport::Utf8Of;

// ---- The instance --------------------------------------------------------------------------

class CountingInfo : public GSystemInfo {
public:
    // The counter is kept by address and written in the destructor, so it has to outlive the
    // reporter. The test declares it before it creates the first one.
    explicit CountingInfo(int& ioDeleted) : fDeleted(&ioDeleted) {}
    void GetProcessorInfo(GString&) override {}
    void GetOSVersionInfo(GString&) override {}
    void GetMemoryInfo(GString&) override {}
    GPathName FindModule(const GPathName&, const GString&) override { return GPathName(); }
    GString GetModuleVersion(const GPathName&) override { return GString(); }

protected:
    // Protected, so a test body cannot delete a reporter itself. The count rises when SetInstance
    // destroys the reporter through its base class.
    ~CountingInfo() override { ++*fDeleted; }

private:
    int* fDeleted;
};

TEST(GSystemInfoInstance, SetInstanceDeletesTheInstalledReporter)
{
    // A reporter installed by a running framework is put back afterwards.
    const bool wasInstalled = GSystemInfo::GetInstance() != nullptr;
    int deleted = 0;
    CountingInfo* first = new CountingInfo(deleted);
    GSystemInfo::SetInstance(first);
    EXPECT_EQ(GSystemInfo::GetInstance(), first);
    GSystemInfo::SetInstance(first);  // the installed one again: kept
    EXPECT_EQ(deleted, 0);
    // Replacing the first reporter deletes it, which makes the count 1. Installing null below
    // deletes this second one, which makes it 2, and leaves no instance.
    GSystemInfo::SetInstance(new CountingInfo(deleted));
    EXPECT_EQ(deleted, 1);
    GSystemInfo::SetInstance(nullptr);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(GSystemInfo::GetInstance(), nullptr);
    // The reporter found at the start was deleted by the first SetInstance above, so a new one is
    // made instead of an old pointer being put back.
    if (wasInstalled)
        GSystemInfo::SetInstance(new PWin32SystemInfo);
}

// In a process of its own, so that the platform start-up really runs.
G_TEST_CHILD(SystemInfoStartUp)
{
    // Nothing may be installed before the framework starts. Each exit code from 1 to 4 names the
    // step that failed, and 0 means that the reporter came with Initialize and went with Finalize.
    if (GSystemInfo::GetInstance() != nullptr)
        return 1;
    if (!GBasicFrameworkCoreLayer::Initialize())
        return 2;
    // The type is checked before Finalize, because the instance is expected to be null afterwards.
    // The result is kept so that Finalize also runs when the check fails.
    const bool installed = dynamic_cast<PWin32SystemInfo*>(GSystemInfo::GetInstance()) != nullptr;
    GBasicFrameworkCoreLayer::Finalize();
    if (!installed)
        return 3;
    return GSystemInfo::GetInstance() == nullptr ? 0 : 4;
}

TEST(GSystemInfoInstance, ThePlatformStartUpInstallsTheWindowsReporter)
{
    EXPECT_EQ(GTestSupport::RunChild("SystemInfoStartUp"), 0);
}

// ---- The Windows reporter ----------------------------------------------------------------

// The framework started; the layer's settings restored afterwards.
class PWin32SystemInfoTest : public testing::Test {
protected:
    // The settings are saved before the start-up is tried. TearDown runs even when the assertion
    // here fails, and then still has the original settings to restore.
    void SetUp() override
    {
        fSaved = Win32Shim::GetSettings();
        ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
    }
    void TearDown() override
    {
        GBasicFrameworkCoreLayer::Finalize();
        Win32Shim::SetSettings(fSaved);
    }
    void Apply(const Win32Shim::Settings& inSettings) { Win32Shim::SetSettings(inSettings); }

    Win32Shim::Settings fSaved;
    // The tests ask this reporter of their own, through the base-class pointer below, and not the
    // one that Initialize installs.
    PWin32SystemInfo fReporter;
    GSystemInfo* const fInfo = &fReporter;
};

TEST_F(PWin32SystemInfoTest, ProcessorReportHasNameCountAndTheWow64Line)
{
    // The processor name depends on the machine, so the expected text takes it from PSystem, while
    // the count and the Wow64 flag are fixed by the settings.
    const std::string name = Utf8Of(PSystem::GetProcessorName());
    for (bool wow64 : {false, true}) {
        Win32Shim::Settings settings = fSaved;
        settings.Wow64 = wow64;
        settings.ProcessorCount = 4;
        Apply(settings);
        // The text already in the string must still be there in the result: the reporter appends
        // to it and does not replace it.
        GString report("before\n");
        fInfo->GetProcessorInfo(report);
        EXPECT_EQ(Utf8Of(report), "before\nProcessor Name:\t" + name + "\nNum Processors:\t4\n" +
                                      (wow64 ? "Running under Wow64\n" : "") + "\t\n");
    }
}

TEST_F(PWin32SystemInfoTest, MemoryReportGivesWholeMebibytes)
{
    // Amounts are rounded down to whole units of 1048576 bytes. So 3 << 19 is 1572864 bytes and
    // gives 1, 1048575 is one byte short of a unit and gives 0, and 2147352576 gives 2047. The 4
    // GiB and 6 GiB amounts do not fit in 32 bits, so they would come out wrong if the reporter
    // narrowed them.
    Win32Shim::Settings settings = fSaved;
    settings.Memory.TotalPhys = 4ull << 30;
    settings.Memory.AvailPhys = 3ull << 19;  // 1.5 MiB
    settings.Memory.TotalPageFile = (6ull << 30) + 12345;
    settings.Memory.AvailPageFile = 1048575;
    settings.Memory.TotalVirtual = 2147352576;  // 2 GiB less 128 KiB
    settings.Memory.AvailVirtual = 1ull << 20;
    Apply(settings);
    GString report;
    fInfo->GetMemoryInfo(report);
    EXPECT_EQ(Utf8Of(report),
              "Memory Total physical:\t4096 MB\n"
              "Memory Available physical:\t1 MB\n"
              "Memory Total pagefile:\t6144 MB\n"
              "Memory Available pagefile:\t0 MB\n"
              "Memory Total virtual:\t2047 MB\n"
              "Memory Available virtual:\t1 MB\n"
              "\t\n");
}

TEST_F(PWin32SystemInfoTest, FindModuleSearchesTheFolderThenSystemThenWindows)
{
    const GPathName folder("C:/SystemInfoModules");
    const GPathName system = GFileSystem::GetSpecialPath(-7);
    const GPathName windows = GFileSystem::GetSpecialPath(-1);
    // The same name is placed in several folders, so that the result shows the search order:
    // inall.dll is in three places, insystem.dll in two and inwindows.dll in one.
    const GPathName made[] = {folder / GPathName("inall.dll"), system / GPathName("inall.dll"),
                              windows / GPathName("inall.dll"), system / GPathName("insystem.dll"),
                              windows / GPathName("insystem.dll"), windows / GPathName("inwindows.dll"),
                              folder / GPathName("other.exe")};
    for (const GPathName& file : made)
        GFileSystem::CreateFile(file);

    // The extension asked for does not matter, since the search is for a .dll of the same base
    // name: inall.exe, and inall without an extension, both find inall.dll. For the same reason
    // other.exe gives an empty path although that very file is in the folder, because there is no
    // other.dll.
    const struct {
        const char* fName;
        GPathName fExpected;
    } cases[] = {
        {"inall.exe", folder / GPathName("inall.dll")},
        {"inall", folder / GPathName("inall.dll")},
        {"insystem.dll", system / GPathName("insystem.dll")},
        {"inwindows.ocx", windows / GPathName("inwindows.dll")},
        {"other.exe", GPathName()},
        {"nowhere.dll", GPathName()},
    };
    for (const auto& row : cases) {
        const GPathName found = fInfo->FindModule(folder, GString(row.fName));
        EXPECT_EQ(Utf8Of(found.GetCrossPlatformString()), Utf8Of(row.fExpected.GetCrossPlatformString()))
            << row.fName;
    }
    // Without a folder only the system's folders are searched.
    EXPECT_EQ(fInfo->FindModule(GPathName(), GString("insystem")), system / GPathName("insystem.dll"));

    // The files are removed again so that a later search in the system's folders does not find
    // them.
    for (const GPathName& file : made)
        GFileSystem::RemoveFile(file);
}

TEST_F(PWin32SystemInfoTest, ModuleVersionGivesProductAndDifferingFileVersion)
{
    // The product version comes first, and the file version follows after a slash only when it
    // differs. With a file version alone, that one is given by itself. The 65535 is the largest
    // value a 16-bit version part can hold.
    const struct {
        const char* fResource;
        const char* fExpected;
    } cases[] = {
        {"ProductVersion=1.2.3.4\nFileVersion=1.2.3.5\n", "1.2.3.4 / 1.2.3.5"},
        {"ProductVersion=1.2.3.4\nFileVersion=1.2.3.4\n", "1.2.3.4"},
        {"FileVersion=10.0.65535.0\n", "10.0.65535.0"},
        {"ProductVersion=2.0.0.0\nFileVersion=1.9.0.0\n", "2.0.0.0 / 1.9.0.0"},
        {"", ""},
    };
    const GPathName file("C:/SystemInfoVersions/module.dll");
    for (const auto& row : cases) {
        SCOPED_TRACE(row.fResource);
        // Each row starts from a new file, so its result does not depend on the resource an
        // earlier row attached.
        GFileSystem::RemoveFile(file);
        GFileSystem::CreateFile(file);
        {
            // The stream is opened by the Linux path, and its block closes it before a resource is
            // attached, so the content has been written out by then.
            std::ofstream content(LinuxPathOf(file), std::ios::binary);
            content << "MZ library";
        }
        // The row with the empty text attaches nothing. It covers a file that exists but has no
        // version resource, which gives an empty string like the missing file at the end.
        if (*row.fResource != '\0') {
            ASSERT_TRUE(Win32Shim::AttachVersionResource(LinuxPathOf(file), row.fResource));
        }
        EXPECT_EQ(Utf8Of(fInfo->GetModuleVersion(file)), row.fExpected);
    }
    GFileSystem::RemoveFile(file);
    EXPECT_EQ(Utf8Of(fInfo->GetModuleVersion(file)), "");  // a missing file
}

// ---- Version reports, one child each -------------------------------------------------------

const char16_t cVersionKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// Writes one 32-bit number under the version key. The key is opened, not created, so if it does
// not exist nothing is written and the caller is not told.
void SetRegistryNumber(const char16_t* inName, DWORD inValue)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, cVersionKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, inName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&inValue), sizeof inValue);
    RegCloseKey(key);
}

// Arguments: major, minor, product type, build, service-pack text, the file
// the report goes to. The registry records the same major and minor numbers
// while the report is made, and 10.0 again afterwards.
G_TEST_CHILD(SystemInfoVersionReport)
{
    // The settings and the registry numbers are both in place before Initialize, because the OS
    // code is asked only once in this process and a later change could come too late.
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.OsMajorVersion = static_cast<DWORD>(std::stoul(inArguments.at(0)));
    settings.OsMinorVersion = static_cast<DWORD>(std::stoul(inArguments.at(1)));
    settings.OsProductType = static_cast<BYTE>(std::stoul(inArguments.at(2)));
    settings.OsBuildNumber = static_cast<DWORD>(std::stoul(inArguments.at(3)));
    settings.OsServicePackText = inArguments.at(4);
    // The service pack's number follows from its text: 0 without a text, otherwise 1.
    settings.OsServicePackMajor = inArguments.at(4).empty() ? 0 : 1;
    Win32Shim::SetSettings(settings);
    SetRegistryNumber(u"CurrentMajorVersionNumber", settings.OsMajorVersion);
    SetRegistryNumber(u"CurrentMinorVersionNumber", settings.OsMinorVersion);
    int result = 1;
    if (GBasicFrameworkCoreLayer::Initialize()) {
        GString report;
        GSystemInfo::GetInstance()->GetOSVersionInfo(report);
        // The OS code is asked once: a later change of the version does
        // not show in the 6.3 and 10.0 reports (the others read the
        // numbers anew).
        settings.OsMajorVersion = 5;
        Win32Shim::SetSettings(settings);
        GString again;
        GSystemInfo::GetInstance()->GetOSVersionInfo(again);
        std::ofstream out(inArguments.at(5), std::ios::binary);
        out << Utf8Of(report);
        // A "Build number:" line marks a report made from the numbers, as for 6.1, and such a
        // report may change after the switch to major version 5. Without that line, as for 10.0,
        // both reports have to be equal, or the child returns 2. It returns 1 if the framework did
        // not start.
        const bool fromCode = Utf8Of(report).find("Build number:") == std::string::npos;
        result = !fromCode || report == again ? 0 : 2;
        GBasicFrameworkCoreLayer::Finalize();
    }
    // This stands outside the block above, so the numbers are also put back when the start-up
    // failed.
    SetRegistryNumber(u"CurrentMajorVersionNumber", 10);
    SetRegistryNumber(u"CurrentMinorVersionNumber", 0);
    return result;
}

TEST(PWin32SystemInfoVersion, ReportsFollowTheWindowsVersion)
{
    const struct {
        const char* fCase;
        // These five texts become the child's arguments 0 to 4; the path of the report file is
        // added as argument 5. Product type 3 is what brings the server line into the expected
        // text.
        std::vector<std::string> fArguments;  // major, minor, product type, build, service pack
        const char* fExpected;
    } cases[] = {
        {"Windows 10", {"10", "0", "1", "17134", ""}, "Windows Major Version:\t10\nWindows Minor Version:\t0\n\t\n"},
        {"Windows 10 server",
         {"10", "0", "3", "17134", ""},
         "Windows Major Version:\t10\nWindows Minor Version:\t0\nWindows Server version\t\n\t\n"},
        {"Windows 8.1", {"6", "3", "1", "9600", ""}, "Windows Major Version:\t6\nWindows Minor Version:\t3\n\t\n"},
        {"Windows 7 SP1",
         {"6", "1", "1", "7601", "Service Pack 1"},
         "Windows Major Version:\t6\nWindows Minor Version:\t1\nBuild number:\t7601\nPlatform ID:\t2\n"
         "Service Pack Description:\tService Pack 1\n\t\n"},
    };
    const std::string output = GTestSupport::PrivateRootFolder() + "/sysinfo-report.txt";
    for (const auto& row : cases) {
        SCOPED_TRACE(row.fCase);
        std::vector<std::string> arguments = row.fArguments;
        arguments.push_back(output);
        // A failing child does not end the loop, so the remaining versions are still tried.
        EXPECT_EQ(GTestSupport::RunChild("SystemInfoVersionReport", arguments), 0);
        std::ifstream file(output, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        EXPECT_EQ(content.str(), row.fExpected);
        // Without the removal, a child that ended before writing its report would leave the
        // previous row's text to be read as its own.
        std::filesystem::remove(output);
    }
}

}  // namespace GSystemInfoTestLocal
}  // namespace
