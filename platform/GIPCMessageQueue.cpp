#include "platform/GIPCMessageQueue.h"

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/GIPCBlockVersion.h"
#include "platform/GProcessInfo.h"
#include "platform/GSessionInfo.h"

namespace GIPCMessageQueueLocal {

// One record read at the block's cursor. fNext is the payload offset of the
// record after it; for a marker record the message's fields are filled.
struct Record {
    int32_t fMarker = 0;
    int32_t fNext = 0;
};

// Reads the record at inOffset, which lies below inWriteOffset. A record
// whose length is negative, that runs past the write offset, or whose marker
// fields do not fit its length is damage (40163); reads beyond the block give
// the block's errors (40161, 40163).
Record ReadRecord(GSharedMemory& ioBlock, int32_t inOffset, int32_t inWriteOffset, int32_t& outSender,
                  int32_t& outMessageID, GBuffer& outData)
{
    Record record;
    int32_t length = 0;
    ioBlock.SetCursor(inOffset);
    ioBlock.ReadLong(record.fMarker);
    ioBlock.ReadLong(length);
    const int64_t next = static_cast<int64_t>(inOffset) + 8 + length;
    if (length < 0 || next > inWriteOffset)
        throw GSimpleException(GMessageIDs::cSharedMemoryReadError);
    record.fNext = static_cast<int32_t>(next);
    if (record.fMarker == GIPCMessageQueue::cMarker) {
        ioBlock.ReadLong(outSender);
        ioBlock.ReadLong(outMessageID);
        ioBlock.ReadBuffer(outData);
        if (ioBlock.GetCursor() > record.fNext)
            throw GSimpleException(GMessageIDs::cSharedMemoryReadError);
    }
    return record;
}

// The header of a new queue: the version and the write offset of no records.
GTable<int32_t> NewHeader()
{
    GTable<int32_t> header;
    header.Append(GIPCMessageQueue::cVersion);
    header.Append(GIPCMessageQueue::cHeaderSize);
    return header;
}

int32_t CurrentProcessID()
{
    GProcessInfo* info = GProcessInfo::GetInstance();
    if (!info)
        throw GSimpleException(GMessageIDs::cGeneralException);  // the platform layer has not started
    return info->GetCurrentProcessID();
}

}  // namespace GIPCMessageQueueLocal

GIPCMessageQueue::GIPCMessageQueue(int32_t inSessionID, int32_t inProcessID, int32_t inRegistrationNumber,
                                   const GSharedMemoryAccess& inAccess)
    : fBlock(GetMemoryPath(inSessionID), ConvertToMemoryID(inProcessID, inRegistrationNumber), inAccess)
{
    CheckExisting(true);
}

GIPCMessageQueue::GIPCMessageQueue(int32_t inSessionID, int32_t inProcessID, int32_t inRegistrationNumber,
                                   bool& outCreated, const GSharedMemoryAccess& inAccess)
    : fBlock(GetMemoryPath(inSessionID), ConvertToMemoryID(inProcessID, inRegistrationNumber), cQueueSize,
             outCreated, inAccess, GIPCMessageQueueLocal::NewHeader())
{
    if (!outCreated)
        CheckExisting(false);  // the size was checked on opening
}

GIPCMessageQueue::~GIPCMessageQueue() = default;

void GIPCMessageQueue::CheckExisting(bool inCheckSize)
{
    if (inCheckSize && fBlock.GetLength() != cQueueSize)
        throw GSimpleException(GMessageIDs::cSharedMemoryOtherSize);
    GIPCBlockVersion::AwaitMaker(fBlock, cVersion);
}

GShMemID GIPCMessageQueue::ConvertToMemoryID(int32_t inProcessID, int32_t inRegistrationNumber)
{
    return GShMemID::GetSpecialID(GShMemID::cIDP) + GShMemID(GBuffer(inProcessID))
           + GShMemID::GetSpecialID(GShMemID::cIDMQ) + GShMemID(GBuffer(inRegistrationNumber));
}

GBuffer GIPCMessageQueue::GetMemoryPath(int32_t inSessionID)
{
    return GSessionInfo::GetInstance()->GetMemoryPath(inSessionID);
}

int32_t GIPCMessageQueue::ReadWriteOffset()
{
    int32_t writeOffset = 0;
    fBlock.SetCursor(4);
    fBlock.ReadLong(writeOffset);
    if (writeOffset < cHeaderSize || writeOffset > cQueueSize)
        throw GSimpleException(GMessageIDs::cSharedMemoryReadError);
    return writeOffset;
}

bool GIPCMessageQueue::IsEmpty()
{
    GSharedMemoryLocker lock(fBlock);
    return ReadWriteOffset() == cHeaderSize;
}

bool GIPCMessageQueue::RawDataFitsEmptyQueue(const GBuffer& inData)
{
    return static_cast<int64_t>(cRecordOverhead) + inData.GetLength() <= cQueueSize - cHeaderSize;
}

bool GIPCMessageQueue::TryToAddRawMessage(int32_t inSenderProcessID, int32_t inMessageID, const GBuffer& inData)
{
    try {
        GSharedMemoryLocker lock(fBlock);
        const int32_t writeOffset = ReadWriteOffset();
        const int64_t recordSize = static_cast<int64_t>(cRecordOverhead) + inData.GetLength();
        if (cQueueSize - writeOffset < recordSize)
            return false;  // full: nothing written
        fBlock.SetCursor(writeOffset);
        fBlock.WriteLong(cMarker);
        fBlock.WriteLong(inData.GetLength() + 12);
        fBlock.WriteLong(inSenderProcessID);
        fBlock.WriteLong(inMessageID);
        fBlock.WriteBuffer(inData);
        // Only a complete record is published.
        fBlock.SetCursor(4);
        fBlock.WriteLong(static_cast<int32_t>(writeOffset + recordSize));
        return true;
    } catch (const GException&) {
        return false;
    }
}

bool GIPCMessageQueue::TryToAddRawMessage(int32_t inMessageID, const GBuffer& inData)
{
    return TryToAddRawMessage(GIPCMessageQueueLocal::CurrentProcessID(), inMessageID, inData);
}

bool GIPCMessageQueue::TryToAddRawMessageOnce(int32_t inSenderProcessID, int32_t inMessageID,
                                              const GBuffer& inData)
{
    GSharedMemoryLocker lock(fBlock);
    if (ContainsRawMessage(inMessageID, inData))
        return true;
    return TryToAddRawMessage(inSenderProcessID, inMessageID, inData);
}

bool GIPCMessageQueue::TryToAddRawMessageOnce(int32_t inMessageID, const GBuffer& inData)
{
    return TryToAddRawMessageOnce(GIPCMessageQueueLocal::CurrentProcessID(), inMessageID, inData);
}

bool GIPCMessageQueue::FindRawMessage(int32_t inMessageID, const GBuffer& inData, int32_t inWriteOffset,
                                      int32_t& outOffset, int32_t& outNext)
{
    int32_t offset = cHeaderSize;
    while (offset < inWriteOffset) {
        int32_t sender = 0;
        int32_t messageID = 0;
        GBuffer data;
        const GIPCMessageQueueLocal::Record record =
            GIPCMessageQueueLocal::ReadRecord(fBlock, offset, inWriteOffset, sender, messageID, data);
        if (record.fMarker == cMarker && messageID == inMessageID && data == inData) {
            outOffset = offset;
            outNext = record.fNext;
            return true;
        }
        offset = record.fNext;
    }
    return false;
}

bool GIPCMessageQueue::ContainsRawMessage(int32_t inMessageID, const GBuffer& inData)
{
    GSharedMemoryLocker lock(fBlock);
    int32_t offset = 0;
    int32_t next = 0;
    return FindRawMessage(inMessageID, inData, ReadWriteOffset(), offset, next);
}

bool GIPCMessageQueue::RemoveRawMessage(int32_t inMessageID, const GBuffer& inData)
{
    GSharedMemoryLocker lock(fBlock);
    const int32_t writeOffset = ReadWriteOffset();
    int32_t offset = 0;
    int32_t next = 0;
    if (!FindRawMessage(inMessageID, inData, writeOffset, offset, next))
        return false;
    // The records after it move up over it.
    GBuffer rest;
    rest.SetLength(writeOffset - next);
    fBlock.SetCursor(next);
    if (fBlock.Read(rest.GetWritePtr(), rest.GetLength()) != rest.GetLength())
        throw GSimpleException(GMessageIDs::cSharedMemoryReadError);
    fBlock.SetCursor(offset);
    fBlock.Write(rest.GetRawData(), rest.GetLength());
    fBlock.SetCursor(4);
    fBlock.WriteLong(writeOffset - (next - offset));
    return true;
}

void GIPCMessageQueue::ReadPendingMessages(GTable<GSmartPtr<GIPCMessage>>& outMessages)
{
    outMessages.RemoveAll();
    GSharedMemoryLocker lock(fBlock);
    try {
        const int32_t writeOffset = ReadWriteOffset();
        int32_t offset = cHeaderSize;
        while (offset < writeOffset) {
            // A message is handed out only when its record was read whole.
            GSmartPtr<GIPCMessage> message(new GIPCMessage);
            const GIPCMessageQueueLocal::Record record = GIPCMessageQueueLocal::ReadRecord(
                fBlock, offset, writeOffset, message->fSenderProcessID, message->fMessageID, message->fData);
            if (record.fMarker == cMarker)
                outMessages.Append(message);
            offset = record.fNext;
        }
    } catch (const GException&) {
        // The damaged record and whatever follows it cannot be delivered;
        // keeping them would deliver the messages before them again on every
        // read and leave the queue full for ever.
        try {
            fBlock.SetCursor(4);
            fBlock.WriteLong(cHeaderSize);
        } catch (const GException&) {
        }
        throw;
    }
    fBlock.SetCursor(4);
    fBlock.WriteLong(cHeaderSize);
}
