#include "core/GSharedObjectTracker.h"

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GRefCount.h"
#include "core/GStackDump.h"
#include "io/GFileOutStream.h"
#include "io/GMemoryOutStream.h"
#include "io/GText2BinStream.h"
#include "io/GUTF8Encoding.h"
#include "platform/GPathName.h"

GDict<uint64_t, GString> GSharedObjectTrackerData::sRecords(GDictSlots::cOnFirstSet);

namespace {
namespace GSharedObjectTrackerLocal {

GString MakeRecord(const GString& inDescription)
{
    const GString stars("**************************************************************");
    GString record("\n");
    record += stars;
    record += GString("\n");
    record += inDescription;
    record += GString("\n");
    record += stars;
    record += GString("\n");
    record += GDebugSupport::GetStackDump();
    record += GString("\n\n");
    return record;
}

}  // namespace GSharedObjectTrackerLocal
}  // namespace

uint64_t GSharedObjectTrackerData::MarkAcquire(const GRefCount& inObject, const GString& inDescription)
{
    uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&inObject)) << cAddressShift;
    while (sRecords.Find(key) != nullptr)
        key += cKeyStep;
    sRecords.Set(key, GSharedObjectTrackerLocal::MakeRecord(inDescription));
    return key;
}

void GSharedObjectTrackerData::MarkRelease(uint64_t& ioKey)
{
    sRecords.Remove(ioKey);
    ioKey = 0;
}

void GSharedObjectTrackerData::DumpOpenParsedStreams(GText2BinStream& ioStream)
{
    GDictConstIterator<uint64_t, GString> record(sRecords);
    while (record.Next())
        ioStream.Write(record.GetValue());
}

void GSharedObjectTrackerData::DumpOpenParsedStreams(GBuffer& outReport)
{
    outReport.Clear();
    GMemoryOutStream memory(outReport);
    GText2BinStream text(memory, GUTF8Encoding::GetInstance());
    DumpOpenParsedStreams(text);
}

void GSharedObjectTrackerData::DumpOpenParsedStreams(const char* inPath)
{
    GFileOutStream file(GPathName(inPath), true);
    GText2BinStream text(file, GUTF8Encoding::GetInstance());
    DumpOpenParsedStreams(text);
}
