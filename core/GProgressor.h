// GProgressor: the display side of progress reporting. A progress center
// drives the current progressor; derived classes show value, maximum and
// text through the three hooks, which are called after the corresponding
// change and do nothing here.
//
// The value only rises through SetValue, so several threads reporting into
// one progressor never move it back; ForceValue and ResetValue set it freely.
#pragma once

#include <cstdint>

#include "core/GString.h"

class GProgressor {
public:
    virtual ~GProgressor();

    // When the maximum differs: stores it, then MaximumChangedSelf.
    void SetMaximum(int32_t inMaximum);
    // Only when the new value is greater than the current one: stores it,
    // then ValueChangedSelf.
    void SetValue(int32_t inValue);
    // Stores the value, whatever it is, then ValueChangedSelf.
    void ForceValue(int32_t inValue);
    // Value -1, then ValueChangedSelf.
    void ResetValue();
    // When the value is less than the maximum: value = maximum, then
    // ValueChangedSelf.
    void SetToMaximum();
    // When the text differs: stores it, then SetTextSelf.
    void SetText(const GString& inText);

    int32_t GetValue() const { return fValue; }
    int32_t GetMaximum() const { return fMaximum; }
    const GString& GetText() const { return fText; }

protected:
    // Value and maximum -1, empty text.
    GProgressor();
    // Copy value, maximum and text; no hook is called.
    GProgressor(const GProgressor& inOther);
    GProgressor& operator=(const GProgressor& inOther);

    virtual void ValueChangedSelf();
    virtual void MaximumChangedSelf();
    virtual void SetTextSelf();

private:
    int32_t fValue;
    int32_t fMaximum;
    GString fText;
};

// Shows the percentage on standard output: value * 100 / maximum, truncated
// towards zero, right-aligned in three characters, "%" and four backspaces,
// so that the next percentage overwrites it. Nothing is shown while the
// maximum is not positive: no percentage can be told.
class GConsoleProgressor : public GProgressor {
public:
    GConsoleProgressor();
    GConsoleProgressor(const GConsoleProgressor& inOther);
    GConsoleProgressor& operator=(const GConsoleProgressor& inOther) = default;
    ~GConsoleProgressor() override;

protected:
    void ValueChangedSelf() override;
};
