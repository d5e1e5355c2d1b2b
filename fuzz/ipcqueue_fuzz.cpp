// The framework's message queue over a damaged block: the input is the
// queue's payload as another process could have left it (version, write
// offset, records). Every queue operation either works or throws the
// queue's numbered exception, and a read empties the queue whatever it met.
#include "core/GException.h"
#include "fuzz/FuzzFramework.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/QueueFuzzSupport.h"
#include "platform/GIPCMessageQueue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    using namespace QueueFuzzSupport;
    FuzzFramework::Start();
    static bool sCreated = false;
    static GIPCMessageQueue sQueue(CurrentSession(), cOwner, cNumber, sCreated);
    FillPayload(QueueBlock(), inData, inSize);

    try {
        GIPCMessageQueue opened(CurrentSession(), cOwner, cNumber);
    } catch (const GException&) {
    }
    const GBuffer probe = ProbeData();
    try {
        sQueue.ContainsRawMessage(cProbeID, probe);
    } catch (const GException&) {
    }
    try {
        sQueue.RemoveRawMessage(cProbeID, probe);
    } catch (const GException&) {
    }
    try {
        sQueue.TryToAddRawMessageOnce(cOwner, cProbeID, probe);
    } catch (const GException&) {
    }
    sQueue.TryToAddRawMessage(cOwner, cProbeID + 1, probe);

    GTable<GSmartPtr<GIPCMessage>> messages;
    try {
        sQueue.ReadPendingMessages(messages);
    } catch (const GException&) {
    }
    for (int32_t i = 0; i < messages.GetCount(); ++i)
        FuzzSupport::Require(messages[i]->GetRawMessageData().GetLength() <= GIPCMessageQueue::cQueueSize);
    // Whatever the read met, the queue is empty and sound afterwards.
    sQueue.ReadPendingMessages(messages);
    FuzzSupport::Require(messages.GetCount() == 0);
    return 0;
}
