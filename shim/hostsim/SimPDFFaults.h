// Test seam of the host's export commands: an allocation that fails at a
// chosen step of the host's own work, as when memory runs out while the
// host writes a PDF, through the host runtime's allocation failures.
#pragma once

// The steps of an export command (a document's or a book's), in their
// order: the command's own work, then writing the PDF; Sheet comes once for
// each sheet, NewSheet before each sheet after the first; Boxes sets the
// drawn PDF's page boxes.
enum class SimPDFStep { Command, Begin, NewSheet, Sheet, End, Boxes, File };

// The next export command the host processes meets an allocation failure
// (every caller's allocation counted) when the inOccurrence-th (from 1) of
// its inStep begins: the first allocation from there fails, or with
// inMemoryGone every one until the command ends, as when memory is gone.
// The failure ends with that command, whether it reached the step or not.
void SimFailNextPDFAllocation(SimPDFStep inStep, int inOccurrence, bool inMemoryGone);

// The host's processing of one export command: takes the failure set for it,
// arms it when its step begins (Step) and ends it with the scope.
class SimPDFFaultScope {
public:
    SimPDFFaultScope();
    ~SimPDFFaultScope();
    SimPDFFaultScope(const SimPDFFaultScope&) = delete;
    SimPDFFaultScope& operator=(const SimPDFFaultScope&) = delete;

    // A step of the command begins; nothing outside a scope.
    static void Step(SimPDFStep inStep);

private:
    void Begin(SimPDFStep inStep);

    bool fSet;
    SimPDFStep fStep;
    int fOccurrence;
    bool fMemoryGone;
    int fSeen = 0;
    bool fArmed = false;
    SimPDFFaultScope* fOuter;
};
