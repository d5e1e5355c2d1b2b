#include "plugin/printerlink/GPPJobInfo.h"

#include <new>

#include "core/GBuffer.h"
#include "core/GDict.h"
#include "core/GException.h"
#include "core/GTable.h"
#include "io/GLngException.h"
#include "platform/GProcessInfo.h"
#include "plugin/printerlink/GPPIPCAccess.h"
#include "plugin/printerlink/GPPIPCManager.h"
#include "plugin/printerlink/GPPProcesses.h"

namespace {

const char* const cUserNameKey = "UserName";
const char* const cJobPathKey = "JobPath";
const char* const cPrinterNameKey = "PrinterName";
const char* const cPortNameKey = "PortName";
const char* const cCopyCountKey = "CopyCount";
const char* const cPrinterIDKey = "PrinterID";

void TakeText(const GDict<GBuffer, GString>& inDict, const char* inKey, GString& outValue)
{
    if (const GString* value = inDict.Find(GBuffer(inKey)))
        outValue = *value;
}

// The system's text of a failure without the line end the system's
// message table gives each text.
GString WithoutLineEnd(GString inText)
{
    int32_t length = inText.GetLength();
    while (length > 0 && (inText[length - 1] == '\r' || inText[length - 1] == '\n'))
        --length;
    inText.SetLength(length);
    return inText;
}

// Hands the message to each listening printer-processor process in turn
// (inSend(manager, process id) → taken); true when one took it. When none
// did, the link's session table is checked, so that a link this process
// cannot use (another user's table or lock) is told, even when no printer
// processor runs (one that met the same table failed to start). The first
// exception ends the walk; when no process took the message and the failure
// is one the user must hear of (GPPIPCAccess), it passes as the link's
// message (with the system's words naming what another user's program or
// one of the user's own keeps, and where), as the framework's out-of-memory
// exception when memory ran out here, or as it is when the system's words
// tell it.
template <class Send>
bool SendToPrinterProcessors(bool inIncludeOwnProcess, Send inSend)
{
    GPPIPCManager* manager = GPPIPCManager::GetInstance();
    if (!manager)
        return false;
    bool taken = false;
    try {
        GTable<int32_t> ids;
        GPPProcesses::GetPrinterProcessorIDs(ids);
        if (inIncludeOwnProcess && GProcessInfo::GetInstance()) {
            GTable<int32_t> own;
            GProcessInfo::GetInstance()->GetProcessIDs(GString(GPPProcesses::cPrinterProcessorName), own, true);
            const int32_t self = GProcessInfo::GetInstance()->GetCurrentProcessID();
            if (own.Find(self) >= 0)
                ids.Append(self);
        }
        for (int32_t i = 0; i < ids.GetCount(); ++i) {
            if (manager->GetListeningState(ids[i]) != GPPIPCManager::cListening)
                continue;
            // Only a message the receiver read counts: one left unread within
            // the budget is taken back and is not reported as sent.
            if (inSend(*manager, ids[i]))
                taken = true;
        }
        if (!taken)
            manager->CheckSessionTable();
    } catch (const GException& inFailure) {
        int32_t messageID = 0;
        if (!taken && GPPIPCAccess::IsHeldByAnotherUser(inFailure))
            throw GLngException(GPPIPCAccess::cHeldByAnotherUser, WithoutLineEnd(inFailure.GetDescription()));
        if (!taken && GPPIPCAccess::IsHeldByOwnProgram(inFailure))
            throw GLngException(GPPIPCAccess::cHeldByOwnProgram, WithoutLineEnd(inFailure.GetDescription()));
        if (!taken && GPPIPCAccess::GetUserMessageID(inFailure, messageID))
            throw GSimpleException(messageID);
        if (!taken && GPPIPCAccess::IsOutOfMemory(inFailure))
            throw GMemoryException();
        if (!taken && GPPIPCAccess::IsToldAsTheSystemSaysIt(inFailure))
            throw;
    } catch (const std::bad_alloc&) {
        if (!taken)
            throw GMemoryException();
    } catch (...) {
    }
    return taken;
}

}  // namespace

GPPJobInfo::GPPJobInfo(const GString& inUserName, const GPathName& inJobPath, const GString& inPrinterName,
                       const GString& inPortName, int32_t inCopyCount, const GString& inPrinterID)
    : fUserName(inUserName),
      fJobPath(inJobPath),
      fPrinterName(inPrinterName),
      fPortName(inPortName),
      fCopyCount(inCopyCount),
      fPrinterID(inPrinterID)
{
}

GPPJobInfo::GPPJobInfo(const GString& inText) : fCopyCount(0)
{
    GDict<GBuffer, GString> dict;
    dict.ReadFromString(inText);
    TakeText(dict, cUserNameKey, fUserName);
    TakeText(dict, cPrinterNameKey, fPrinterName);
    TakeText(dict, cPortNameKey, fPortName);
    TakeText(dict, cPrinterIDKey, fPrinterID);
    if (const GString* path = dict.Find(GBuffer(cJobPathKey)))
        fJobPath.SetNativePathString(*path);
    if (const GString* count = dict.Find(GBuffer(cCopyCountKey)))
        fCopyCount = count->GetInt32();
}

void GPPJobInfo::WriteText(GString& outText) const
{
    GDict<GBuffer, GString> dict;
    dict.Set(GBuffer(cUserNameKey), fUserName);
    dict.Set(GBuffer(cJobPathKey), fJobURL.IsEmpty() ? fJobPath.GetNativePathString() : fJobURL);
    dict.Set(GBuffer(cPrinterNameKey), fPrinterName);
    dict.Set(GBuffer(cPortNameKey), fPortName);
    dict.Set(GBuffer(cCopyCountKey), GString(fCopyCount));
    dict.Set(GBuffer(cPrinterIDKey), fPrinterID);
    dict.WriteText(outText);
}

bool GPPJobInfo::IsValid() const
{
    return !fUserName.IsEmpty() && !(fJobPath.IsEmpty() && fJobURL.IsEmpty()) && !fPrinterName.IsEmpty() && !fPortName.IsEmpty()
           && fCopyCount > 0;
}

bool GPPJobSubmitter::SubmitToPrinterProcessors()
{
    return SendToPrinterProcessors(false, [this](GPPIPCManager& inManager, int32_t inProcessID) {
        return inManager.SendJob(inProcessID, cJobMessage, fJob);
    });
}

bool NotifyPrinterProcessors(bool inIncludeOwnProcess)
{
    const GBuffer empty;
    return SendToPrinterProcessors(inIncludeOwnProcess, [&empty](GPPIPCManager& inManager, int32_t inProcessID) {
        return inManager.SendRaw(inProcessID, GPPJobSubmitter::cNotifyMessage, empty);
    });
}
