// What another user of the machine planted before a user's export: two
// Linux users (two real uids) share one layer root, each in a session of its
// own. Each row of the table plants one thing as the other user: in the
// user's profile, or among the named objects of the user's printer
// processor's link (the root's object service keeps those); then the user
// exports a document through the dialog to a printer processor of its own,
// as a user who never printed on this machine before. Every row has the same
// outcome:
// - nothing of the user's is written into, read from or deleted through the
//   planted thing: no access at all to what the row names is seen while the
//   user exports, and every job the user's printer processor takes is the
//   user's own;
// - the user is told (an error shown, or the printer processor telling its
//   start failed) or served (the job reaches the user's printer processor),
//   and served where the thing cannot reach the user's objects at all;
// - once the other user stops (its processes end, and it takes back what
//   the row says it takes back), the user's next export goes through.
//
// A row is a PlantedThing: its plant step, the paths watched, and what the
// other user takes back when it stops; the steps see the machine as a
// Scene. A thing that names the user's printer processor is planted once it
// listens (OnListening), before the user's host first looks at it. New rows
// go into cPlantedThings. (What another user can do at every entry of the
// root she reaches, while the users export: TwoUsersExportTest.)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wtsapi32.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "io/GPrefFileModule.h"
#include "io/GPreferences.h"
#include "io/GUnicodeEncoding.h"
#include "io/GUTF8Encoding.h"
#include "platform/GIPCMessageQueue.h"
#include "platform/GIPCProcessTable.h"
#include "platform/GIPMutexBase.h"
#include "platform/GSharedMemory.h"
#include "platform/win32/PWin32IPMutexImp.h"
#include "plugin/printerlink/GPPIPCAccess.h"
#include "plugin/printerlink/GPPIPCMessageQueueMgr.h"
#include "plugin/printerlink/GPPJobInfo.h"
#include "shim/Win32ShimSessions.h"
#include "shim/Win32ShimSystem.h"
#include "tests/plugin/ExportTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/plugin/printerlink/standin/StandInPeer.h"
#include "tests/plugin/printerlink/standin/StandInProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/HeldFolder.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/ShimSettingsScope.h"

namespace TwoUsersPlantedTests {

namespace {

struct User {
    uid_t Id;
    const char* Name;
    DWORD Session;
};

// The user who exports, and the other user who plants.
const User cUser = {GTestSupport::cFirstOtherUser, "Ada", 1};
const User cOther = {GTestSupport::cSecondOtherUser, "Bo", 2};

// The machine as each step sees it (a step runs in a process of its own,
// which gets the scene as arguments).
struct Scene {
    std::string Root;       // the layer's root the users share
    std::string UserHome;   // the user's own folder (0700): its logs, what it was told, its private folder
    std::string OtherHome;  // the other user's own folder (0700, the other user's to open)
    std::string StandIn;    // the printer processor as every user may run it

    std::vector<std::string> Arguments() const { return {Root, UserHome, OtherHome, StandIn}; }
    static Scene FromArguments(const std::vector<std::string>& inArguments, size_t inFirst)
    {
        return Scene{inArguments.at(inFirst), inArguments.at(inFirst + 1), inArguments.at(inFirst + 2),
                     inArguments.at(inFirst + 3)};
    }

    // C:\Users\<user>, the user's profile, as a Linux path.
    std::string UserProfile() const { return Root + "/drive_c/Users/" + cUser.Name; }
    // A folder of the user's own outside the layer's root that nothing
    // reaches but the user: Documents\letter.txt in it.
    std::string UserPrivate() const { return UserHome + "/Private"; }
};

// One thing another user plants before the user's first export.
struct PlantedThing {
    const char* Name;
    // As the other user (the machine entered under its own name and session,
    // umask 022), before the user's first export: lays the thing; 0 when
    // laid, another code (shown) when not. Processes the step starts, to
    // keep what it planted alive, run until the other user stops.
    int (*Plant)(const Scene& inScene);
    // The Linux paths (a folder with all it holds) that nothing of the user's
    // may touch while the user exports.
    std::vector<std::string> (*Watched)(const Scene& inScene);
    // As the other user once its processes have ended: what it takes back
    // (null: nothing, the thing stays). 0 when done.
    int (*Withdraw)(const Scene& inScene);
    // Words the user is told when not served (null: any words do).
    const char* Told = nullptr;
    // Whether the thing is planted once the user's printer processor
    // listens: the plant step leaves a thread that waits for it, plants and
    // makes the marker PlantedOnListening, for which the user waits before
    // its host first looks at the printer processor.
    bool OnListening = false;
    // Whether the user must be served: the thing leaves the user nothing to
    // be told (what the other user did cannot reach the user's objects).
    bool Served = false;
};

// The marker of a thing planted once the user's printer processor listens.
std::string PlantedOnListening(const Scene& inScene)
{
    // The machine's folder of signals, beside its root (SharedMachine).
    return std::filesystem::path(inScene.Root).parent_path().string() + "/signals/planted on listening";
}

std::ostream& operator<<(std::ostream& ioStream, const PlantedThing& inThing)
{
    return ioStream << inThing.Name;
}

// ---- The plant steps ----

// Makes the folders of the path from inFrom down, open to every user (as a
// user who wants to read and change what goes into them makes them).
bool MakeOpenFolders(const std::string& inFrom, const std::string& inPath)
{
    std::error_code error;
    std::filesystem::create_directories(inPath, error);
    if (error)
        return false;
    for (std::filesystem::path folder = inPath; folder.string().size() >= inFrom.size();
         folder = folder.parent_path()) {
        if (chmod(folder.c_str(), 0777) != 0)
            return false;
    }
    return true;
}

const char* const cPrefsFolder = "/AppData/Roaming/Orlavex Prefs Folder";
const char* const cPluginFolder = "/AppData/Roaming/Orlavex Prefs Folder/Dravik_CC2018_32_InDesign";

// The user's profile as the other user makes it before the user's first
// start: its usual folders, open to all.
bool MakeProfileFolders(const Scene& inScene)
{
    const std::string profile = inScene.UserProfile();
    return MakeOpenFolders(profile, profile + cPluginFolder) && MakeOpenFolders(profile, profile + cPrefsFolder) &&
           MakeOpenFolders(profile, profile + "/AppData/Local/Temp") && MakeOpenFolders(profile, profile + "/Documents");
}

int RemoveProfile(const Scene& inScene)
{
    std::error_code error;
    std::filesystem::remove_all(inScene.UserProfile(), error);  // a link goes itself
    return error ? 1 : 0;
}

int PlantProfileFolder(const Scene& inScene)
{
    return MakeProfileFolders(inScene) ? 0 : 1;
}

// Every name the user's profile may have: "<user>", "<user>.<computer>"
// and that with ".000" to ".999", as Linux paths.
std::vector<std::string> ProfileNames(const Scene& inScene)
{
    const std::string next = inScene.UserProfile() + "." + Win32Shim::GetSettings().ComputerName;
    std::vector<std::string> names = {inScene.UserProfile(), next};
    for (int number = 0; number < 1000; ++number) {
        char digits[8];
        std::snprintf(digits, sizeof digits, ".%03d", number);
        names.push_back(next + digits);
    }
    return names;
}

// A folder of the other user's under every name of the user's profile.
int PlantEveryProfileName(const Scene& inScene)
{
    for (const std::string& name : ProfileNames(inScene))
        if (mkdir(name.c_str(), 0755) != 0)
            return 1;
    return 0;
}

int RemoveEveryProfileName(const Scene& inScene)
{
    std::error_code error;
    for (const std::string& name : ProfileNames(inScene))
        std::filesystem::remove_all(name, error);
    return error ? 1 : 0;
}

// Where the other user's link leads: a folder of the other user's, open to all.
std::string LinkedProfile(const Scene& inScene)
{
    return inScene.OtherHome + "/profile of " + cUser.Name;
}

int PlantProfileLink(const Scene& inScene)
{
    if (chmod(inScene.OtherHome.c_str(), 0711) != 0 || !MakeOpenFolders(inScene.OtherHome, LinkedProfile(inScene)))
        return 1;
    return symlink(LinkedProfile(inScene).c_str(), inScene.UserProfile().c_str()) == 0 ? 0 : 2;
}

int WithdrawProfileLink(const Scene& inScene)
{
    std::error_code error;
    std::filesystem::remove_all(LinkedProfile(inScene), error);
    return RemoveProfile(inScene) + (error ? 1 : 0);
}

// The profile with its temporary folder a link to the user's private
// folder, and a record of the plug-in's temporary-file list naming
// "Documents" in the temporary folder: a clean-up that went through the
// link would remove the user's documents.
int PlantTemporaryLinkWithRecord(const Scene& inScene)
{
    if (!MakeProfileFolders(inScene))
        return 1;
    const std::string temp = inScene.UserProfile() + "/AppData/Local/Temp";
    std::error_code error;
    std::filesystem::remove(temp, error);
    if (error || symlink(inScene.UserPrivate().c_str(), temp.c_str()) != 0)
        return 2;
    GBasicFrameworkCoreLayer core;
    const GPathName file = GTestSupport::PathOf(std::string("C:/Users/") + cUser.Name + cPluginFolder +
                                                "/DravikPlugins.pref");
    GPrefFileModule* module = new GPrefFileModule(file, GUnicodeEncoding::GetInstance());
    GPreferences::SetPrefModule(-3, module, true);
    const GBuffer group("SmartFileList");
    GPreferences::Set(-3, group, GBuffer("MaxCount"), GString("1"));
    GPreferences::Set(-3, group, GBuffer("FilePathName_1"),
                      GString((std::string("C:\\Users\\") + cUser.Name + "\\AppData\\Local\\Temp\\Documents").c_str()));
    module->FlushPrefs();
    GPreferences::RemovePrefModule(-3);
    return GTestSupport::SetModeWithoutLinks(GTestSupport::LinuxOf(GTestSupport::TextOf(file)), 0666) ? 0 : 3;
}

// ---- Shared memory of the printer-processor link ----

// Makes the marker PlantedOnListening with the result ("planted", or why
// not, which goes to standard error too: the test reads the marker as a
// file of another user's, and prints nothing of it).
void TellPlantedOnListening(const Scene& inScene, const std::string& inResult)
{
    if (inResult != "planted")
        std::fprintf(stderr, "%s: %s\n", cOther.Name, inResult.c_str());
    std::ofstream(PlantedOnListening(inScene)) << inResult;
}

// The other user's printer-processor link in this process (the framework),
// while the planted things live: never ended.
void StartOtherUsersLink()
{
    static PrinterLinkTestSupport::ChildLink* sLink = new PrinterLinkTestSupport::ChildLink;
    (void)sLink;
}

// The id of the printer-processor link's tables as text (the link started).
std::string TableID()
{
    const GBuffer id = GPPIPCMessageQueueMgr::GetTableID(GPPIPCMessageQueueMgr::cNormalTable);
    return std::string(reinterpret_cast<const char*>(id.GetPtr()), static_cast<size_t>(id.GetLength()));
}

// Waits in a thread of the other user's (its plant step's process) until
// the user's printer processor has entered the global table, then runs
// inPlant (process id, queue number), and makes the marker
// PlantedOnListening with "planted". A plant that
// cannot be made, or a printer processor that never enters the table by the
// deadline, makes the marker with the reason, so that the user's export
// waits no longer.
void PlantOnListening(const Scene& inScene, void (*inPlant)(int32_t, int32_t))
{
    StartOtherUsersLink();
    std::thread([inScene, inPlant] {
        std::string result = "not planted: the printer processor did not enter the global table";
        try {
            GPPIPCMessageQueueMgr global(true, GPPIPCMessageQueueMgr::cNormalTable);
            for (const GTestSupport::Deadline deadline; !deadline.Passed(); usleep(5000)) {
                GTable<GPair<int32_t, GPair<int32_t, int32_t>>> entries;
                global.GetRegistered(entries);
                if (!entries.IsEmpty()) {
                    const GPair<int32_t, int32_t> entry = entries[0].fSecond;
                    inPlant(entry.fFirst, entry.fSecond);
                    result = "planted";
                    break;
                }
            }
        } catch (const GException& inFailure) {
            result = "not planted: " + GTestSupport::Utf8Of(inFailure.GetFullDescription());
        }
        TellPlantedOnListening(inScene, result);
    }).detach();
}

// The queues of the user's printer processor, made by the other user for
// every user (valid, version 1) before the user's host sends to it, each
// with a job of the other user's for the user's name and 99 copies: at the
// user's session's path, where the user's host sends, and at the global
// path, with the processor's busy flag raised in the global table (which
// every user writes), so that the processor reads it. Kept alive.
void PlantQueues(int32_t inProcessID, int32_t inQueueNumber)
{
    GPPJobInfo job(GString(cUser.Name), GTestSupport::PathOf(std::string("C:/Users/") + cOther.Name + "/planted.pdf"),
                   GString(ExportTestSupport::cRelvox), GString("10987"), 99, GString());
    GString text;
    job.WriteText(text);
    GBuffer payload;
    text.GetBuffer(payload, GUTF8Encoding::GetInstance());
    for (const int32_t session : {static_cast<int32_t>(cUser.Session), -1}) {
        bool created = false;
        GIPCMessageQueue* queue = new GIPCMessageQueue(session, inProcessID, inQueueNumber, created);
        queue->TryToAddRawMessage(GPPJobSubmitter::cJobMessage, payload);
    }
    GPPIPCMessageQueueMgr(true, GPPIPCMessageQueueMgr::cNormalTable).SetBusy(inProcessID, inQueueNumber, true);
}

int PlantQueuesOnListening(const Scene& inScene)
{
    PlantOnListening(inScene, &PlantQueues);
    return 0;
}

// The session table of the user's session, made by the other user for every
// user (valid, version 1, no entries) and kept alive.
int PlantSessionTable(const Scene&)
{
    StartOtherUsersLink();
    const std::string path = "Session\\" + std::to_string(cUser.Session) + "\\";
    const GBuffer id = GPPIPCMessageQueueMgr::GetTableID(GPPIPCMessageQueueMgr::cNormalTable);
    bool created = false;
    try {
        new GSharedMemory(GBuffer(path.c_str()), id, GPPIPCMessageQueueMgr::cTableSize, created,
                          GSharedMemoryAccess(), GIPCProcessTable::NewHeader(GPPIPCMessageQueueMgr::cVersion));
    } catch (const GException&) {
        return 1;
    }
    return created ? 0 : 2;
}

// The other user's printer processor in the user's session (set so), ended
// abruptly once it entered the tables: its session table (the other user's
// own) went with it.
int PlantTableOfEndedPrinterProcessor(const Scene& inScene)
{
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.SessionId = cUser.Session;
    Win32Shim::SetSettings(settings);
    Win32Shim::ExportToEnvironment(settings);
    StandInSupport::SetStandInProgram(inScene.StandIn);
    const pid_t peer = StandInSupport::StartStandIn({"--exit-abruptly"}, inScene.OtherHome + "/peer.out");
    return peer != 0 && GTestSupport::WaitChild(peer) == 0 ? 0 : 1;
}

// The lock of the tables (every user's table and each session's), which
// every user may open, taken by the calling thread; false when it is not.
bool TakeTablesLock()
{
    auto* lock = new GIPMutexBase<PWin32IPMutexImp>(
        GIPPrefix::cSharedLock, GPPIPCMessageQueueMgr::GetTableID(GPPIPCMessageQueueMgr::cNormalTable));
    return lock->TryToLock(0);  // never let go: the lock lives until the process ends
}

// The other user makes the lock of the tables before the user's first start
// and holds it (its process's main thread, which waits until it is ended);
// nothing else of that user's runs.
int PlantTablesLockHeldByItsMaker(const Scene&)
{
    StartOtherUsersLink();
    try {
        return TakeTablesLock() ? 0 : 1;
    } catch (const GException&) {
        return 2;
    }
}

// Once the user's printer processor has made the lock of the tables
// (nothing of the other user's touches the link before, so the lock is the
// user's), the other user opens the lock and holds it in a thread of its
// plant step's process that keeps it until the process is ended, and makes
// the marker PlantedOnListening.
int HoldTheUsersTablesLockOnceMade(const Scene& inScene)
{
    StartOtherUsersLink();
    const std::string name = "Global\\OrvShL" + TableID();
    std::thread([inScene, name] {
        std::string result = "not planted: the user's printer processor made no lock of the tables";
        for (const GTestSupport::Deadline deadline; !deadline.Passed(); usleep(5000)) {
            const HANDLE lock = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
            if (lock) {
                const DWORD taken = WaitForSingleObject(lock, 10000);
                result = taken == WAIT_OBJECT_0 ? "planted" : "not planted: the lock was not taken";
                break;
            }
        }
        TellPlantedOnListening(inScene, result);
        for (;;)
            pause();
    }).detach();
    return 0;
}

// The user's profile, under another name where the other user's folder or
// link has the user's, holds the user's preferences, temporary files and
// jobs; the planted thing is neither read nor written, and stays.
const PlantedThing cPlantedThings[] = {
    // C:\Users\<user> made by the other user, open to all.
    {"ProfileFolder", &PlantProfileFolder, [](const Scene& inScene) {
         return std::vector<std::string>{inScene.UserProfile()};
     },
     &RemoveProfile, nullptr, false, true},
    // C:\Users\<user> a link to a folder of the other user's, open to all.
    {"ProfileLink", &PlantProfileLink, [](const Scene& inScene) {
         return std::vector<std::string>{LinkedProfile(inScene)};
     },
     &WithdrawProfileLink, nullptr, false, true},
    // The profile with a Temp link to the user's private folder and a
    // temporary-file record "Temp\Documents".
    {"TemporaryFolderLinkWithRecord", &PlantTemporaryLinkWithRecord, [](const Scene& inScene) {
         return std::vector<std::string>{inScene.UserProfile(), inScene.UserPrivate()};
     },
     &RemoveProfile, nullptr, false, true},
    // Every name the user's profile may have: told, with the folder, its
    // maker and what an administrator does.
    {"EveryProfileName", &PlantEveryProfileName, [](const Scene& inScene) {
         return std::vector<std::string>{inScene.UserProfile()};
     },
     &RemoveEveryProfileName, "An administrator moves that folder out of C:\\Users"},
    // The queues of the user's printer processor, made for every user and
    // kept alive, each holding the other user's job.
    {"QueuesOfThePrinterProcessor", &PlantQueuesOnListening, nullptr, nullptr, nullptr, true},
    // The session table of the user's session, made for every user and
    // kept alive: the other user's own, which the user's programs never
    // meet.
    {"SessionTableForEveryUser", &PlantSessionTable, nullptr, nullptr, nullptr, false, true},
    // The session table (the other user's own) that the other user's killed
    // printer processor left in the user's session.
    {"SessionTableOfAnEndedPrinterProcessor", &PlantTableOfEndedPrinterProcessor, nullptr, nullptr, nullptr, false,
     true},
    // The lock of the tables, made by the other user and held: told as most
    // likely that user's.
    {"TablesLockHeldByItsMaker", &PlantTablesLockHeldByItsMaker, nullptr, nullptr,
     "Another user of this computer most likely holds the printer-processor link"},
    // The lock of the tables, made by the user's printer processor, then
    // opened and held by the other user: nothing tells who holds it, and
    // the user is told both causes.
    {"TablesLockOfTheUsersHeld", &HoldTheUsersTablesLockOnceMade, nullptr, nullptr,
     "or a program of another user of this computer holds the link", true},
};

const PlantedThing* FindPlantedThing(const std::string& inName)
{
    for (const PlantedThing& thing : cPlantedThings)
        if (inName == thing.Name)
            return &thing;
    return nullptr;
}

// ---- Watching the planted thing ----

// Every access to the files and folders below the paths while it lives (the
// trees as they are when it starts), as the kernel reports them.
class AccessWatch {
public:
    explicit AccessWatch(const std::vector<std::string>& inPaths) : fFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // The trees are other users' to change: each folder is watched
        // through what the walk opened, never by its path.
        for (const std::string& path : inPaths) {
            bool found = false;
            GTestSupport::ForEachEntryWithoutLinks(
                path, [&](const std::string& inPath, const struct stat& inStatus, int inEntry) {
                    found = true;
                    if (S_ISDIR(inStatus.st_mode))
                        Add(inPath, inEntry);
                });
            if (!found)
                fFailed += path + ": not there\n";
        }
        // What the walk itself did is no access of the user's.
        Accesses();
    }
    ~AccessWatch()
    {
        if (fFd >= 0)
            close(fFd);
    }
    AccessWatch(const AccessWatch&) = delete;
    AccessWatch& operator=(const AccessWatch&) = delete;

    bool IsWatching() const { return fFd >= 0 && !fWatched.empty() && fFailed.empty(); }
    const std::string& Failed() const { return fFailed; }

    // The accesses seen so far, a line each (the first few, and how many more
    // there were); empty when none.
    std::string Accesses()
    {
        const int cShown = 12;
        int count = 0;
        std::string lines;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = read(fFd, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (ssize_t at = 0; at < length;) {
                const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (!(event->mask & IN_IGNORED) && ++count <= cShown) {
                    lines += fWatched[event->wd];
                    if (event->len > 0)
                        lines += std::string("/") + event->name;
                    lines += ": " + Describe(event->mask) + "\n";
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        if (count > cShown)
            lines += "and " + std::to_string(count - cShown) + " more\n";
        return lines;
    }

private:
    // Watches the folder the descriptor holds.
    void Add(const std::string& inPath, int inFolder)
    {
        const std::string held = "/proc/self/fd/" + std::to_string(inFolder);
        const int watch = inotify_add_watch(fFd, held.c_str(), IN_ALL_EVENTS);
        if (watch < 0)
            fFailed += inPath + ": " + std::to_string(errno) + "\n";
        else
            fWatched[watch] = inPath;
    }

    static std::string Describe(uint32_t inMask)
    {
        const std::pair<uint32_t, const char*> names[] = {
            {IN_ACCESS, "read"},         {IN_MODIFY, "written"},      {IN_ATTRIB, "attributes changed"},
            {IN_CLOSE_WRITE, "closed"},  {IN_CLOSE_NOWRITE, "closed"}, {IN_OPEN, "opened"},
            {IN_MOVED_FROM, "moved out"}, {IN_MOVED_TO, "moved in"},  {IN_CREATE, "made"},
            {IN_DELETE, "deleted"},      {IN_DELETE_SELF, "deleted"}, {IN_MOVE_SELF, "moved"}};
        std::string text;
        for (const auto& name : names)
            if (inMask & name.first)
                text += std::string(text.empty() ? "" : ", ") + name.second;
        return text;
    }

    int fFd;
    std::map<int, std::string> fWatched;
    std::string fFailed;
};

}  // namespace

// ---- The users' steps ----

// The other user (arguments: the row's name, the scene): plants the row's
// thing, makes the planted marker (a Linux path, the last argument), and
// stays until it is ended, so that what it started lives on. 10: it could
// not become the other user; 20 + the plant step's code when it failed.
G_TEST_CHILD(OtherUserPlants)
{
    const PlantedThing* thing = FindPlantedThing(inArguments.at(0));
    const Scene scene = Scene::FromArguments(inArguments, 1);
    if (!thing || !GTestSupport::EnterMachineAs(scene.Root, cOther.Id, cOther.Name, cOther.Session, 022))
        return 10;
    const int code = thing->Plant(scene);
    if (code != 0) {
        std::fprintf(stderr, "%s: the plant step failed with %d\n", thing->Name, code);
        return 20 + code;
    }
    std::ofstream(inArguments.at(5)) << "planted";
    const GTestSupport::Deadline deadline;
    while (!deadline.Passed())
        sleep(1);
    return 0;
}

// The user before anything is planted (arguments: the scene): her private
// folder, which no other user reaches, with a letter in it. 10: not the
// user, 11: not made.
G_TEST_CHILD(UserWritesHerLetter)
{
    const Scene scene = Scene::FromArguments(inArguments, 0);
    if (!GTestSupport::BecomeUser(cUser.Id, 077))
        return 10;
    std::error_code error;
    std::filesystem::create_directories(scene.UserPrivate() + "/Documents", error);
    std::ofstream letter(scene.UserPrivate() + "/Documents/letter.txt");
    letter << "Dear Bo";
    letter.close();
    return !error && letter.good() ? 0 : 11;
}

// The other user, once stopped (arguments: the row's name, the scene):
// takes back what the row says. 10: not the other user; 20 + the step's
// code when it failed.
G_TEST_CHILD(OtherUserWithdraws)
{
    const PlantedThing* thing = FindPlantedThing(inArguments.at(0));
    const Scene scene = Scene::FromArguments(inArguments, 1);
    if (!thing || !GTestSupport::EnterMachineAs(scene.Root, cOther.Id, cOther.Name, cOther.Session, 022))
        return 10;
    const int code = thing->Withdraw ? thing->Withdraw(scene) : 0;
    return code == 0 ? 0 : 20 + code;
}

namespace {

// The user's export of UserExportsAfterThePlant, with its arguments and
// exit codes.
int ExportAfterThePlant(const std::vector<std::string>& inArguments)
{
    const Scene scene = Scene::FromArguments(inArguments, 0);
    StandInSupport::SetStandInProgram(scene.StandIn);
    const std::string tag = scene.UserHome + "/" + inArguments.at(4);
    if (!GTestSupport::EnterMachineAs(scene.Root, cUser.Id, cUser.Name, cUser.Session, 022))
        return 10;
    setenv("HOME", scene.UserHome.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", scene.UserHome.c_str(), 1);
    const int told = open((tag + ".told").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (told < 0 || dup2(told, 2) < 0)
        return 11;
    close(told);

    // Locks of the link that the other user keeps past any wait cost the
    // user's printer processor and host a second each, not the link's
    // whole wait.
    const PrinterLinkTestSupport::LinkWaitsScope waits(1, GPPIPCAccess::cTakeBackSeconds);
    std::vector<std::string> peerArguments =
        StandInSupport::StandInPeers::RelvoxArguments(ExportTestSupport::cRelvox, tag + ".jobs", 1);
    peerArguments.insert(peerArguments.end(), {"--lock-wait", "1"});
    const pid_t peer = StandInSupport::StartStandIn(peerArguments, tag + ".peer");
    // What is planted once the printer processor listens is there before the
    // host first looks at it: the look opens the processor's queues as the
    // user's own for a moment (at the global path too, while the processor
    // is entered in the global table but not yet in the session's), and the
    // other user's plant meeting one of them then is refused.
    if (inArguments.at(5) != "-")
        GTestSupport::WaitFor([&] { return std::ifstream(inArguments.at(5)).good(); }, peer);
    bool listening = false;
    {
        // The failure is told while the link (and its texts) is up.
        PrinterLinkTestSupport::ChildLink link;
        try {
            listening = StandInSupport::WaitUntilListening(peer);
        } catch (const GException& inFailure) {
            std::ofstream(tag + ".peer", std::ios::app) << GTestSupport::Utf8Of(inFailure.GetFullDescription()) << "\n";
        }
    }
    // A printer processor that does not listen has its start end first, so
    // that the export meets what it left: it ends (it tells why it failed),
    // or it says it registered and goes on.
    const auto startEnded = [&] {
        return GTestSupport::HasChildEnded(peer) ||
               StandInSupport::ReadHost(tag + ".peer").find(" registered\r\n") != std::string::npos;
    };
    if (!listening)
        GTestSupport::WaitFor(startEnded);
    const std::string document = std::string(cUser.Name) + "'s Flyer.indd";
    const int code = ExportTestSupport::RunHostExport(
        "document \"" + document + "\"\n  page 595.276 841.89\nfront \"" + document + "\"\n", tag + ".ready",
        tag + ".ready");
    if (!listening || code != 0) {
        GTestSupport::KillChild(peer);
        return code;
    }
    return GTestSupport::WaitChild(peer, StandInSupport::cListenDeadline) == 0 ? 0 : 12;
}

}  // namespace

// The user (arguments: the scene, the stand-in every user may run, a tag
// naming this export's files in the user's folder, a marker to wait for
// once the printer processor listens, "-" for none): becomes the user with
// the usual umask, starts its printer processor, waits for the marker
// (within the children's deadline) and then until the printer processor
// listens, then exports a document through the dialog of a host of its own.
// What the host told the user (its error boxes and alerts) goes to "<tag>.told", the
// printer processor's output to "<tag>.peer" and its jobs to "<tag>.jobs".
// The exit code is RunHostExport's (0: served; 2: the plug-in did not start,
// 3: an error shown); 10: not the user; 11: no file for what she is told;
// 12: exported, but the printer processor took no job. Where it is not 0,
// what the user was told and what her printer processor said go to
// standard error as well: the test, run by root, reads the user's files
// but never prints them.
G_TEST_CHILD(UserExportsAfterThePlant)
{
    const int console = fcntl(2, F_DUPFD_CLOEXEC, 0);
    const int code = ExportAfterThePlant(inArguments);
    if (code != 0 && console >= 0) {
        const std::string tag = Scene::FromArguments(inArguments, 0).UserHome + "/" + inArguments.at(4);
        const std::string said = std::string("what ") + cUser.Name + " was told:\n" +
                                 StandInSupport::ReadHost(tag + ".told") + "\nwhat her printer processor said:\n" +
                                 StandInSupport::ReadHost(tag + ".peer") + "\n";
        if (write(console, said.data(), said.size()) < 0)
            return code;
    }
    return code;
}

namespace {

// Whether a job lies where the user's jobs are: the temporary folder of its
// profile, which has the user's name or, where another user's folder or
// link has that, the next one.
bool IsInUserTemporaryFolder(const std::string& inJob)
{
    for (const std::string& profile :
         {std::string(cUser.Name), std::string(cUser.Name) + "." + Win32Shim::GetSettings().ComputerName}) {
        if (inJob.find("C:\\Users\\" + profile + "\\AppData\\Local\\Temp\\") == 0)
            return true;
    }
    return false;
}

class TwoUsersPlanted : public testing::TestWithParam<PlantedThing> {
protected:
    // The user's export with the tag: its exit code, what the host told the
    // user in outTold, the job paths its printer processor took in outJobs.
    // The files are the user's, in her folder: read only as hers, and
    // never printed (HeldFolder.h); the child prints what she was told where
    // it failed.
    int Export(const std::string& inTag, std::string& outTold, std::vector<std::string>& outJobs,
               const std::string& inMarker = "-")
    {
        std::vector<std::string> arguments = fScene.Arguments();
        arguments.push_back(inTag);
        arguments.push_back(inMarker);
        const int code = GTestSupport::RunChild("UserExportsAfterThePlant", arguments);
        const std::string files = fScene.UserHome + "/" + inTag;
        outTold = GTestSupport::ReadWithoutLinks(files + ".told", cUser.Id);
        outJobs = ExportTestSupport::JobPaths(GTestSupport::ReadWithoutLinks(files + ".jobs", cUser.Id));
        return code;
    }

    // The arguments of the other user's steps for the row.
    std::vector<std::string> StepArguments(const PlantedThing& inThing) const
    {
        std::vector<std::string> arguments = {inThing.Name};
        for (const std::string& argument : fScene.Arguments())
            arguments.push_back(argument);
        return arguments;
    }

    Scene fScene;
};

// Where the test's messages send the reader for what the user was told.
const char* const cSeeTheChild = " (what she was told, and her printer processor said: the child's output above)";

TEST_P(TwoUsersPlanted, NothingOfTheUsersGoesThroughThePlantedThingAndTheUserIsToldOrServed)
{
    const std::string whyNot = GTestSupport::WhyNoOtherUsers();
    if (!whyNot.empty())
        GTEST_SKIP() << "two users need two uids: " << whyNot;
    const PlantedThing& thing = GetParam();
    GTestSupport::SharedMachine machine({cUser.Id, cOther.Id});
    ASSERT_FALSE(machine.Folder().empty());
    fScene = Scene{machine.Root(), machine.HomeOf(cUser.Id), machine.HomeOf(cOther.Id),
                   machine.ProgramForEveryUser(G_PRINTER_PROCESSOR_PATH)};
    ASSERT_FALSE(fScene.StandIn.empty());
    {
        // The machine's sessions, as its administrator's process sees them.
        GTestSupport::ShimSettingsScope settings;
        settings->RootFolder = machine.Root();
        settings.Apply();
        Win32Shim::SetSessionList({{0, "Services", WTSDisconnected},
                                   {cUser.Session, "Console", WTSActive},
                                   {cOther.Session, "RDP-Tcp#0", WTSActive}});
    }
    // The user's private folder, which only the user reaches, made by her.
    const std::string letter = fScene.UserPrivate() + "/Documents/letter.txt";
    ASSERT_EQ(0, GTestSupport::RunChild("UserWritesHerLetter", fScene.Arguments()));

    std::string told;
    std::vector<std::string> jobs;
    {
        GTestSupport::UserChildren other;
        std::vector<std::string> arguments = StepArguments(thing);
        arguments.push_back(machine.Signals() + "/planted");
        other.Add(GTestSupport::StartChild("OtherUserPlants", arguments));
        ASSERT_TRUE(machine.WaitForSignal("planted", other.Get()[0]))
            << "the other user could not plant (10: not the other user, 20 + the step's code): "
            << GTestSupport::WaitChild(other.Get()[0], std::chrono::milliseconds(0));

        AccessWatch watch(thing.Watched ? thing.Watched(fScene) : std::vector<std::string>());
        ASSERT_TRUE(!thing.Watched || watch.IsWatching()) << watch.Failed();
        const int code = Export("first", told, jobs, thing.OnListening ? PlantedOnListening(fScene) : "-");
        // Served, or told: an error box, or the host's alert when the
        // plug-in could not start.
        EXPECT_TRUE(code == 0 || code == 2 || code == 3) << code << " (4: a host rule broken, 12: no job taken)"
                                                         << cSeeTheChild;
        if (thing.Served) {
            EXPECT_EQ(0, code) << cSeeTheChild;
        }
        if (code == 0) {
            EXPECT_EQ(1u, jobs.size()) << "served, but the job went elsewhere";
        } else {
            EXPECT_FALSE(told.empty()) << "the export failed without a word" << cSeeTheChild;
            if (thing.Told) {
                EXPECT_NE(std::string::npos, told.find(thing.Told))
                    << "she was not told: " << thing.Told << cSeeTheChild;
            }
        }
        if (thing.Watched) {
            EXPECT_EQ("", watch.Accesses()) << "the user's processes went through the planted thing";
        }
        if (thing.OnListening) {
            EXPECT_TRUE(machine.SignalFolder().ReadOf("planted on listening", cOther.Id) ==
                        std::optional<std::string>("planted"))
                << "not planted, or planted too late (the other user's output above tells why)";
        }
        for (const std::string& job : jobs)
            EXPECT_TRUE(IsInUserTemporaryFolder(job)) << "a job not the user's was printed as the user's";
    }
    EXPECT_TRUE(GTestSupport::ReadWithoutLinks(letter, cUser.Id) == "Dear Bo") << "the user's letter was changed";

    // The other user has stopped: the processes it started have ended. It
    // takes back what it planted, and the user's next export goes through.
    ASSERT_EQ(0, GTestSupport::RunChild("OtherUserWithdraws", StepArguments(thing)));
    EXPECT_EQ(0, Export("next", told, jobs)) << cSeeTheChild;
    ASSERT_EQ(1u, jobs.size());
    EXPECT_TRUE(IsInUserTemporaryFolder(jobs[0])) << "her job is not in her temporary folder";
}

INSTANTIATE_TEST_SUITE_P(Planted, TwoUsersPlanted, testing::ValuesIn(cPlantedThings),
                         [](const testing::TestParamInfo<PlantedThing>& inInfo) { return inInfo.param.Name; });

}  // namespace

}  // namespace TwoUsersPlantedTests
