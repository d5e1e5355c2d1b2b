// GQUIProgressor: a small modeless window with a text line and a progress
// bar that is at the same time a framework progressor. In determinate mode
// the bar follows value and maximum, moved at most once per thousandth of
// the range; in indeterminate mode every value change advances a bar that
// cycles through 0..99. The window sits near the lower right corner of the
// screen under the cursor and never stores its geometry. It is 250 x 70
// pixels where its text and bar fit in that, and as large as they need
// otherwise (a larger font or font resolution, a longer text), up to its
// screen's size; growing, it keeps its lower right corner in place.
#pragma once

#include <cstdint>

#include "core/GProgressor.h"
#include "ui/GQUIWindow.h"

class QLabel;
class QProgressBar;
class QScreen;

class GQUIProgressor : public GQUIWindow, public GProgressor {
    Q_OBJECT
public:
    enum : int { cWidth = 250, cHeight = 70, cRightMargin = 30, cBottomMargin = 120 };

    GQUIProgressor(bool inIndeterminate, const GString& inTitle);
    ~GQUIProgressor() override;

    bool IsIndeterminate() const { return fIndeterminate; }
    // The value beyond which the determinate bar moves next.
    int64_t GetNextUpdateValue() const { return fNextUpdateValue; }

    // The value at which the next thousandth of the range is reached;
    // 0 for a maximum of 0 or less.
    static int64_t ComputeNextUpdateValue(int32_t inValue, int32_t inMaximum);

protected:
    void ValueChangedSelf() override;
    void MaximumChangedSelf() override;
    void SetTextSelf() override;

private:
    // Sizes the window for its text and bar as they are now, within the
    // screen's available area.
    void FitToContents(const QScreen* inScreen);

    QProgressBar* fBar;
    QLabel* fTextLabel;
    int64_t fNextUpdateValue;
    bool fIndeterminate;
    int fCyclePosition;
};
