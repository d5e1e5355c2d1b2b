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

// Whether the root takes a file of the size tests write: a full file system
// still makes folders, and would fail the tests one by one instead. The
// system's reason when it does not.
std::string WhyNoRoom(const std::string& inRoot)
{
    const std::string probe = inRoot + "/room";
    const int file = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0)
        return std::strerror(errno);
    static const char cBlock[65536] = {};
    ssize_t written = 0;
    do
        written = write(file, cBlock, sizeof cBlock);
    while (written < 0 && errno == EINTR);
    const int error = written == static_cast<ssize_t>(sizeof cBlock) ? 0 : written < 0 ? errno : ENOSPC;
    const bool closed = close(file) == 0;
    const int closeError = closed ? 0 : errno;
    unlink(probe.c_str());
    return error != 0 ? std::strerror(error) : closeError != 0 ? std::strerror(closeError) : std::string();
}

// Makes the home of the program's own in the root and points the program,
// and every program it starts, at it: the libraries the tests use keep what
// they keep for their user there (Qt its settings, the file dialog's last
// folder and history among them, fontconfig its caches), and Qt its runtime
// folder, which it would otherwise make in the temporary folder, where it
// outlives the run. No test reads or writes the developer's own. The
// system's reason when a folder cannot be made.
std::string MakeOwnHome(const std::string& inRoot)
{
    const std::string home = inRoot + "/home";
    const std::pair<const char*, std::string> folders[] = {{"HOME", home},
                                                           {"XDG_CONFIG_HOME", home + "/.config"},
                                                           {"XDG_CACHE_HOME", home + "/.cache"},
                                                           {nullptr, home + "/.local"},
                                                           {"XDG_DATA_HOME", home + "/.local/share"},
                                                           {"XDG_RUNTIME_DIR", inRoot + "/runtime"}};
    for (const auto& folder : folders)
        if (mkdir(folder.second.c_str(), 0700) != 0)
            return std::strerror(errno);
    for (const auto& folder : folders)
        if (folder.first != nullptr)
            setenv(folder.first, folder.second.c_str(), 1);
    return std::string();
}

}  // namespace

bool EveryUserReaches(const std::filesystem::path& inFolder)
{
    for (std::filesystem::path folder = inFolder; !folder.empty(); folder = folder.parent_path()) {
        struct stat status {};
        if (stat(folder.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0)
            return false;
        if (folder == folder.root_path())
            break;
    }
    return true;
}

namespace {

// The real path of the folder where no user but root may rename, replace or
// write in it or a folder on the way to it: each is root's, and none lets
// another user or group write in it without the sticky bit. Empty where
// one may (a TMPDIR of another user's, as "sudo -E" keeps it).
std::string RealPathOnlyRootChanges(const std::filesystem::path& inFolder)
{
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(inFolder, error);
    if (error)
        return std::string();
    for (std::filesystem::path folder = real;; folder = folder.parent_path()) {
        struct stat status {};
        if (stat(folder.c_str(), &status) != 0 || status.st_uid != 0)
            return std::string();
        const bool othersWrite =
            (status.st_mode & S_IWOTH) != 0 || ((status.st_mode & S_IWGRP) != 0 && status.st_gid != 0);
        if (othersWrite && (status.st_mode & S_ISVTX) == 0)
            return std::string();
        if (folder == folder.root_path())
            break;
    }
    return real.string();
}

}  // namespace

std::string TemporaryFolderForEveryUser()
{
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    for (const std::filesystem::path& folder :
         {error ? std::filesystem::path("/tmp") : temporary, std::filesystem::path("/tmp")}) {
        if (!EveryUserReaches(folder))
            continue;
        if (geteuid() != 0)
            return folder.string();
        const std::string real = RealPathOnlyRootChanges(folder);
        if (!real.empty())
            return real;
    }
    return std::string();
}

void InstallPrivateRoot()
{
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) {
        const char* named = std::getenv("TMPDIR");
        StopWithoutRoot(named != nullptr ? named : "the temporary folder", error.message());
    }
    if (geteuid() == 0) {
        const std::string forEveryUser = TemporaryFolderForEveryUser();
        if (forEveryUser.empty())
            StopWithoutRoot(temporary.string(),
                            "a program run by root needs a folder that every user reaches and only root may "
                            "change, and neither it nor /tmp is one");
        temporary = forEveryUser;
    }
    std::string pattern = temporary.string() + "/win32shim-test-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        StopWithoutRoot(temporary.string(), std::strerror(errno));
    std::string whyNot;
    if (mkdir((pattern + "/drive_c").c_str(), 0755) != 0)
        whyNot = std::strerror(errno);
    else
        whyNot = WhyNoRoom(pattern);
    if (whyNot.empty())
        whyNot = MakeOwnHome(pattern);
    if (!whyNot.empty()) {
        RemoveTree(pattern);
        StopWithoutRoot(temporary.string(), whyNot);
    }
    sRoot = pattern;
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
    if (!mkdtemp(&folder[0]))
        throw std::system_error(errno, std::generic_category(), "cannot make the folder " + folder);
    return folder;
}

namespace {

int sOpenScopes = 0;  // the root is open to every user while one lives

}  // namespace

RootOpenToEveryUser::RootOpenToEveryUser()
{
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
    const bool open = sOpenScopes != 0 || (stat(root.c_str(), &status) == 0 && (status.st_mode & 07777) != 0700);
    sOpenScopes = 0;
    if (open)
        chmod(root.c_str(), 0700);
    return open;
}

FolderForEveryUser::FolderForEveryUser(const std::string& inStem) : fPath(FreshFolderInRoot(inStem))
{
    if (chmod(fPath.c_str(), 0755) != 0) {
        const int error = errno;
        rmdir(fPath.c_str());
        throw std::system_error(error, std::generic_category(), "cannot open the folder " + fPath + " to every user");
    }
}

FolderForEveryUser::~FolderForEveryUser()
{
    RemoveTree(fPath);
}

void AdoptParentsRoot()
{
    const char* root = std::getenv(cRootVariable);
    sRoot = root != nullptr ? root : "";
    sMadeHere = false;
}

void RemovePrivateRoot()
{
    if (sMadeHere && !sRoot.empty()) {
        // Other users may have written in it while a test opened it to them.
        RemoveTree(sRoot);
        sRoot.clear();
    }
}

std::string WhyProgramsDoNotRunIn(const std::string& inFolder)
{
    struct statvfs disk {};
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
