// User messages and deferred commands: the framework's own message service,
// replacing it, the handler that runs queued commands on the idle signal,
// invokers and the callback table.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/GASCIIEncoding.h"
#include "core/GAutoPtr.h"
#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GBasicSignals.h"
#include "core/GCallbackManager.h"
#include "core/GCommand.h"
#include "core/GEmptyMessage.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GSignal.h"
#include "core/GUserMessage.h"
#include "core/GUserMessageHandler.h"
#include "platform/GFileSystemSpecialPaths.h"  // the relocation trait a GTable<GPathName> needs
#include "platform/GPathName.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace GUserMessageTestLocal {

using GTestSupport::AsciiOf;

// Drives the message service and the deferred-command handler and compares what they did with a
// text log. Registering a command queues it and subscribes the handler to the idle signal; a test
// then sends that signal itself with DevoteTimeToIdlers, which makes the moment of each run
// predictable. The recorder and the commands write their runs and deletions to the same log, so
// ownership shows up as an order of entries. GetInstance of the handler works only between its
// Initialize and Finalize, which the fixture places around each of its tests.
int32_t IdleReceivers()
{
    return GSignal<GEmptyMessage>::GetOrCreate(GBasicSignals::cIdleTimeSignal)->GetNumReceivers();
}

// A message service that logs the error messages it shows and its own end.
class RecordingUserMessage : public GUserMessage {
public:
    // Keeps a reference to the log and the bare name pointer, so both must outlive the service.
    // String literals do for the name.
    explicit RecordingUserMessage(std::vector<std::string>& ioLog, const char* inName = "recorder")
        : fLog(ioLog), fName(inName)
    {
    }
    ~RecordingUserMessage() override { fLog.push_back(std::string("deleted ") + fName); }

    // Can append although it is const, because fLog is a reference and the vector behind it stays
    // modifiable.
    void ShowErrorMessage(const GString& inTitle, const GString& inMessage) const override
    {
        fLog.push_back(AsciiOf(inTitle) + ": " + AsciiOf(inMessage));
    }
    // The opposite of the framework's own answer, so the result tells which service is installed.
    Result ShowYesNoMessage(const GString&, const GString&) const override { return cAffirmative; }

private:
    std::vector<std::string>& fLog;
    const char* fName;
};

// A command that logs its runs and its end, and can throw or queue a
// follow-up command when it runs.
class LogCommand : public GCommand {
public:
    // Copies the name: a follow-up gets it from the fFollowUp of a command that is deleted before
    // the follow-up runs.
    LogCommand(std::vector<std::string>& ioLog, const std::string& inName) : fLog(ioLog), fName(inName) {}
    ~LogCommand() override { fLog.push_back("deleted " + fName); }

    // The order is run entry, follow-up, exception, so a command with both members set has queued
    // its follow-up by the time it fails.
    void Execute() override
    {
        fLog.push_back("ran " + fName);
        if (!fFollowUp.empty()) {
            // Calls back into the handler while the handler is delivering, so registration has to
            // work from inside a running command.
            GUserMessageHandler::GetInstance().RegisterMessage(
                GAutoPtr<GCommand, GDeletePtr>(new LogCommand(fLog, fFollowUp)));
            // Queued, not run yet: the handler runs it after this command.
            fLog.push_back("queued " + fFollowUp);
        }
        if (fThrow)
            throw std::runtime_error("command failed");
    }

    // Empty means no follow-up. Set it before the command is handed to the handler, which deletes
    // the command after its run.
    std::string fFollowUp;
    bool fThrow = false;

private:
    std::vector<std::string>& fLog;
    std::string fName;
};

// Wraps a new command in the owning pointer that RegisterMessage takes; the caller must not delete
// it.
GAutoPtr<GCommand, GDeletePtr> Owned(GCommand* inCommand)
{
    return GAutoPtr<GCommand, GDeletePtr>(inCommand);
}

// Starts the framework with the handler, and restores the framework's own
// message service afterwards.
class GUserMessageTest : public testing::Test {
protected:
    // The core layer comes up before the handler. If it fails, the assertion ends SetUp and the
    // test body is skipped.
    void SetUp() override
    {
        ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
        GUserMessageHandler::Initialize();
        GUserMessage::SetInstance(nullptr);
    }
    // Undoes SetUp in reverse. Commands still waiting and an installed recorder write to fLog when
    // they are deleted, so both must go here, while the fixture's log still exists.
    void TearDown() override
    {
        // One test has already finalized the handler by now, so this can be the second call.
        GUserMessageHandler::Finalize();
        GUserMessage::SetInstance(nullptr);
        GBasicFrameworkCoreLayer::Finalize();
    }

    std::vector<std::string> fLog;
};

// ---------------------------------------------------------------------------
// The message service

TEST_F(GUserMessageTest, TheFrameworksOwnInstanceAnswersEveryQuestionNegatively)
{
    const GUserMessage& messages = GUserMessage::GetInstance();
    const GString title("Title");
    const GString text("Text");
    const GTable<const GFileType*> types;

    EXPECT_EQ(messages.ShowMessage(title, text), GUserMessage::cNegative);
    EXPECT_EQ(messages.ShowWarningMessage(title, text), GUserMessage::cNegative);
    EXPECT_EQ(messages.ShowYesNoMessage(title, text), GUserMessage::cNegative);
    messages.ShowInfoMessage(title, text);
    messages.ShowErrorMessage(title, text);

    // Starts with an entry so that the empty table afterwards proves the call cleared it. It is
    // filled again before the second overload for the same reason.
    GTable<GPathName> files;
    files.Append(GPathName("C:/a.txt"));
    EXPECT_EQ(messages.ShowFileChooserDialog(title, types, files), GUserMessage::cNegative);
    EXPECT_TRUE(files.IsEmpty());
    files.Append(GPathName("C:/b.txt"));
    // The typed null selects the overload that takes a single file type instead of a table.
    EXPECT_EQ(messages.ShowFileChooserDialog(title, static_cast<const GFileType*>(nullptr), files),
              GUserMessage::cNegative);
    EXPECT_TRUE(files.IsEmpty());

    // A single path is treated differently from the table: refused calls leave it as it was.
    GPathName file("C:/kept.txt");
    EXPECT_EQ(messages.ShowFileChooserDialog(title, types, file), GUserMessage::cNegative);
    EXPECT_EQ(messages.ShowFileChooserDialog(title, static_cast<const GFileType*>(nullptr), file),
              GUserMessage::cNegative);
    EXPECT_FALSE(messages.ShowOpenFolder(title, file));
    EXPECT_FALSE(messages.ChooseSave(title, GString("name.pdf"), nullptr, file));
    EXPECT_EQ(AsciiOf(file.GetCrossPlatformString()), "C:/kept.txt");

    // The preference message is the one question answered with 0.
    for (bool flag : {false, true}) {
        // The last argument is the opposite of the flag, so a service that stored it would be
        // noticed: with flag false the call gets true, and ioFlag must still be false.
        bool ioFlag = flag;
        EXPECT_EQ(messages.ShowPreferenceMessage(title, text, ioFlag, !flag), GUserMessage::cAffirmative);
        EXPECT_EQ(ioFlag, flag);
    }

    // Both password calls empty their argument when they refuse, so each starts with text in it.
    GBuffer password("secret");
    EXPECT_FALSE(messages.ShowPasswordDialog(title, text, password));
    EXPECT_EQ(password.GetLength(), 0);
    GString newPassword("secret");
    EXPECT_FALSE(messages.CreatePasswordDialog(title, text, newPassword));
    EXPECT_TRUE(newPassword.IsEmpty());

    EXPECT_TRUE(GUserMessage::HasDefaultInstance());
    EXPECT_EQ(&GUserMessage::GetInstance(), &messages);
}

TEST_F(GUserMessageTest, SetInstanceOwnsTheInstalledServiceAndTracksTheDefaultFlag)
{
    // The raw pointer is kept for comparing addresses only. SetInstance takes ownership, and the
    // pointer dangles once "second" is installed.
    RecordingUserMessage* first = new RecordingUserMessage(fLog, "first");
    GUserMessage::SetInstance(first);
    EXPECT_FALSE(GUserMessage::HasDefaultInstance());
    EXPECT_EQ(&GUserMessage::GetInstance(), first);
    EXPECT_EQ(GUserMessage::GetInstance().ShowYesNoMessage(GString("t"), GString("m")), GUserMessage::cAffirmative);

    // Installing the installed instance again keeps it.
    GUserMessage::SetInstance(first);
    // A "deleted first" entry here would mean that the service was deleted while still installed.
    EXPECT_TRUE(fLog.empty());
    EXPECT_EQ(&GUserMessage::GetInstance(), first);

    // Replacing deletes the previous service at once, not at shut-down.
    GUserMessage::SetInstance(new RecordingUserMessage(fLog, "second"));
    EXPECT_EQ(fLog, std::vector<std::string>({"deleted first"}));
    EXPECT_FALSE(GUserMessage::HasDefaultInstance());

    GUserMessage::SetInstance(nullptr);
    EXPECT_EQ(fLog, std::vector<std::string>({"deleted first", "deleted second"}));
    EXPECT_TRUE(GUserMessage::HasDefaultInstance());
    EXPECT_EQ(GUserMessage::GetInstance().ShowYesNoMessage(GString("t"), GString("m")), GUserMessage::cNegative);
}

// ---------------------------------------------------------------------------
// Deferred commands

TEST_F(GUserMessageTest, QueuedErrorMessagesRunInOrderOnTheNextIdleSignalOnly)
{
    GUserMessage::SetInstance(new RecordingUserMessage(fLog));
    GUserMessageHandler& handler = GUserMessageHandler::GetInstance();
    // Counts are compared with this starting value, so other receivers of the idle signal do not
    // disturb the test.
    const int32_t receiversBefore = IdleReceivers();

    handler.RegisterErrorMessage(GString("Export"), GString("first"));
    handler.RegisterErrorMessage(GString("Export"), GString("second"));
    EXPECT_TRUE(fLog.empty());  // nothing runs inside the registering call
    EXPECT_TRUE(handler.IsSubscribed(GBasicSignals::cIdleTimeSignal));
    EXPECT_EQ(IdleReceivers(), receiversBefore + 1);  // entered once for the whole queue
    EXPECT_EQ(handler.GetNumWaiting(), 2);

    // One signal empties the whole queue, after which the handler gives up its subscription.
    GBasicSignals::DevoteTimeToIdlers();
    EXPECT_EQ(fLog, std::vector<std::string>({"Export: first", "Export: second"}));
    EXPECT_FALSE(handler.IsSubscribed(GBasicSignals::cIdleTimeSignal));
    EXPECT_EQ(IdleReceivers(), receiversBefore);
    EXPECT_EQ(handler.GetNumWaiting(), 0);

    // A further signal must not repeat messages that were already shown.
    GBasicSignals::DevoteTimeToIdlers();
    EXPECT_EQ(fLog.size(), 2u);

    // Queueing again subscribes again.
    handler.RegisterErrorMessage(GString("Export"), GString("third"));
    GBasicSignals::DevoteTimeToIdlers();
    EXPECT_EQ(fLog.back(), "Export: third");
    EXPECT_FALSE(handler.IsSubscribed(GBasicSignals::cIdleTimeSignal));
}

TEST_F(GUserMessageTest, ACommandQueuedByARunningCommandRunsInTheSameSignal)
{
    GUserMessageHandler& handler = GUserMessageHandler::GetInstance();
    const int32_t receiversBefore = IdleReceivers();
    // Held as a raw pointer just long enough to set the follow-up; the delivery below deletes it.
    LogCommand* first = new LogCommand(fLog, "A");
    first->fFollowUp = "B";
    handler.RegisterMessage(Owned(first));
    handler.RegisterMessage(Owned(new LogCommand(fLog, "C")));

    GBasicSignals::DevoteTimeToIdlers();
    // B joins the end of the queue: A and C are waiting, A runs and adds B, then C runs before B.
    // Each command is deleted before the next one starts.
    EXPECT_EQ(fLog, std::vector<std::string>(
                        {"ran A", "queued B", "deleted A", "ran C", "deleted C", "ran B", "deleted B"}));
    EXPECT_FALSE(handler.IsSubscribed(GBasicSignals::cIdleTimeSignal));
    EXPECT_EQ(IdleReceivers(), receiversBefore);
}

TEST_F(GUserMessageTest, AThrowingCommandIsDeletedAndTheRestWaitsForTheNextSignal)
{
    GUserMessageHandler& handler = GUserMessageHandler::GetInstance();
    LogCommand* failing = new LogCommand(fLog, "A");
    failing->fThrow = true;
    handler.RegisterMessage(Owned(failing));
    handler.RegisterMessage(Owned(new LogCommand(fLog, "B")));

    // The exception passes through the signal to its sender. The handler must drop A on the way
    // out, or the next signal would run it again.
    EXPECT_THROW(GBasicSignals::DevoteTimeToIdlers(), std::runtime_error);
    EXPECT_EQ(fLog, std::vector<std::string>({"ran A", "deleted A"}));
    // B is still queued, one of the two, so the subscription has to survive the exception;
    // otherwise B would wait until something else was registered.
    EXPECT_TRUE(handler.IsSubscribed(GBasicSignals::cIdleTimeSignal));
    EXPECT_EQ(handler.GetNumWaiting(), 1);

    GBasicSignals::DevoteTimeToIdlers();
    EXPECT_EQ(fLog, std::vector<std::string>({"ran A", "deleted A", "ran B", "deleted B"}));
    EXPECT_FALSE(handler.IsSubscribed(GBasicSignals::cIdleTimeSignal));
}

TEST_F(GUserMessageTest, FinalizeDeletesWaitingCommandsLastFirstWithoutRunningThem)
{
    const int32_t receiversBefore = IdleReceivers();
    GUserMessageHandler& handler = GUserMessageHandler::GetInstance();
    handler.RegisterMessage(Owned(new LogCommand(fLog, "A")));
    handler.RegisterMessage(Owned(new LogCommand(fLog, "B")));
    handler.RegisterMessage(GAutoPtr<GCommand, GDeletePtr>());  // nothing to queue
    // Three registrations but two waiting commands, since the null pointer is not counted.
    EXPECT_EQ(handler.GetNumWaiting(), 2);

    // Ends the handler's life, so the reference above must not be used afterwards.
    GUserMessageHandler::Finalize();
    EXPECT_EQ(fLog, std::vector<std::string>({"deleted B", "deleted A"}));
    EXPECT_EQ(IdleReceivers(), receiversBefore);
    // The subscription went with the handler, so this signal finds no command and the log keeps
    // its two entries.
    GBasicSignals::DevoteTimeToIdlers();
    EXPECT_EQ(fLog.size(), 2u);

    try {
        // Expected to throw; the failure line is reached only if an instance is still handed out.
        GUserMessageHandler::GetInstance();
        ADD_FAILURE() << "a handler outside start-up and shut-down";
    } catch (const GException& e) {
        EXPECT_EQ(e.GetExceptionID(), GMessageIDs::cGeneralException);
    }
}

// Registering from another thread while a command runs on the idle thread
// needs neither signal 100's lock nor a second subscription: the command
// waits here for the other thread's registration to return, which must not
// wait for the delivery in turn.
TEST_F(GUserMessageTest, RegisteringFromAnotherThreadDuringADeliveryDoesNotWaitForIt)
{
    // Holds the delivery open until the other thread has registered. It does not log its deletion,
    // so the expected log has no such entry.
    class WaitForRegistration : public GCommand {
    public:
        WaitForRegistration(std::vector<std::string>& ioLog, std::promise<void>& ioStarted,
                            std::shared_future<void> inRegistered)
            : fLog(ioLog), fStarted(ioStarted), fRegistered(inRegistered)
        {
        }
        void Execute() override
        {
            // Must come before the wait: the other thread registers only after this, so the
            // reverse order would block both threads.
            fStarted.set_value();
            fRegistered.wait();
            fLog.push_back("ran waiting");
        }

    private:
        std::vector<std::string>& fLog;
        std::promise<void>& fStarted;
        std::shared_future<void> fRegistered;
    };

    GUserMessageHandler& handler = GUserMessageHandler::GetInstance();
    const int32_t receiversBefore = IdleReceivers();
    // The two promises fix the interleaving: started tells the other thread that the delivery is
    // running, registered tells the command that the registration has returned.
    std::promise<void> started;
    std::promise<void> registered;
    handler.RegisterMessage(Owned(new WaitForRegistration(fLog, started, registered.get_future().share())));

    std::thread other([&] {
        started.get_future().wait();
        handler.RegisterMessage(Owned(new LogCommand(fLog, "from other thread")));
        // Reached only when RegisterMessage has returned. If that call waited for the delivery,
        // both threads would wait for each other and the test would hang.
        registered.set_value();
    });
    // The same signal also runs the command that arrives during it, so no second one is sent.
    GBasicSignals::DevoteTimeToIdlers();
    other.join();

    EXPECT_EQ(fLog, std::vector<std::string>({"ran waiting", "ran from other thread", "deleted from other thread"}));
    EXPECT_FALSE(handler.IsSubscribed(GBasicSignals::cIdleTimeSignal));
    EXPECT_EQ(IdleReceivers(), receiversBefore);
}

// One thread queues while another sends idle signals: every command runs
// once, in the order of queueing, and the handler ends unsubscribed.
TEST_F(GUserMessageTest, CommandsQueuedFromAnotherThreadRunOnceInOrder)
{
    // Records its index when it runs, so lost, repeated and reordered commands all show in one
    // list.
    class CountCommand : public GCommand {
    public:
        CountCommand(std::mutex& ioMutex, std::vector<int>& ioRuns, std::atomic<int>& ioCount, int inIndex)
            : fMutex(ioMutex), fRuns(ioRuns), fCount(ioCount), fIndex(inIndex)
        {
        }
        void Execute() override
        {
            {
                std::lock_guard<std::mutex> lock(fMutex);
                fRuns.push_back(fIndex);
            }
            // Counted after the index is stored, so a count of 300 means that all 300 indexes are
            // in the list.
            ++fCount;
        }

    private:
        std::mutex& fMutex;
        std::vector<int>& fRuns;
        std::atomic<int>& fCount;
        int fIndex;
    };

    const int cCommands = 300;
    GUserMessageHandler& handler = GUserMessageHandler::GetInstance();
    const int32_t receiversBefore = IdleReceivers();
    std::mutex mutex;
    std::vector<int> runs;
    std::atomic<int> count(0);

    std::thread producer([&] {
        for (int i = 0; i < cCommands; ++i) {
            handler.RegisterMessage(Owned(new CountCommand(mutex, runs, count, i)));
            // Gives way after commands 0, 8, 16 and so on, which lets deliveries fall between
            // registrations instead of after all of them.
            if (i % 8 == 0)
                std::this_thread::yield();
        }
    });
    // Ends once each command has run; a lost command would keep it looping.
    while (count.load() < cCommands) {
        GBasicSignals::DevoteTimeToIdlers();
        std::this_thread::yield();
    }
    producer.join();
    // Nothing can be queued after the join, so this last signal lets the handler settle before its
    // subscription is checked.
    GBasicSignals::DevoteTimeToIdlers();

    std::vector<int> expected;
    for (int i = 0; i < cCommands; ++i)
        expected.push_back(i);
    // Needs no lock: the producer has ended, and the commands ran on this thread.
    EXPECT_EQ(runs, expected);
    EXPECT_FALSE(handler.IsSubscribed(GBasicSignals::cIdleTimeSignal));
    EXPECT_EQ(IdleReceivers(), receiversBefore);
}

// ---------------------------------------------------------------------------
// Invokers and the callback table

class TestInvoker : public GInvoker {
public:
    using GInvoker::GInvoker;
    using GInvoker::Invoke;
};

// The commands are local objects, so an invoker that deleted them would destroy them twice. The
// log is declared first because their destructors still write to it.
TEST(GInvokerTest, InvokesItsCurrentCommandAndNeverDeletesIt)
{
    std::vector<std::string> log;
    TestInvoker empty;
    empty.Invoke();  // no command: nothing

    LogCommand first(log, "first");
    LogCommand second(log, "second");
    TestInvoker invoker(&first);
    invoker.Invoke();
    invoker.SetCommand(&second);
    invoker.Invoke();
    invoker.SetCommand(nullptr);
    invoker.Invoke();
    EXPECT_EQ(log, std::vector<std::string>({"ran first", "ran second"}));
}

TEST(GCallbackManagerTest, StoresReplacesAndForgetsPointersByNumber)
{
    int a = 1;
    int b = 2;
    // The table is static and outlasts a test, so it is emptied before the first lookup.
    GCallbackManager::Clear();
    EXPECT_EQ(GCallbackManager::Get(5), nullptr);

    GCallbackManager::Put(5, &a);
    // Negative numbers are valid keys too, separate from the positive ones.
    GCallbackManager::Put(-1, &b);
    EXPECT_EQ(GCallbackManager::Get(5), &a);
    EXPECT_EQ(GCallbackManager::Get(-1), &b);
    EXPECT_EQ(GCallbackManager::Get(6), nullptr);

    GCallbackManager::Put(5, &b);
    EXPECT_EQ(GCallbackManager::Get(5), &b);

    GCallbackManager::Clear();
    EXPECT_EQ(GCallbackManager::Get(5), nullptr);
    EXPECT_EQ(GCallbackManager::Get(-1), nullptr);
    GCallbackManager::Clear();  // no table: nothing

    // Storing works again after the table has been cleared.
    GCallbackManager::Put(5, &a);
    EXPECT_EQ(GCallbackManager::Get(5), &a);
    // Leaves no pointers to the local variables behind in the static table.
    GCallbackManager::Clear();
}

}  // namespace GUserMessageTestLocal
}  // namespace
