// Renames that meet the tree they move in: links inside a moved folder,
// destinations that hold the source or lie inside it, renames that change
// only the letter case, and a move between drives that stops part-way.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include <QDirIterator>
#include <QPair>

#include "core/GBasicFrameworkCoreLayer.h"
#include "tests/qtbridge/FileHandlerTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherFileSystem.h"
#include "tests/support/ShimSettingsScope.h"
#include "tests/support/TestRoot.h"

namespace FileHandlerRenameTreeTests {

using namespace FileHandlerTestSupport;

namespace {

// The drive letter that names the same folder as drive C: in the children
// of these tests, as a substituted drive does.
const char cSecondLetter = 'D';

// Whether a file exists at the Windows path, waiting for it until the
// children's deadline.
bool WaitForFile(const std::u16string& inPath)
{
    return GTestSupport::WaitFor([&] { return GetFileAttributesW(inPath.c_str()) != INVALID_FILE_ATTRIBUTES; });
}

// Holds the file or folder (opened without sharing anything) until told to
// let go. Arguments: the item, the ready and the release marker (Windows
// paths).
G_TEST_CHILD(RenameTreeHold)
{
    const HANDLE held = CreateFileW(Win32Shim::ToUtf16(inArguments[0]).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return 10;
    const HANDLE ready = CreateFileW(Win32Shim::ToUtf16(inArguments[1]).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE)
        return 11;
    CloseHandle(ready);
    const bool released = WaitForFile(Win32Shim::ToUtf16(inArguments[2]));
    CloseHandle(held);
    return released ? 0 : 12;
}

// What the child that renames tells its parent.
enum RenameOutcome { cRefusedAtOnce = 0, cRenamed = 1, cRefusedAfterPauses = 2 };

// Renames the first argument to the second, with drive D: naming the folder
// of drive C:; a rename that would run away is ended by the parent.
G_TEST_CHILD(RenameTreeRename)
{
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    for (const Win32Shim::Drive& drive : Win32Shim::GetSettings().Drives)
        if (drive.Letter == 'C')
            settings.Drives.push_back({cSecondLetter, drive.LinuxFolder});
    Win32Shim::SetSettings(settings);
    GTestSupport::PauseRecorder pauses;
    OpenFileHandler handler;
    if (handler.rename(QString::fromStdString(inArguments[0]), QString::fromStdString(inArguments[1]), true, nullptr,
                       false))
        return cRenamed;
    return pauses.Pauses().empty() ? cRefusedAtOnce : cRefusedAfterPauses;
}

// The folder of the test also in its Windows form ("C:/<suite>_<test>"),
// and every file below a folder.
class RenameTreeTest : public FileHandlerTest {
protected:
    void SetUp() override
    {
        FileHandlerTest::SetUp();
        fWindowsFolder = QString::fromStdU16String(WindowsOf(fFolder)).replace(QLatin1Char('\\'), QLatin1Char('/'));
    }

    QString Windows(const QString& inRelative) const { return fWindowsFolder + QLatin1Char('/') + inRelative; }

    // The files (and links) below a Linux folder, as sorted relative paths.
    static QStringList FilesBelow(const QString& inFolder)
    {
        QStringList files;
        QDirIterator it(inFolder, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(inFolder).relativeFilePath(it.next()));
        files.sort();
        return files;
    }

    QString fWindowsFolder;
};

// ---- Links inside a moved folder ----

struct LinkCase {
    const char* name;
    const char* target;  // below the test's folder
};

class RenameLinkTest : public RenameTreeTest, public ::testing::WithParamInterface<LinkCase> {};

// The folder moves item by item (paths without a drive letter); the link goes
// as a link, and what it leads to stays where it is.
TEST_P(RenameLinkTest, ALinkInAMovedFolderStaysALink)
{
    Make("outside/kept.txt", "K");
    Make("A/own.txt", "O");
    const QString target = Path(GetParam().target);
    ASSERT_TRUE(QFile::link(target, Path("A/link")));
    ASSERT_TRUE(fHandler.rename(Path("A"), Path("B"), true, nullptr, false)) << fLog.Dump();
    EXPECT_EQ(Entries(), QStringList({"B", "outside"}));
    EXPECT_EQ(FilesBelow(Path("outside")), QStringList({"kept.txt"}));
    EXPECT_EQ(Read("outside/kept.txt"), "K");
    EXPECT_EQ(Entries("B"), QStringList({"link", "own.txt"}));
    const QFileInfo link(Path("B/link"));
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), target);
}

INSTANTIATE_TEST_SUITE_P(Links, RenameLinkTest,
                         ::testing::Values(LinkCase{"ToAFolder", "outside"}, LinkCase{"ToAFile", "outside/kept.txt"},
                                           LinkCase{"Dangling", "missing"}),
                         [](const ::testing::TestParamInfo<LinkCase>& inInfo) { return inInfo.param.name; });

// ---- Links inside a folder moved to another file system ----

struct LinksAcrossCase {
    const char* name;
    bool everyKind;  // links to a file, to a folder outside, to the folder itself and to nothing; else to a file only
    bool held;       // a file deep in the folder is held open: the move stops and puts back what it moved
};

void PrintTo(const LinksAcrossCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

class RenameLinksAcrossTest : public RenameTreeTest, public ::testing::WithParamInterface<LinksAcrossCase> {
protected:
    // The links of the folder "A" and what each says.
    static std::vector<std::pair<std::string, std::string>> Links(const QString& inOutside)
    {
        std::vector<std::pair<std::string, std::string>> links = {{"flink", (inOutside + "/keep.txt").toStdString()}};
        if (GetParam().everyKind) {
            links.push_back({"dlink", (inOutside + "/dir").toStdString()});
            links.push_back({"self", "."});
            links.push_back({"dangling", "missing.txt"});
        }
        return links;
    }

    // Whether the folder holds each link as a link that says what it said.
    static void ExpectLinks(const QString& inFolder, const QString& inOutside)
    {
        for (const auto& link : Links(inOutside)) {
            const std::filesystem::path path = (inFolder + "/").toStdString() + link.first;
            ASSERT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(path))) << path;
            EXPECT_EQ(std::filesystem::read_symlink(path).string(), link.second) << path;
        }
    }
};

// The folder moves item by item to another drive on another file system;
// each link is made there again as a link to the same target, and what the
// links lead to stays as it was. When the move stops part-way, the links it
// had moved come back as links (a folder of a link to a file alone shows it
// whatever order the folder lists its entries in: that link moves before
// the subfolder whose file is held).
TEST_P(RenameLinksAcrossTest, LinksArriveAndComeBackAsLinks)
{
    GTestSupport::OtherFileSystemFolder other;
    if (other.Linux().empty())
        GTEST_SKIP() << other.WhyNot();
    const QString otherFolder = QString::fromStdString(other.Linux());
    const QString destination = QString::fromStdU16String(other.Windows()).replace(QLatin1Char('\\'), QLatin1Char('/')) +
                                QLatin1String("/B");
    Make("outside/keep.txt", "K");
    Make("outside/dir/inner.txt", "I");
    Make("A/own.txt", "O");
    Make("A/sub/held.txt", "H");
    const QString outside = Path("outside");
    for (const auto& link : Links(outside))
        std::filesystem::create_symlink(link.second, Path("A/").toStdString() + link.first);
    const QStringList outsideBefore = FilesBelow(outside);

    std::optional<HeldFile> held;
    if (GetParam().held)
        held.emplace(Path("A/sub/held.txt"));
    const bool moved = fHandler.rename(Windows("A"), destination, true, nullptr, false);
    held.reset();

    const QString arrived = GetParam().held ? Path("A") : otherFolder + "/B";
    EXPECT_EQ(moved, !GetParam().held) << fLog.Dump();
    EXPECT_EQ(QFileInfo::exists(Path("A")), GetParam().held);
    EXPECT_EQ(QFileInfo::exists(otherFolder + "/B"), !GetParam().held);
    ExpectLinks(arrived, outside);
    EXPECT_EQ(QFile(arrived + "/own.txt").size(), 1);
    EXPECT_EQ(QFile(arrived + "/sub/held.txt").size(), 1);
    EXPECT_EQ(FilesBelow(outside), outsideBefore);
    EXPECT_EQ(Read("outside/keep.txt"), "K");
    EXPECT_EQ(Read("outside/dir/inner.txt"), "I");
}

INSTANTIATE_TEST_SUITE_P(LinksAcross, RenameLinksAcrossTest,
                         ::testing::Values(LinksAcrossCase{"Moved", true, false},
                                           LinksAcrossCase{"PutBack", true, true},
                                           LinksAcrossCase{"PutBackALinkToAFile", false, true}),
                         [](const ::testing::TestParamInfo<LinksAcrossCase>& inInfo) { return inInfo.param.name; });

// ---- A destination that holds the source ----

struct OwnParentCase {
    const char* name;
    const char* source;
    const char* destination;
};

class RenameOntoOwnParentTest : public RenameTreeTest, public ::testing::WithParamInterface<OwnParentCase> {};

TEST_P(RenameOntoOwnParentTest, IsRefusedBeforeAnythingIsRemoved)
{
    Make("M/f.txt", "F");
    Make("M/sub/s.txt", "S");
    const QStringList before = FilesBelow(fFolder);
    EXPECT_FALSE(fHandler.rename(Windows(GetParam().source), Windows(GetParam().destination), true, nullptr, false));
    EXPECT_EQ(FilesBelow(fFolder), before);
    EXPECT_EQ(Read("M/f.txt"), "F");
    EXPECT_EQ(fLog.Messages(Severity::Assert),
              QStringList({"Can't rename, the destination holds the source: " + Windows(GetParam().destination)}));
    EXPECT_TRUE(fPauses.Pauses().empty());
}

INSTANTIATE_TEST_SUITE_P(OwnParent, RenameOntoOwnParentTest,
                         ::testing::Values(OwnParentCase{"FileOntoItsFolder", "M/f.txt", "M"},
                                           OwnParentCase{"FolderOntoItsParent", "M/sub", "M"},
                                           OwnParentCase{"FileOntoTheFolderAboveItsOwn", "M/sub/s.txt", "M"}),
                         [](const ::testing::TestParamInfo<OwnParentCase>& inInfo) { return inInfo.param.name; });

// ---- A folder into its own subfolder ----

struct IntoItselfCase {
    const char* name;
    bool windowsPaths;       // "C:/..." paths, else Linux paths (no drive letter)
    char destinationLetter;  // with Windows paths: the destination's drive
};

class RenameIntoItselfTest : public RenameTreeTest, public ::testing::WithParamInterface<IntoItselfCase> {
protected:
    QString Named(const QString& inRelative, char inLetter) const
    {
        if (!GetParam().windowsPaths)
            return Path(inRelative);
        QString path = Windows(inRelative);
        path[0] = QLatin1Char(inLetter);
        return path;
    }
};

// The rename runs in a child that is ended when it outlives the deadline: a
// folder that nests itself again and again fails the test instead of hanging it.
TEST_P(RenameIntoItselfTest, IsRefusedAtOnceAndChangesNothing)
{
    Make("A/a.txt");
    Make("A/sub/s.txt");
    const QStringList before = FilesBelow(fFolder);
    const int outcome = GTestSupport::RunChild(
        "RenameTreeRename",
        {Named("A", 'C').toStdString(), Named("A/sub/B", GetParam().destinationLetter).toStdString()},
        std::chrono::seconds(30));
    EXPECT_EQ(outcome, cRefusedAtOnce);
    EXPECT_EQ(FilesBelow(fFolder), before);
}

INSTANTIATE_TEST_SUITE_P(IntoItself, RenameIntoItselfTest,
                         ::testing::Values(IntoItselfCase{"WithoutDriveLetters", false, 'C'},
                                           IntoItselfCase{"TwoLettersNamingOneTree", true, cSecondLetter},
                                           IntoItselfCase{"OnOneDrive", true, 'C'}),
                         [](const ::testing::TestParamInfo<IntoItselfCase>& inInfo) { return inInfo.param.name; });

// ---- A change of letter case only ----

struct CaseCase {
    const char* name;
    const char* made;  // the file made before the rename
    const char* source;
    const char* destination;
    const char* folder;  // the folder that holds the source
};

class RenameCaseOnlyTest : public RenameTreeTest, public ::testing::WithParamInterface<CaseCase> {};

TEST_P(RenameCaseOnlyTest, GoesThroughAtOnce)
{
    Make(GetParam().made, "X");
    QString result;
    ASSERT_TRUE(fHandler.rename(Windows(GetParam().source), Windows(GetParam().destination), result, QString(), true,
                                nullptr, false))
        << fLog.Dump();
    EXPECT_EQ(result, Windows(GetParam().destination));
    EXPECT_EQ(Entries(GetParam().folder), QStringList({QFileInfo(GetParam().destination).fileName()}));
    EXPECT_EQ(FilesBelow(fFolder).size(), 1);
    EXPECT_TRUE(fPauses.Pauses().empty());
    EXPECT_TRUE(fLog.Messages(Severity::Assert).isEmpty()) << fLog.Dump();
}

INSTANTIATE_TEST_SUITE_P(CaseOnly, RenameCaseOnlyTest,
                         ::testing::Values(CaseCase{"File", "P/f.txt", "P/f.txt", "P/F.txt", "P"},
                                           CaseCase{"Folder", "Q/q.txt", "Q", "q", ""}),
                         [](const ::testing::TestParamInfo<CaseCase>& inInfo) { return inInfo.param.name; });

// ---- A new name that differs only by trailing dots or spaces ----

struct TrailingCase {
    const char* name;
    const char* suffix;
};

const TrailingCase cTrailingCases[] = {
    {"Dot", "."}, {"Space", " "}, {"TwoDots", ".."}, {"DotSpaceDot", ". ."}};

void PrintTo(const TrailingCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

class RenameTrailingTest : public RenameTreeTest,
                           public ::testing::WithParamInterface<std::tuple<bool, TrailingCase>> {};

// Windows drops trailing dots and spaces of a name: the new name is the old
// one, and the item keeps its name and stays reachable with its content,
// whether it is renamed by path or by a new leaf name.
TEST_P(RenameTrailingTest, KeepsTheNameAndTheContent)
{
    const bool folder = std::get<0>(GetParam());
    const QString suffix = QString::fromUtf8(std::get<1>(GetParam()).suffix);
    const QString content = folder ? QStringLiteral("D/f.txt") : QStringLiteral("D");
    Make(content, "F");
    EXPECT_TRUE(fHandler.rename(Windows("D"), Windows("D" + suffix), true, nullptr, false)) << fLog.Dump();
    EXPECT_EQ(Entries(), QStringList({"D"}));
    EXPECT_TRUE(fHandler.renameAddPrefix(Windows("D"), "D" + suffix, nullptr)) << fLog.Dump();
    EXPECT_EQ(Entries(), QStringList({"D"}));
    QFile reached(Windows(content));
    ASSERT_TRUE(reached.open(QIODevice::ReadOnly));
    EXPECT_EQ(reached.readAll(), "F");
    EXPECT_TRUE(fLog.Messages(Severity::Assert).isEmpty()) << fLog.Dump();
}

INSTANTIATE_TEST_SUITE_P(Trailing, RenameTrailingTest,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(cTrailingCases)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, TrailingCase>>& inInfo) {
                             return std::string(std::get<0>(inInfo.param) ? "Folder" : "File") +
                                    std::get<1>(inInfo.param).name;
                         });

// ---- A move between drives that stops part-way ----

struct HeldCase {
    const char* name;
    const char* held;  // what another process holds, below the test's folder
};

class RenameBetweenDrivesTest : public RenameTreeTest, public ::testing::WithParamInterface<HeldCase> {};

// Another process holds a file deep in the folder (the move stops while it
// carries the tree over) or the folder itself (the tree is over, but the
// source cannot go): the move fails and leaves the source whole and no
// destination; once the process lets go, the same move carries every file
// over, each once.
TEST_P(RenameBetweenDrivesTest, AMoveThatStopsCanBeRetried)
{
    GBasicFrameworkCoreLayer framework;  // for the holder's markers
    const std::string other = GTestSupport::FreshFolderInRoot("drive-y");
    GTestSupport::ShimSettingsScope settings;
    settings->Drives.push_back({'Y', other});
    settings.Apply();
    const QString otherFolder = QString::fromStdString(other);

    const QList<QPair<QString, QByteArray>> contents({{"a.txt", "A"}, {"b.txt", "B"}, {"sub/held.txt", "H"}});
    QStringList files;
    for (const auto& file : contents) {
        Make("F/" + file.first, file.second);
        files.append(file.first);
    }
    GTestSupport::HeldByChildProcess holder("RenameTreeHold", {Win32Shim::ToUtf8(WindowsOf(Path(GetParam().held)))},
                                            GTestSupport::PathOf(fWindowsFolder.toStdString()));
    ASSERT_TRUE(holder.IsReady());

    EXPECT_FALSE(fHandler.rename(Windows("F"), "Y:/G", true, nullptr, false));
    EXPECT_EQ(FilesBelow(Path("F")), files);
    EXPECT_FALSE(QFileInfo::exists(otherFolder + "/G"));

    EXPECT_EQ(holder.Release(), 0);
    ASSERT_TRUE(fHandler.rename(Windows("F"), "Y:/G", true, nullptr, false)) << fLog.Dump();
    EXPECT_FALSE(Exists("F"));
    EXPECT_EQ(FilesBelow(otherFolder + "/G"), files);
    for (const auto& file : contents) {
        QFile moved(otherFolder + "/G/" + file.first);
        ASSERT_TRUE(moved.open(QIODevice::ReadOnly)) << file.first.toStdString();
        EXPECT_EQ(moved.readAll(), file.second);
    }
    std::error_code ignored;
    std::filesystem::remove_all(other, ignored);
}

INSTANTIATE_TEST_SUITE_P(BetweenDrives, RenameBetweenDrivesTest,
                         ::testing::Values(HeldCase{"AFileInside", "F/sub/held.txt"}, HeldCase{"TheFolder", "F"}),
                         [](const ::testing::TestParamInfo<HeldCase>& inInfo) { return inInfo.param.name; });

}  // namespace

}  // namespace FileHandlerRenameTreeTests
