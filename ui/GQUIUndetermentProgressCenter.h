// GQUIUndetermentProgressCenter: a progress centre for work whose length
// cannot be told in advance. It keeps no ranges; each finished step pokes
// the current progressor at most every 0.05 s, and an abort request
// surfaces once as GAbortException at the next Start or ThrowIfAborted.
#pragma once

#include "core/GProgressCenter.h"
#include "core/GTimer.h"

class GQUIUndetermentProgressCenter : public GProgressCenter {
public:
    static constexpr double cTickSeconds = 0.05;

    GQUIUndetermentProgressCenter();
    ~GQUIUndetermentProgressCenter() override;

    GQUIUndetermentProgressCenter(const GQUIUndetermentProgressCenter&) = delete;
    GQUIUndetermentProgressCenter& operator=(const GQUIUndetermentProgressCenter&) = delete;

    void Start(double inWeight) override;
    void Stop() override;
    void ThrowIfAborted() override;

    // Asks the running work to stop at its next Start or ThrowIfAborted.
    void RequestAbort() { fAbortRequested = true; }
    bool IsAbortRequested() const { return fAbortRequested; }

private:
    bool fAbortRequested;
    GTimer fTickTimer;
};
