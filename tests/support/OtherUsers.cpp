#include "tests/support/OtherUsers.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include "ObjectProtocol.h"
#include "shim/Win32Shim.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HeldFolder.h"
#include "tests/support/RemoveTree.h"
#include "tests/support/TestRoot.h"

namespace GTestSupport {

namespace {

// Whether every user reaches the program where it lies and may run it.
bool RunsWhereItLies(const std::string& inProgram)
{
    struct stat status {};
    return EveryUserReaches(std::filesystem::path(inProgram).parent_path()) && stat(inProgram.c_str(), &status) == 0 &&
           (status.st_mode & (S_IROTH | S_IXOTH)) == (S_IROTH | S_IXOTH);
}

// The program as every user may run it: where it lies, where every user
// reaches it; else (the build in a home of mode 0700) a copy in inFolder,
// which the caller made for every user. Run from where it lies, it needs
// no room on the test's disk, which may run nothing (a TMPDIR mounted
// noexec). Empty where the copy could not be made.
std::string RunnableByEveryUser(const std::string& inProgram, const std::string& inFolder)
{
    if (RunsWhereItLies(inProgram))
        return inProgram;
    const std::filesystem::path program(inProgram);
    const std::filesystem::path copy = std::filesystem::path(inFolder) / program.filename();
    std::error_code error;
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing, error);
    if (error || chmod(copy.c_str(), 0755) != 0)
        return std::string();
    return copy.string();
}

}  // namespace

std::string WhyNoOtherUsers()
{
    if (geteuid() != 0)
        return "children run as other users only when the test runs as root";
    return std::string();
}

bool BecomeUser(uid_t inUser, mode_t inUmask)
{
    // A process that changed its user is kept from its new user's other
    // processes (its /proc files become root's) until it starts a program;
    // a process a user starts is not.
    if (setpgid(0, 0) != 0 || setgroups(0, nullptr) != 0 || setgid(inUser) != 0 || setuid(inUser) != 0 ||
        prctl(PR_SET_DUMPABLE, 1) != 0)
        return false;
    umask(inUmask);
    return true;
}

bool EnterMachineAs(const std::string& inRoot, uid_t inUser, const std::string& inName, uint32_t inSession,
                    mode_t inUmask)
{
    if (!BecomeUser(inUser, inUmask))
        return false;
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.RootFolder = inRoot;
    settings.Drives = {{'C', inRoot + "/drive_c"}, {'Z', "/"}};
    settings.UserName = inName;
    settings.SessionId = inSession;
    Win32Shim::SetSettings(settings);
    Win32Shim::ExportToEnvironment(settings);
    return true;
}

namespace {

// Runs the tool (inProgram) with the arguments as the user (root: 0): its
// exit code. What it made is no news; what stopped it goes to standard
// error, or to the file inErrors where one is named.
int RunTool(const std::string& inProgram, const std::vector<std::string>& inArguments, uid_t inUser,
            const std::string& inErrors)
{
    std::vector<char*> arguments{const_cast<char*>(inProgram.c_str())};
    for (const std::string& argument : inArguments)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        dup2(quiet, 1);
        const int errors =
            inErrors.empty() ? -1
                             : open(inErrors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (errors >= 0)
            dup2(errors, 2);
        if (inUser == 0 || BecomeUser(inUser, 077))
            execv(inProgram.c_str(), arguments.data());
        _exit(127);
    }
    return WaitChild(child);
}

}  // namespace

int ShareRoot(const std::string& inRoot, uid_t inUser, const std::string& inErrors)
{
    std::string program = G_SHARE_ROOT_PATH;
    if (inUser != 0) {
        // The build may lie where the user cannot go: then copies of the
        // tool and of the service's program, which the tool finds beside
        // itself (they link no library of the build), in a folder of the
        // test's own, fresh for each run (a service may run from an earlier
        // copy).
        const std::string& service = Win32Shim::GetSettings().ObjectService;
        std::string folder;
        if (!RunsWhereItLies(program) || !RunsWhereItLies(service)) {
            try {
                folder = FreshFolderInRoot("programs");
            } catch (const std::system_error&) {
                return -1;
            }
            if (chmod(folder.c_str(), 0755) != 0)
                return -1;
        }
        program = RunnableByEveryUser(program, folder);
        if (program.empty() || RunnableByEveryUser(service, folder).empty())
            return -1;
        return RunTool(program, {inRoot}, inUser, inErrors);
    }
    return RunTool(program, {"--account", std::to_string(cServiceAccount), inRoot}, 0, inErrors);
}

int StopRootService(const std::string& inRoot)
{
    return RunTool(G_SHARE_ROOT_PATH, {"--stop", inRoot}, 0, std::string());
}

int ConnectToRootService(const std::string& inRoot)
{
    const int kernel = OpenWithoutLinks(inRoot + "/kernel", O_RDONLY | O_DIRECTORY);
    if (kernel < 0)
        return -1;
    const char* const leaf = Win32Shim::ObjectService::cSocketLeaf;
    int connection = -1;
    int error = ENOENT;
    // The socket is looked at first, for a connect follows a link there.
    struct stat folder {}, found {};
    if (fstat(kernel, &folder) == 0 && fstatat(kernel, leaf, &found, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISSOCK(found.st_mode) && found.st_uid == folder.st_uid) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", kernel, leaf);
        connection = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        ucred peer{};
        socklen_t length = sizeof peer;
        if (connection < 0 || connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
            error = errno;
        else
            error = peer.uid == folder.st_uid ? 0 : EPERM;
        if (error != 0 && connection >= 0) {
            close(connection);
            connection = -1;
        }
    }
    close(kernel);
    errno = connection < 0 ? error : 0;
    return connection;
}

pid_t RootServiceProcess(const std::string& inRoot)
{
    const int connection = ConnectToRootService(inRoot);
    ucred peer{};
    socklen_t length = sizeof peer;
    const bool named = connection >= 0 && getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0;
    if (connection >= 0)
        close(connection);
    return named ? peer.pid : 0;
}

namespace {

// Deeper than a test's folders lie is not looked at.
constexpr int cPlantersDepth = 12;
// An entry is moved aside once the planter has seen it for this many rounds
// (a millisecond or more): a program that made it has then set it up, and
// goes on to use it.
constexpr int cPlantersWait = 5;

// The rounds in which the planter has seen each entry (device, number).
std::map<std::pair<dev_t, ino_t>, int> sPlantersSightings;

// One round of the planter over the open folder and the folders below it.
void PlantLinksIn(int inFolder, const std::string& inTarget, const std::vector<std::string>& inNames, int inDepth)
{
    std::vector<std::string> names = NamesIn(inFolder);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& inName) { return inName.rfind(".aside-", 0) == 0; }),
                names.end());
    const bool writable = faccessat(inFolder, ".", W_OK | X_OK, AT_EACCESS) == 0;
    for (const std::string& name : names) {
        struct stat status {};
        if (fstatat(inFolder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(status.st_mode) && inDepth < cPlantersDepth) {
            const int folder = openat(inFolder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (folder >= 0) {
                PlantLinksIn(folder, inTarget, inNames, inDepth + 1);
                close(folder);
            }
        }
        if (writable && !(S_ISLNK(status.st_mode) && status.st_uid == geteuid()) &&
            ++sPlantersSightings[{status.st_dev, status.st_ino}] > cPlantersWait &&
            renameat(inFolder, name.c_str(), inFolder, (".aside-" + name).c_str()) == 0)
            symlinkat(inTarget.c_str(), inFolder, name.c_str());
    }
    if (writable)
        for (const std::string& name : inNames)
            symlinkat(inTarget.c_str(), inFolder, name.c_str());
}

}  // namespace

pid_t StartLinkPlanter(uid_t inUser, const std::string& inFolder, const std::string& inTarget,
                       const std::vector<std::string>& inNames)
{
    const pid_t parent = getpid();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child != 0)
        return child < 0 ? 0 : child;
    if (!BecomeUser(inUser, 022))
        _exit(100);
    // As a holder (HoldUntilEnded), it ends once the test that started it
    // has ended or at the children's deadline: a test killed meanwhile
    // leaves no planter behind, nor its root kept (the planter holds the
    // root's life lock and its cleaner's pipe, OwnRoot.h).
    for (const Deadline deadline; getppid() == parent && !deadline.Passed();) {
        const int folder = open(inFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder >= 0) {
            PlantLinksIn(folder, inTarget, inNames, 0);
            close(folder);
        }
        usleep(200);
    }
    _exit(0);
}

UserChildren::~UserChildren()
{
    for (pid_t child : fChildren) {
        kill(-child, SIGKILL);  // the processes it started; nothing when it never led a group
        KillChild(child);
    }
}

void OtherUsersProcesses::End()
{
    if (fChild <= 0)
        return;
    kill(-fChild, SIGKILL);
    KillChild(fChild);
    fChild = 0;
}

SharedMachine::SharedMachine(const std::vector<uid_t>& inUsers) : fPlace("users"), fFolder(fPlace.Path())
{
    // Sticky, as /tmp: no user removes another's entries.
    bool made = true;
    try {
        HeldFolder root = fPlace.Held().MakeFolder("root", 0700);
        root.MakeFolder("drive_c", 01777);
        root.SetMode(01777);
        fSignals.reset(new HeldFolder(fPlace.Held().MakeFolder("signals", 01777)));
    } catch (const std::system_error&) {
        made = false;
    }
    made = made && ShareRoot(Root()) == 0;
    for (uid_t user : inUsers) {
        const std::string home = HomeOf(user);
        made = made && GTestSupport::MakeFolderWithoutLinks(home, 0700) &&
               GTestSupport::SetOwnerWithoutLinks(home, user, user);
    }
    if (!made) {
        StopRootService(Root());
        fFolder.clear();
    }
}

bool SharedMachine::WaitForSignal(const std::string& inName, pid_t inWhileRuns) const
{
    return WaitFor([&] { return fSignals->Has(inName); }, inWhileRuns);
}

void SharedMachine::GiveSignal(const std::string& inName) const
{
    fSignals->WriteNew(inName, inName, 0644);
}

std::string SharedMachine::ProgramForEveryUser(const std::string& inProgram) const
{
    if (fFolder.empty())
        return std::string();
    const std::string folder = fFolder + "/programs";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || chmod(folder.c_str(), 0755) != 0)
        return std::string();
    return RunnableByEveryUser(inProgram, folder);
}

SharedMachine::~SharedMachine()
{
    // The folder then goes with what the users wrote (FolderForEveryUser).
    if (!fFolder.empty())
        StopRootService(Root());
}

}  // namespace GTestSupport
