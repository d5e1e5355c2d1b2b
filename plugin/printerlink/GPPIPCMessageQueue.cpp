/*
 * Wraps a framework GIPCMessageQueue, which the object owns, and opens it with the block access of
 * the link. Adding, looking up and removing records are passed straight through, so their results
 * and exceptions are those of the framework queue. Reading is the exception: it turns the
 * framework's messages into the link's own shared message type and a failure into a false result.
 */
#include "plugin/printerlink/GPPIPCMessageQueue.h"

#include "core/GException.h"
#include "platform/GIPCMessage.h"
#include "plugin/printerlink/GPPIPCAccess.h"

GPPIPCMessageQueue::GPPIPCMessageQueue(int32_t inSession, int32_t inProcessID, int32_t inQueueNumber)
    : fQueue(new GIPCMessageQueue(inSession, inProcessID, inQueueNumber, GPPIPCAccess::BlockAccess()))
{
}

GPPIPCMessageQueue::GPPIPCMessageQueue(int32_t inSession, int32_t inProcessID, int32_t inQueueNumber,
                                       bool& outCreated)
    : fQueue(new GIPCMessageQueue(inSession, inProcessID, inQueueNumber, outCreated, GPPIPCAccess::BlockAccess()))
{
}

GPPIPCMessageQueue::~GPPIPCMessageQueue() = default;

bool GPPIPCMessageQueue::ReadPendingMessages(GTable<GSmartPtr<GPPIPCMessage>>& outMessages)
{
    outMessages.RemoveAll();
    GTable<GSmartPtr<GIPCMessage>> messages;
    bool whole = true;
    try {
        // The catch below takes any GException, whatever its cause, so false tells the caller only
        // that the list may be incomplete.
        fQueue->ReadPendingMessages(messages);
    } catch (const GException&) {
        whole = false;  // the complete messages before the damage are kept
    }
    // Runs after a failed read too: two messages read before the failure give two entries in the
    // same order, and the result false.
    for (int32_t i = 0; i < messages.GetCount(); ++i) {
        const GIPCMessage& message = *messages[i];
        outMessages.Append(GSmartPtr<GPPIPCMessage>(new GPPIPCMessage(
            message.GetSenderProcessID(), message.GetMessageID(), message.GetRawMessageData())));
    }
    return whole;
}

bool GPPIPCMessageQueue::TryToAddRawMessage(int32_t inSenderProcessID, int32_t inMessageID, const GBuffer& inData)
{
    return fQueue->TryToAddRawMessage(inSenderProcessID, inMessageID, inData);
}

bool GPPIPCMessageQueue::TryToAddRawMessage(int32_t inMessageID, const GBuffer& inData)
{
    return fQueue->TryToAddRawMessage(inMessageID, inData);
}

bool GPPIPCMessageQueue::TryToAddRawMessageOnce(int32_t inSenderProcessID, int32_t inMessageID,
                                                const GBuffer& inData)
{
    // Calling ContainsRawMessage and then TryToAddRawMessage would not replace this without a
    // Locker around both, since another process could change the queue in between.
    return fQueue->TryToAddRawMessageOnce(inSenderProcessID, inMessageID, inData);
}

bool GPPIPCMessageQueue::TryToAddRawMessageOnce(int32_t inMessageID, const GBuffer& inData)
{
    return fQueue->TryToAddRawMessageOnce(inMessageID, inData);
}

bool GPPIPCMessageQueue::ContainsRawMessage(int32_t inMessageID, const GBuffer& inData)
{
    return fQueue->ContainsRawMessage(inMessageID, inData);
}

bool GPPIPCMessageQueue::RemoveRawMessage(int32_t inMessageID, const GBuffer& inData)
{
    return fQueue->RemoveRawMessage(inMessageID, inData);
}

bool GPPIPCMessageQueue::IsEmpty()
{
    return fQueue->IsEmpty();
}

bool GPPIPCMessageQueue::RawDataFitsEmptyQueue(const GBuffer& inData)
{
    // Static, so a sender can reject a message before any queue is open: 32740 payload bytes still
    // fit, 32741 do not.
    return GIPCMessageQueue::RawDataFitsEmptyQueue(inData);
}

GShMemID GPPIPCMessageQueue::ConvertToMemoryID(int32_t inProcessID, int32_t inQueueNumber)
{
    // Process 1234 with queue number 2 gives "P1234MQ2".
    return GIPCMessageQueue::ConvertToMemoryID(inProcessID, inQueueNumber);
}

GBuffer GPPIPCMessageQueue::GetMemoryPath(int32_t inSession)
{
    return GIPCMessageQueue::GetMemoryPath(inSession);
}
