#include "io/GBufferedOutStreamDecorator.h"

#include <algorithm>

GBufferedOutStreamDecorator::GBufferedOutStreamDecorator(GOutStream& inTarget, int32_t inBlockSize)
    : fBlockSize(inBlockSize), fTarget(&inTarget), fOwnsTarget(false)
{
    fPending.Allocate(std::max(inBlockSize, 0));
}

GBufferedOutStreamDecorator::GBufferedOutStreamDecorator(GOutStream* inTarget, int32_t inBlockSize)
    : fBlockSize(inBlockSize), fTarget(inTarget), fOwnsTarget(true)
{
    try {
        fPending.Allocate(std::max(inBlockSize, 0));
    } catch (...) {
        // The target was handed over: it must not leak when the decorator
        // cannot be made.
        delete inTarget;
        throw;
    }
}

GBufferedOutStreamDecorator::~GBufferedOutStreamDecorator()
{
    try {
        WritePending();
        if (fTarget != nullptr)
            fTarget->Flush();
    } catch (...) {
        // A destructor cannot throw; Flush reports such failures.
    }
    if (fOwnsTarget)
        delete fTarget;
}

int32_t GBufferedOutStreamDecorator::Write(const GBuffer& inData)
{
    const int32_t length = inData.GetLength();
    if (int64_t(fPending.GetLength()) + length < fBlockSize) {
        fPending += inData;
    } else if (fPending.IsEmpty()) {
        if (fTarget != nullptr)
            fTarget->Write(inData);
    } else {
        fPending += inData;
        WritePending();
    }
    return length;
}

void GBufferedOutStreamDecorator::Flush()
{
    WritePending();
    if (fTarget != nullptr)
        fTarget->Flush();
}

void GBufferedOutStreamDecorator::WritePending()
{
    if (fPending.IsEmpty() || fTarget == nullptr)
        return;
    // The bytes are let go only once the target took them: when the target
    // throws they stay held for a later attempt.
    fTarget->Write(fPending);
    fPending.Clear();
}
