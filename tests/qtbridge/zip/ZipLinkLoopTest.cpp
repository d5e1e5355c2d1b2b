// A folder holding links that lead back to folders above them: the
// compression adds each link once and never goes round the loop, so it ends
// and the archive holds every file reachable without going round.
#include <gtest/gtest.h>

#include <QFile>

#include <set>

#include "qtbridge/zip/ZipHelper.h"
#include "tests/qtbridge/zip/ZipFixtures.h"
#include "tests/qtbridge/zip/ZipTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace ZipLinkLoopTests {

using ZipTestSupport::WriteBytes;

// A loop would make the walk run until memory ends: the compression runs in
// a child that the test can outlive.
G_TEST_CHILD(CompressFolderWithLinks)
{
    const QString folder = QString::fromStdString(inArguments.at(0));
    const QString archive = QString::fromStdString(inArguments.at(1));
    return ZipHelper::compressFolderContents(folder, archive, false, QString(), -1, true) ? 0 : 1;
}

class ZipLinkLoopTest : public ZipTestSupport::ZipTest {};

TEST_F(ZipLinkLoopTest, LinksBackUpTheTreeAreAddedButNotEnteredAgain)
{
    if (!ZipTestSupport::HasProgram(QStringLiteral(G_PYTHON3)))
        GTEST_SKIP() << "Python is not installed";
    const QString src = Folder() + "/src";
    WriteBytes(src + "/a.txt", "a");
    WriteBytes(src + "/x/fx.txt", "x");
    WriteBytes(src + "/y/fy.txt", "y");
    ASSERT_TRUE(QFile::link(src, src + "/top"));           // to the compressed folder
    ASSERT_TRUE(QFile::link(src + "/x", src + "/x/self"));  // to its own folder
    ASSERT_TRUE(QFile::link(src + "/y", src + "/x/toY"));   // x and y lead to each other
    ASSERT_TRUE(QFile::link(src + "/x", src + "/y/toX"));

    const QString archive = Folder() + "/src.zip";
    ASSERT_EQ(GTestSupport::RunChild("CompressFolderWithLinks", {src.toStdString(), archive.toStdString()}), 0);

    std::set<QString> files;
    for (const ZipFixtures::DumpedEntry& entry : ZipFixtures::DumpWithPython(archive, QString(), Folder()))
        if (!entry.fName.endsWith('/'))
            files.insert(entry.fName);
    const std::set<QString> expected{"a.txt", "x/fx.txt", "y/fy.txt", "x/toY/fy.txt", "y/toX/fx.txt"};
    EXPECT_EQ(files, expected);
}

}  // namespace ZipLinkLoopTests
