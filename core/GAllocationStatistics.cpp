#include "core/GAllocationStatistics.h"

#include <algorithm>

#include "core/GBuffer.h"
#include "core/GExceptionLocation.h"
#include "core/GTable.h"
#include "platform/GFileBase.h"
#include "platform/GPathName.h"

namespace {
namespace GAllocationStatisticsLocal {

// Signed 32-bit sums and differences that wrap instead of overflowing, as
// the counters of a 32-bit program do.
int32_t WrapAdd(int32_t inA, int32_t inB)
{
    return static_cast<int32_t>(static_cast<uint32_t>(inA) + static_cast<uint32_t>(inB));
}

int32_t WrapSubtract(int32_t inA, int32_t inB)
{
    return static_cast<int32_t>(static_cast<uint32_t>(inA) - static_cast<uint32_t>(inB));
}

void AppendLine(GBuffer& ioReport, const char* inLabel, int32_t inValue)
{
    ioReport += inLabel;
    ioReport += GBuffer(inValue);
    ioReport += "\r\n";
}

}  // namespace GAllocationStatisticsLocal
}  // namespace

// Sets a busy mark for the length of a scope and gives it back its previous
// value on every way out, also when an exception leaves the scope.
class GAllocationStatistics::BusyScope {
public:
    explicit BusyScope(bool& ioBusy) : fBusy(ioBusy), fWasBusy(ioBusy) { fBusy = true; }
    ~BusyScope() { fBusy = fWasBusy; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& fBusy;
    bool fWasBusy;
};

GAllocationStatistics* GAllocationStatistics::sInstance = nullptr;

GAllocationStatistics* GAllocationStatistics::GetInstance()
{
    return sInstance;
}

void GAllocationStatistics::SetInstance(GAllocationStatistics* inInstance)
{
    if (inInstance == sInstance)
        return;
    GAllocationStatistics* previous = sInstance;
    sInstance = inInstance;
    delete previous;
}

GAllocationStatistics::GAllocationStatistics()
    : fBusy(false),
      fBytesRequested(0),
      fMegabytesRequested(0),
      fMaxBytesAllocated(0),
      fCurrentBytesAllocated(0)
{
}

GAllocationStatistics::GAllocationStatistics(const GAllocationStatistics& inOther)
    : fBusy(true),  // the copies of the dictionaries allocate: record none of that
      fBytesRequested(inOther.fBytesRequested),
      fMegabytesRequested(inOther.fMegabytesRequested),
      fMaxBytesAllocated(inOther.fMaxBytesAllocated),
      fCurrentBytesAllocated(inOther.fCurrentBytesAllocated)
{
    {
        // The source may be the installed registry to which the allocations
        // of the copies are reported: it must not change while it is copied.
        BusyScope sourceBusy(const_cast<GAllocationStatistics&>(inOther).fBusy);
        fBlocks = inOther.fBlocks;
        fUsage = inOther.fUsage;
    }
    fBusy = false;
}

GAllocationStatistics& GAllocationStatistics::operator=(const GAllocationStatistics& inOther)
{
    if (this == &inOther)
        return *this;
    BusyScope busy(fBusy);
    BusyScope sourceBusy(const_cast<GAllocationStatistics&>(inOther).fBusy);
    fBlocks = inOther.fBlocks;
    fUsage = inOther.fUsage;
    fBytesRequested = inOther.fBytesRequested;
    fMegabytesRequested = inOther.fMegabytesRequested;
    fMaxBytesAllocated = inOther.fMaxBytesAllocated;
    fCurrentBytesAllocated = inOther.fCurrentBytesAllocated;
    return *this;
}

GAllocationStatistics::~GAllocationStatistics()
{
    // Freeing the dictionaries may be reported back to this registry.
    fBusy = true;
}

int32_t GAllocationStatistics::RoundSize(int32_t inSize)
{
    return static_cast<int32_t>((static_cast<uint32_t>(inSize) + 3u) & ~3u);
}

void GAllocationStatistics::RegisterBlock(void* inBlock, int32_t inSize)
{
    using namespace GAllocationStatisticsLocal;
    if (fBusy)
        return;
    BusyScope busy(fBusy);
    const int32_t size = RoundSize(inSize);

    // Both dictionary entries first, so that a failing insertion leaves the
    // registry as it was.
    bool newSize = false;
    if (fUsage.Find(size) == nullptr) {
        fUsage.Set(size, GBlockUsage{size, 0, 0, 0});
        newSize = true;
    }
    try {
        fBlocks.Set(inBlock, size);
    } catch (...) {
        if (newSize)
            fUsage.Remove(size);
        throw;
    }

    GBlockUsage& usage = *fUsage.Find(size);
    usage.fCurrent = WrapAdd(usage.fCurrent, 1);
    usage.fTotal = WrapAdd(usage.fTotal, 1);
    if (usage.fCurrent > usage.fMax)
        usage.fMax = usage.fCurrent;

    fCurrentBytesAllocated = WrapAdd(fCurrentBytesAllocated, size);
    if (fCurrentBytesAllocated > fMaxBytesAllocated)
        fMaxBytesAllocated = fCurrentBytesAllocated;

    // Whole mebibytes move from the remainder to the count while the
    // remainder exceeds one (so exactly one mebibyte stays a remainder).
    int64_t remainder = static_cast<int64_t>(fBytesRequested) + size;
    if (remainder > cMegabyte) {
        const int64_t whole = (remainder - 1) / cMegabyte;
        remainder -= whole * cMegabyte;
        fMegabytesRequested = WrapAdd(fMegabytesRequested, static_cast<int32_t>(whole));
    }
    fBytesRequested = static_cast<int32_t>(remainder);
}

void GAllocationStatistics::UnRegisterBlock(void* inBlock)
{
    using namespace GAllocationStatisticsLocal;
    if (fBusy)
        return;
    BusyScope busy(fBusy);
    int32_t size = 0;
    if (!fBlocks.Get(inBlock, size))
        return;
    fBlocks.Remove(inBlock);
    if (GBlockUsage* usage = fUsage.Find(size))
        usage->fCurrent = WrapSubtract(usage->fCurrent, 1);
    fCurrentBytesAllocated = WrapSubtract(fCurrentBytesAllocated, size);
}

bool GAllocationStatistics::GetBlockUsage(int32_t inRoundedSize, GBlockUsage& outUsage) const
{
    return fUsage.Get(inRoundedSize, outUsage);
}

bool GAllocationStatistics::GetBlockSize(void* inBlock, int32_t& outRoundedSize) const
{
    return fBlocks.Get(inBlock, outRoundedSize);
}

bool GAllocationStatistics::CompareUsageData(const GBlockUsage& inFirst, const GBlockUsage& inSecond)
{
    return inFirst.fSize < inSecond.fSize;
}

void GAllocationStatistics::DumpAllocationStats(const GPathName& inPath)
{
    using namespace GAllocationStatisticsLocal;
    // The mark is cleared however the dump ends: a failed report must not
    // stop the registry from recording.
    BusyScope busy(fBusy);
    GExceptionLocation location(inPath);

    GFileBase<PWin32FileImp> file(inPath, false);
    file.Open(PWin32FileImp::cOpenWrite | PWin32FileImp::cOpenCreate | PWin32FileImp::cOpenEmpty);

    GTable<GBlockUsage> records;
    records.Reserve(fUsage.GetCount());
    GDictConstIterator<int32_t, GBlockUsage> it(fUsage);
    while (it.Next())
        records.Append(it.GetValue());
    std::sort(records.GetData(), records.GetData() + records.GetCount(), CompareUsageData);

    GBuffer report;
    AppendLine(report, "Num megabytes requested: ", fMegabytesRequested);
    AppendLine(report, "Max bytes allocated: ", fMaxBytesAllocated);
    report += "Size\tMax\tNum\tMaxNumBytes\r\n";
    for (int32_t i = 0; i < records.GetCount(); ++i) {
        const GBlockUsage& usage = records[i];
        report += GBuffer(usage.fSize);
        report += "\t";
        report += GBuffer(usage.fMax);
        report += "\t";
        report += GBuffer(usage.fTotal);
        report += "\t";
        // In 64 bits: many blocks of a large size exceed 32 bits.
        report += GBuffer(static_cast<int64_t>(usage.fMax) * usage.fSize);
        report += "\r\n";
    }
    file.Write(report);
    file.Close();
}
