/*
 * Runs the unzip worker on its own thread and compares the signals it sends, written down as text,
 * with the expected order. Most tests use an archive whose third entry fails without a password,
 * so the worker reports an error at a known point and each test gives it different answers. Run
 * feeds those answers and returns once the worker is done; the tests then check the list of
 * extracted files and what is on disk.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include "qtbridge/zip/UnzipThread.h"
#include "qtbridge/zip/ZipArchiver.h"
#include "tests/qtbridge/zip/ZipFixtures.h"
#include "tests/qtbridge/zip/ZipTestSupport.h"

namespace UnzipThreadTests {

using Orlavex::UnzipThread;
using Orlavex::ZipArchiver;
using ZipTestSupport::WriteBytes;

namespace {

class UnzipThreadTest : public ZipTestSupport::ZipTest {
protected:
    // "dir/", "dir/a.txt", then "secret.txt" encrypted (it fails without a
    // password), then "z.txt".
    QString MixedArchive()
    {
        WriteBytes(Path("src/dir/a.txt"), "a");
        WriteBytes(Path("src/secret.txt"), "secret");
        WriteBytes(Path("src/z.txt"), "z");
        const QString archive = Path("mixed.zip");
        const struct {
            const char* fFile;
            const char* fName;
            const char* fPassword;
        } entries[] = {{"src/dir", "dir/", ""}, {"src/dir/a.txt", "dir/a.txt", ""},
                       {"src/secret.txt", "secret.txt", "pw"}, {"src/z.txt", "z.txt", ""}};
        // The password belongs to a writing session, so each entry gets a session of its own and
        // only secret.txt is encrypted. The order here is the order of the progress numbers, 0 to
        // 3.
        for (const auto& entry : entries) {
            ZipArchiver archiver(archive);
            EXPECT_TRUE(archiver.StartWriting(true, entry.fPassword, -1));
            EXPECT_TRUE(archiver.AddFile(Path(entry.fFile), entry.fName, 0, false, true));
            EXPECT_TRUE(archiver.FinishWriting());
        }
        return archive;
    }

    // Runs the worker to its end, answering every error with the next of
    // inAnswers; the signals as text, in order.
    QStringList Run(UnzipThread& ioThread, QList<int> inAnswers)
    {
        QStringList events;
        QEventLoop loop;
        // The handlers run on this thread, inside loop.exec(), so events needs no lock. The owner
        // is declared after events and loop and so destroyed before them, which cuts the
        // connections while what the handlers refer to still exists.
        QObject owner;  // lives on this thread: the signals arrive queued
        QObject::connect(&ioThread, &UnzipThread::InitProgress, &owner,
                         [&](int n) { events << QString("init %1").arg(n); });
        QObject::connect(&ioThread, &UnzipThread::Progress, &owner,
                         [&](int i, QString name) { events << QString("progress %1 %2").arg(i).arg(name); });
        QObject::connect(&ioThread, &UnzipThread::NotifyError, &owner, [&](QString) {
            events << "error";
            // When the answers run out the worker is told to stop, so an unexpected extra error
            // shows up as a wrong list of events and not as an endless exchange.
            ioThread.Answer(inAnswers.isEmpty() ? UnzipThread::Stop : inAnswers.takeFirst());
        });
        QObject::connect(&ioThread, &UnzipThread::DoneProgress, &owner, [&]() {
            events << "done";
            loop.quit();
        });
        // If this ends the loop, "done" is missing from the events and the check of the last event
        // fails.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);  // deadline
        ioThread.start();
        loop.exec();
        // The done signal can arrive while the worker is still returning from its run. The thread
        // has to be finished before the caller destroys it, as destroying a running QThread aborts
        // the program.
        EXPECT_TRUE(ioThread.wait(60000));
        EXPECT_EQ(events.isEmpty() ? QString() : events.last(), "done");
        return events;
    }
};

TEST_F(UnzipThreadTest, ArchiveThatCannotBeOpenedEndsAtOnce)
{
    UnzipThread thread(Path("missing.zip"), Path("dest"), 0);
    // No error is reported for a missing archive: the worker announces zero entries and is done.
    EXPECT_EQ(Run(thread, {}), (QStringList{"init 0", "done"}));
    EXPECT_TRUE(thread.getExtractedFiles().isEmpty());
}

TEST_F(UnzipThreadTest, SkipGoesOnWithTheNextEntry)
{
    UnzipThread thread(MixedArchive(), Path("dest"), 0);
    // The error comes after the progress line of its entry, number 2; after the skip the worker
    // goes on with number 3 and does not repeat 2.
    EXPECT_EQ(Run(thread, {UnzipThread::Skip}),
              (QStringList{"init 4", "progress 0 dir/", "progress 1 dir/a.txt", "progress 2 secret.txt", "error",
                           "progress 3 z.txt", "done"}));
    EXPECT_EQ(thread.getExtractedFiles(), (QStringList{"dir/", "dir/a.txt", "z.txt"}));
    EXPECT_EQ(ZipTestSupport::ReadBytes(Path("dest/z.txt")), "z");
}

TEST_F(UnzipThreadTest, RetryAsksAgainAndStopEnds)
{
    UnzipThread thread(MixedArchive(), Path("dest"), 0);
    // The answers 0 and 1 both make the worker try the same entry again. It is thus announced
    // three times and fails three times, and the third answer, Stop, ends the run before z.txt.
    const QStringList events = Run(thread, {0, 1, UnzipThread::Stop});
    EXPECT_EQ(events.count("error"), 3);
    EXPECT_EQ(events.count("progress 2 secret.txt"), 3);
    // Stop keeps what was extracted before the error.
    EXPECT_EQ(thread.getExtractedFiles(), (QStringList{"dir/", "dir/a.txt"}));
    EXPECT_FALSE(QFileInfo::exists(Path("dest/z.txt")));
    EXPECT_TRUE(QFileInfo::exists(Path("dest/dir/a.txt")));
}

TEST_F(UnzipThreadTest, StopAndRemoveDeletesFilesThenFoldersCountingDown)
{
    UnzipThread thread(MixedArchive(), Path("dest"), 0);
    const QStringList events = Run(thread, {UnzipThread::StopAndRemove});
    const int error = events.indexOf("error");
    ASSERT_GE(error, 0);
    // Only the two entries already extracted are removed, and the numbers run backwards from 1 to
    // 0. The file has to go first, because its folder can only be removed once it is empty.
    EXPECT_EQ(events.mid(error + 1), (QStringList{"progress 1 dir/a.txt", "progress 0 dir/", "done"}));
    EXPECT_FALSE(QFileInfo::exists(Path("dest/dir")));
    // The destination folder itself is not an entry and stays.
    EXPECT_TRUE(QFileInfo(Path("dest")).isDir());
}

// Entries named with backslashes are extracted into folders; answer 4
// removes them by the names they were written under, so nothing is left.
TEST_F(UnzipThreadTest, StopAndRemoveDeletesEntriesNamedWithBackslashes)
{
    const QString archive = Path("backslash.zip");
    ASSERT_EQ(ZipTestSupport::RunPython(ZipFixtures::PythonNamedEntriesScript(),
                                        {archive, "sub\\", "sub\\w.txt", "sub\\deeper\\", "sub\\deeper\\v.txt",
                                         "top.txt", "../refused.txt"},
                                        Folder()),
              0);
    UnzipThread thread(archive, Path("dest"), 0);
    const QStringList events = Run(thread, {UnzipThread::StopAndRemove});
    // The one error comes from "../refused.txt", which would land outside the destination. It
    // stands last, so the other five entries are already on disk when the answer asks for their
    // removal.
    EXPECT_EQ(events.count("error"), 1);
    // The extracted names are listed with forward slashes, although the archive holds them with
    // backslashes.
    EXPECT_EQ(thread.getExtractedFiles().join('|').toStdString(),
              "sub/|sub/w.txt|sub/deeper/|sub/deeper/v.txt|top.txt");
    EXPECT_TRUE(QFileInfo(Path("dest")).isDir());
    // Hidden and system items are listed too, so a leftover of any such kind fails the test; "."
    // and ".." are left out because they are in every folder.
    const QStringList left =
        QDir(Path("dest")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

}  // namespace

}  // namespace UnzipThreadTests
