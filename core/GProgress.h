// GProgress: one sub-range of progress for the length of a scope.
//
//     {
//         GProgress step(0.25);   // a quarter of the enclosing range
//         ...                     // the work, possibly with nested GProgress
//     }                           // the range is finished here
//
// The constructor starts the range on the installed progress center and
// throws GAbortException when the work has been canceled; the object is then
// not made and no Stop follows. Without an installed center nothing happens.
#pragma once

class GProgress {
public:
    explicit GProgress(double inWeight);
    // Stops the innermost range on the center installed at this moment.
    // Never throws, so it is safe during unwinding.
    ~GProgress();

    GProgress(const GProgress&) = delete;
    GProgress& operator=(const GProgress&) = delete;
};
