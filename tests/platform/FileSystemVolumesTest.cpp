// PWin32FileSystemImp volumes: volume roots and kinds, shared volumes and the
// network form of paths on connected drives.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/GString.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemImp.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimFiles.h"
#include "tests/platform/FileSystemTestSupport.h"
#include "tests/support/ShimSettingsScope.h"

namespace {
namespace FileSystemVolumesTestLocal {

using namespace FileSystemTestSupport;
typedef PWin32FileSystemImp FS;

// A second fixed drive D:, a share \\<computer>\vol and the drive Q:
// connected to it, for the length of each test.
class FileSystemVolumesTest : public FileSystemTestBase {
protected:
    // The base's set-up runs first, then the drive and the connection are entered in the settings,
    // and only Apply puts them in force. Tests rely on all of it: Q: and the share must both be
    // there before a path on them is asked about.
    void SetUp() override
    {
        FileSystemTestBase::SetUp();
        Win32Shim::Settings& settings = fSettings.Edit();
        AddFixedDrive(settings, 'D', "drive_d");
        // Taken from the settings, so that the connection of Q:, the share's folder and the paths
        // OnShare builds all name the same server.
        fServer = settings.ComputerName;
        settings.NetworkDrives.push_back({'Q', "\\\\" + fServer + "\\vol", ""});
        fSettings.Apply();
        // This folder is what makes the share exist. KindsOfVolumes contrasts it with a share
        // called "missing", which gets no folder and so counts as having no root.
        std::filesystem::create_directories(Win32Shim::UncShareFolder(fServer, "vol"));
    }
    // Undoes SetUp in reverse, the base last. The drive type overrides are set by the tests
    // directly and not through fSettings, so they need their own call; otherwise D: could still be
    // a CD-ROM in a later test.
    void TearDown() override
    {
        Win32Shim::ClearDriveTypeOverrides();
        fSettings.Restore();
        FileSystemTestBase::TearDown();
    }

    // The share's server path followed by the text.
    GPathName OnShare(const std::string& inRest) const { return GPathName(("//" + fServer + "/vol" + inRest).c_str()); }

    GTestSupport::ShimSettingsScope fSettings;
    // Empty until SetUp has run, so OnShare gives a usable path only after that.
    std::string fServer;
};

TEST_F(FileSystemVolumesTest, VolumeRootsOfPaths)
{
    struct Case {
        const char* path;
        const char* root;  // null: none
    };
    // A root carries no trailing slash and keeps the letter case it was given: "C:/" gives "C:",
    // while "d:" stays "d:". A server without a share is not a volume, nor is a path that names no
    // drive or server.
    const std::vector<Case> cases = {
        {"C:/dir/a.txt", "C:"},
        {"C:/", "C:"},
        {"d:", "d:"},
        {"//srv/share/dir/a.txt", "//srv/share"},
        {"//srv/share", "//srv/share"},
        {"//srv/", nullptr},
        {"//srv", nullptr},
        {"dir/a.txt", nullptr},
        {"/dir", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts with a wrong value, so that the cases without a root prove the result is emptied
        // and not just left alone.
        GPathName root("C:/stale");
        const bool found = FS::GetVolumeRoot(GPathName(c.path), root);
        EXPECT_EQ(found, c.root != nullptr);
        EXPECT_EQ(TextOf(root), c.root ? c.root : "");
    }
}

TEST_F(FileSystemVolumesTest, KindsOfVolumes)
{
    struct Override {
        char letter;
        UINT driveType;
        FS::VolumeType expected;
    };
    // Q is passed over in the row of letters, because SetUp connects it; its kind is checked below
    // without an override.
    const std::vector<Override> overrides = {
        {'K', DRIVE_UNKNOWN, FS::cVolumeUnknown},     {'L', DRIVE_NO_ROOT_DIR, FS::cVolumeNoRoot},
        {'M', DRIVE_REMOVABLE, FS::cVolumeRemovable}, {'N', DRIVE_FIXED, FS::cVolumeFixed},
        {'O', DRIVE_REMOTE, FS::cVolumeNetwork},      {'P', DRIVE_CDROM, FS::cVolumeCDROM},
        {'R', DRIVE_RAMDISK, FS::cVolumeRAMDisk},
    };
    for (const Override& o : overrides) {
        SCOPED_TRACE(o.letter);
        Win32Shim::SetDriveTypeOverride(o.letter, o.driveType);
        EXPECT_EQ(FS::GetVolumeType(GPathName((std::string(1, o.letter) + ":/dir/a.txt").c_str()), false),
                  o.expected);
    }
    EXPECT_EQ(FS::GetVolumeType(At("a.txt"), false), FS::cVolumeFixed);
    EXPECT_EQ(FS::GetVolumeType(GPathName("D:"), false), FS::cVolumeFixed);
    EXPECT_EQ(FS::GetVolumeType(GPathName("Q:/a.txt"), false), FS::cVolumeNetwork);
    EXPECT_EQ(FS::GetVolumeType(OnShare("/dir/a.txt"), false), FS::cVolumeNetwork);
    // A root that can be named but is not there gives cVolumeNoRoot, as for this share and for W:.
    // The bare server further down has no root to ask about and gives cVolumeUnknown.
    EXPECT_EQ(FS::GetVolumeType(GPathName(("//" + fServer + "/missing/a").c_str()), false), FS::cVolumeNoRoot);
    EXPECT_EQ(FS::GetVolumeType(GPathName("W:/unmapped"), false), FS::cVolumeNoRoot);
    EXPECT_EQ(FS::GetVolumeType(GPathName("//srv"), false), FS::cVolumeUnknown);
}

TEST_F(FileSystemVolumesTest, TheKindOfAnAliasTargetsVolumeOnlyWhenFollowed)
{
    // The alias lies on a fixed disk and D: is fixed too, so without this override both answers
    // would be the same and following the alias would not show.
    Win32Shim::SetDriveTypeOverride('D', DRIVE_CDROM);
    MakeFile(GPathName("D:/disc.txt"));
    MakeAlias(At("disc.lnk"), GPathName("D:/disc.txt"));
    EXPECT_EQ(FS::GetVolumeType(At("disc.lnk"), true), FS::cVolumeCDROM);
    EXPECT_EQ(FS::GetVolumeType(At("disc.lnk"), false), FS::cVolumeFixed);
}

TEST_F(FileSystemVolumesTest, PathsOnOneVolume)
{
    MakeFile(At("a.txt"));
    MakeFile(GPathName("D:/d.txt"));
    MakeAlias(At("to d.lnk"), GPathName("D:/d.txt"));
    struct Case {
        GPathName first;
        GPathName second;
        bool same;
    };
    // The alias lies in the test's folder on C: but counts as being on D:, where its target is.
    const std::vector<Case> cases = {
        {At("a.txt"), At("missing.txt"), true},     // the object need not exist
        {At("a.txt"), GPathName("c:/other"), true},  // drive letters in either case
        {At("a.txt"), GPathName("D:/d.txt"), false},
        {At("to d.lnk"), GPathName("D:/other.txt"), true},  // aliases are followed
        // Volumes compare by their paths: a connected drive is not its share.
        {GPathName("Q:/x"), OnShare("/y"), false},
        {GPathName("Q:/x"), GPathName("q:/y"), true},
        {OnShare("/x"), OnShare("/z/y"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TextOf(c.first) + " and " + TextOf(c.second));
        EXPECT_EQ(FS::IsOnSameVolume(c.first, c.second), c.same);
    }
}

TEST_F(FileSystemVolumesTest, NetworkFormsOfPaths)
{
    struct Case {
        GPathName path;
        bool found;
        std::string unc;
    };
    // The drive and its colon are replaced by the share, in either letter case, and a bare root
    // loses its slash: "q:/" becomes "//<computer>/vol". Where there is no network form the result
    // is the path itself, unlike GetVolumeRoot, which empties its result.
    const std::vector<Case> cases = {
        {GPathName("Q:/dir/a.txt"), true, "//" + fServer + "/vol/dir/a.txt"},
        {GPathName("q:/"), true, "//" + fServer + "/vol"},
        {GPathName("//srv/share/a.txt"), true, "//srv/share/a.txt"},  // already one
        {At("a.txt"), false, TextOf(At("a.txt"))},                   // a local disk
        {GPathName("W:/unmapped"), false, "W:/unmapped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TextOf(c.path));
        GPathName unc("C:/stale");
        EXPECT_EQ(FS::GetUNCPath(c.path, unc), c.found);
        EXPECT_EQ(TextOf(unc), c.unc);
    }
}

TEST_F(FileSystemVolumesTest, VolumeNamesAndExecutablesNeedNoLookup)
{
    // Even C:, a drive that is present, is answered with false, so a false here does not tell that
    // a volume is missing.
    EXPECT_FALSE(FS::VolumeNameExists(GString("C:")));
    EXPECT_FALSE(FS::VolumeNameExists(GString("Macintosh HD")));
    GPathName real("C:/stale");
    // The test never makes tool.exe: the path comes back unchanged, replacing the old value,
    // without the file having to exist.
    FS::FindRealExecutable(At("tool.exe"), real);
    EXPECT_EQ(TextOf(real), TextOf(At("tool.exe")));
}

}  // namespace FileSystemVolumesTestLocal
}  // namespace
