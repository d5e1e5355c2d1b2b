// GQUIScope: which pages an operation works on, as the page range pane edits
// it: the range selection (1 current page, 2 user selection, 4 a page range,
// 8 the complete document), which of those pages count (0 odd, 1 even, 2
// all), for a page range whether it is a number of pages from the current
// page (option 0) or a typed list of intervals (option 1), that text and that
// number. The record stores what it is given and interprets nothing.
#pragma once

#include <cstdint>

#include "core/GString.h"

class GQUIScope {
public:
    enum : int32_t { cCurrentPage = 1, cUserSelection = 2, cPages = 4, cCompleteDocument = 8 };
    enum : int32_t { cOddPages = 0, cEvenPages = 1, cAllPages = 2 };
    enum : int32_t { cFromCurrentOption = 0, cRangeTextOption = 1 };

    GQUIScope(int32_t inRangeSelection, int32_t inApplySelection, int32_t inRangeOption, const GString& inRangeText,
              int32_t inFromCurrentCount);
    virtual ~GQUIScope();

    int32_t GetRangeSelection() const { return fRangeSelection; }
    void SetRangeSelection(int32_t inValue) { fRangeSelection = inValue; }
    int32_t GetApplySelection() const { return fApplySelection; }
    void SetApplySelection(int32_t inValue) { fApplySelection = inValue; }
    int32_t GetRangeOption() const { return fRangeOption; }
    void SetRangeOption(int32_t inValue) { fRangeOption = inValue; }
    const GString& GetRangeText() const { return fRangeText; }
    void SetRangeText(const GString& inValue) { fRangeText = inValue; }
    int32_t GetFromCurrentCount() const { return fFromCurrentCount; }
    void SetFromCurrentCount(int32_t inValue) { fFromCurrentCount = inValue; }

    void Get(int32_t& outRangeSelection, int32_t& outApplySelection, int32_t& outRangeOption, GString& outRangeText,
             int32_t& outFromCurrentCount) const;
    void Set(int32_t inRangeSelection, int32_t inApplySelection, int32_t inRangeOption, const GString& inRangeText,
             int32_t inFromCurrentCount);

private:
    int32_t fRangeSelection;
    int32_t fApplySelection;
    int32_t fRangeOption;
    GString fRangeText;
    int32_t fFromCurrentCount;
};
