// Moves and copies that fail part-way: each allocation of the call failed in
// turn, and the process killed in the middle of the copy. A failed call
// returns FALSE with ERROR_NOT_ENOUGH_MEMORY and lets no exception out; the
// source keeps its name and content, the target is as it was (or the call
// finished whole), nothing is left beside either, and no descriptor stays
// open. A copy's final name never holds part of a copy, and a move between
// volumes that replaces, killed after any of its steps, leaves the source or
// the target holding the text under its own name. What a killed call left
// beside (named "<name>.~move<process id>.<n>") goes at the next move or copy
// between volumes in those folders; the items of a live process, of another
// user, or of names that only look alike stay.
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <windows.h>

#include "KernelTestSupport.h"
#include "shim/Win32ShimFaults.h"
#include "shim/host/HostRuntime.h"
#include "tests/shim/win32/FileTestSupport.h"
#include "tests/support/CallTrace.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherFileSystem.h"
#include "tests/support/OtherUsers.h"

namespace FileMoveWithoutMemoryTests {

using namespace FileTestSupport;

struct MoveCase {
    const char* fName;
    const char* fWatched;  // the layer's function that the call runs in
    bool fAcross;          // the target lies on another volume and file system
    bool fTargetExists;
    bool fCopies;  // the source stays
    BOOL (*fCall)(LPCWSTR inSource, LPCWSTR inTarget);
};

void PrintTo(const MoveCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.fName;
}

BOOL Move(LPCWSTR inSource, LPCWSTR inTarget)
{
    return MoveFileW(inSource, inTarget);
}

BOOL MoveReplacing(LPCWSTR inSource, LPCWSTR inTarget)
{
    return MoveFileExW(inSource, inTarget, MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING);
}

BOOL CopyToNewName(LPCWSTR inSource, LPCWSTR inTarget)
{
    return CopyFileW(inSource, inTarget, TRUE);
}

const MoveCase cCases[] = {
    {"MoveWithinVolume", "MoveFileExW", false, false, false, Move},
    {"MoveAcrossToNewName", "MoveFileExW", true, false, false, Move},
    {"MoveAcrossReplacing", "MoveFileExW", true, true, false, MoveReplacing},
    {"CopyToNewName", "CopyFileExW", false, false, true, CopyToNewName},
};

const MoveCase& CaseNamed(const std::string& inName)
{
    for (const MoveCase& moveCase : cCases)
        if (moveCase.fName == inName)
            return moveCase;
    throw std::invalid_argument(inName);
}

// The files of a Linux folder with their contents.
std::map<std::string, std::string> FolderContent(const std::string& inFolder)
{
    std::map<std::string, std::string> content;
    for (const auto& entry : std::filesystem::directory_iterator(inFolder))
        content[entry.path().filename().string()] = ReadLinuxFile(entry.path().string());
    return content;
}

std::string Describe(const std::map<std::string, std::string>& inContent)
{
    std::string text;
    for (const auto& file : inContent)
        text += " " + file.first + "=\"" + file.second.substr(0, 16) + "\"";
    return text.empty() ? " (empty)" : text;
}

// The items of a Linux folder that a move or copy made beside a name.
std::vector<std::string> LeftBeside(const std::string& inFolder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(inFolder))
        if (entry.path().filename().string().find(".~move") != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

// Empties both folders and puts the source, and the target of a case that
// replaces, there.
void Prepare(const MoveCase& inCase, const std::string& inFrom, const std::string& inTo)
{
    for (const std::string& folder : {inFrom, inTo})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            std::filesystem::remove_all(entry.path());
    WriteLinuxFile(inFrom + "/source.txt", "payload");
    if (inCase.fTargetExists)
        WriteLinuxFile(inTo + "/target.txt", "target");
}

void KillSelf()
{
    kill(getpid(), SIGKILL);
}

// The folders of a case: C:\<test>\from, and C:\<test>\to or a folder on
// another file system.
class Win32ShimFileMoveWithoutMemory : public testing::TestWithParam<MoveCase> {
protected:
    void SetUp() override
    {
        const std::u16string folder = TestFolder();
        fFrom = folder + u"\\from";
        fTo = GetParam().fAcross ? fOther.Windows() : folder + u"\\to";
        if (GetParam().fAcross && fOther.Linux().empty())
            GTEST_SKIP() << fOther.WhyNot();
        std::filesystem::create_directories(Linux(fFrom));
        std::filesystem::create_directories(Linux(fTo));
    }

    GTestSupport::OtherFileSystemFolder fOther;
    std::u16string fFrom;
    std::u16string fTo;
};

// Arguments: the case's name, its two folders (Windows paths, UTF-8). Makes
// the case's call fail at each of its allocations in turn. Exit 0, or 1 with
// what went wrong on standard error.
G_TEST_CHILD(MovesUnderFailingAllocations)
{
    const MoveCase& moveCase = CaseNamed(inArguments.at(0));
    const std::u16string from = W(inArguments.at(1)), to = W(inArguments.at(2));
    const std::string fromLinux = Linux(from), toLinux = Linux(to);
    const std::u16string source = from + u"\\source.txt", target = to + u"\\target.txt";
    const std::map<std::string, std::string> sourceKept = {{"source.txt", "payload"}};
    const std::map<std::string, std::string> targetKept =
        moveCase.fTargetExists ? std::map<std::string, std::string>{{"target.txt", "target"}}
                               : std::map<std::string, std::string>{};
    const std::map<std::string, std::string> targetDone = {{"target.txt", "payload"}};
    int wrong = 0;
    auto tell = [&](uint64_t inNth, const std::string& inWhat) {
        std::fprintf(stderr, "%s, allocation %llu: %s\n", moveCase.fName, static_cast<unsigned long long>(inNth),
                     inWhat.c_str());
        ++wrong;
    };
    // Once whole first: what the layer keeps for the process from then on (the
    // index of a folder's names, its inotify instance) is no call's leftover.
    Prepare(moveCase, fromLinux, toLinux);
    if (!moveCase.fCall(source.c_str(), target.c_str()))
        tell(0, "failed without a fault, with error " + std::to_string(GetLastError()));
    for (uint64_t nth = 1; nth < 10000 && wrong < 4; ++nth) {
        Prepare(moveCase, fromLinux, toLinux);
        const std::vector<std::string> held = KernelTestSupport::HeldState();
        Win32Shim::WatchCalls(moveCase.fWatched);
        HostRuntime::FailAllocationWhile(&Win32Shim::InWatchedCall, nth);
        SetLastError(ERROR_SUCCESS);
        BOOL done = FALSE;
        bool escaped = false;
        try {
            done = moveCase.fCall(source.c_str(), target.c_str());
        } catch (...) {
            escaped = true;
        }
        const DWORD error = GetLastError();
        const bool reached = HostRuntime::GetAttemptsSince(HostRuntime::Attempts::All) >= nth;
        HostRuntime::FailAllocationAt(0);
        Win32Shim::WatchCalls("");

        if (escaped)
            tell(nth, "an exception left the call");
        else if (!done && error != ERROR_NOT_ENOUGH_MEMORY)
            tell(nth, "failed with error " + std::to_string(error));
        const bool sourceStays = !done || moveCase.fCopies;
        const auto fromNow = FolderContent(fromLinux), toNow = FolderContent(toLinux);
        if (fromNow != (sourceStays ? sourceKept : std::map<std::string, std::string>{}))
            tell(nth, std::string(done ? "done" : "failed") + ", the source's folder holds" + Describe(fromNow));
        if (toNow != (done ? targetDone : targetKept))
            tell(nth, std::string(done ? "done" : "failed") + ", the target's folder holds" + Describe(toNow));
        const std::vector<std::string> heldNow = KernelTestSupport::HeldState();
        if (heldNow != held)
            tell(nth, "what is held changed:" + KernelTestSupport::Added(held, heldNow, "+ ") +
                          KernelTestSupport::Added(heldNow, held, "- "));
        if (!reached)
            break;
    }
    return wrong == 0 ? 0 : 1;
}

TEST_P(Win32ShimFileMoveWithoutMemory, AFailedAllocationUndoesTheCall)
{
    EXPECT_EQ(0, GTestSupport::RunChild("MovesUnderFailingAllocations",
                                        {GetParam().fName, Win32Shim::ToUtf8(fFrom), Win32Shim::ToUtf8(fTo)}));
}

INSTANTIATE_TEST_SUITE_P(Calls, Win32ShimFileMoveWithoutMemory, testing::ValuesIn(cCases),
                         [](const testing::TestParamInfo<MoveCase>& inInfo) {
                             return std::string(inInfo.param.fName);
                         });

// Arguments: the case's name, its two folders. Copies a source of several
// chunks to a new name and ends itself in the middle of the copy's second
// chunk. Exit 0 when the call ran to its end.
G_TEST_CHILD(CopiesUntilKilled)
{
    const MoveCase& moveCase = CaseNamed(inArguments.at(0));
    const std::u16string source = W(inArguments.at(1)) + u"\\source.txt";
    const std::u16string target = W(inArguments.at(2)) + u"\\target.txt";
    Win32Shim::StopCallAfterPart("CopyFileChunk", 2, ERROR_DISK_FULL, 4096, &KillSelf);
    moveCase.fCall(source.c_str(), target.c_str());
    return 0;
}

class Win32ShimFileCopyKilled : public Win32ShimFileMoveWithoutMemory {};

TEST_P(Win32ShimFileCopyKilled, TheNewNameNeverHoldsPartOfTheCopy)
{
    const std::string sourceLinux = Linux(fFrom + u"\\source.txt");
    const std::string content(3 << 20, 'p');
    WriteLinuxFile(sourceLinux, content);

    EXPECT_EQ(128 + SIGKILL, GTestSupport::RunChild("CopiesUntilKilled", {GetParam().fName, Win32Shim::ToUtf8(fFrom),
                                                                          Win32Shim::ToUtf8(fTo)}));
    EXPECT_FALSE(LinuxExists(Linux(fTo + u"\\target.txt")));
    EXPECT_TRUE(ReadLinuxFile(sourceLinux) == content);

    // The next call in the same folders takes away what the killed one left.
    EXPECT_TRUE(GetParam().fCall((fFrom + u"\\source.txt").c_str(), (fTo + u"\\next.txt").c_str()));
    EXPECT_EQ(LeftBeside(Linux(fFrom)), std::vector<std::string>{});
    EXPECT_EQ(LeftBeside(Linux(fTo)), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Calls, Win32ShimFileCopyKilled, testing::Values(cCases[1], cCases[3]),
                         [](const testing::TestParamInfo<MoveCase>& inInfo) {
                             return std::string(inInfo.param.fName);
                         });

// A move between volumes that replaces a file, on a file system with hard
// links and on one without (where link is refused, as vfat refuses it).
struct KilledMove {
    const char* fName;
    int fRefusedLinks;  // the errno of link; 0 where links are made
};

void PrintTo(const KilledMove& inCase, std::ostream* outStream)
{
    *outStream << inCase.fName;
}

const KilledMove cKilledMoves[] = {{"WithHardLinks", 0}, {"WithoutHardLinks", EPERM}};

// Moves <from>\source.txt over <to>\target.txt as the test's case does,
// under a recording of its calls to the C library.
void MoveRecorded(GTestSupport::CallRecording& ioRecording, const std::u16string& inFrom, const std::u16string& inTo,
                  int inRefusedLinks)
{
    if (inRefusedLinks != 0)
        ioRecording.RefuseLinks(inRefusedLinks);
    const std::u16string source = inFrom + u"\\source.txt", target = inTo + u"\\target.txt";
    if (!MoveReplacing(source.c_str(), target.c_str()))
        std::fprintf(stderr, "the move failed with error %u\n", static_cast<unsigned>(GetLastError()));
}

// Arguments: the two folders (Windows paths, UTF-8), the errno of link (0:
// links are made) and the step after which the process ends (counted from
// 1 among the recorded calls). Exit 0 when the move ran to its end first.
G_TEST_CHILD(MovesReplacingUntilKilled)
{
    GTestSupport::CallRecording recording;
    recording.KillAfter(std::stoul(inArguments.at(3)));
    MoveRecorded(recording, W(inArguments.at(0)), W(inArguments.at(1)), std::stoi(inArguments.at(2)));
    return 0;
}

// A move from C:\<test>\from to a folder on another volume and file system.
template <class Case>
class AcrossVolumes : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        if (fOther.Linux().empty())
            GTEST_SKIP() << fOther.WhyNot();
        fFrom = TestFolder() + u"\\from";
        fTo = fOther.Windows();
        std::filesystem::create_directories(Linux(fFrom));
    }

    GTestSupport::OtherFileSystemFolder fOther;
    std::u16string fFrom;
    std::u16string fTo;
};

class Win32ShimFileMoveKilled : public AcrossVolumes<KilledMove> {};

// The steps of the move are the calls it makes to the C library that name,
// flush and remove files; a child is killed right after each of them in
// turn. The target holds its old text or the whole new one, and the new
// text is under the source's name or the target's, whatever the step; the
// next move between the two folders takes away what the killed one left
// beside (a copy, the source's second name).
TEST_P(Win32ShimFileMoveKilled, TheSourceOrTheTargetHoldsTheTextUnderItsOwnName)
{
    const MoveCase& moveCase = CaseNamed("MoveAcrossReplacing");
    const std::string from = Linux(fFrom), to = Linux(fTo);
    std::vector<std::string> steps;
    Prepare(moveCase, from, to);
    {
        GTestSupport::CallRecording recording;
        MoveRecorded(recording, fFrom, fTo, GetParam().fRefusedLinks);
        steps = recording.Calls();
    }
    ASSERT_EQ(FolderContent(to), (std::map<std::string, std::string>{{"target.txt", "payload"}}))
        << GTestSupport::CallsText(steps);
    ASSERT_EQ(FolderContent(from), (std::map<std::string, std::string>{}));

    for (size_t step = 1; step <= steps.size() + 1; ++step) {
        const std::string after = step <= steps.size() ? steps[step - 1] : "the end";
        SCOPED_TRACE("killed after " + after);
        Prepare(moveCase, from, to);
        const int exitCode = GTestSupport::RunChild(
            "MovesReplacingUntilKilled", {Win32Shim::ToUtf8(fFrom), Win32Shim::ToUtf8(fTo),
                                          std::to_string(GetParam().fRefusedLinks), std::to_string(step)});
        EXPECT_EQ(exitCode, step <= steps.size() ? 128 + SIGKILL : 0);
        const auto fromNow = FolderContent(from), toNow = FolderContent(to);
        const auto source = fromNow.find("source.txt"), target = toNow.find("target.txt");
        ASSERT_NE(target, toNow.end()) << "the target's name is gone:" << Describe(toNow);
        EXPECT_TRUE(target->second == "target" || target->second == "payload")
            << "the target holds" << Describe(toNow);
        EXPECT_TRUE((source != fromNow.end() && source->second == "payload") || target->second == "payload")
            << "neither name holds the text; the source's folder holds" << Describe(fromNow)
            << ", the target's" << Describe(toNow);

        WriteLinuxFile(from + "/next.txt", "next");
        EXPECT_TRUE(Move((fFrom + u"\\next.txt").c_str(), (fTo + u"\\next.txt").c_str()));
        EXPECT_EQ(LeftBeside(from), std::vector<std::string>{});
        EXPECT_EQ(LeftBeside(to), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, Win32ShimFileMoveKilled, testing::ValuesIn(cKilledMoves),
                         [](const testing::TestParamInfo<KilledMove>& inInfo) {
                             return std::string(inInfo.param.fName);
                         });

// An item beside a name, as a killed move or copy leaves it, in both folders
// of a move between volumes. "%p" in its name stands for its process id.
struct Leftover {
    enum Kind { cCopy, cLink, cSecondName };  // a file, a link to kept.txt, a hard link of it
    enum Process { cEnded, cThisOne, cAnotherLiveOne };
    const char* fName;
    Kind fKind;
    const char* fLeaf;
    Process fProcess;
    bool fOtherUsers;  // the item belongs to another user
    bool fGoes;        // the move takes it away
};

void PrintTo(const Leftover& inCase, std::ostream* outStream)
{
    *outStream << inCase.fName;
}

const Leftover cLeftovers[] = {
    {"EndedProcessCopy", Leftover::cCopy, "moved.txt.~move%p.0", Leftover::cEnded, false, true},
    {"EndedProcessLink", Leftover::cLink, "kept.txt.~move%p.1", Leftover::cEnded, false, true},
    {"EndedProcessSecondName", Leftover::cSecondName, "kept.txt.~move%p.0", Leftover::cEnded, false, true},
    {"EndedProcessNameCutToTheMark", Leftover::cCopy, ".~move%p.12", Leftover::cEnded, false, true},
    {"ThisProcess", Leftover::cCopy, "moved.txt.~move%p.0", Leftover::cThisOne, false, false},
    {"AnotherLiveProcess", Leftover::cCopy, "moved.txt.~move%p.0", Leftover::cAnotherLiveOne, false, false},
    {"AnotherUsers", Leftover::cCopy, "moved.txt.~move%p.0", Leftover::cEnded, true, false},
    {"NoAttempt", Leftover::cCopy, "moved.txt.~move%p", Leftover::cEnded, false, false},
    {"LetterInTheProcessId", Leftover::cCopy, "moved.txt.~move%px.0", Leftover::cEnded, false, false},
    {"OtherSpelling", Leftover::cCopy, "moved.txt.~MOVE%p.0", Leftover::cEnded, false, false},
};

// A process id that no process has: above the largest the system gives.
pid_t EndedProcess()
{
    std::ifstream file("/proc/sys/kernel/pid_max");
    long largest = 0;
    file >> largest;
    return static_cast<pid_t>(largest + 1);
}

// The folder of the named streams of the file, empty when it has none.
std::string StreamStoreOf(const std::string& inLinuxPath)
{
    char id[33] = {};
    if (getxattr(inLinuxPath.c_str(), "user.win32shim.streams", id, 32) != 32)
        return std::string();
    return Win32Shim::GetSettings().RootFolder + "/streams/" + id;
}

class Win32ShimFileMoveLeftovers : public AcrossVolumes<Leftover> {};

// Each folder holds kept.txt, with a named stream, and the case's item (a
// copy has a named stream too); a move between the folders removes the
// item or leaves it, and kept.txt keeps its data and its stream.
TEST_P(Win32ShimFileMoveLeftovers, AMoveBetweenVolumesRemovesOnlyWhatEndedProcessesLeftBeside)
{
    const Leftover& leftover = GetParam();
    if (leftover.fOtherUsers && !GTestSupport::WhyNoOtherUsers().empty())
        GTEST_SKIP() << GTestSupport::WhyNoOtherUsers();
    const pid_t process = leftover.fProcess == Leftover::cEnded     ? EndedProcess()
                          : leftover.fProcess == Leftover::cThisOne ? getpid()
                                                                    : 1;
    std::string leaf = leftover.fLeaf;
    leaf.replace(leaf.find("%p"), 2, std::to_string(process));
    std::map<std::string, std::string> stores;  // the copies' stream stores
    for (const std::u16string& folder : {fFrom, fTo}) {
        const std::string folderLinux = Linux(folder), item = folderLinux + "/" + leaf;
        WriteLinuxFile(folderLinux + "/kept.txt", "kept");
        File keptStream(folder + u"\\kept.txt:note", GENERIC_WRITE, 0, CREATE_NEW);
        ASSERT_TRUE(keptStream.Write("note"));
        if (leftover.fKind == Leftover::cCopy) {
            WriteLinuxFile(item, "copy");
            File stream(folder + u"\\" + W(leaf) + u":note", GENERIC_WRITE, 0, CREATE_NEW);
            ASSERT_TRUE(stream.Write("note"));
            stores[item] = StreamStoreOf(item);
            ASSERT_FALSE(stores[item].empty());
        } else if (leftover.fKind == Leftover::cLink) {
            ASSERT_EQ(symlink("kept.txt", item.c_str()), 0);
        } else {
            ASSERT_EQ(link((folderLinux + "/kept.txt").c_str(), item.c_str()), 0);
        }
        if (leftover.fOtherUsers) {
            ASSERT_EQ(lchown(item.c_str(), GTestSupport::cFirstOtherUser, GTestSupport::cFirstOtherUser), 0);
        }
    }
    WriteLinuxFile(Linux(fFrom) + "/moved.txt", "moved");

    ASSERT_TRUE(MoveFileW((fFrom + u"\\moved.txt").c_str(), (fTo + u"\\moved.txt").c_str()));
    EXPECT_EQ(ReadLinuxFile(Linux(fTo) + "/moved.txt"), "moved");
    for (const std::u16string& folder : {fFrom, fTo}) {
        const std::string folderLinux = Linux(folder), item = folderLinux + "/" + leaf;
        SCOPED_TRACE(folderLinux);
        EXPECT_EQ(LinuxExists(item), !leftover.fGoes);
        if (stores.count(item)) {
            EXPECT_EQ(LinuxExists(stores[item]), !leftover.fGoes);
        }
        EXPECT_EQ(ReadLinuxFile(folderLinux + "/kept.txt"), "kept");
        File keptStream(folder + u"\\kept.txt:note", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        EXPECT_EQ(keptStream.Read(10), "note");
    }
}

INSTANTIATE_TEST_SUITE_P(Items, Win32ShimFileMoveLeftovers, testing::ValuesIn(cLeftovers),
                         [](const testing::TestParamInfo<Leftover>& inInfo) {
                             return std::string(inInfo.param.fName);
                         });

}  // namespace FileMoveWithoutMemoryTests
