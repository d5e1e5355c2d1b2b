// The printer-processor link over damaged shared blocks: the input is both a
// message queue's payload and the process table's payload as another
// process could have left them. Reads give the messages before any damage
// and empty the queue; each message's payload reads as a job text without
// harm; the table's operations never throw and never leave the table.
#include "core/GException.h"
#include "core/GPair.h"
#include "fuzz/FuzzFramework.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/QueueFuzzSupport.h"
#include "plugin/printerlink/GPPIPCMessageQueue.h"
#include "plugin/printerlink/GPPIPCMessageQueueMgr.h"
#include "plugin/printerlink/GPPJobInfo.h"

namespace {

void DamagedQueue(const uint8_t* inData, size_t inSize)
{
    using namespace QueueFuzzSupport;
    static bool sCreated = false;
    static GPPIPCMessageQueue sQueue(CurrentSession(), cOwner, cNumber, sCreated);
    FillPayload(QueueBlock(), inData, inSize);  // the link's queues are the framework's
    try {
        sQueue.TryToAddRawMessageOnce(cOwner, cProbeID, ProbeData());
    } catch (const GException&) {
    }
    GTable<GSmartPtr<GPPIPCMessage>> messages;
    sQueue.ReadPendingMessages(messages);
    for (int32_t i = 0; i < messages.GetCount(); ++i) {
        const GPPIPCMessage& message = *messages[i];
        const GPPJobInfo job(FuzzSupport::UTF8Text(message.GetRawMessageData().GetRawData(),
                                                   static_cast<size_t>(message.GetRawMessageData().GetLength())));
        job.IsValid();
    }
    FuzzSupport::Require(sQueue.ReadPendingMessages(messages) && messages.GetCount() == 0);
}

void DamagedTable(const uint8_t* inData, size_t inSize)
{
    static GPPIPCMessageQueueMgr sTable(false, GPPIPCMessageQueueMgr::cTestTable);
    static GSharedMemory sRaw(GPPIPCMessageQueueMgr::GetMemoryPath(false),
                              GPPIPCMessageQueueMgr::GetTableID(GPPIPCMessageQueueMgr::cTestTable));
    QueueFuzzSupport::FillPayload(sRaw, inData, inSize);
    const int32_t process = QueueFuzzSupport::cOwner;
    GTable<GPair<int32_t, GPair<int32_t, int32_t>>> registrations;
    sTable.GetRegistered(registrations);
    int32_t session = 0;
    GTable<int32_t> numbers;
    sTable.GetRegistered(process, session, numbers);
    sTable.IsRegistered(process);
    const int32_t number = sTable.Register(process);
    sTable.SetBusy(process, number, true);
    sTable.IsBusy(process, number);
    sTable.FindUnusedRegistrationID();
    sTable.Unregister(process, number);
    sTable.Unregister(process);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    FuzzFramework::Start();
    DamagedQueue(inData, inSize);
    DamagedTable(inData, inSize);
    return 0;
}
