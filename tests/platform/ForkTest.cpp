// Forks: listing a file's data streams, reading and writing one fork through
// the fork streams, the parameter form of a fork, and the sharing of a fork
// with another process.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GBuffer.h"
#include "core/GDict.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "io/GInStream.h"
#include "io/GOutStream.h"
#include "io/GPlatformEncoding.h"
#include "platform/GForkBase.h"
#include "platform/GPathName.h"
#include "platform/win32/PWinFileSupportImp.h"
#include "platform/win32/PWinForkInStream.h"
#include "platform/win32/PWinForkOutStream.h"
#include "tests/platform/FileSystemTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace ForkTestLocal {

using FileSystemTestSupport::ContentOf;
using FileSystemTestSupport::MakeFile;
using FileSystemTestSupport::MakeFolder;
using GTestSupport::AsciiOf;
using GTestSupport::StringOf;

// The Create functions of a fork and of a stream hand over ownership. Destroying the stream is
// what closes its handle, so the lifetime of these pointers decides when a fork is free for
// others.
typedef std::unique_ptr<GInStream> InStream;
typedef std::unique_ptr<GOutStream> OutStream;

GString Name(const char* inForkName)
{
    return GString(inForkName);
}

// A fork is a path plus a stream name in the full form ":name:$DATA". An empty name stands for the
// main data, which is what a GFork made from the path alone has.
GFork ForkOf(const GPathName& inFile, const char* inForkName)
{
    GFork fork(inFile);
    fork.SetForkName(Name(inForkName));
    return fork;
}

// Writes the text through a fork output stream; the written count.
int32_t WriteFork(const GFork& inFork, const std::string& inContent)
{
    // The stream lives just for this call, so the handle is closed on return and the fork can be
    // read at once. The result is -1 if the fork cannot be opened and also if the content is
    // empty.
    OutStream out(inFork.CreateOutStream());
    return out->Write(GBuffer(reinterpret_cast<const unsigned char*>(inContent.data()),
                              static_cast<int32_t>(inContent.size())));
}

// The whole fork through a fork input stream, in chunks of inChunk bytes.
std::string ReadFork(const GFork& inFork, int32_t inChunk = 7)
{
    // Read gives the number of bytes and sizes the buffer to it, and -1 at the end, which stops
    // the loop. With chunks of 7, "main data" comes as 7 bytes, then 2, then -1. A fork that is
    // missing or refused reads as an empty string too, so tests of those cases look at Read
    // itself.
    InStream in(inFork.CreateInStream());
    std::string content;
    GBuffer chunk;
    for (int32_t got; (got = in->Read(chunk, inChunk)) > 0;) {
        EXPECT_EQ(chunk.GetLength(), got);
        content += StringOf(chunk);
    }
    return content;
}

// The listed forks, owned.
class ForkList {
public:
    // CreateForks fills the table with forks allocated for the caller; the destructor deletes them
    // one by one because the table holds plain pointers.
    explicit ForkList(const GPathName& inFile) { PWinFileSupportImp::CreateForks(inFile, fForks); }
    ~ForkList()
    {
        for (int32_t i = 0; i < fForks.GetCount(); ++i)
            delete fForks[i];
    }
    // A copy would hold the same pointers and delete them a second time.
    ForkList(const ForkList&) = delete;
    ForkList& operator=(const ForkList&) = delete;

    int32_t GetCount() const { return fForks.GetCount(); }
    const GFork& operator[](int32_t inIndex) const { return *fForks[inIndex]; }
    // The names after the main data's, sorted (the system lists streams in
    // an order of its own).
    std::vector<std::string> NamedForks() const
    {
        std::vector<std::string> names;
        // Starts at 1 because index 0 is the main data with its empty name.
        for (int32_t i = 1; i < fForks.GetCount(); ++i)
            names.push_back(AsciiOf(fForks[i]->GetForkName()));
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    GTable<GFork*> fForks;
};

// The whole framework (the platform start-up installs the platform encoding)
// and a fresh folder per test below 'C:/fs'.
class ForkTest : public testing::Test {
protected:
    // The framework runs once for the whole suite, and the tests are kept apart by their files
    // alone: SetUp gives each a fresh folder.
    static void SetUpTestSuite() { ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize()); }
    static void TearDownTestSuite() { GBasicFrameworkCoreLayer::Finalize(); }

    void SetUp() override { fRoot = GTestSupport::FreshTestFolder("C:/fs"); }

    GPathName At(const char* inRelative) const { return fRoot / GPathName(inRelative); }

    GPathName fRoot;
};

// ---- Listing ----------------------------------------------------------------------------

TEST_F(ForkTest, ObjectsWithoutNamedStreamsHaveTheMainDataAlone)
{
    MakeFile(At("plain.txt"), "main");
    MakeFolder(At("folder"));
    // The listing gives the entry for the main data without regard to what is on the disk: a
    // folder, a missing file and a file in a missing folder each get it, with an empty name and
    // the path as asked.
    for (const char* leaf : {"plain.txt", "missing.txt", "folder", "missing/deeper.txt"}) {
        const GPathName file = At(leaf);
        ForkList forks(file);
        ASSERT_EQ(forks.GetCount(), 1) << leaf;
        EXPECT_TRUE(forks[0].GetForkName().IsEmpty()) << leaf;
        EXPECT_EQ(forks[0].GetPathName(), file) << leaf;
    }
}

TEST_F(ForkTest, NamedStreamFollowsTheMainData)
{
    // The listing compares names with the unnamed stream's name made in the
    // platform encoding, which the framework start-up installs.
    ASSERT_NE(GPlatformEncoding::GetInstance(), nullptr);
    const GPathName file = At("doc.txt");
    MakeFile(file, "main data");
    EXPECT_EQ(WriteFork(ForkOf(file, ":rsrc:$DATA"), "resource"), 8);

    ForkList forks(file);
    ASSERT_EQ(forks.GetCount(), 2);
    EXPECT_TRUE(forks[0].GetForkName().IsEmpty());
    // The name comes back in the same full form in which it was set, so a listed fork can be
    // opened as it is.
    EXPECT_EQ(AsciiOf(forks[1].GetForkName()), ":rsrc:$DATA");
    EXPECT_EQ(forks[1].GetPathName(), file);
    // Each listed fork reads its own data.
    EXPECT_EQ(ReadFork(forks[0]), "main data");
    EXPECT_EQ(ReadFork(forks[1]), "resource");
}

TEST_F(ForkTest, ManyStreamsAreAllListed)
{
    // Far more records than the first 64-byte buffer holds.
    const GPathName file = At("many.bin");
    // Forty named streams and the main data make 41 entries, so the listing has to go on past its
    // first buffer without losing or repeating a record.
    MakeFile(file, "m");
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        const std::string name = ":stream number " + std::to_string(i) + " with a longer name:$DATA";
        expected.push_back(name);
        // Each stream holds its own number, one byte for 0 to 9 and two for 10 to 39. The
        // assertion stops the test early if a stream could not be made, before the listing is
        // blamed for it.
        ASSERT_EQ(WriteFork(ForkOf(file, name.c_str()), std::to_string(i)), static_cast<int32_t>(std::to_string(i).size()));
    }
    // Sorted as text, so "10" comes before "2". That does not matter as long as NamedForks sorts
    // in the same way.
    std::sort(expected.begin(), expected.end());
    ForkList forks(file);
    ASSERT_EQ(forks.GetCount(), 41);
    EXPECT_TRUE(forks[0].GetForkName().IsEmpty());
    EXPECT_EQ(forks.NamedForks(), expected);
}

TEST_F(ForkTest, FolderStreamsAreListed)
{
    const GPathName folder = At("withstream");
    MakeFolder(folder);
    const GFork fork = ForkOf(folder, ":info:$DATA");
    // A folder has no main data of its own, yet it can carry named streams; the listing still puts
    // the entry with the empty name first.
    ASSERT_EQ(WriteFork(fork, "about the folder"), 16);
    ForkList forks(folder);
    ASSERT_EQ(forks.GetCount(), 2);
    EXPECT_TRUE(forks[0].GetForkName().IsEmpty());
    EXPECT_EQ(AsciiOf(forks[1].GetForkName()), ":info:$DATA");
    EXPECT_EQ(ReadFork(forks[1]), "about the folder");
}

TEST_F(ForkTest, NonAsciiStreamNamesOpenAgain)
{
    const GPathName file = At("names.txt");
    MakeFile(file, "x");
    // A decomposed name (e + combining acute) keeps its exact units.
    const std::u16string name = u":caf\u0065\u0301 \u00fcber:$DATA";
    GFork fork(file);
    // The letter e and U+0301 must stay two units. Windows does not treat the composed letter
    // U+00E9 as the same name, so a name changed on the way would belong to another stream, and
    // the comparison of units and the reading below would both fail.
    fork.SetForkName(GStringTestSupport::U16(name, false));
    ASSERT_EQ(WriteFork(fork, "accent"), 6);

    ForkList forks(file);
    ASSERT_EQ(forks.GetCount(), 2);
    EXPECT_EQ(GStringTestSupport::Text(forks[1].GetForkName()), name);
    EXPECT_EQ(ReadFork(forks[1]), "accent");
}

// ---- Streams ------------------------------------------------------------------------------

TEST_F(ForkTest, WritingANamedForkLeavesTheMainDataAlone)
{
    const GPathName file = At("file.txt");
    MakeFile(file, "main data stays");
    const GFork fork = ForkOf(file, ":extra:$DATA");
    {
        // The block closes the stream before the checks below, since the fork cannot be read while
        // the writer has it open. Within one stream the writes follow each other: 6 + 6 bytes give
        // a count of 12.
        OutStream out(fork.CreateOutStream());
        EXPECT_EQ(out->Write(GBuffer("first ")), 6);
        EXPECT_EQ(out->Write(GBuffer("second")), 6);
        EXPECT_EQ(static_cast<PWinForkOutStream*>(out.get())->GetWrittenCount(), 12);
        // The base class's operations: nothing moves.
        EXPECT_EQ(out->Skip(5), 0);
        out->Reset();
        out->Flush();
    }
    EXPECT_EQ(ContentOf(file), "main data stays");
    EXPECT_EQ(ReadFork(fork), "first second");

    // A new stream's first write replaces the fork's content.
    EXPECT_EQ(WriteFork(fork, "new"), 3);
    EXPECT_EQ(ReadFork(fork), "new");
    EXPECT_EQ(ContentOf(file), "main data stays");
}

TEST_F(ForkTest, MainDataForkIsTheFileItself)
{
    const GPathName file = At("main.txt");
    MakeFile(file, "0123456789");
    const GFork main(file);
    // Chunks of 3 split the ten digits into 3, 3, 3 and 1, so a short last read is covered as
    // well.
    EXPECT_EQ(ReadFork(main, 3), "0123456789");
    // Writing three bytes over ten leaves three: the old content is dropped, not overwritten in
    // place to "abc3456789".
    EXPECT_EQ(WriteFork(main, "abc"), 3);
    EXPECT_EQ(ContentOf(file), "abc");
}

TEST_F(ForkTest, WritingAForkOfAMissingFileMakesTheFile)
{
    const GPathName file = At("new.txt");
    // Creating a named stream makes Windows create the file that carries it, here with empty main
    // data.
    EXPECT_EQ(WriteFork(ForkOf(file, ":s:$DATA"), "stream"), 6);
    EXPECT_EQ(ContentOf(file), "");
    ForkList forks(file);
    EXPECT_EQ(forks.NamedForks(), std::vector<std::string>{":s:$DATA"});
}

TEST_F(ForkTest, ReadAtTheEndGivesMinusOneAlsoForCountZero)
{
    const GPathName file = At("file.txt");
    MakeFile(file, "x");
    ASSERT_EQ(WriteFork(ForkOf(file, ":s:$DATA"), "abcdef"), 6);
    InStream in(ForkOf(file, ":s:$DATA").CreateInStream());
    GBuffer buffer;
    // So -1 does not always mean the end. The call moves nothing either, as the next read still
    // starts at "a".
    EXPECT_EQ(in->Read(buffer, 0), -1);  // count 0 at the start
    EXPECT_EQ(buffer.GetLength(), 0);
    EXPECT_EQ(in->Read(buffer, 4), 4);
    EXPECT_EQ(StringOf(buffer), "abcd");
    // Asking for more than is left gives what there is; the end is reported by the following call.
    EXPECT_EQ(in->Read(buffer, 100), 2);
    EXPECT_EQ(StringOf(buffer), "ef");
    EXPECT_EQ(in->Read(buffer, 100), -1);
    EXPECT_EQ(buffer.GetLength(), 0);
    EXPECT_EQ(in->Read(buffer, 0), -1);
    // A negative count gets the same answer as zero.
    EXPECT_EQ(in->Read(buffer, -5), -1);
}

TEST_F(ForkTest, SkipStopsAtTheEndAndGivesTheDistanceMoved)
{
    const GPathName file = At("file.txt");
    MakeFile(file, "x");
    ASSERT_EQ(WriteFork(ForkOf(file, ":s:$DATA"), "0123456789"), 10);
    InStream in(ForkOf(file, ":s:$DATA").CreateInStream());
    PWinForkInStream& fork = static_cast<PWinForkInStream&>(*in);
    EXPECT_EQ(fork.GetLength(), 10);

    struct Step {
        int64_t fCount;
        int64_t fMoved;
        int32_t fPosition;
    };
    // The steps run on one stream, so each position builds on the row before: 3 forward, two rows
    // without a move, then 100 asked from position 3 moves 10 - 3 = 7. Changing the order changes
    // the expected numbers.
    const Step steps[] = {
        {3, 3, 3},
        {0, 0, 3},
        {-2, 0, 3},                   // never backwards
        {100, 7, 10},                 // stops at the end
        {5, 0, 10},
        {int64_t(1) << 32, 0, 10},    // beyond 32 bits: still at the end
    };
    for (const Step& step : steps) {
        EXPECT_EQ(in->Skip(step.fCount), step.fMoved) << step.fCount;
        EXPECT_EQ(fork.GetPosition(), step.fPosition) << step.fCount;
    }
    in->Reset();
    EXPECT_EQ(fork.GetPosition(), 0);
    EXPECT_EQ(in->Skip((int64_t(1) << 32) + 4), 10);  // not cut to its low 32 bits (4)
    in->Reset();
    EXPECT_EQ(in->Skip(8), 8);
    GBuffer buffer;
    // After skipping 8 of 10 bytes two are left, which shows that Skip moved the real read
    // position and not just the reported one.
    EXPECT_EQ(in->Read(buffer, 10), 2);
    EXPECT_EQ(StringOf(buffer), "89");
}

TEST_F(ForkTest, CloneReopensAndContinuesAtTheSamePosition)
{
    // The fork holds ten different digits, so the text read by a clone tells exactly where it
    // began: after four bytes it must go on with "456".
    const GPathName file = At("file.txt");
    MakeFile(file, "x");
    ASSERT_EQ(WriteFork(ForkOf(file, ":s:$DATA"), "0123456789"), 10);
    InStream in(ForkOf(file, ":s:$DATA").CreateInStream());
    GBuffer buffer;
    ASSERT_EQ(in->Read(buffer, 4), 4);

    InStream clone(in->CreateClone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(static_cast<PWinForkInStream&>(*clone).GetPosition(), 4);
    // The original goes away before the clone reads, so a clone that borrowed its handle would
    // fail on the next line.
    in.reset();  // the clone has its own handle
    EXPECT_EQ(clone->Read(buffer, 3), 3);
    EXPECT_EQ(StringOf(buffer), "456");

    // A clone of an unread stream starts at the beginning.
    InStream fresh(ForkOf(file, ":s:$DATA").CreateInStream());
    InStream freshClone(fresh->CreateClone());
    EXPECT_EQ(freshClone->Read(buffer, 2), 2);
    EXPECT_EQ(StringOf(buffer), "01");
}

TEST_F(ForkTest, MissingForkReadsNothing)
{
    const GPathName file = At("file.txt");
    MakeFile(file, "x");
    // Covers a file that exists without the fork and a file that is missing altogether; both
    // behave alike.
    for (const char* leaf : {"file.txt", "missing.txt"}) {
        InStream in(ForkOf(At(leaf), ":absent:$DATA").CreateInStream());
        PWinForkInStream& fork = static_cast<PWinForkInStream&>(*in);
        // Filled beforehand to show that a failed read empties the buffer and leaves no old bytes
        // for the caller to take as data.
        GBuffer buffer("left over");
        EXPECT_EQ(in->Read(buffer, 10), -1) << leaf;
        EXPECT_EQ(buffer.GetLength(), 0) << leaf;
        // Skip gives -1 when there is no open fork, which tells this case apart from the 0 given
        // at the end of an open one.
        EXPECT_EQ(in->Skip(3), -1) << leaf;
        in->Reset();
        EXPECT_EQ(fork.GetLength(), 0) << leaf;
        EXPECT_EQ(fork.GetPosition(), 0) << leaf;
        // Cloning such a stream still gives an object, and that object fails to read in the same
        // way.
        InStream clone(in->CreateClone());
        EXPECT_EQ(clone->Read(buffer, 10), -1) << leaf;
    }
    // Reading created nothing.
    ForkList forks(file);
    EXPECT_EQ(forks.GetCount(), 1);
    EXPECT_FALSE(FileSystemTestSupport::Exists(At("missing.txt")));
}

TEST_F(ForkTest, ForkThatCannotBeCreatedWritesNothing)
{
    const GPathName file = At("readonly.txt");
    MakeFile(file, "x");
    // The read-only attribute belongs to the file as a whole, so it also prevents a new named
    // stream from being created.
    FileSystemTestSupport::AddAttributes(file, FILE_ATTRIBUTE_READONLY);
    OutStream out(ForkOf(file, ":s:$DATA").CreateOutStream());
    EXPECT_EQ(out->Write(GBuffer("abc")), -1);
    // The second write fails like the first, and neither adds to the count: -1 is a result and
    // must not be summed up as bytes.
    EXPECT_EQ(out->Write(GBuffer("abc")), -1);
    EXPECT_EQ(static_cast<PWinForkOutStream&>(*out).GetWrittenCount(), 0);

    // Nothing to write: the fork is made, the result is -1.
    const GFork empty = ForkOf(At("other.txt"), ":e:$DATA");
    // The file "other.txt" does not exist before this call. Opening makes both the file and its
    // stream, so -1 for empty content does not mean that the disk is unchanged.
    EXPECT_EQ(WriteFork(empty, ""), -1);
    ForkList forks(At("other.txt"));
    EXPECT_EQ(forks.NamedForks(), std::vector<std::string>{":e:$DATA"});
}

TEST_F(ForkTest, WriterHoldsTheForkAgainstOthers)
{
    const GPathName file = At("file.txt");
    MakeFile(file, "x");
    const GFork fork = ForkOf(file, ":s:$DATA");
    OutStream out(fork.CreateOutStream());
    ASSERT_EQ(out->Write(GBuffer("held")), 4);
    // No sharing while the writer has it open.
    InStream in(fork.CreateInStream());
    GBuffer buffer;
    // A refused reader looks just like one of a missing fork: there is no error, only -1.
    EXPECT_EQ(in->Read(buffer, 4), -1);
    out.reset();
    // Reads through a new stream, once the writer has released its handle.
    EXPECT_EQ(ReadFork(fork), "held");
}

TEST_F(ForkTest, ReaderSharesTheForkWithAnotherProcess)
{
    const GPathName file = At("file.txt");
    MakeFile(file, "x");
    const GFork fork = ForkOf(file, ":s:$DATA");
    ASSERT_EQ(WriteFork(fork, "shared"), 6);
    GPathName stream(file);
    // The child gets a plain path, so the stream is named the Windows way, with the fork name
    // appended to the leaf: "file.txt" and ":s:$DATA" give "file.txt:s:$DATA".
    stream.ReplaceLeaf(GString("file.txt:s:$DATA"));

    {
        // The other process reads and lets others read and write.
        FileSystemTestSupport::HeldByChild child(stream, FILE_SHARE_READ | FILE_SHARE_WRITE, fRoot);
        ASSERT_TRUE(child.IsReady());
        // Windows allows a second open only if each side's share mode permits the other's access.
        // The child shares reading and writing and our reader permits reading, so both can have
        // the fork.
        EXPECT_EQ(ReadFork(fork), "shared");
        // The writer shares nothing, so it cannot have the fork meanwhile.
        EXPECT_EQ(WriteFork(fork, "replaced"), -1);
        EXPECT_EQ(child.Release(), 0);
    }
    {
        // The other process lets nobody write: the reader, which allows
        // writing, is refused.
        MakeFolder(At("second"));
        // A share mode of 0 refuses every further open of the stream, for reading too, until the
        // child lets go.
        FileSystemTestSupport::HeldByChild child(stream, 0, At("second"));
        ASSERT_TRUE(child.IsReady());
        InStream in(fork.CreateInStream());
        GBuffer buffer;
        EXPECT_EQ(in->Read(buffer, 6), -1);
        EXPECT_EQ(child.Release(), 0);
    }
    // Also shows that the refused write above left the content alone: it is still "shared",
    // neither emptied nor replaced.
    EXPECT_EQ(ReadFork(fork), "shared");
}

// ---- The fork value ----------------------------------------------------------------------

TEST_F(ForkTest, ParamsCarryTheForkName)
{
    const GFork source = ForkOf(At("a.txt"), ":rsrc:$DATA");
    GDict<GString, GString> params;
    params.Set(GString("Other"), GString("kept"));
    source.GetParams(params);
    // GetParams adds its one key and keeps what is there, so a caller can gather the parameters of
    // several objects in one dictionary.
    EXPECT_EQ(params.GetCount(), 2);
    GString value;
    ASSERT_TRUE(params.Get(GString("ForkName"), value));
    EXPECT_EQ(AsciiOf(value), ":rsrc:$DATA");

    GFork target = ForkOf(At("b.txt"), ":old:$DATA");
    target.SetParams(params);
    EXPECT_EQ(AsciiOf(target.GetForkName()), ":rsrc:$DATA");
    // Compared as PWinForkImp, two forks are equal when their names are; compared as GFork, the
    // path counts too. The casts choose the first comparison, and SetParams has carried over the
    // name but not the path.
    EXPECT_TRUE(static_cast<const PWinForkImp&>(target) == static_cast<const PWinForkImp&>(source));
    EXPECT_FALSE(target == source);  // other file
    EXPECT_EQ(AsciiOf(target.GetPathName().GetCrossPlatformString()), AsciiOf(At("b.txt").GetCrossPlatformString()));

    // Without the key nothing changes; an empty value names the main data.
    GDict<GString, GString> other;
    // The key is matched with its case, so "forkname" is ignored and the name stays ":rsrc:$DATA".
    other.Set(GString("forkname"), GString(":x:$DATA"));
    target.SetParams(other);
    EXPECT_EQ(AsciiOf(target.GetForkName()), ":rsrc:$DATA");
    other.Set(GString("ForkName"), GString(""));
    target.SetParams(other);
    // By now the dictionary holds both spellings, and the one that counts carries an empty text. A
    // key with an empty value is therefore applied and not taken for a missing one.
    EXPECT_TRUE(target.GetForkName().IsEmpty());
}

TEST_F(ForkTest, ForksCompareNamesExactlyAndPaths)
{
    const GPathName file = At("a.txt");
    struct Case {
        const char* fFirst;
        const char* fSecond;
        bool fEqual;
    };
    // Case counts in fork names, so ":r:$DATA" and ":R:$DATA" are different, while two empty names
    // are the same main data.
    const Case cases[] = {
        {":r:$DATA", ":r:$DATA", true},
        {":r:$DATA", ":R:$DATA", false},
        {"", "", true},
        {"", ":r:$DATA", false},
    };
    for (const Case& test : cases) {
        const GFork first = ForkOf(file, test.fFirst);
        const GFork second = ForkOf(file, test.fSecond);
        EXPECT_EQ(first == second, test.fEqual) << test.fFirst << " / " << test.fSecond;
        EXPECT_EQ(first != second, !test.fEqual) << test.fFirst << " / " << test.fSecond;
    }
    // A copy is the same fork; the path counts (ignoring case, as paths do).
    const GFork fork = ForkOf(file, ":r:$DATA");
    GFork copy(fork);
    EXPECT_TRUE(copy == fork);
    // Setting the path leaves the fork name as it was, so the comparisons that follow depend on
    // the path alone.
    copy.SetPathName(At("A.TXT"));
    EXPECT_TRUE(copy == fork);
    copy.SetPathName(At("b.txt"));
    EXPECT_FALSE(copy == fork);
    // A fork can also be put together from a path and the name part of another fork, which the
    // cast picks out; with the same path the result equals the original.
    const GFork withImp(file, static_cast<const PWinForkImp&>(fork));
    EXPECT_TRUE(withImp == fork);
}

}  // namespace ForkTestLocal
}  // namespace
