// GRange: an ordered set of integers held as sequences (closed intervals),
// typically a page selection such as "1-5,8,11-13".
//
// A value may be counted from the end: "R1" is the last item, "R2" the one
// before it. Such reverse values stay symbolic until Resolve is given the
// total count. A range may also stand for everything (select all); its
// sequence tables are then empty.
//
// Each sequence is a pair of bounds, every bound a value with its reverse
// flag. Two special plain values stand for open ends: cOpenStart (from the
// first item) and cOpenEnd (to the last item).
//
// Sequences come in classes by their bounds' flags: plain (both plain),
// reverse (both reverse) and mixed (one of each, as in "3-R1"). Within the
// plain and within the reverse class sequences stay in ascending order, never
// overlap, and adjacent ones are joined. A mixed sequence cannot be compared
// with anything before Resolve, so it is kept apart as it was added and never
// merged, extended or swallowed (doing so could drop values once resolved).
//
// A plain value type without locking.
#pragma once

#include <cstdint>

#include "core/GPair.h"
#include "core/GTable.h"

class GBuffer;
class GString;

class GRange {
public:
    // A value with its reverse flag (true: counted from the end).
    typedef GPair<int32_t, bool> Bound;

    // The empty range.
    static const GRange cEmptyRange;

    // Open start (from the first item) and open end (to the last item).
    static constexpr int32_t cOpenStart = -2147483647;  // 0x80000001
    static constexpr int32_t cOpenEnd = 2147483646;     // 0x7FFFFFFE

    // Results of Set.
    enum {
        cParsed = 0,
        cInvalidCharacter = 1,
        cSyntaxError = 2
    };

    // Results of the Add operations (combined by bitwise or where several
    // sequences are added).
    enum {
        cUnchanged = 0,  // nothing changed
        cInserted = 1,   // a separate new sequence was inserted
        cExtended = 3    // existing sequences were extended or merged
    };

    // Comparison of a sequence or a range with a range.
    enum CompareResult {
        cContained = 0,    // strictly inside, or a proper part
        cEqual = 1,
        cNotContained = 2  // not contained, or not comparable
    };

    GRange();
    // Empty, then Set with the text; the result of Set is dropped.
    GRange(const char* inText);
    GRange(const GString& inText);
    GRange(const GRange& inOther);
    GRange& operator=(const GRange& inOther);
    ~GRange();

    // ---- Text form --------------------------------------------------------------

    // Parses a comma-separated list of items: "5", "R2", "1-5", "5-" (to the
    // end), "-" (everything), "-3" (the value -3), "--3" (from the start to
    // -3), "2-R1". Blanks and tabs are dropped. Returns cParsed;
    // cInvalidCharacter (a byte other than digits, ',', '-', 'R', 'r', blank
    // and tab) leaving the sequences as they were; cSyntaxError with the
    // items before the error added. Select all is cleared in every case.
    // Digit runs beyond 2147483647 read as 2147483647.
    int32_t Set(const GBuffer& inText);
    // The text converted to ASCII (other characters become invalid ones).
    int32_t Set(const GString& inText);

    // Each sequence, separated by inSeparator: unless the start is open, "R"
    // for a reverse value and the value plus inOffset; then, when the end
    // differs from the start, inDash and, unless the end is open, the end
    // written the same way. The open-open sequence is the dash alone. The
    // shorter forms use "," and "-".
    void ToString(GString& outText) const;
    void ToString(GString& outText, int32_t inOffset) const;
    void ToString(GString& outText, int32_t inOffset, const GString& inSeparator) const;
    void ToString(GString& outText, int32_t inOffset, const GString& inSeparator, const GString& inDash) const;

    // With more sequences than inMaxSequences: the first sequence's start,
    // the ellipsis and the last sequence's end ("1...9"); otherwise ToString.
    // The shorter forms use "...", offset 0, "," and "-".
    void ToCompactString(GString& outText, int32_t inMaxSequences) const;
    void ToCompactString(GString& outText, int32_t inMaxSequences, const GString& inEllipsis, int32_t inOffset) const;
    void ToCompactString(GString& outText, int32_t inMaxSequences, const GString& inEllipsis, int32_t inOffset,
                         const GString& inSeparator) const;
    void ToCompactString(GString& outText, int32_t inMaxSequences, const GString& inEllipsis, int32_t inOffset,
                         const GString& inSeparator, const GString& inDash) const;

    // ---- Adding ------------------------------------------------------------------

    // Adds the sequence between the two bounds (in either order). Returns
    // cUnchanged, cInserted or cExtended; nothing for select all.
    int32_t AddRange(int32_t inFirst, bool inFirstIsReverse, int32_t inLast, bool inLastIsReverse);
    int32_t AddRange(int32_t inFirst, int32_t inLast);
    int32_t Add(int32_t inValue);
    int32_t AddReverse(int32_t inValue);
    // inCount > 0: inFirst .. inFirst + inCount - 1; inCount < 0:
    // inFirst + inCount + 1 .. inFirst; 0: nothing. Bounds beyond the 32-bit
    // range are cut to it.
    int32_t AddSequence(int32_t inFirst, int32_t inCount);
    // Each value; the results or'ed.
    int32_t Add(const GTable<int32_t>& inValues);
    // Each sequence with its flags; the results or'ed. Adding a select-all
    // range makes this one select all.
    int32_t Add(const GRange& inOther);

    // Empty, not select all.
    void Clear();
    void SetSelectAll();
    bool IsSelectAll() const { return fSelectAll; }

    // ---- Queries -------------------------------------------------------------------

    // The number of values: 2147483647 for select all and for any range with
    // an open end; otherwise the sum of last - first + 1 over the sequences
    // (flags not considered), at most 2147483647.
    int32_t GetCount() const;
    int32_t GetNumOfSequences() const { return fStarts.GetCount(); }
    // For a valid index the first value and last - first + 1 (at most
    // 2147483647); otherwise the outputs stay as they are.
    void GetSequence(int32_t inIndex, int32_t& outFirst, int32_t& outCount) const;

    // Select all, or some sequence holds the value (flags not considered).
    bool IsInRange(int32_t inValue) const;
    // Select all: cContained. Otherwise the first sequence that equals
    // inFirst .. inLast (cEqual) or contains it (cContained) decides;
    // cNotContained when none does.
    CompareResult IsInRange(int32_t inFirst, int32_t inLast) const;

    // The smallest first and the largest last value over all sequences; -1
    // and -1 when there is none.
    void GetUnion(int32_t& outFirst, int32_t& outLast) const;

    // The next value in the range after inValue: inValue + 1 inside its
    // sequence, otherwise the first value of the following sequence; inValue
    // itself when there is none. Select all: inValue + 1.
    int32_t GetNext(int32_t inValue) const;
    // The previous value, the mirror of GetNext.
    int32_t GetPrevious(int32_t inValue) const;

    // cNotContained when either range has reverse values or some sequence of
    // this range is not inside one of the other; cEqual when every sequence
    // equals one of the other and the counts agree; otherwise cContained.
    // Select all contains every range and equals only select all.
    CompareResult PartialOrderLessThan(const GRange& inOther) const;

    // Same select-all state and equal sequences (values and flags).
    bool operator==(const GRange& inOther) const;
    bool operator!=(const GRange& inOther) const { return !(*this == inOther); }

    // The overlaps of the two ranges' sequences, by value (flags not
    // considered). A select-all range intersected with another gives a copy
    // of the other.
    GRange GetIntersection(const GRange& inOther) const;

    // ---- Reverse values and shifting ----------------------------------------------

    // Turns every reverse value v into inTotal - v + 1 and rebuilds the
    // sequences in order; nothing when there is no reverse value.
    void Resolve(int32_t inTotal);
    bool HasReverseItems() const;
    // Adds inDelta to every bound that is neither reverse nor open; values
    // pushed beyond the 32-bit range are cut to it and the sequences rebuilt.
    void Shift(int32_t inDelta);

private:
    friend class GRangeTestAccess;

    // The sequence holding a value, or the place where it would go.
    struct Place {
        int32_t fIndex;    // the sequence (contained) or the insertion index
        bool fContained;
    };

    // The bounds of a valid sequence.
    void GetSequence(int32_t inIndex, Bound& outFirst, Bound& outLast) const;

    // The full indices of the sequences whose bounds both have inReverse.
    void GetClassMembers(bool inReverse, GTable<int32_t>& outMembers) const;
    // Where the value goes among the class members: its member position
    // (contained) or the member position it would be inserted before.
    static Place FindSequence(const GTable<int32_t>& inMembers, const GTable<Bound>& inStarts,
                              const GTable<Bound>& inEnds, int32_t inValue);
    // Removes the sequences at the full indices inMembers[inFrom .. inTo - 1].
    void RemoveSequences(const GTable<int32_t>& inMembers, int32_t inFrom, int32_t inTo);
    // Joins the sequence at the full index with the next or previous one of
    // its class when they are adjacent. Returns the index of the joined
    // sequence.
    int32_t TryJoinWithNext(int32_t inIndex);
    int32_t TryJoinWithPrevious(int32_t inIndex);
    // Joins sequences inFirst and inSecond (full indices, inFirst before
    // inSecond, same class) when end + 1 = start.
    bool TryJoinSequences(int32_t inFirst, int32_t inSecond);
    // Inserts a sequence's bounds at the index of both tables.
    void InsertSequence(int32_t inAt, const Bound& inFirst, const Bound& inLast);
    // Adds a sequence of plain or reverse bounds (flags equal).
    int32_t AddPureSequence(const Bound& inFirst, const Bound& inLast);
    // Adds a sequence of one plain and one reverse bound.
    int32_t AddMixedSequence(const Bound& inFirst, const Bound& inLast);
    // Adds the given bounds again as new sequences, in their order.
    void Rebuild(const GTable<Bound>& inStarts, const GTable<Bound>& inEnds);
    // Reads the run of digits at ioPosition (at least one) and moves past it.
    static int32_t ReadNumber(const GBuffer& inText, int32_t& ioPosition);
    // Reads the number after a reverse mark at ioPosition and moves past
    // both; 0 when no digit follows the mark or the number is 0.
    static int32_t ReadReverseNumber(const GBuffer& inText, int32_t& ioPosition);
    // Appends a bound as ToString writes it.
    static void AppendBound(GString& ioText, const Bound& inBound, int32_t inOffset);
    static bool IsOpenStart(const Bound& inBound) { return inBound.fFirst == cOpenStart && !inBound.fSecond; }
    static bool IsOpenEnd(const Bound& inBound) { return inBound.fFirst == cOpenEnd && !inBound.fSecond; }
    // The class invariants (see the top of this file).
    bool CheckConsistency() const;

    bool fSelectAll;
    GTable<Bound> fStarts;  // the first bound of each sequence
    GTable<Bound> fEnds;    // the last bound of each sequence; same count as fStarts
};
