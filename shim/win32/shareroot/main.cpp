// win32shim-share-root: the administrator's tool for a Windows-layer root
// that several Linux users share.
//
//   win32shim-share-root [--account USER] ROOT
//       makes the folders the users share (drive C:'s profiles folder and
//       common application data, open to every user with the sticky bit),
//       the folder of the machine's registry keys (every user reads them,
//       the caller alone writes them) and the kernel folder of the root's
//       object service, which keeps every user's named objects; takes out
//       the named objects of an earlier version of the layer once no
//       program holds them; and starts the service. The service runs as
//       USER (a name or a number), by default as the caller, or, for root,
//       as the root's owner where that is an ordinary account and otherwise
//       as the account win32shim-objects (made where missing). Run by root
//       or by the root's owner.
//   win32shim-share-root --start [--foreground] ROOT
//       only starts the root's service (after the machine was restarted);
//       with --foreground the tool becomes the service, for a service
//       manager (shim/win32/objects/win32shim-objects@.service).
//   win32shim-share-root --stop ROOT
//       ends the root's service: the named objects of every program on the
//       root are gone, and the programs are told at their next call.
//
// It changes nothing, and ends with exit code 1 saying why, when a place
// below the root is a link or a file, or when an ordinary user other than
// the caller could replace the root or drive C:'s folder (owning it or a
// folder above the root, or writing in a folder above it without the sticky
// bit), or while a program of an earlier version holds named objects there.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ServiceControl.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: win32shim-share-root [--account USER] ROOT\n"
                 "       win32shim-share-root --start [--foreground] ROOT\n"
                 "       win32shim-share-root --stop ROOT\n"
                 "Makes the shared folders of a Windows-layer root that several users share and starts its object "
                 "service; run as root or as the root's owner.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string account, rootArgument;
    bool start = false, stop = false, foreground = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--start")
            start = true;
        else if (argument == "--stop")
            stop = true;
        else if (argument == "--foreground")
            foreground = true;
        else if (argument == "--account" && i + 1 < argc && argv[i + 1][0] != '\0')
            account = argv[++i];
        else if (!argument.empty() && argument[0] != '-' && rootArgument.empty())
            rootArgument = argument;
        else
            return Usage();
    }
    if (rootArgument.empty() || (start && stop) || (foreground && !start) ||
        (!account.empty() && (start || stop)))
        return Usage();
    std::error_code error;
    const std::string root = std::filesystem::absolute(rootArgument, error).lexically_normal().string();
    if (error) {
        std::fprintf(stderr, "%s: %s\n", rootArgument.c_str(), error.message().c_str());
        return 1;
    }
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.RootFolder = root;
    settings.Drives = {{'C', root + "/drive_c"}, {'Z', "/"}};
    // The service's program installed beside the tool, where no other is set.
    const std::filesystem::path beside =
        std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "win32shim-objects";
    if (!std::getenv("WIN32SHIM_OBJECT_SERVICE") && !error && access(beside.c_str(), X_OK) == 0)
        settings.ObjectService = beside.string();
    Win32Shim::SetSettings(settings);

    std::string message;
    bool done = false;
    if (stop) {
        done = ShareRoot::StopService(root, message);
    } else if (start) {
        done = ShareRoot::StartService(root, foreground, message);
    } else {
        ShareRoot::Account service;
        done = ShareRoot::ChooseAccount(root, account, service, message) && ShareRoot::EarlierStoreFree(root, message) &&
               Win32Shim::PrepareSharedRoot(service.User, service.Group, message);
        if (done) {
            const int kernel = open((root + "/kernel").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            done = kernel >= 0 && ShareRoot::RemoveEarlierStore(kernel, root + "/kernel", message);
            if (kernel >= 0)
                close(kernel);
        }
        done = done && ShareRoot::StartService(root, false, message);
    }
    std::fputs(message.c_str(), done ? stdout : stderr);
    return done ? 0 : 1;
}
