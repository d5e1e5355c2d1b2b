// GAllocationStatistics: an optional diagnostic registry of allocated blocks.
//
// A caller reports every allocation (RegisterBlock) and release
// (UnRegisterBlock); the registry keeps, per rounded block size, how many
// blocks exist now, how many existed at most at one time and how many were
// ever registered, together with the current and peak number of allocated
// bytes and the running total of requested bytes in mebibytes plus a
// remainder. DumpAllocationStats writes this as a tab-separated report.
//
// Sizes are rounded as the allocator rounds its size classes: (size + 3)
// down to a multiple of 4.
//
// Nothing in the framework installs or feeds a registry: a module that wants
// the statistics installs one with SetInstance and reports to it. While the
// registry works it is "busy" and records nothing, so that the allocations
// of its own dictionaries are not counted when the feeding hook sits in the
// allocator.
//
// No lock: callers that report from several threads serialise the calls
// (the allocator's lock is the natural place).
#pragma once

#include <cstdint>

#include "core/GDict.h"

class GPathName;

class GAllocationStatistics {
public:
    // The usage record of one rounded size.
    struct GBlockUsage {
        int32_t fSize;     // the rounded size
        int32_t fMax;      // most blocks of this size registered at one time
        int32_t fCurrent;  // blocks of this size registered now
        int32_t fTotal;    // registrations of this size so far
    };

    // The whole mebibyte in which requested bytes are counted.
    static constexpr int32_t cMegabyte = 1048576;

    // The installed registry, or null (none is made on demand).
    static GAllocationStatistics* GetInstance();
    // Deletes the installed registry and installs the given one (null
    // uninstalls). Installing the registry that is installed does nothing.
    static void SetInstance(GAllocationStatistics* inInstance);

    // Empty dictionaries of the default size, not busy, every counter 0.
    GAllocationStatistics();
    // Copies both dictionaries and every counter; the copy is not busy, an
    // assigned registry keeps its own busy mark. The source records nothing
    // while it is copied.
    GAllocationStatistics(const GAllocationStatistics& inOther);
    GAllocationStatistics& operator=(const GAllocationStatistics& inOther);
    // Marks itself busy, then frees both dictionaries.
    ~GAllocationStatistics();

    // Records the block with its rounded size: the usage record of that size
    // counts one more current block and one more registration and raises its
    // maximum; the current bytes grow by the rounded size (raising the peak)
    // and so do the requested bytes. Nothing happens while busy.
    void RegisterBlock(void* inBlock, int32_t inSize);
    // Forgets a registered block: its size's record counts one block less
    // and the current bytes shrink by its rounded size. A block that is not
    // registered changes nothing; nothing happens while busy.
    void UnRegisterBlock(void* inBlock);

    // Writes the report to the file at the path (made with its missing
    // folders, emptied when it exists), each line ended by CR LF:
    //     Num megabytes requested: <megabytes>
    //     Max bytes allocated: <peak>
    //     Size\tMax\tNum\tMaxNumBytes
    //     <size>\t<max>\t<total>\t<max x size>    one line per size, ascending
    // Open and write failures are the file layer's exceptions with the path
    // as error context. The registry is busy for the length of the call and
    // is no longer busy afterwards, whether the report was written or not.
    void DumpAllocationStats(const GPathName& inPath);

    // ---- Read access to the counters --------------------------------------

    bool IsBusy() const { return fBusy; }
    // Whole mebibytes requested so far, and the bytes requested beyond them
    // (above 0 and at most one mebibyte once anything was requested).
    int32_t GetMegabytesRequested() const { return fMegabytesRequested; }
    int32_t GetBytesRequested() const { return fBytesRequested; }
    // The sum of the rounded sizes of the registered blocks, and its peak.
    int32_t GetCurrentBytesAllocated() const { return fCurrentBytesAllocated; }
    int32_t GetMaxBytesAllocated() const { return fMaxBytesAllocated; }
    // The number of registered blocks.
    int32_t GetNumBlocks() const { return fBlocks.GetCount(); }
    // The usage record of a rounded size; false (and the record untouched)
    // when no block of that size was ever registered.
    bool GetBlockUsage(int32_t inRoundedSize, GBlockUsage& outUsage) const;
    // The rounded size of a registered block; false when it is not
    // registered.
    bool GetBlockSize(void* inBlock, int32_t& outRoundedSize) const;

    // The size class of a size: (size + 3) down to a multiple of 4, in
    // 32-bit arithmetic.
    static int32_t RoundSize(int32_t inSize);

    static GAllocationStatistics* sInstance;

private:
    // Sets the busy mark for a scope and clears it on every way out.
    class BusyScope;

    // The order of the report: true when the first record's size is smaller.
    static bool CompareUsageData(const GBlockUsage& inFirst, const GBlockUsage& inSecond);

    GDict<void*, int32_t> fBlocks;         // registered block -> its rounded size
    GDict<int32_t, GBlockUsage> fUsage;    // rounded size -> usage record
    bool fBusy;                            // set while the registry works
    int32_t fBytesRequested;               // requested bytes beyond the whole mebibytes
    int32_t fMegabytesRequested;           // whole mebibytes requested
    int32_t fMaxBytesAllocated;            // peak of fCurrentBytesAllocated
    int32_t fCurrentBytesAllocated;        // sum of the rounded sizes of the registered blocks
};
