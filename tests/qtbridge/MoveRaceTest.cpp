// Moves that must not replace, raced by another process that makes the
// destination at the same moment: through the Windows layer, the file
// handler's native rename and the framework's rename, for files and
// folders, each pair of processes kept in step name by name. Whoever makes
// or moves to a name first has it; the other is told it exists, and loses
// nothing.
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/GBasicFrameworkCoreLayer.h"
#include "platform/GFileSystemBase.h"
#include "platform/win32/PWin32SystemException.h"
#include "shim/Win32ShimFiles.h"
#include "tests/qtbridge/FileHandlerTestSupport.h"

namespace MoveRaceTests {

using namespace FileHandlerTestSupport;

namespace {

const int cNames = 2000;

void WriteText(const std::string& inPath, const std::string& inText)
{
    std::ofstream(inPath, std::ios::binary | std::ios::trunc) << inText;
}

std::string ReadText(const std::string& inPath)
{
    std::ifstream file(inPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The two processes' progress, in a file both map: the mover announces the
// name it moves next and when it began to, the maker the name it has made
// (or been refused), and the mover how long its last move took, so the
// maker comes at a moment within a move. The counts are words the kernel
// can wait on (futex); the moments are the machine's monotonic clock.
struct Progress {
    std::atomic<int32_t> Moving;
    std::atomic<int32_t> Made;
    std::atomic<int64_t> MovingSince;
    std::atomic<int64_t> LastMoveNanoseconds;
};
static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t), "a count is a plain word the kernel can wait on");

class SharedProgress {
public:
    explicit SharedProgress(const std::string& inPath)
    {
        const int fd = open(inPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        if (ftruncate(fd, sizeof(Progress)) == 0) {
            void* view = mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (view != MAP_FAILED)
                fProgress = static_cast<Progress*>(view);
        }
        close(fd);
    }
    ~SharedProgress()
    {
        if (fProgress)
            munmap(fProgress, sizeof(Progress));
    }
    Progress* operator->() const { return fProgress; }
    explicit operator bool() const { return fProgress != nullptr; }

private:
    Progress* fProgress = nullptr;
};

// Sets the counter and wakes the partner if it sleeps on it.
void Announce(std::atomic<int32_t>& ioCounter, int32_t inValue)
{
    ioCounter.store(inValue, std::memory_order_release);
    syscall(SYS_futex, reinterpret_cast<int32_t*>(&ioCounter), FUTEX_WAKE, INT32_MAX, nullptr, nullptr, 0);
}

// Waits until the counter reaches inValue; false when the partner never got
// there. It watches the counter for a moment, the time the partner's step
// takes on an idle machine; then it sleeps until the partner announces,
// so that on a busy machine the partner and the other programs get the
// processor.
bool AwaitAtLeast(std::atomic<int32_t>& inCounter, int32_t inValue, const GTestSupport::Deadline& inDeadline)
{
    const auto watchEnd = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    for (;;) {
        const int32_t seen = inCounter.load(std::memory_order_acquire);
        if (seen >= inValue)
            return true;
        if (std::chrono::steady_clock::now() < watchEnd)
            continue;
        if (inDeadline.Passed())
            return false;
        // Sleeps while the counter still holds what was seen; a wake-up that
        // came in between ends the wait at once, the time-out any other.
        const timespec timeout = {0, 10 * 1000 * 1000};
        syscall(SYS_futex, reinterpret_cast<int32_t*>(&inCounter), FUTEX_WAIT, seen, &timeout, nullptr, 0);
    }
}

std::string SourceName(bool inFiles, int inIndex)
{
    return "src-" + std::to_string(inIndex) + (inFiles ? ".txt" : "");
}

std::string TargetName(bool inFiles, int inIndex)
{
    return "dst-" + std::to_string(inIndex) + (inFiles ? ".txt" : "");
}

std::string Upper(std::string inText)
{
    for (char& c : inText)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return inText;
}

std::u16string Windows(const std::string& inLinuxPath)
{
    return Win32Shim::ToWindowsPath(inLinuxPath);
}

// One move by the entry point asked for: '1' moved, '0' refused as the
// destination exists, 'x' any other outcome.
char MoveBy(const std::string& inEntry, OpenFileHandler& ioHandler, bool inFiles, const std::string& inFolder,
            int inIndex)
{
    const std::string source = inFolder + "/" + SourceName(inFiles, inIndex);
    const std::string target = inFolder + "/" + TargetName(inFiles, inIndex);
    if (inEntry == "handler") {
        if (ioHandler.renameFE(QString::fromStdString(source), QString::fromStdString(target)))
            return '1';
        return GetLastError() == ERROR_ALREADY_EXISTS ? '0' : 'x';
    }
    if (inEntry == "framework") {
        std::string portable = Win32Shim::ToUtf8(Windows(source));
        std::replace(portable.begin(), portable.end(), '\\', '/');
        GPathName path = GTestSupport::PathOf(portable);
        const GString name(TargetName(inFiles, inIndex).c_str());
        try {
            if (inFiles)
                GFileSystem::RenameFile(path, name, nullptr, false);
            else
                GFileSystem::RenameFolder(path, name);
            return '1';
        } catch (const PWin32SystemException& e) {
            return e.GetSystemErrorCode() == ERROR_ALREADY_EXISTS ? '0' : 'x';
        } catch (...) {
            return 'x';
        }
    }
    if (MoveFileW(Windows(source).c_str(), Windows(target).c_str()))
        return '1';
    return GetLastError() == ERROR_ALREADY_EXISTS ? '0' : 'x';
}

// Moves the sources to their destinations one by one, each once the maker
// is done with the one before. Arguments: the entry point ("layer",
// "handler", "framework", "layer-without-noreplace"), "file" or "folder",
// the Linux folder, the progress file and the results file (one character
// per name, as MoveBy answers).
G_TEST_CHILD(MoveRaceMover)
{
    std::string entry = inArguments[0];
    if (entry == "layer-without-noreplace") {
        Win32Shim::SetRenameWithoutNoReplace(true);
        entry = "layer";
    }
    const bool files = inArguments[1] == "file";
    SharedProgress progress(inArguments[3]);
    if (!progress)
        return 2;
    GBasicFrameworkCoreLayer framework;
    OpenFileHandler handler;
    const GTestSupport::Deadline deadline;
    std::string results;
    for (int i = 0; i < cNames; ++i) {
        if (!AwaitAtLeast(progress->Made, i, deadline))
            return 3;
        const auto start = std::chrono::steady_clock::now();
        progress->MovingSince.store(start.time_since_epoch().count(), std::memory_order_relaxed);
        Announce(progress->Moving, i + 1);
        results += MoveBy(entry, handler, files, inArguments[2], i);
        progress->LastMoveNanoseconds.store(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count(),
            std::memory_order_relaxed);
    }
    WriteText(inArguments[4], results);
    return 0;
}

// Makes each destination as soon as the mover has begun to move to it, at
// a random moment within the time a move takes from its beginning (at once
// where it woke later), exclusively: by the Linux
// calls in the same spelling ("linux"), or through the layer in capitals
// ("layer"). Arguments: that, "file" or "folder", the Linux folder, the
// progress file and the results file ('1' made, '0' told it exists, 'x'
// another failure).
G_TEST_CHILD(MoveRaceMaker)
{
    const bool layer = inArguments[0] == "layer";
    const bool files = inArguments[1] == "file";
    SharedProgress progress(inArguments[3]);
    if (!progress)
        return 2;
    std::minstd_rand random(4711);
    const GTestSupport::Deadline deadline;
    std::string results;
    for (int i = 0; i < cNames; ++i) {
        if (!AwaitAtLeast(progress->Moving, i + 1, deadline))
            return 3;
        const int64_t window = progress->LastMoveNanoseconds.load(std::memory_order_relaxed) * 3 / 2;
        const std::chrono::steady_clock::time_point began(
            std::chrono::steady_clock::duration(progress->MovingSince.load(std::memory_order_relaxed)));
        const auto moment = began + std::chrono::nanoseconds(window > 0 ? int64_t(random() % uint64_t(window)) : 0);
        while (std::chrono::steady_clock::now() < moment) {
        }
        const std::string name = TargetName(files, i);
        const std::string path = inArguments[2] + "/" + (layer ? Upper(name) : name);
        char result = 'x';
        if (layer && files) {
            const HANDLE made = CreateFileW(Windows(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
            if (made != INVALID_HANDLE_VALUE) {
                DWORD written = 0;
                result = WriteFile(made, "theirs", 6, &written, nullptr) && written == 6 ? '1' : 'x';
                CloseHandle(made);
            } else if (GetLastError() == ERROR_FILE_EXISTS) {
                result = '0';
            }
        } else if (layer) {
            result = CreateDirectoryW(Windows(path).c_str(), nullptr) ? '1'
                     : GetLastError() == ERROR_ALREADY_EXISTS         ? '0'
                                                                      : 'x';
        } else if (files) {
            const int made = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (made >= 0) {
                result = write(made, "theirs", 6) == 6 ? '1' : 'x';
                close(made);
            } else if (errno == EEXIST) {
                result = '0';
            }
        } else {
            result = mkdir(path.c_str(), 0777) == 0 ? '1' : errno == EEXIST ? '0' : 'x';
        }
        results += result;
        Announce(progress->Made, i + 1);
    }
    WriteText(inArguments[4], results);
    return 0;
}

struct RaceCase {
    const char* Name;
    const char* Mover;  // as MoveRaceMover takes it
    const char* Maker;  // as MoveRaceMaker takes it
    bool Files;
};

void PrintTo(const RaceCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.Name;
}

const RaceCase cRaceCases[] = {
    {"LayerFiles", "layer", "linux", true},
    {"LayerFolders", "layer", "linux", false},
    {"LayerFilesMadeInCapitals", "layer", "layer", true},
    {"LayerFoldersMadeInCapitals", "layer", "layer", false},
    {"LayerFilesWithoutNoReplace", "layer-without-noreplace", "linux", true},
    {"LayerFoldersWithoutNoReplace", "layer-without-noreplace", "linux", false},
    {"FileHandlerFiles", "handler", "linux", true},
    {"FileHandlerFolders", "handler", "linux", false},
    {"FrameworkFiles", "framework", "linux", true},
    {"FrameworkFolders", "framework", "linux", false},
};

class MoveRace : public testing::TestWithParam<RaceCase> {};

// Each name is had by exactly one of the two, and holds what that one put
// there; a source whose move was refused stays whole.
TEST_P(MoveRace, NeverTakesTheNameAnotherProcessMakes)
{
    const RaceCase& test = GetParam();
    const std::string folder = GTestSupport::LinuxOf(GTestSupport::TestFolder());
    const std::string race = folder + "/race";
    std::filesystem::create_directories(race);
    for (int i = 0; i < cNames; ++i) {
        const std::string source = race + "/" + SourceName(test.Files, i);
        if (test.Files) {
            WriteText(source, "mine");
        } else {
            std::filesystem::create_directory(source);
            WriteText(source + "/mine.txt", "mine");
        }
    }
    const std::string progress = folder + "/progress";
    const std::string kind = test.Files ? "file" : "folder";
    const std::vector<pid_t> children = {
        GTestSupport::StartChild("MoveRaceMover", {test.Mover, kind, race, progress, folder + "/moved"}),
        GTestSupport::StartChild("MoveRaceMaker", {test.Maker, kind, race, progress, folder + "/made"})};
    const GTestSupport::ChildScope scope(children);
    ASSERT_EQ(GTestSupport::WaitChildren(children), (std::vector<int>{0, 0}));
    const std::string moved = ReadText(folder + "/moved");
    const std::string made = ReadText(folder + "/made");
    ASSERT_EQ(moved.size(), size_t(cNames));
    ASSERT_EQ(made.size(), size_t(cNames));

    auto itemOf = [&](const std::string& inPath) -> std::string {
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(inPath, error)))
            return "none";
        if (test.Files)
            return ReadText(inPath);
        return std::filesystem::exists(inPath + "/mine.txt") ? "mine" : "theirs";
    };
    int bothHad = 0, noneHad = 0, lost = 0, raced = 0;
    std::string first;
    for (int i = 0; i < cNames; ++i) {
        const std::string pair = {moved[i], made[i]};
        const bool moverHas = pair == "10";
        bothHad += pair == "11";
        noneHad += pair != "10" && pair != "01" && pair != "11";
        raced += pair == "01";
        const std::string name = TargetName(test.Files, i);
        const std::string sameSpelling = itemOf(race + "/" + name);
        const std::string capitals = test.Maker == std::string("layer") ? itemOf(race + "/" + Upper(name)) : "none";
        const std::string source = itemOf(race + "/" + SourceName(test.Files, i));
        const bool whole = moverHas ? sameSpelling == "mine" && capitals == "none" && source == "none"
                                    : (sameSpelling == "theirs") != (capitals == "theirs") && sameSpelling != "mine" &&
                                          source == "mine";
        if (!whole && (pair == "10" || pair == "01")) {
            ++lost;
            if (first.empty())
                first = name + " (" + pair + "): " + sameSpelling + "/" + capitals + ", source " + source;
        }
    }
    EXPECT_EQ(bothHad, 0) << "names both processes were told they had";
    EXPECT_EQ(noneHad, 0) << "names neither had, or another failure";
    EXPECT_EQ(lost, 0) << "names whose items are not the winner's: " << first;
    // The race was run: the maker came first at some names.
    EXPECT_GT(raced, 0);
}

INSTANTIATE_TEST_SUITE_P(EntryPoints, MoveRace, testing::ValuesIn(cRaceCases),
                         [](const testing::TestParamInfo<RaceCase>& inInfo) { return inInfo.param.Name; });

}  // namespace
}  // namespace MoveRaceTests
