// GRange: construction, the class-wise merging of sequences, and queries.
// The text form lives in GRangeText.cpp.
#include "core/GRange.h"

#include <algorithm>
#include <utility>

#include "core/GBuffer.h"
#include "core/GString.h"

namespace {
namespace GRangeLocal {

const int64_t cInt32Max = 2147483647;
const int64_t cInt32Min = -cInt32Max - 1;

int32_t ClampToInt32(int64_t inValue)
{
    return static_cast<int32_t>(std::min(cInt32Max, std::max(cInt32Min, inValue)));
}

}  // namespace GRangeLocal
}  // namespace

const GRange GRange::cEmptyRange;

GRange::GRange() : fSelectAll(false) {}

GRange::GRange(const char* inText) : fSelectAll(false)
{
    if (inText != nullptr)
        Set(GBuffer(inText));
    else
        Set(GBuffer());
}

GRange::GRange(const GString& inText) : fSelectAll(false)
{
    Set(inText);
}

GRange::GRange(const GRange& inOther) = default;

GRange& GRange::operator=(const GRange& inOther)
{
    if (this != &inOther) {
        // Copy first, so a failed copy leaves this range as it was.
        GTable<Bound> starts(inOther.fStarts);
        GTable<Bound> ends(inOther.fEnds);
        fStarts = std::move(starts);
        fEnds = std::move(ends);
        fSelectAll = inOther.fSelectAll;
    }
    return *this;
}

GRange::~GRange() = default;

// ---- Adding ---------------------------------------------------------------------

int32_t GRange::AddRange(int32_t inFirst, bool inFirstIsReverse, int32_t inLast, bool inLastIsReverse)
{
    if (fSelectAll)
        return cUnchanged;
    Bound first(inFirst, inFirstIsReverse);
    Bound last(inLast, inLastIsReverse);
    if (last.fFirst < first.fFirst)
        std::swap(first, last);
    if (first.fSecond != last.fSecond)
        return AddMixedSequence(first, last);
    return AddPureSequence(first, last);
}

int32_t GRange::AddRange(int32_t inFirst, int32_t inLast)
{
    return AddRange(inFirst, false, inLast, false);
}

int32_t GRange::Add(int32_t inValue)
{
    return AddRange(inValue, false, inValue, false);
}

int32_t GRange::AddReverse(int32_t inValue)
{
    return AddRange(inValue, true, inValue, true);
}

int32_t GRange::AddSequence(int32_t inFirst, int32_t inCount)
{
    if (inCount > 0)
        return AddRange(inFirst, GRangeLocal::ClampToInt32(int64_t(inFirst) + inCount - 1));
    if (inCount < 0)
        return AddRange(GRangeLocal::ClampToInt32(int64_t(inFirst) + inCount + 1), inFirst);
    return cUnchanged;
}

int32_t GRange::Add(const GTable<int32_t>& inValues)
{
    int32_t result = cUnchanged;
    for (int32_t i = 0; i < inValues.GetCount(); ++i)
        result |= Add(inValues[i]);
    return result;
}

int32_t GRange::Add(const GRange& inOther)
{
    if (inOther.fSelectAll) {
        if (fSelectAll)
            return cUnchanged;
        SetSelectAll();
        return cExtended;
    }
    // Copies: the other range may be this one.
    const GTable<Bound> starts(inOther.fStarts);
    const GTable<Bound> ends(inOther.fEnds);
    int32_t result = cUnchanged;
    for (int32_t i = 0; i < starts.GetCount(); ++i)
        result |= AddRange(starts[i].fFirst, starts[i].fSecond, ends[i].fFirst, ends[i].fSecond);
    return result;
}

void GRange::Clear()
{
    fSelectAll = false;
    fStarts.RemoveAll();
    fEnds.RemoveAll();
}

void GRange::SetSelectAll()
{
    fSelectAll = true;
    fStarts.RemoveAll();
    fEnds.RemoveAll();
}

// Plain and reverse sequences each form an ordered class of their own. The
// steps below work on the members of the new sequence's class only: the
// other sequences are neither searched, removed nor joined, they keep their
// places in the table.
int32_t GRange::AddPureSequence(const Bound& inFirst, const Bound& inLast)
{
    GTable<int32_t> members;
    GetClassMembers(inFirst.fSecond, members);
    const int32_t memberCount = members.GetCount();
    const Place first = FindSequence(members, fStarts, fEnds, inFirst.fFirst);
    const Place last = FindSequence(members, fStarts, fEnds, inLast.fFirst);

    if (first.fContained && last.fContained) {
        if (first.fIndex == last.fIndex)
            return cUnchanged;
        // The first sequence takes the last one's end; those after it up to
        // the last one go.
        const int32_t target = members[first.fIndex];
        fEnds[target] = fEnds[members[last.fIndex]];
        RemoveSequences(members, first.fIndex + 1, last.fIndex + 1);
        return cExtended;
    }
    if (first.fContained) {
        // The sequence holding the first value reaches to the new end,
        // swallowing the sequences up to it.
        const int32_t target = members[first.fIndex];
        RemoveSequences(members, first.fIndex + 1, last.fIndex);
        fEnds[target] = inLast;
        TryJoinWithNext(target);
        return cExtended;
    }
    if (last.fContained) {
        // The sequence holding the last value starts at the new start; those
        // before it from the insertion place on go (all of them stand before
        // it in the table, so its index moves down by their number).
        const int32_t target = members[last.fIndex] - (last.fIndex - first.fIndex);
        RemoveSequences(members, first.fIndex, last.fIndex);
        fStarts[target] = inFirst;
        TryJoinWithPrevious(target);
        return cExtended;
    }
    if (first.fIndex < last.fIndex) {
        // The new sequence covers whole sequences: the first of them becomes
        // the new one, the others go (nothing to allocate, nothing to fail).
        const int32_t target = members[first.fIndex];
        RemoveSequences(members, first.fIndex + 1, last.fIndex);
        fStarts[target] = inFirst;
        fEnds[target] = inLast;
        const int32_t joined = TryJoinWithPrevious(target);
        TryJoinWithNext(joined);
        return cExtended;
    }
    const int32_t insertAt = first.fIndex < memberCount ? members[first.fIndex] : fStarts.GetCount();
    InsertSequence(insertAt, inFirst, inLast);
    const int32_t joined = TryJoinWithPrevious(insertAt);
    TryJoinWithNext(joined);
    return cInserted;
}

// Both bounds go in, or (when the second insert fails) neither.
void GRange::InsertSequence(int32_t inAt, const Bound& inFirst, const Bound& inLast)
{
    fStarts.Insert(inAt, inFirst);
    try {
        fEnds.Insert(inAt, inLast);
    } catch (...) {
        fStarts.RemoveAt(inAt);
        throw;
    }
}

// A sequence between a plain and a reverse value covers an unknown stretch
// until the range is resolved: it is kept as it is, once.
int32_t GRange::AddMixedSequence(const Bound& inFirst, const Bound& inLast)
{
    const int32_t count = fStarts.GetCount();
    int32_t insertAt = count;
    for (int32_t i = 0; i < count; ++i) {
        if (fStarts[i] == inFirst && fEnds[i] == inLast)
            return cUnchanged;
        if (insertAt == count && fStarts[i].fSecond == inFirst.fSecond && fStarts[i].fFirst > inFirst.fFirst)
            insertAt = i;
    }
    InsertSequence(insertAt, inFirst, inLast);
    return cInserted;
}

void GRange::GetClassMembers(bool inReverse, GTable<int32_t>& outMembers) const
{
    outMembers.RemoveAll();
    for (int32_t i = 0; i < fStarts.GetCount(); ++i) {
        if (fStarts[i].fSecond == inReverse && fEnds[i].fSecond == inReverse)
            outMembers.Append(i);
    }
}

GRange::Place GRange::FindSequence(const GTable<int32_t>& inMembers, const GTable<Bound>& inStarts,
                                   const GTable<Bound>& inEnds, int32_t inValue)
{
    for (int32_t k = 0; k < inMembers.GetCount(); ++k) {
        const int32_t index = inMembers[k];
        if (inStarts[index].fFirst > inValue)
            return Place{k, false};
        if (inEnds[index].fFirst >= inValue)
            return Place{k, true};
    }
    return Place{inMembers.GetCount(), false};
}

void GRange::RemoveSequences(const GTable<int32_t>& inMembers, int32_t inFrom, int32_t inTo)
{
    // From the back, so the indices still to remove stay valid.
    for (int32_t k = inTo - 1; k >= inFrom; --k) {
        fStarts.RemoveAt(inMembers[k]);
        fEnds.RemoveAt(inMembers[k]);
    }
}

int32_t GRange::TryJoinWithNext(int32_t inIndex)
{
    const bool reverse = fStarts[inIndex].fSecond;
    for (int32_t i = inIndex + 1; i < fStarts.GetCount(); ++i) {
        if (fStarts[i].fSecond == reverse && fEnds[i].fSecond == reverse) {
            TryJoinSequences(inIndex, i);
            break;
        }
    }
    return inIndex;
}

int32_t GRange::TryJoinWithPrevious(int32_t inIndex)
{
    const bool reverse = fStarts[inIndex].fSecond;
    for (int32_t i = inIndex - 1; i >= 0; --i) {
        if (fStarts[i].fSecond == reverse && fEnds[i].fSecond == reverse)
            return TryJoinSequences(i, inIndex) ? i : inIndex;
    }
    return inIndex;
}

bool GRange::TryJoinSequences(int32_t inFirst, int32_t inSecond)
{
    if (int64_t(fEnds[inFirst].fFirst) + 1 != fStarts[inSecond].fFirst
        || fEnds[inFirst].fSecond != fStarts[inSecond].fSecond)
        return false;
    fEnds[inFirst] = fEnds[inSecond];
    fStarts.RemoveAt(inSecond);
    fEnds.RemoveAt(inSecond);
    return true;
}

void GRange::Rebuild(const GTable<Bound>& inStarts, const GTable<Bound>& inEnds)
{
    // Built aside, so a failure leaves this range as it was.
    GRange rebuilt;
    for (int32_t i = 0; i < inStarts.GetCount(); ++i)
        rebuilt.AddRange(inStarts[i].fFirst, inStarts[i].fSecond, inEnds[i].fFirst, inEnds[i].fSecond);
    fStarts = std::move(rebuilt.fStarts);
    fEnds = std::move(rebuilt.fEnds);
}

// ---- Queries ------------------------------------------------------------------------

int32_t GRange::GetCount() const
{
    if (fSelectAll)
        return 2147483647;
    // Open ends stand for unbounded stretches: the count saturates as for
    // select all. The sum runs in 64 bits and is cut at the same limit.
    int64_t count = 0;
    for (int32_t i = 0; i < fStarts.GetCount(); ++i) {
        if (IsOpenStart(fStarts[i]) || IsOpenEnd(fEnds[i]))
            return 2147483647;
        count += int64_t(fEnds[i].fFirst) - fStarts[i].fFirst + 1;
        if (count >= GRangeLocal::cInt32Max)
            return 2147483647;
    }
    return static_cast<int32_t>(count);
}

void GRange::GetSequence(int32_t inIndex, int32_t& outFirst, int32_t& outCount) const
{
    if (inIndex < 0 || inIndex >= fStarts.GetCount())
        return;
    outFirst = fStarts[inIndex].fFirst;
    outCount = GRangeLocal::ClampToInt32(int64_t(fEnds[inIndex].fFirst) - fStarts[inIndex].fFirst + 1);
}

void GRange::GetSequence(int32_t inIndex, Bound& outFirst, Bound& outLast) const
{
    outFirst = fStarts[inIndex];
    outLast = fEnds[inIndex];
}

bool GRange::IsInRange(int32_t inValue) const
{
    if (fSelectAll)
        return true;
    for (int32_t i = 0; i < fStarts.GetCount(); ++i) {
        if (fStarts[i].fFirst <= inValue && inValue <= fEnds[i].fFirst)
            return true;
    }
    return false;
}

GRange::CompareResult GRange::IsInRange(int32_t inFirst, int32_t inLast) const
{
    if (fSelectAll)
        return cContained;
    for (int32_t i = 0; i < fStarts.GetCount(); ++i) {
        const int32_t first = fStarts[i].fFirst;
        const int32_t last = fEnds[i].fFirst;
        if (first == inFirst && last == inLast)
            return cEqual;
        if (first <= inFirst && inLast <= last)
            return cContained;
    }
    return cNotContained;
}

void GRange::GetUnion(int32_t& outFirst, int32_t& outLast) const
{
    if (fStarts.IsEmpty()) {
        outFirst = -1;
        outLast = -1;
        return;
    }
    int32_t first = fStarts[0].fFirst;
    int32_t last = fEnds[0].fFirst;
    for (int32_t i = 1; i < fStarts.GetCount(); ++i) {
        first = std::min(first, fStarts[i].fFirst);
        last = std::max(last, fEnds[i].fFirst);
    }
    outFirst = first;
    outLast = last;
}

int32_t GRange::GetNext(int32_t inValue) const
{
    if (fSelectAll)
        return inValue == GRangeLocal::cInt32Max ? inValue : inValue + 1;
    const int32_t count = fStarts.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t first = fStarts[i].fFirst;
        const int32_t last = fEnds[i].fFirst;
        if (inValue < first)
            return first;
        if (inValue <= last) {
            if (inValue < last)
                return inValue + 1;
            return i + 1 < count ? fStarts[i + 1].fFirst : inValue;
        }
    }
    return inValue;
}

int32_t GRange::GetPrevious(int32_t inValue) const
{
    if (fSelectAll)
        return inValue == GRangeLocal::cInt32Min ? inValue : inValue - 1;
    for (int32_t i = fStarts.GetCount() - 1; i >= 0; --i) {
        const int32_t first = fStarts[i].fFirst;
        const int32_t last = fEnds[i].fFirst;
        if (inValue > last)
            return last;
        if (inValue >= first) {
            if (inValue > first)
                return inValue - 1;
            return i > 0 ? fEnds[i - 1].fFirst : inValue;
        }
    }
    return inValue;
}

GRange::CompareResult GRange::PartialOrderLessThan(const GRange& inOther) const
{
    if (HasReverseItems() || inOther.HasReverseItems())
        return cNotContained;
    if (fSelectAll || inOther.fSelectAll) {
        if (fSelectAll && inOther.fSelectAll)
            return cEqual;
        return inOther.fSelectAll ? cContained : cNotContained;
    }
    bool allEqual = true;
    for (int32_t i = 0; i < fStarts.GetCount(); ++i) {
        const CompareResult result = inOther.IsInRange(fStarts[i].fFirst, fEnds[i].fFirst);
        if (result == cNotContained)
            return cNotContained;
        if (result != cEqual)
            allEqual = false;
    }
    return allEqual && fStarts.GetCount() >= inOther.fStarts.GetCount() ? cEqual : cContained;
}

bool GRange::operator==(const GRange& inOther) const
{
    if (fSelectAll != inOther.fSelectAll || fStarts.GetCount() != inOther.fStarts.GetCount())
        return false;
    for (int32_t i = 0; i < fStarts.GetCount(); ++i) {
        if (fStarts[i] != inOther.fStarts[i] || fEnds[i] != inOther.fEnds[i])
            return false;
    }
    return true;
}

GRange GRange::GetIntersection(const GRange& inOther) const
{
    if (fSelectAll)
        return inOther;
    if (inOther.fSelectAll)
        return *this;
    GRange result;
    for (int32_t i = 0; i < fStarts.GetCount(); ++i) {
        for (int32_t j = 0; j < inOther.fStarts.GetCount(); ++j) {
            const int32_t first = std::max(fStarts[i].fFirst, inOther.fStarts[j].fFirst);
            const int32_t last = std::min(fEnds[i].fFirst, inOther.fEnds[j].fFirst);
            if (first <= last)
                result.AddRange(first, last);
        }
    }
    return result;
}

// ---- Reverse values and shifting ----------------------------------------------------

bool GRange::HasReverseItems() const
{
    for (int32_t i = 0; i < fStarts.GetCount(); ++i) {
        if (fStarts[i].fSecond || fEnds[i].fSecond)
            return true;
    }
    return false;
}

void GRange::Resolve(int32_t inTotal)
{
    if (!HasReverseItems())
        return;
    GTable<Bound> starts(fStarts);
    GTable<Bound> ends(fEnds);
    for (int32_t i = 0; i < starts.GetCount(); ++i) {
        Bound* bounds[2] = {&starts[i], &ends[i]};
        for (Bound* bound : bounds) {
            if (bound->fSecond)
                *bound = Bound(GRangeLocal::ClampToInt32(int64_t(inTotal) - bound->fFirst + 1), false);
        }
    }
    Rebuild(starts, ends);
}

void GRange::Shift(int32_t inDelta)
{
    if (inDelta == 0 || fStarts.IsEmpty())
        return;
    GTable<Bound> starts(fStarts);
    GTable<Bound> ends(fEnds);
    for (int32_t i = 0; i < starts.GetCount(); ++i) {
        if (!starts[i].fSecond && !IsOpenStart(starts[i]))
            starts[i].fFirst = GRangeLocal::ClampToInt32(int64_t(starts[i].fFirst) + inDelta);
        if (!ends[i].fSecond && !IsOpenEnd(ends[i]))
            ends[i].fFirst = GRangeLocal::ClampToInt32(int64_t(ends[i].fFirst) + inDelta);
    }
    // Added again: values cut at the 32-bit limits or moved onto an open
    // end's value may now touch or overlap their neighbours.
    Rebuild(starts, ends);
}

bool GRange::CheckConsistency() const
{
    const int32_t count = fStarts.GetCount();
    if (count != fEnds.GetCount() || (fSelectAll && count != 0))
        return false;
    for (bool reverse : {false, true}) {
        GTable<int32_t> members;
        GetClassMembers(reverse, members);
        for (int32_t k = 0; k < members.GetCount(); ++k) {
            const int32_t index = members[k];
            if (fStarts[index].fFirst > fEnds[index].fFirst)
                return false;
            if (k > 0 && int64_t(fEnds[members[k - 1]].fFirst) + 1 >= fStarts[index].fFirst)
                return false;
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        if (fStarts[i].fFirst > fEnds[i].fFirst)
            return false;
    }
    return true;
}
