// Mappings whose file another process cuts short (ftruncate, the truncate
// command). A section never shrinks on Windows: the layer refuses to open or
// map an object whose file is short, a view whose file is cut while it is
// mapped reads zeros past the cut instead of killing the process, and every
// SIGBUS outside the layer's views still goes where it went before.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <string>

#include <windows.h>

#include "KernelTestSupport.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "tests/support/CheckingBuild.h"
#include "tests/support/ChildProcess.h"

namespace MappingCutTests {

using namespace KernelTestSupport;

namespace {

const uint32_t cMark = 0x12345678;
const DWORD cPage = 4096;
const DWORD cSize = 4 * cPage;

std::string FileOf(const std::string& inName)
{
    return Win32Shim::KernelObjectFile(Wide(inName));
}

off_t FileSize(const std::string& inName)
{
    struct stat status;
    return stat(FileOf(inName).c_str(), &status) == 0 ? status.st_size : -1;
}

// The bytes before a mapping's data in its file (the layer's header).
off_t HeaderBytes(const std::string& inName, DWORD inSize)
{
    return FileSize(inName) - static_cast<off_t>(inSize);
}

bool Cut(const std::string& inName, off_t inLength)
{
    return truncate(FileOf(inName).c_str(), inLength) == 0;
}

// A named mapping with a view of it, its last word marked.
struct MarkedMapping {
    explicit MarkedMapping(const std::string& inPrefix)
        : Name("Global\\" + UniqueName(inPrefix)),
          Mapping(CreatePagingMapping(Name, cSize)),
          View(MapViewOfFile(Mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0))
    {
        if (View.fBase)
            View.Write(cSize - 4, cMark);
    }
    // Cuts the file to the layer's header: whether the view then reads zero
    // in place of the mark.
    bool ReadsZeroOnceCut() { return Cut(Name, HeaderBytes(Name, cSize)) && View.Read(cSize - 4) == 0; }

    const std::string Name;
    OwnedHandle Mapping;
    MappedView View;
};

// What opening or creating a mapping in a child gave.
enum OpenResult { kOpened = 0, kRefused = 1, kAbsent = 2, kOtherError = 3 };

int ResultOf(HANDLE inMapping)
{
    if (inMapping) {
        CloseHandle(inMapping);
        return kOpened;
    }
    return GetLastError() == ERROR_FILE_INVALID ? kRefused : GetLastError() == ERROR_FILE_NOT_FOUND ? kAbsent
                                                                                                    : kOtherError;
}

}  // namespace

// Opens the named mapping ("open") or creates it ("create"): an OpenResult.
G_TEST_CHILD(MappingCutOpen)
{
    const std::string& name = inArguments.at(1);
    if (inArguments.at(0) == "open")
        return ResultOf(OpenFileMappingW(FILE_MAP_READ, FALSE, Wide(name).c_str()));
    return ResultOf(CreatePagingMapping(name, cSize));
}

// Creates the named mapping anew (its old file was cut into its header),
// writes the mark, makes the ready file and keeps the mapping until the go
// file exists. 0, or what went wrong.
G_TEST_CHILD(MappingCutMakeAnew)
{
    OwnedHandle mapping(CreatePagingMapping(inArguments.at(0), cSize));
    if (!mapping)
        return 10;
    if (GetLastError() != ERROR_SUCCESS)
        return 11;  // it still existed
    MappedView view(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    if (!view.fBase)
        return 12;
    view.Write(0, cMark);
    Touch(inArguments.at(1));
    return WaitForFile(inArguments.at(2)) ? 0 : 13;
}

// A file shorter than the object it holds: no view, and neither this process
// (which holds the object) nor another opens or creates it.
TEST(Win32ShimMappingCut, AShortFileIsRefusedOnOpeningAndMapping)
{
    const struct {
        const char* What;
        off_t Kept;  // of the data
    } cuts[] = {
        {"half the data", cSize / 2},
        {"the last byte", cSize - 1},
        {"all the data", 0},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.What);
        const std::string name = "Global\\" + UniqueName("Short");
        OwnedHandle mapping(CreatePagingMapping(name, cSize));
        ASSERT_TRUE(mapping);
        ASSERT_TRUE(Cut(name, HeaderBytes(name, cSize) + cut.Kept));

        EXPECT_FALSE(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
        EXPECT_EQ(DWORD(ERROR_FILE_INVALID), GetLastError());
        EXPECT_FALSE(OpenFileMappingW(FILE_MAP_READ, FALSE, Wide(name).c_str()));
        EXPECT_EQ(DWORD(ERROR_FILE_INVALID), GetLastError());
        EXPECT_FALSE(CreatePagingMapping(name, cSize));
        EXPECT_EQ(DWORD(ERROR_FILE_INVALID), GetLastError());
        EXPECT_EQ(kRefused, GTestSupport::RunChild("MappingCutOpen", {"open", name}));
        EXPECT_EQ(kRefused, GTestSupport::RunChild("MappingCutOpen", {"create", name}));
        EXPECT_TRUE(Exists(FileOf(name))) << "the file of a live object stays";
    }
}

// A view whose file is cut while it is mapped: what the file still holds
// reads as before, the rest as zeros, and the process goes on. Once the last
// handle is closed, the name makes a new, empty mapping.
TEST(Win32ShimMappingCut, AViewCutWhileMappedReadsZerosPastTheCut)
{
    const struct {
        const char* What;
        off_t Kept;            // of the data; -1: the header goes too
        size_t ReadsMarkUpTo;  // the marks below this offset keep their value
    } cuts[] = {
        {"inside a page", cPage + cPage / 2, cPage + 100 + 4},
        {"at the header's end", 0, 0},
        {"into the header", -1, 0},
    };
    const size_t marks[] = {0, cPage + 100, cPage + cPage / 2 + 100, 2 * cPage, 3 * cPage + 8};
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.What);
        const std::string name = "Global\\" + UniqueName("Cut");
        {
            OwnedHandle mapping(CreatePagingMapping(name, cSize));
            ASSERT_TRUE(mapping);
            MappedView view(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
            ASSERT_TRUE(view.fBase);
            for (size_t offset : marks)
                view.Write(offset, cMark);
            ASSERT_TRUE(Cut(name, cut.Kept < 0 ? 100 : HeaderBytes(name, cSize) + cut.Kept));

            for (size_t offset : marks)
                EXPECT_EQ(offset < cut.ReadsMarkUpTo ? cMark : 0u, view.Read(offset)) << "at " << offset;
            view.Write(3 * cPage, cMark);  // past the cut: this process's own page now
            EXPECT_EQ(cMark, view.Read(3 * cPage));
            MEMORY_BASIC_INFORMATION region;
            ASSERT_EQ(sizeof(region), VirtualQuery(view.fBase + 3 * cPage, &region, sizeof(region)));
            EXPECT_EQ(static_cast<PVOID>(view.fBase), region.AllocationBase);
            EXPECT_FALSE(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
            EXPECT_EQ(DWORD(ERROR_FILE_INVALID), GetLastError());
        }
        OwnedHandle again(CreatePagingMapping(name, cSize));
        ASSERT_TRUE(again);
        EXPECT_EQ(DWORD(ERROR_SUCCESS), GetLastError()) << "made anew";
        MappedView view(MapViewOfFile(again, FILE_MAP_READ, 0, 0, 0));
        ASSERT_TRUE(view.fBase);
        EXPECT_EQ(0u, view.Read(0));
        EXPECT_EQ(0u, view.Read(3 * cPage + 8));
    }
}

// A file cut into its header holds no object: another process makes the name
// anew, and this process, which still holds the old object, lets it go
// without removing the new one.
TEST(Win32ShimMappingCut, TheOldHoldersLeaveAnObjectMadeAnewAlone)
{
    const std::string name = "Global\\" + UniqueName("Anew");
    const std::string ready = SignalPath(UniqueName("ready"));
    const std::string go = SignalPath(UniqueName("go"));
    HANDLE mapping = CreatePagingMapping(name, cSize);
    ASSERT_TRUE(mapping);
    void* old = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    ASSERT_TRUE(old);
    ASSERT_TRUE(Cut(name, 0));

    const pid_t child = GTestSupport::StartChild("MappingCutMakeAnew", {name, ready, go});
    GTestSupport::ChildScope scope({child});
    ASSERT_TRUE(WaitForFile(ready));
    EXPECT_EQ(0u, MappedView(old).Read(0));  // unmapped with the temporary
    EXPECT_TRUE(CloseHandle(mapping));

    OwnedHandle reopened(OpenFileMappingW(FILE_MAP_READ, FALSE, Wide(name).c_str()));
    ASSERT_TRUE(reopened);
    MappedView view(MapViewOfFile(reopened, FILE_MAP_READ, 0, 0, 0));
    ASSERT_TRUE(view.fBase);
    EXPECT_EQ(cMark, view.Read(0)) << "the child's new mapping";
    Touch(go);
    EXPECT_EQ(0, GTestSupport::WaitChild(child));
}

// A plug-in library's copy of the layer maps first, so its handler is the
// one in place; this program's copy maps next; then the library is
// unloaded. A view of this program's, cut, still reads zeros: the library's
// copy handed the handler over. 0, or what went wrong.
G_TEST_CHILD(MappingCutHandOver)
{
    HMODULE library = LoadLibraryW(Win32Shim::ToWindowsPath(G_WINDOWS_LIBRARY_PATH).c_str());
    if (!library)
        return 10;
    typedef void* (*MapView)(const char*, DWORD);
    typedef BOOL (*UnmapView)(void*);
    MapView mapView = reinterpret_cast<MapView>(reinterpret_cast<void*>(GetProcAddress(library, "GTestWindowsLibMapView")));
    UnmapView unmapView =
        reinterpret_cast<UnmapView>(reinterpret_cast<void*>(GetProcAddress(library, "GTestWindowsLibUnmapView")));
    void* libraryView = mapView ? mapView(("Global\\" + UniqueName("Library")).c_str(), cSize) : nullptr;
    if (!libraryView || !unmapView)
        return 11;
    struct sigaction installed {};
    Dl_info where {};
    if (sigaction(SIGBUS, nullptr, &installed) != 0 || !(installed.sa_flags & SA_SIGINFO) ||
        !dladdr(reinterpret_cast<void*>(installed.sa_sigaction), &where) || !where.dli_fname ||
        !std::strstr(where.dli_fname, "g_windowslib"))
        return 12;  // the library's handler is not the one in place

    MarkedMapping program("Program");
    if (!program.View.fBase)
        return 13;
    if (!unmapView(libraryView) || !FreeLibrary(library))
        return 14;
    if (dlopen(G_WINDOWS_LIBRARY_PATH, RTLD_LAZY | RTLD_NOLOAD))
        return 15;  // still loaded: nothing was handed over
    return program.ReadsZeroOnceCut() ? 0 : 16;
}

TEST(Win32ShimMappingCut, AnUnloadedLibraryHandsTheGuardToTheProgram)
{
    EXPECT_EQ(0, GTestSupport::RunChild("MappingCutHandOver"));
}

// ---- SIGBUS that the layer does not take --------------------------------------------

namespace {

const int cEarlierHandlerRan = 77;

void ExitFromEarlierHandler(int, siginfo_t*, void*)
{
    _exit(cEarlierHandlerRan);
}

// A fault past the end of a plain file mapped by this program: no view of
// the layer.
void FaultOutsideTheViews(const std::string& inPath)
{
    const int file = open(inPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (file < 0 || ftruncate(file, cPage) != 0)
        _exit(20);
    volatile unsigned char* page =
        static_cast<unsigned char*>(mmap(nullptr, cPage, PROT_READ, MAP_SHARED, file, 0));
    if (page == MAP_FAILED || ftruncate(file, 0) != 0)
        _exit(21);
    (void)page[8];
}

}  // namespace

// Installs an earlier handler ("earlier"), none ("none"), or the default
// action or ignoring given with the flag of a handler that takes the
// signal's details ("default with details", "ignored with details"); maps a
// view of the layer, then faults outside the views ("outside"), is sent
// SIGBUS ("sent") or reads the view past a cut of its file ("inside"). 0 when
// it lives on.
G_TEST_CHILD(MappingCutBus)
{
    const std::string& before = inArguments.at(0);
    if (before != "none") {
        struct sigaction action {};
        if (before == "earlier")
            action.sa_sigaction = &ExitFromEarlierHandler;
        else
            action.sa_handler = before == "ignored with details" ? SIG_IGN : SIG_DFL;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, nullptr);
    }
    MarkedMapping marked("Bus");
    if (!marked.View.fBase)
        return 10;
    const std::string& fault = inArguments.at(1);
    if (fault == "outside")
        FaultOutsideTheViews(SignalPath(UniqueName("plain")));
    else if (fault == "sent")
        raise(SIGBUS);
    else if (!marked.ReadsZeroOnceCut())
        return 11;
    return 0;
}

struct BusCase {
    const char* Name;
    const char* Before;  // the SIGBUS action before the layer's (MappingCutBus)
    const char* Fault;
    int Expected;  // 128 + SIGBUS: killed by it
};

const BusCase cBusCases[] = {
    {"FaultOutsideTheViewsKills", "none", "outside", 128 + SIGBUS},
    {"SentSignalKills", "none", "sent", 128 + SIGBUS},
    {"FaultOutsideTheViewsReachesTheEarlierHandler", "earlier", "outside", cEarlierHandlerRan},
    {"SentSignalReachesTheEarlierHandler", "earlier", "sent", cEarlierHandlerRan},
    {"FaultInACutViewStaysWithTheLayer", "earlier", "inside", 0},
    {"FaultOutsideTheViewsKillsUnderADefaultWithDetails", "default with details", "outside", 128 + SIGBUS},
    {"FaultOutsideTheViewsKillsThoughIgnoredWithDetails", "ignored with details", "outside", 128 + SIGBUS},
    {"SentSignalIgnoredWithDetailsIsIgnored", "ignored with details", "sent", 0},
};

void PrintTo(const BusCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.Name;
}

class Win32ShimMappingCutSignal : public testing::TestWithParam<BusCase> {};

TEST_P(Win32ShimMappingCutSignal, GoesWhereItWentBeforeUnlessInAView)
{
    const BusCase& test = GetParam();
    const int result = GTestSupport::RunChild("MappingCutBus", {test.Before, test.Fault});
    if (test.Expected == 128 + SIGBUS && GTestSupport::cAddressSanitizer) {
        // The sanitizer's handler was there first: it reports and ends the process.
        EXPECT_NE(0, result);
        EXPECT_NE(cEarlierHandlerRan, result);
    } else {
        EXPECT_EQ(test.Expected, result);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Win32ShimMappingCutSignal, testing::ValuesIn(cBusCases),
                         [](const testing::TestParamInfo<BusCase>& inInfo) { return inInfo.param.Name; });

}  // namespace MappingCutTests
