#include "tools/printerprocessor/PPStandIn.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/GAutoPtr.h"
#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GUniqueID.h"
#include "io/GFileOutStream.h"
#include "io/GLngException.h"
#include "io/GUTF8Encoding.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "platform/GProcessInfo.h"
#include "platform/GSessionInfo.h"
#include "platform/GSharedMemory.h"
#include "platform/win32/PSystem.h"
#include "platform/win32/PWin32SystemException.h"
#include "plugin/printerlink/GPPIPCAccess.h"
#include "plugin/printerlink/GPPIPCManager.h"
#include "plugin/printerlink/GPPIPCMessage.h"
#include "plugin/printerlink/GPPIPCMessageQueue.h"
#include "plugin/printerlink/GPPIPCMessageQueueMgr.h"
#include "plugin/printerlink/GPPIPCReceiver.h"
#include "plugin/printerlink/GPPRegistry.h"
#include "platform/GFileSystemBase.h"
#include "tools/printerprocessor/PPJobCheck.h"
#include "tools/printerprocessor/PPJobText.h"
#include "tools/printerprocessor/PPPackageWriter.h"

namespace PPStandInLocal {

enum { cJobMessage = 145, cNotifyMessage = 146, cCacheNumber = 812 };

void Print(const GString& inText)
{
    const GBuffer bytes = inText.GetBuffer(GUTF8Encoding::GetInstance());
    std::fwrite(bytes.GetRawData(), 1, static_cast<size_t>(bytes.GetLength()), stdout);
    std::fflush(stdout);
}

// Prints every job and writes it to the log file, if any.
class JobReceiver : public GPPIPCReceiver {
public:
    explicit JobReceiver(GOutStream* inLog) : fLog(inLog), fJobs(0) {}

    void Receive(const GPPIPCMessage& inMessage) override
    {
        GString text;
        if (inMessage.GetMessageID() == cNotifyMessage) {
            text = GString("Notification from process ");
            text += GString(inMessage.GetSenderProcessID());
            text += GString("\r\n");
        } else {
            GDict<GBuffer, GString> job;
            GString reason;
            if (!PPJobText::Read(inMessage.GetRawMessageData(), job)) {
                text = GString("Unreadable job\r\n");
            } else if (!PPJobCheck::IsValid(job, reason)) {
                // Shown, but not received: a printer processor would not process it.
                text = GString("Invalid job: ");
                text += reason;
                text += GString("\r\n");
            } else {
                ++fJobs;
            }
            text += PPJobText::Format(inMessage.GetSenderProcessID(), job);
        }
        Print(text);
        if (fLog) {
            fLog->Write(text.GetBuffer(GUTF8Encoding::GetInstance()));
            fLog->Flush();
        }
    }

    int32_t GetJobCount() const { return fJobs; }

private:
    GOutStream* fLog;
    int32_t fJobs;
};

// The job log: a Windows path of the layer, or a Linux path from '/' (the
// layer's drive Z:). Null, with the reason printed, when it cannot be written.
GFileOutStream* OpenLog(const GString& inText)
{
    GString native = inText;
    if (!native.IsEmpty() && native[0] == '/') {
        native.Replace(0, GString("/"), GString("\\"));
        native = GString("Z:") + native;
    }
    GPathName path;
    path.SetNativePathString(native);
    const bool drive = native.GetLength() >= 3 && native[1] == ':' && native[2] == '\\';
    const bool share = native.Find(GString("\\\\")) == 0;
    GString reason;
    if (!drive && !share)
        reason = GString("not an absolute path (C:\\...\\jobs.log or /.../jobs.log)");
    else if (!GFileSystem::TryFolderExists(path.GetBranch()))
        reason = GString("its folder does not exist");
    if (reason.IsEmpty()) {
        try {
            return new GFileOutStream(path, true);
        } catch (const GException& inError) {
            reason = GString("it cannot be written (error ");
            reason += GString(inError.GetExceptionID());
            reason += GString(")");
        }
    }
    GString text("Cannot write the job log ");
    text += inText;
    text += GString(": ");
    text += reason;
    text += GString("\r\n");
    const GBuffer bytes = text.GetBuffer(GUTF8Encoding::GetInstance());
    std::fwrite(bytes.GetRawData(), 1, static_cast<size_t>(bytes.GetLength()), stderr);
    return nullptr;
}

// Holds the process's own session queue locked while a job waits in it, as
// a printer processor stalled before it reads.
class QueueHold {
public:
    // True when the lock is held: a job waits in the queue. A queue that no
    // sender holds open (none waits) is not there to hold.
    bool TryToHold()
    {
        try {
            const int32_t self = GProcessInfo::GetInstance()->GetCurrentProcessID();
            int32_t session = GSessionInfo::GetInstance()->GetCurrentSessionID();
            GTable<int32_t> numbers;
            GPPIPCMessageQueueMgr(false, GPPIPCMessageQueueMgr::cNormalTable).GetRegistered(self, session, numbers);
            if (numbers.IsEmpty())
                return false;
            fQueue.Reset(new GPPIPCMessageQueue(session, self, numbers[0]));
            fLock.Reset(new GPPIPCMessageQueue::Locker(*fQueue));
            if (!fQueue->IsEmpty())
                return true;
        } catch (const GException&) {
        }
        Release();
        return false;
    }
    bool IsHeld() const { return fLock.Get() != nullptr; }
    void Release()
    {
        fLock.Reset();
        fQueue.Reset();
    }

private:
    GAutoPtr<GPPIPCMessageQueue> fQueue;
    GAutoPtr<GPPIPCMessageQueue::Locker> fLock;
};

// Looks about once a second whether the link's table of the process's
// session is still the one of its name, as a registered printer processor
// does: a program of the user's own built on an earlier version (a host
// whose plug-in was not updated) that made another table under the name
// cannot reach this printer processor, nor it that program, and the user
// reads so once, with the system's words naming that program and what to do.
class LinkCheck {
public:
    void Look(GPPIPCManager& ioManager, int32_t inWaited)
    {
        if (inWaited < fNext)
            return;
        fNext = inWaited + cInterval;
        try {
            ioManager.CheckSessionTable();
            fTold = GString();
        } catch (const GException& inFailure) {
            if (!GPPIPCAccess::IsHeldByOwnProgram(inFailure) || inFailure.GetDescription() == fTold)
                return;
            fTold = inFailure.GetDescription();
            Print(GString("Printer processor kept from the link: ") + fTold + GString("\r\n"));
        }
    }

private:
    static constexpr int32_t cInterval = 1000;
    int32_t fNext = 0;
    GString fTold;
};

}  // namespace PPStandInLocal

namespace PPStandInLocal {

// The failure's text goes out in pieces, without allocating: memory may be
// what is missing.
void WriteError(const char* inText, size_t inLength)
{
    std::fwrite(inText, 1, inLength, stderr);
}

void WriteError(const char* inText)
{
    WriteError(inText, std::strlen(inText));
}

void WriteNumber(int32_t inNumber)
{
    char digits[16];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, inNumber);
    WriteError(digits, static_cast<size_t>(end.ptr - digits));
}

// The exception's message in UTF-8 while the framework runs; false when it
// does not (a start that failed has rolled it back: no strings, no
// encodings) or cannot give it.
bool WriteDescription(const GException& inError)
{
    if (GBasicFrameworkCoreLayer::sInitialized <= 0)
        return false;
    try {
        const GBuffer bytes = inError.GetFullDescription().GetBuffer(GUTF8Encoding::GetInstance());
        if (bytes.GetLength() == 0)
            return false;
        WriteError(reinterpret_cast<const char*>(bytes.GetRawData()), static_cast<size_t>(bytes.GetLength()));
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace PPStandInLocal

int PPStandIn::TellFailure() noexcept
{
    using namespace PPStandInLocal;
    const char* const cOutOfMemory = "Out of memory";  // the framework's message 2451
    try {
        WriteError("Printer processor could not run: error ");
        try {
            throw;
        } catch (const GException& inError) {
            WriteNumber(inError.GetExceptionID());
            WriteError(": ");
            if (!WriteDescription(inError)) {
                // Without the framework: what the failure itself says.
                const PWin32SystemException* system = dynamic_cast<const PWin32SystemException*>(&inError);
                if (inError.GetExceptionID() == GMessageIDs::cOutOfMemory) {
                    WriteError(cOutOfMemory);
                } else if (system) {
                    WriteError("system error ");
                    WriteNumber(system->GetSystemErrorCode());
                } else {
                    WriteError("the framework could not start to describe it");
                }
            }
        } catch (const std::bad_alloc&) {
            WriteNumber(GMessageIDs::cOutOfMemory);
            WriteError(": ");
            WriteError(cOutOfMemory);
        } catch (...) {
            WriteNumber(GMessageIDs::cGeneralException);
            WriteError(": General Exception");
        }
        WriteError("\r\n");
        std::fflush(stderr);
    } catch (...) {
    }
    return 1;
}

void PPStandIn::RegisterRelvox(const GString& inName)
{
    RegisterRelvox(inName, PPStandInLocal::cCacheNumber, GTable<GString>());
}

void PPStandIn::RegisterRelvox(const GString& inName, int32_t inCacheNumber, const GTable<GString>& inAdjustments)
{
    GPPActorInfo info;
    GString cacheID;
    GBuffer hex;
    GUniqueID().GetHex(hex);
    cacheID = GString(hex.operator const char*());
    info.fApplicationPath = GPPRegistry::GetCacheFolder() / GPathName(GString(inCacheNumber))
                            / GPathName("VevozidUzerivedaDav.exe");
    info.fContextFilePath = GPPRegistry::GetCacheFolder() / GPathName("Settings") / GPathName(cacheID)
                            / GPathName("Relvox.zip");
    info.fPDFSettings = inName;
    info.fRelvoxName = inName;
    info.fIsPlugin = true;
    info.fIsActive = true;
    GPPRegistry::CheckActorName(inName);  // before a package is written for it
    PPPackageWriter::WriteRelvoxPackage(info.fContextFilePath, inName, inAdjustments);
    GPPRegistry registry;
    GPPActorInfo existing;
    if (registry.GetActorInfo(inName, existing))
        registry.UpdateActor(inName, info);
    else
        registry.AddActor(inName, info);
}

PPStandIn::Layer::Layer()
{
    GPPLayer::Initialize();
}

PPStandIn::Layer::~Layer()
{
    GPPLayer::Finalize();
}

int PPStandIn::Run(const PPStandInOptions& inOptions)
{
    using namespace PPStandInLocal;
    int exitCode = 0;
    if (inOptions.fLockSeconds > 0)
        GPPIPCAccess::SetWaits({inOptions.fLockSeconds, GPPIPCAccess::GetWaits().fTakeBackSeconds});
    try {
        GAutoPtr<GFileOutStream> log;
        if (!inOptions.fLogPath.IsEmpty()) {
            log.Reset(OpenLog(inOptions.fLogPath));
            if (!log.Get())
                return 2;
        }
        for (int32_t i = 0; i < inOptions.fRelvoxes.GetCount(); ++i) {
            // A name the registry refuses costs only its own Relvox.
            try {
                RegisterRelvox(inOptions.fRelvoxes[i], inOptions.fCacheNumber, inOptions.fAdjustments);
            } catch (const GLngException& inRefusal) {
                Print(GString("Relvox not registered: ") + inRefusal.GetDescription() + GString("\r\n"));
            }
        }
        JobReceiver receiver(log.Get());
        GPPIPCManager* manager = GPPIPCManager::GetInstance();
        if (!manager)
            throw GSimpleException(GMessageIDs::cGeneralException);
        if (inOptions.fRegister) {
            receiver.Register(cJobMessage);
            receiver.Register(cNotifyMessage);
        }
        GString started("Printer processor ");
        started += GString(GProcessInfo::GetInstance()->GetCurrentProcessID());
        started += GString(inOptions.fRegister ? " registered\r\n" : " running\r\n");
        Print(started);
        if (inOptions.fExitAbruptly)
            std::_Exit(0);  // the table entries stay behind, as after a crash
        GAutoPtr<GSharedMemory> table;
        if (inOptions.fHoldMutex || inOptions.fTableVersion != 0)
            table.Reset(new GSharedMemory(GPPIPCMessageQueueMgr::GetMemoryPath(false),
                                          GPPIPCMessageQueueMgr::GetTableID(GPPIPCMessageQueueMgr::cNormalTable),
                                          GPPIPCAccess::BlockAccess()));
        if (inOptions.fTableVersion != 0) {
            GSharedMemoryLocker lock(*table);
            table->SetCursor(0);
            table->WriteLong(inOptions.fTableVersion);
            GString text("Table of version ");
            text += GString(inOptions.fTableVersion);
            text += GString("\r\n");
            Print(text);
        }
        GPathName holdUntil, endWhen;
        holdUntil.SetNativePathString(inOptions.fHoldUntilPath);
        endWhen.SetNativePathString(inOptions.fEndWhenPath);
        GAutoPtr<GSharedMemoryLocker> heldLock;
        if (inOptions.fHoldMutex) {
            heldLock.Reset(new GSharedMemoryLocker(*table));
            Print(GString("Holding the process table\r\n"));
        }
        QueueHold queueHold;
        LinkCheck linkCheck;
        bool queueLetGo = false;
        // Each poll comes after a pause, so a slow peer never takes a job
        // sent right after it started listening.
        for (int32_t waited = 0; waited < inOptions.fRunMilliseconds; waited += inOptions.fPollMilliseconds) {
            PSystem::MilliSleep(inOptions.fPollMilliseconds);
            if (heldLock.Get() && !inOptions.fHoldUntilPath.IsEmpty() && GFileSystem::FileExists(holdUntil)) {
                heldLock.Reset();
                Print(GString("Let go of the process table\r\n"));
            }
            if (inOptions.fHoldQueue && !queueLetGo && !queueHold.IsHeld() && queueHold.TryToHold())
                Print(GString("Holding the queue\r\n"));
            if (queueHold.IsHeld()) {
                if (inOptions.fHoldUntilPath.IsEmpty() || !GFileSystem::FileExists(holdUntil))
                    continue;
                // The job is read under the held lock (the mutex is this
                // thread's), then the queue goes.
                manager->ForceProcessPendingMessages();
                queueHold.Release();
                queueLetGo = true;
                Print(GString("Let go of the queue\r\n"));
            }
            // A peer that is to hold its queue once a job waits there reads
            // nothing before it held it: a job that came after its last look
            // waits for the next one instead of being read here.
            const bool toHoldQueue = inOptions.fHoldQueue && !queueLetGo;
            if (inOptions.fListen && !heldLock.Get() && !toHoldQueue)
                manager->ForceProcessPendingMessages();
            if (inOptions.fRegister)
                linkCheck.Look(*manager, waited);
            if (inOptions.fJobLimit > 0 && receiver.GetJobCount() >= inOptions.fJobLimit)
                break;
            if (!inOptions.fEndWhenPath.IsEmpty() && GFileSystem::FileExists(endWhen))
                break;
        }
        heldLock.Reset();
        queueHold.Release();
    } catch (const GException& inError) {
        // The number, then why, as the user would read it.
        GString text("Printer processor failed: error ");
        text += GString(inError.GetExceptionID());
        text += GString(": ");
        text += inError.GetFullDescription();
        text += GString("\r\n");
        Print(text);
        exitCode = 1;
    }
    return exitCode;
}
