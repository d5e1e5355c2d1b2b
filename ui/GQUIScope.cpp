/*
 * A plain record of five values that are read and replaced singly or together, with no check that
 * they agree with each other.
 */
#include "ui/GQUIScope.h"

GQUIScope::GQUIScope(int32_t inRangeSelection, int32_t inApplySelection, int32_t inRangeOption,
                     const GString& inRangeText, int32_t inFromCurrentCount)
    : fRangeSelection(inRangeSelection),
      fApplySelection(inApplySelection),
      fRangeOption(inRangeOption),
      fRangeText(inRangeText),
      fFromCurrentCount(inFromCurrentCount)
{
}

GQUIScope::~GQUIScope() = default;

// Hands out all five, including those the current range selection does not use.
void GQUIScope::Get(int32_t& outRangeSelection, int32_t& outApplySelection, int32_t& outRangeOption,
                    GString& outRangeText, int32_t& outFromCurrentCount) const
{
    outRangeSelection = fRangeSelection;
    outApplySelection = fApplySelection;
    outRangeOption = fRangeOption;
    outRangeText = fRangeText;
    outFromCurrentCount = fFromCurrentCount;
}

// Takes the values in the order Get gives them, so what Get returned can be passed straight back.
void GQUIScope::Set(int32_t inRangeSelection, int32_t inApplySelection, int32_t inRangeOption,
                    const GString& inRangeText, int32_t inFromCurrentCount)
{
    fRangeSelection = inRangeSelection;
    fApplySelection = inApplySelection;
    fRangeOption = inRangeOption;
    fRangeText = inRangeText;
    fFromCurrentCount = inFromCurrentCount;
}
