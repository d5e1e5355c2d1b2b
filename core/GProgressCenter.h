// Progress reporting: the process-wide progress center.
//
// Long operations mark nested sub-ranges of their work with GProgress scope
// objects (core/GProgress.h), each with a weight: the fraction of the
// enclosing range it stands for. The installed center turns the ranges into
// one total fraction and drives its current progressor (core/GProgressor.h).
// Every start of a sub-range first asks the center whether the work has been
// canceled; a cancel surfaces as GAbortException (2459).
//
// The framework start-up installs a GDefaultProgressCenter; GDummyProgressCenter
// ignores everything. The center, its progressor and the ownership flag have
// no lock: they are set up from the host's thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/GThreadLocalTable.h"

class GProgressor;

class GProgressCenter {
public:
    // The installed center, or null.
    static GProgressCenter* GetInstance();
    // Deletes the installed center (and with it an owned progressor) and
    // installs the given one; null leaves none. Installing the installed
    // center again changes nothing.
    static void SetInstance(GProgressCenter* inCenter);

    // Begins a sub-range of the given weight (an abort surfaces here).
    virtual void Start(double inWeight) = 0;
    // Ends the innermost sub-range of the calling thread. Never throws.
    virtual void Stop() = 0;
    // When the center owns its progressor, deletes it (unless it is the one
    // given); then makes the given one current (null allowed).
    virtual void SetProgressor(GProgressor* inProgressor);
    // ResetValue on the current progressor, when there is one.
    virtual void Reset();
    // Throws GAbortException when the work has been canceled.
    virtual void ThrowIfAborted() = 0;

    // Whether the center deletes its progressor when it is replaced and when
    // the center is destroyed (initially true).
    void SetTakeProgressorOwnerShip(bool inTakeOwnerShip);
    GProgressor* GetCurrentProgressor() const;

    static GProgressCenter* sTheProgressCenter;  // the installed center, owned

protected:
    // No progressor; the center owns the progressors it is given.
    GProgressCenter();
    // A copy shares the other center's progressor but never owns it, so the
    // progressor is deleted at most once (by the center that owns it).
    GProgressCenter(const GProgressCenter& inOther);
    // Gives up the current progressor as SetProgressor does, then shares the
    // other center's progressor without owning it.
    GProgressCenter& operator=(const GProgressCenter& inOther);
    // Deletes the current progressor when the center owns it.
    virtual ~GProgressCenter();

private:
    GProgressor* fProgressor;        // the current progressor, null when none
    bool fTakeProgressorOwnerShip;   // delete fProgressor when replaced or destroyed
};

// The framework's center: a stack of sub-ranges per thread, and an abort
// request that the next Start or ThrowIfAborted, on any thread, consumes.
//
// Each range records its weight and the fraction of it completed by its
// finished sub-ranges ("done"). With the ranges (w0, d0) at the bottom up to
// (wk, dk) at the top, the total progress is w0 * (d0 + w1 * (d1 + ... + wk * dk)).
class GDefaultProgressCenter : public GProgressCenter {
public:
    // One sub-range on a thread's stack.
    struct StackEntry {
        double fWeight;  // fraction of the enclosing range
        double fDone;    // fraction of this range done by finished sub-ranges, at most 1
    };

    GDefaultProgressCenter();
    ~GDefaultProgressCenter() override;

    // The stacks belong to this center alone.
    GDefaultProgressCenter(const GDefaultProgressCenter&) = delete;
    GDefaultProgressCenter& operator=(const GDefaultProgressCenter&) = delete;

    // ThrowIfAborted, then pushes {weight, done 0} on the calling thread's stack.
    void Start(double inWeight) override;
    // Pops the calling thread's innermost range and adds its weight to the
    // done of the range below; then moves the current progressor to the total
    // progress times its maximum (the value never goes down). A Stop on a
    // thread without ranges (a Stop without its Start) does nothing.
    void Stop() override;
    void Reset() override;
    // When an abort has been requested: clears the request and throws
    // GAbortException (2459).
    void ThrowIfAborted() override;

    // The calling thread's total progress from 0 to 1 (the stack's fold above);
    // 1.0 when the thread has no ranges.
    virtual double GetTotalProgress();

    // The cancel operation: the next Start or ThrowIfAborted, on any thread,
    // throws GAbortException once. Safe to call from any thread.
    void RequestAbort();
    bool IsAbortRequested() const;

    // The number of ranges on the calling thread's stack.
    int32_t GetStackDepth() const;

protected:
    // Pops the top range; releases the thread's stack when it becomes empty,
    // else adds the popped weight to the new top's done, limited to 1.
    void UpdateStackOnStop();

private:
    mutable GThreadLocalTable<StackEntry> fStacks;  // per thread, bottom first
    std::atomic<bool> fAbortRequested;
};

// A center that reports nothing and never aborts.
class GDummyProgressCenter : public GProgressCenter {
public:
    GDummyProgressCenter() = default;

    void Start(double inWeight) override;
    void Stop() override;
    void ThrowIfAborted() override;
};
