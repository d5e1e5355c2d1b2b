/*
 * Turns finished steps into rate-limited pokes of the current progressor, and a pending abort into
 * an exception when work next checks in.
 */
#include "ui/GQUIUndetermentProgressCenter.h"

#include "core/GException.h"
#include "core/GProgressor.h"

GQUIUndetermentProgressCenter::GQUIUndetermentProgressCenter() : fAbortRequested(false)
{
    fTickTimer.Start();
}

GQUIUndetermentProgressCenter::~GQUIUndetermentProgressCenter() = default;

void GQUIUndetermentProgressCenter::Start(double /*inWeight*/)
{
    ThrowIfAborted();
}

void GQUIUndetermentProgressCenter::Stop()
{
    GProgressor* progressor = GetCurrentProgressor();
    // A skipped step does not restart the timer, so steps of 0.02 s poke on the third.
    if (progressor == nullptr || fTickTimer.GetElapsedSeconds() < cTickSeconds)
        return;
    progressor->ForceValue(1);
    fTickTimer.Restart();
}

void GQUIUndetermentProgressCenter::ThrowIfAborted()
{
    if (!fAbortRequested)
        return;
    // Cleared before throwing, so later work can start normally.
    fAbortRequested = false;
    throw GAbortException();
}
