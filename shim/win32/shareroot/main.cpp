// win32shim-share-root <root>: makes the folders that the Linux users of a
// layer root share (its kernel folder and object store, drive C:'s profiles
// folder and common application data), owned by the caller and open to
// every user with the sticky bit, so that no user can remove another's
// entries, and the folder of the machine's registry keys, which every user
// reads and the caller alone writes. Run once by root, or by the owner of the root, on a root that
// several users share: the layer trusts a shared folder only when root, the
// user running or the root's owner owns it. It changes nothing, and ends
// with exit code 1 saying why, when a place below the root is a link or a
// file, or when an ordinary user other than the caller could replace the
// root or drive C:'s folder (owning it or a folder above the root, or
// writing in a folder above it without the sticky bit).
#include <cstdio>
#include <filesystem>
#include <string>

#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: win32shim-share-root <root>\n"
                             "Makes the shared folders of a Windows-layer root that several users share; run as root "
                             "or as the root's owner.\n");
        return 2;
    }
    std::error_code error;
    const std::string root = std::filesystem::absolute(argv[1], error).lexically_normal().string();
    if (error) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.RootFolder = root;
    settings.Drives = {{'C', root + "/drive_c"}, {'Z', "/"}};
    Win32Shim::SetSettings(settings);
    std::string message;
    const bool done = Win32Shim::PrepareSharedRoot(message);
    std::fputs(message.c_str(), done ? stdout : stderr);
    return done ? 0 : 1;
}
