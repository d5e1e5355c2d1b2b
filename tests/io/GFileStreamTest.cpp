// File streams: GFileInStream (opened by its first read, clones sharing one
// file object, each with its own position, reads on several threads) and
// GFileOutStream (overwriting or emptying, folders created, positions,
// ownership of the file object), with their system errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "core/GAutoPtr.h"
#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GSmartPtr.h"
#include "io/GBin2TextStream.h"
#include "io/GBufferedInStreamDecorator.h"
#include "io/GFileInStream.h"
#include "io/GFileOutStream.h"
#include "io/GUTF8Encoding.h"
#include "platform/GFileBase.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32SystemException.h"
#include "shim/Win32Shim.h"
#include "tests/io/GStreamTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GExceptionTestSupport.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace GFileStreamTestLocal {

using namespace GTestSupport;  // paths, test folders, direct file access
using GStreamTestSupport::PatternBytes;
using GStreamTestSupport::ReadText;

// Runs file streams against real files in the test folder and checks the outcome from outside: by
// direct file access, mostly after an inner scope has destroyed the stream, or with extra Win32
// handles whose share modes show what the stream holds open. The two helpers before the fixture
// let a failure be matched on the path it names as well as on its system error. The out-stream
// tests cover where writing starts and who closes the file object. The in-stream tests cover the
// late open, the shared file object and the separate position of each clone. Scopes and handle
// closes are part of the checks, so moving one changes what is tested.
typedef GFileBase<PWin32FileImp> File;

// The context text an exception of the call captured ("" without one).
template <class Call>
std::string ContextOf(Call inCall)
{
    // Relies on the full description being the context, two separating characters and then the
    // message, and cuts the last two parts off. A call that throws nothing gives the same "" as an
    // exception without context, so pair this with a check of the error code.
    try {
        inCall();
    } catch (const GException& e) {
        const std::string full = GExceptionTestSupport::Readable(e.GetLngFullDescription());
        const std::string message = GExceptionTestSupport::Readable(e.GetLngDescription());
        // With a message of 6 characters and a full text of 16, the cut is 16 - 6 - 2 = 8. The
        // size test comes first because the sizes are unsigned: a full text without context would
        // otherwise wrap to a huge count and return everything.
        const size_t cut = full.size() >= message.size() + 2 ? full.size() - message.size() - 2 : 0;
        return full.substr(0, cut);
    }
    return "";
}

// Test paths are built with forward slashes, while the error context shows them with backslashes,
// so expected paths pass through here before they are compared.
std::string NativeOf(const std::string& inPortable)
{
    std::string native = inPortable;
    for (char& c : native)
        if (c == '/')
            c = '\\';
    return native;
}

class GFileStreamTest : public GExceptionTestSupport::GExceptionTestBase {};

// ---- Out-streams ----------------------------------------------------------------------------

struct OverwriteCase {
    // Becomes the last part of the googletest name, so it must be unique in the table and hold
    // only letters, digits or underscores.
    const char* fName;
    // Handed on as the second constructor argument of the out-stream.
    bool fEmpty;
    const char* fAfter;
};

// Both rows write "abc" over "uvwxyz". Without emptying, only the first three bytes are replaced
// and "xyz" stays; with emptying, the old six bytes are gone before the write.
const OverwriteCase cOverwriteCases[] = {
    {"KeepsTheOldTail", false, "abcxyz"},
    {"EmptiesTheFile", true, "abc"},
};

class GFileOutStreamOverwriteTest : public GExceptionTestSupport::GExceptionTestBase,
                                    public testing::WithParamInterface<OverwriteCase> {};

TEST_P(GFileOutStreamOverwriteTest, WritesFromTheStart)
{
    const std::string path = TestFolder() + "/file.txt";
    WriteContent(path, "uvwxyz");
    {
        // The inner scope ends the stream before the file is read back, so the checks below see
        // its final state and can demand that nothing still holds it.
        GFileOutStream stream(PathOf(path), GetParam().fEmpty);
        EXPECT_EQ(stream.Write(BufferOf("abc")), 3);
    }
    EXPECT_EQ(ReadContent(path), GetParam().fAfter);
    EXPECT_TRUE(IsClosedEverywhere(path));
}

INSTANTIATE_TEST_SUITE_P(Flag, GFileOutStreamOverwriteTest, testing::ValuesIn(cOverwriteCases),
                         [](const testing::TestParamInfo<OverwriteCase>& inInfo) { return inInfo.param.fName; });

TEST_F(GFileStreamTest, OutStreamCreatesTheMissingFolders)
{
    // None of the three nested folders is made by the test, so the open has to create the whole
    // chain and not just the last one.
    const std::string path = TestFolder() + "/a/b/c/file.txt";
    {
        GFileOutStream stream(PathOf(path), false);
        EXPECT_EQ(stream.GetLength(), 0);
        stream.Write(BufferOf("hello"));
        EXPECT_EQ(stream.GetLength(), 5);
    }
    EXPECT_EQ(ReadContent(path), "hello");
}

TEST_F(GFileStreamTest, OutStreamSkipsAndResets)
{
    const std::string path = TestFolder() + "/file.bin";
    {
        GFileOutStream stream(PathOf(path), true);
        EXPECT_EQ(stream.Write(GBuffer()), 0);  // nothing written, nothing made longer
        EXPECT_EQ(stream.Skip(3), 3);           // past the end: the next write extends the file
        EXPECT_EQ(stream.Write(BufferOf("ab")), 2);
        EXPECT_EQ(stream.Skip(0), 0);
        EXPECT_EQ(stream.Skip(-2), 0);
        // Before this the stream stood at 5: three bytes skipped, then "ab" written at offsets 3
        // and 4. From 0 again, "Z" goes to offset 0, Skip(1) passes offset 1, and "Y" goes to
        // offset 2.
        stream.Reset();
        EXPECT_EQ(stream.Write(BufferOf("Z")), 1);
        EXPECT_EQ(stream.Skip(1), 1);
        EXPECT_EQ(stream.Write(BufferOf("Y")), 1);
        stream.Flush();
        // Still 5, since the writes after the reset fell inside the existing bytes.
        EXPECT_EQ(stream.GetLength(), 5);
    }
    // The explicit count of 3 keeps the zero byte, at which a plain literal would end. That byte
    // is offset 1, which was skipped both times and never written.
    EXPECT_EQ(ReadContent(path), std::string("Z\0Y", 3) + "ab");
}

TEST_F(GFileStreamTest, OutStreamOpenFailuresRaiseTheSystemErrorWithThePath)
{
    const std::string folder = TestFolder();
    const std::string path = folder + "/locked.txt";
    WriteContent(path, "old");
    ASSERT_TRUE(SetFileAttributesW(ApiOf(path).c_str(), FILE_ATTRIBUTE_READONLY));
    // Asks for emptying on purpose: together with the content check below it shows that a refused
    // open has not truncated the file.
    EXPECT_EQ(SystemErrorOf([&] { GFileOutStream stream(PathOf(path), true); }), ERROR_ACCESS_DENIED);
    EXPECT_EQ(ContextOf([&] { GFileOutStream stream(PathOf(path), false); }), NativeOf(path));
    EXPECT_EQ(ReadContent(path), "old");

    // Another writer that does not share writing.
    const std::string held = folder + "/held.txt";
    WriteContent(held, "old");
    // The holder lets others read but not write, so the stream's open for writing must fail for as
    // long as this handle lives.
    const HANDLE holder =
        CreateFileW(ApiOf(held).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(SystemErrorOf([&] { GFileOutStream stream(PathOf(held), false); }), ERROR_SHARING_VIOLATION);
    CloseHandle(holder);
}

TEST_F(GFileStreamTest, OutStreamOverABorrowedFileObjectLeavesItOpen)
{
    const std::string path = TestFolder() + "/file.txt";
    WriteContent(path, "uvwxyz");
    File file(PathOf(path), false);
    file.Open(6);
    // Moved away from the start so that a stream which took over this position would show: "ab"
    // would land at 4 and the file would become "uvwxabc" instead of "abcxyz".
    file.SetPosition(4);
    {
        GFileOutStream stream(&file);  // starts at 0
        stream.Write(BufferOf("ab"));
    }
    EXPECT_TRUE(file.IsOpen());
    EXPECT_FALSE(IsClosedEverywhere(path));
    EXPECT_EQ(file.Write(BufferOf("c")), 1);  // the object goes on where the stream stopped
    EXPECT_EQ(ReadContent(path), "abcxyz");

    // The cast gives the null pointer a definite type, which selects the constructor taking a file
    // object. The refusal is the program's own error, which the helper reports as a negated
    // message ID to keep it apart from Windows codes.
    EXPECT_EQ(SystemErrorOf([] { GFileOutStream stream(static_cast<File*>(nullptr)); }),
              -GMessageIDs::cGeneralException);
}

TEST_F(GFileStreamTest, OutStreamOverAnAutoPointerOwnsOnlyWhatItWasHanded)
{
    const std::string folder = TestFolder();
    const std::string owned = folder + "/owned.txt";
    {
        GAutoPtr<File> file(new File(PathOf(owned), false));
        file->Open(14);
        // Takes the file object out of the auto pointer, which stays behind as a non-owner. Both
        // are destroyed at the end of this scope, so the transfer is what keeps the object from
        // being deleted twice.
        GFileOutStream stream(file);
        EXPECT_FALSE(file.IsOwner());  // handed over
        stream.Write(BufferOf("data"));
    }
    EXPECT_EQ(ReadContent(owned), "data");
    EXPECT_TRUE(IsClosedEverywhere(owned));  // deleted with the stream

    const std::string borrowed = folder + "/borrowed.txt";
    File file(PathOf(borrowed), false);
    file.Open(14);
    {
        // The false marks the pointer as not owning. The file object is a local variable here, so
        // a stream that deleted it would corrupt the test.
        GFileOutStream stream(GAutoPtr<File>(&file, false));
        stream.Write(BufferOf("more"));
    }
    EXPECT_TRUE(file.IsOpen());
    EXPECT_FALSE(IsClosedEverywhere(borrowed));
    EXPECT_EQ(ReadContent(borrowed), "more");
}

// ---- In-streams -----------------------------------------------------------------------------

TEST_F(GFileStreamTest, InStreamOpensWithItsFirstRead)
{
    const std::string folder = TestFolder();
    // Making a stream for a missing file does not fail; its first read does,
    // naming the file.
    const std::string missing = folder + "/missing.txt";
    GFileInStream absent(PathOf(missing));
    EXPECT_FALSE(absent.GetFile()->IsOpen());
    // An unknown length is -1, not 0, and does not raise an error; skipping in such a stream moves
    // by 0.
    EXPECT_EQ(absent.GetLength(), -1);
    EXPECT_EQ(absent.Skip(10), 0);
    GBuffer out("old");
    EXPECT_EQ(absent.Read(out, 0), -1);  // nothing asked: nothing opened
    EXPECT_EQ(SystemErrorOf([&] { absent.Read(out, 10); }), ERROR_FILE_NOT_FOUND);
    // A second read fails in the same way as the first, so a failed open leaves the stream
    // unopened and the next read tries again.
    EXPECT_EQ(ContextOf([&] { absent.Read(out, 10); }), NativeOf(missing));

    // Until the first read another opener may hold the file exclusively.
    const std::string path = folder + "/file.txt";
    WriteContent(path, "content");
    GFileInStream stream(PathOf(path));
    // Share mode 0 succeeds only if no one else has the file open for access, so the assertion
    // below also proves that making the stream opened nothing.
    const HANDLE exclusive = CreateFileW(ApiOf(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    EXPECT_EQ(SystemErrorOf([&] { stream.Read(out, 3); }), ERROR_SHARING_VIOLATION);
    CloseHandle(exclusive);
    // The same stream object recovers once the exclusive handle is closed, and it still starts at
    // the first byte.
    EXPECT_EQ(ReadText(stream, 3), "con");
    EXPECT_TRUE(stream.GetFile()->IsOpen());
    // Now open for reading: writers that do not share reading are refused.
    const HANDLE writer = CreateFileW(ApiOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    // Must be read before another Win32 call can replace the value. The cast avoids comparing the
    // unsigned result with a signed constant.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
}

TEST_F(GFileStreamTest, InStreamReadsToTheEndAndResets)
{
    const std::string path = TestFolder() + "/file.txt";
    WriteContent(path, "abcdefghij");
    GFileInStream stream(PathOf(path));
    // Starts with old content so that the checks for an empty buffer prove that Read clears it,
    // even when it delivers nothing.
    GBuffer out("old");
    // A request for no bytes returns -1, the same value as the end of the file, so callers cannot
    // tell the two apart by the result.
    EXPECT_EQ(stream.Read(out, 0), -1);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(stream.Read(out, 4), 4);
    EXPECT_EQ(StringOf(out), "abcd");
    // Only six of the ten bytes are left, so a short count is returned with the data; the end is
    // reported by the read after it, and again by each further one here.
    EXPECT_EQ(stream.Read(out, 100), 6);
    EXPECT_EQ(StringOf(out), "efghij");
    EXPECT_EQ(stream.Read(out, 100), -1);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(stream.Read(out, 100), -1);
    stream.Reset();
    EXPECT_EQ(ReadText(stream, 3), "abc");
    EXPECT_EQ(stream.GetLength(), 10);
}

TEST_F(GFileStreamTest, ClonesReadIndependentlyFromTheirOwnPositions)
{
    const std::string path = TestFolder() + "/file.txt";
    WriteContent(path, "abcdefghij");
    // Declared outside the scope so that the clone outlives the stream it was made from.
    std::unique_ptr<GInStream> clone;
    {
        GFileInStream stream(PathOf(path));
        EXPECT_EQ(ReadText(stream, 3), "abc");
        clone.reset(stream.CreateClone());
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(static_cast<GFileInStream*>(clone.get())->GetFile(), stream.GetFile());
        // One reference belongs to the stream and one to the clone.
        EXPECT_EQ(stream.GetFile().GetRefCount(), 2);

        // Both start at offset 3, where the stream stood when it was cloned. The stream goes to 7
        // and the clone to 5; the stream then reads on from 7 to 9, unaffected by the clone. After
        // the clone's reset, the stream still gets its last byte, "j", though it asks for five.
        EXPECT_EQ(ReadText(stream, 4), "defg");
        EXPECT_EQ(ReadText(*clone, 2), "de");
        EXPECT_EQ(ReadText(stream, 2), "hi");
        clone->Reset();
        EXPECT_EQ(ReadText(*clone, 1), "a");
        EXPECT_EQ(ReadText(stream, 5), "j");
    }
    // The file stays open while a clone holds the file object; the last
    // stream that lets go closes it.
    EXPECT_FALSE(IsClosedEverywhere(path));
    // The clone stood at 1 after its reset and the read of "a", and it goes on from there without
    // the original.
    EXPECT_EQ(ReadText(*clone, 3), "bcd");
    clone.reset();
    EXPECT_TRUE(IsClosedEverywhere(path));
}

TEST_F(GFileStreamTest, SkipStopsAtTheCachedLengthWhichIsNotRefreshed)
{
    const std::string path = TestFolder() + "/file.txt";
    WriteContent(path, "0123456789");
    std::string tail;
    {
        GFileInStream stream(PathOf(path));
        EXPECT_EQ(stream.Skip(4), 4);
        EXPECT_EQ(ReadText(stream, 2), "45");
        EXPECT_EQ(stream.Skip(0), 0);
        EXPECT_EQ(stream.Skip(-5), 0);

        // The file grows through another handle: streams keep the old length.
        const HANDLE other = CreateFileW(ApiOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(other, INVALID_HANDLE_VALUE);  // the stream shares only reading
        WriteContent(path, "0123456789abc");     // behind the layer's back
        EXPECT_EQ(stream.GetLength(), 10);
        // The position is 6, after a skip of 4 and a read of 2, so the cached length of 10 leaves
        // 4 to skip, although the file now holds 13 bytes.
        EXPECT_EQ(stream.Skip(100), 4);
        EXPECT_EQ(stream.Skip(1), 0);
        // Reading is not bounded by the cached length.
        GBuffer out;
        stream.Read(out, 10);
        tail = StringOf(out);
    }
    EXPECT_EQ(tail, "abc");
}

TEST_F(GFileStreamTest, InStreamSharesAnOpenedFileObject)
{
    const std::string path = TestFolder() + "/file.txt";
    WriteContent(path, "abcdef");
    GSmartPtr<File> file(new File(PathOf(path), false));
    file->Open(1);
    // A stream that took over this position would deliver "ef" rather than "abc".
    file->SetPosition(4);
    GFileInStream stream(file);  // reads from 0 all the same
    EXPECT_EQ(ReadText(stream, 3), "abc");
    EXPECT_EQ(file.GetRefCount(), 2);
    EXPECT_EQ(stream.GetLength(), 6);

    // The braces matter: with parentheses this would declare a function, and no constructor would
    // run.
    EXPECT_EQ(SystemErrorOf([] { GFileInStream none{GSmartPtr<File>()}; }), -GMessageIDs::cGeneralException);
}

TEST_F(GFileStreamTest, ReadFailureRaisesTheSystemErrorWithThePath)
{
    const std::string path = TestFolder() + "/file.txt";
    WriteContent(path, "abcdefghij");
    GFileInStream stream(PathOf(path));
    EXPECT_EQ(ReadText(stream, 1), "a");
    const HANDLE other = CreateFileW(ApiOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                     nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    // Locks offsets 2 to 4 for this handle alone. The stream stands at 1 and asks for four bytes,
    // offsets 1 to 4, so its read runs into the lock; Windows applies it to other handles of the
    // same process too.
    ASSERT_TRUE(LockFile(other, 2, 0, 3, 0));
    GBuffer out;
    EXPECT_EQ(SystemErrorOf([&] { stream.Read(out, 4); }), ERROR_LOCK_VIOLATION);
    EXPECT_EQ(ContextOf([&] { stream.Read(out, 4); }), NativeOf(path));
    // Closing the handle releases its lock, which lets the next read through.
    CloseHandle(other);
    // The failed reads left the stream where it was.
    EXPECT_EQ(ReadText(stream, 4), "bcde");
}

TEST_F(GFileStreamTest, ClonesReadOnSeveralThreadsAtOnce)
{
    const std::string path = TestFolder() + "/file.bin";
    const std::string content = PatternBytes(300000);
    WriteContent(path, content);
    GFileInStream stream(PathOf(path));
    // The stream is not read before it is cloned, so the file is still closed when the threads
    // start and their first reads also compete to open it.
    const int cThreads = 4;
    std::vector<std::unique_ptr<GInStream>> clones;
    for (int i = 0; i < cThreads; ++i)
        clones.emplace_back(stream.CreateClone());
    // Sized before any thread starts, so the vector never reallocates while threads append, each
    // to its own element.
    std::vector<std::string> results(cThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < cThreads; ++i) {
        // The index is copied because the loop changes it while threads run. The rest is captured
        // by reference and must stay alive until the joins below.
        threads.emplace_back([&, i] {
            // Different chunk sizes keep the clones' positions apart.
            const int32_t chunk = 997 + 211 * i;
            GBuffer out;
            while (clones[i]->Read(out, chunk) > 0)
                results[i] += StringOf(out);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Compares inside EXPECT_TRUE so that a failure prints the clone and its byte count, not two
    // texts of 300000 bytes.
    for (int i = 0; i < cThreads; ++i)
        EXPECT_TRUE(results[i] == content) << "clone " << i << " read " << results[i].size() << " bytes";
}

TEST_F(GFileStreamTest, TextWrittenThroughTheOutStreamReadsBackThroughTheInStream)
{
    const std::string path = TestFolder() + "/text.txt";
    {
        GFileOutStream stream(PathOf(path), true);
        stream.Write(BufferOf("first line\r\nsecond"));
    }
    GFileInStream file(PathOf(path));
    // Each layer reads from the one declared before it. Locals are destroyed in reverse order, so
    // no layer outlives its source.
    GBufferedInStreamDecorator buffered(file, 1024);
    GBin2TextStream reader(buffered, GUTF8Encoding::GetInstance());
    GString line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(GTestSupport::AsciiOf(line), "first line");
    // The last line has no line end and still counts as a line; a reader that waited for CR LF
    // would lose it.
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(GTestSupport::AsciiOf(line), "second");
}

}  // namespace GFileStreamTestLocal
}  // namespace
