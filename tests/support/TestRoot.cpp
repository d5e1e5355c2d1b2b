/*
 * Holds the process's root folder in sRoot, with sMadeHere telling whether this process must
 * remove it. InstallPrivateRoot makes the root and exports it through the environment, from which
 * AdoptParentsRoot takes it in a child. One of the two has to run first: the fresh folders and the
 * opening and closing of the root get the path from PrivateRootFolder, which throws while sRoot is
 * empty.
 */
#include "tests/support/TestRoot.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "tests/support/OwnRoot.h"
#include "tests/support/RemoveTree.h"

namespace GTestSupport {

namespace {

std::string sRoot;
bool sMadeHere = false;  // else the parent's, which the parent removes

const char* const cRootVariable = "G_TEST_PRIVATE_ROOT";

// Stops the program before its first test: the tests would otherwise run on
// the layer's default root (the developer's own state) or at '/'.
[[noreturn]] void StopWithoutRoot(const std::string& inFolder, const std::string& inReason)
{
    std::cerr << "The tests did not run: no private root of the Windows layer can be made in " << inFolder << ": "
              << inReason << ". It is the system's temporary folder: set TMPDIR to a folder of yours with room."
              << std::endl;
    std::exit(cNoPrivateRoot);
}

}  // namespace

bool EveryUserReaches(const std::filesystem::path& inFolder)
{
    for (std::filesystem::path folder = inFolder; !folder.empty(); folder = folder.parent_path()) {
        struct stat status {};
        if (stat(folder.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0)
            return false;
        // The parent of "/" is "/" itself, so without this stop the walk up would never end.
        if (folder == folder.root_path())
            break;
    }
    return true;
}

std::string TemporaryFolderForEveryUser()
{
    return ChooseRootPlace(true).Folder;
}

void InstallPrivateRoot()
{
    // A program run by root lets other users into its root for some tests:
    // it is made where every user passes through.
    const RootPlace place = ChooseRootPlace(geteuid() == 0);
    if (place.Folder.empty())
        StopWithoutRoot(place.Named, place.WhyNot);
    RemoveEndedRoots(place.Folder);
    std::string whyNot;
    const std::string root = MakeOwnRoot(place.Folder, "win32shim-test", whyNot);
    if (root.empty())
        StopWithoutRoot(place.Named, whyNot);
    sRoot = root;
    sMadeHere = true;
    Win32Shim::Settings settings = Win32Shim::DefaultSettings();
    settings.RootFolder = sRoot;
    settings.Drives = {{'C', sRoot + "/drive_c"}, {'Z', "/"}};
    Win32Shim::SetSettings(settings);
    Win32Shim::ExportToEnvironment(settings);
    setenv(cRootVariable, sRoot.c_str(), 1);
}

std::string FreshPatternInRoot(const std::string& inStem)
{
    return PrivateRootFolder() + "/" + inStem + "-XXXXXX";
}

std::string FreshFolderInRoot(const std::string& inStem)
{
    std::string folder = FreshPatternInRoot(inStem);
    // mkdtemp writes the real name over the X's in place, so folder names the new folder
    // afterwards.
    if (!mkdtemp(&folder[0]))
        throw std::system_error(errno, std::generic_category(), "cannot make the folder " + folder);
    return folder;
}

namespace {

int sOpenScopes = 0;  // the root is open to every user while one lives

}  // namespace

RootOpenToEveryUser::RootOpenToEveryUser()
{
    // Scopes nest: with two alive the count goes 0, 1, 2, 1, 0, and the mode changes only at the
    // first opening and the last closing.
    if (geteuid() == 0 && sOpenScopes++ == 0)
        chmod(PrivateRootFolder().c_str(), 0755);
}

RootOpenToEveryUser::~RootOpenToEveryUser()
{
    if (geteuid() == 0 && --sOpenScopes == 0)
        chmod(PrivateRootFolder().c_str(), 0700);
}

bool CloseRootToEveryUser()
{
    const std::string& root = PrivateRootFolder();
    struct stat status {};
    // Compares all permission bits, the setuid, setgid and sticky ones too: 0755 or 01700 counts
    // as open, only 0700 as closed. A root that stat cannot read counts as open only through the
    // scopes.
    const bool open = sOpenScopes != 0 || (stat(root.c_str(), &status) == 0 && (status.st_mode & 07777) != 0700);
    sOpenScopes = 0;
    if (open)
        chmod(root.c_str(), 0700);
    return open;
}

FolderForEveryUser::FolderForEveryUser(const std::string& inStem) : fPath(FreshFolderInRoot(inStem)), fHeld(fPath)
{
    try {
        // mkdtemp makes the folder with mode 0700, which shuts other users out until this call.
        fHeld.SetMode(0755);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the folder, still
        // empty, is removed here.
        rmdir(fPath.c_str());
        throw;
    }
}

FolderForEveryUser::~FolderForEveryUser()
{
    // Runs before the members are destroyed, so fOpen still keeps its scope during the removal.
    RemoveTree(fPath);
}

void AdoptParentsRoot()
{
    const char* root = std::getenv(cRootVariable);
    // An unset variable leaves sRoot empty, and the error comes only when a test asks for
    // PrivateRootFolder.
    sRoot = root != nullptr ? root : "";
    sMadeHere = false;
}

void RemovePrivateRoot()
{
    if (sMadeHere && !sRoot.empty()) {
        // Other users may have written in it while a test opened it to them
        // (RemoveTree.h).
        RemoveOwnRoot();
        // Makes a second call do nothing, and a later PrivateRootFolder throw instead of naming a
        // removed folder.
        sRoot.clear();
    }
}

std::string WhyProgramsDoNotRunIn(const std::string& inFolder)
{
    struct statvfs disk {};
    // A folder whose disk statvfs cannot tell also gives the empty answer, so only a known noexec
    // mount gives a reason.
    if (statvfs(inFolder.c_str(), &disk) != 0 || (disk.f_flag & ST_NOEXEC) == 0)
        return std::string();
    return "its disk is mounted noexec (as a TMPDIR may be): no program or library on it runs";
}

const std::string& PrivateRootFolder()
{
    if (sRoot.empty())
        throw std::logic_error(
            "this process has no private root of the Windows layer (a child whose parent exported none)");
    return sRoot;
}

}  // namespace GTestSupport
