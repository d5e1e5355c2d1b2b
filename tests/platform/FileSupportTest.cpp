// GFileSupportBase: comparing two files and the kind of a file's content.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/GMessageIDs.h"
#include "io/GTypeEnums.h"
#include "platform/GFileSupportBase.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "tests/platform/FileSystemTestSupport.h"

namespace {
namespace FileSupportTestLocal {

using namespace FileSystemTestSupport;

class FileSupportTest : public FileSystemTestBase {};

// A text of the length whose bytes follow a pattern, so blocks differ.
std::string LetterPattern(size_t inLength)
{
    // Steps of 7 through 26 letters give a, h, o, v, c and so on, repeating after 26 characters.
    // As 4096 is no multiple of 26, the second block starts with 'u' and not 'a', so a comparison
    // that mixed up blocks would be noticed.
    std::string text(inLength, '\0');
    for (size_t i = 0; i < inLength; ++i)
        text[i] = static_cast<char>('a' + (i * 7) % 26);
    return text;
}

TEST_F(FileSupportTest, FilesAreEqualWithTheSameLengthAndBytes)
{
    // With blocks of 4096 bytes the lengths are 4096, 4096 and 1808. Position 5000 lies in the
    // second block, and the last character lies in the short third one.
    const std::string big = LetterPattern(10000);  // three blocks, the last one short
    std::string lastDiffers = big;
    lastDiffers.back() = '#';
    std::string secondBlockDiffers = big;
    secondBlockDiffers[5000] = '#';
    MakeFile(At("big.bin"), big);
    MakeFile(At("big copy.bin"), big);
    MakeFile(At("last.bin"), lastDiffers);
    MakeFile(At("second.bin"), secondBlockDiffers);
    // This is big.bin without its last byte, so only the length tells the two apart.
    MakeFile(At("shorter.bin"), big.substr(0, 9999));
    MakeFile(At("empty1.bin"), "");
    MakeFile(At("empty2.bin"), "");
    // Exactly one full block, so the end of the file falls on a block's edge.
    MakeFile(At("block.bin"), LetterPattern(4096));
    MakeFile(At("block copy.bin"), LetterPattern(4096));

    struct Case {
        const char* first;
        const char* second;
        bool equal;
    };
    // Two empty files are equal, but a missing file equals nothing: neither an empty file nor
    // another missing one. A file compared with itself must work too, although it is then named
    // twice in one call.
    const std::vector<Case> cases = {
        {"big.bin", "big.bin", true},
        {"big.bin", "big copy.bin", true},
        {"block.bin", "block copy.bin", true},
        {"empty1.bin", "empty2.bin", true},
        {"big.bin", "last.bin", false},
        {"big.bin", "second.bin", false},
        {"big.bin", "shorter.bin", false},
        {"big.bin", "missing.bin", false},
        {"missing.bin", "big.bin", false},
        {"missing.bin", "missing too.bin", false},
        {"empty1.bin", "missing.bin", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        EXPECT_EQ(GFileSupport::AreEqual(At(c.first), At(c.second)), c.equal);
    }
}

TEST_F(FileSupportTest, ComparingLeavesBothFilesClosed)
{
    // 5000 bytes need a second, partly filled block, so the files are closed after a comparison
    // that ran through to the end.
    MakeFile(At("a.bin"), LetterPattern(5000));
    MakeFile(At("b.bin"), LetterPattern(5000));
    EXPECT_TRUE(GFileSupport::AreEqual(At("a.bin"), At("b.bin")));
    // Nothing holds them: they open without sharing.
    EXPECT_FALSE(GFileSystem::FileInUse(At("a.bin")));
    EXPECT_FALSE(GFileSystem::FileInUse(At("b.bin")));
}

TEST_F(FileSupportTest, TheKindOfAFileIsTheKindOfItsContent)
{
    // Only this file has content that is recognised. An empty file has a kind of its own, while
    // text without a known beginning gives cNotImplemented, the same answer as for a missing file
    // or a folder.
    MakeFile(At("doc.pdf"), "%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n");
    MakeFile(At("empty.dat"), "");
    MakeFile(At("text.dat"), "nothing in particular");
    MakeFolder(At("folder"));

    EXPECT_TRUE(GFileSupport::FileIsOfType(At("doc.pdf"), GTypeEnums::cPDF));
    EXPECT_FALSE(GFileSupport::FileIsOfType(At("doc.pdf"), GTypeEnums::cJPG));
    EXPECT_EQ(GFileSupport::GetFileType(At("doc.pdf")), GTypeEnums::cPDF);
    EXPECT_EQ(GFileSupport::GetFileType(At("empty.dat")), GTypeEnums::cEmpty);
    EXPECT_EQ(GFileSupport::GetFileType(At("text.dat")), GTypeEnums::cNotImplemented);

    // Not an existing file: no kind, no exception.
    for (const char* path : {"missing.pdf", "folder"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(GFileSupport::FileIsOfType(At(path), GTypeEnums::cPDF));
        EXPECT_EQ(GFileSupport::GetFileType(At(path)), GTypeEnums::cNotImplemented);
    }
    // A path without a drive or root is treated as a caller's mistake and throws, unlike a full
    // path that leads to no file, which is answered quietly.
    EXPECT_EQ(ThrownID([] { GFileSupport::FileIsOfType(GPathName("doc.pdf"), GTypeEnums::cPDF); }), GMessageIDs::cInvalidPath);
    EXPECT_EQ(ThrownID([] { GFileSupport::GetFileType(GPathName("doc.pdf")); }), GMessageIDs::cInvalidPath);
}

}  // namespace FileSupportTestLocal
}  // namespace
