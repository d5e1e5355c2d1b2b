// GDUXAmountSpinBox: the length entry of the page-adjustment panel (bleed and
// mark offset). It takes only what the export can hand on to the host: an
// amount from 0 (none) to six inches. Its value stays within that range.
//
// A text the user typed that the box cannot read ("3 m"), or whose amount
// lies outside the range ("-3 mm", "7 in"), is kept as typed instead of
// being replaced by the previous value: leaving the box keeps the text, and
// Return goes on to the dialog without the box taking it, so that the
// dialog's OK refuses it and tells the user which box and why
// (DescribeRefusal). A text that is the box's own (its value as shown) is
// never refused.
#pragma once

#include "core/GString.h"
#include "ui/GQUIUnitSpinBox.h"

class GDUXAmountSpinBox : public GQUIUnitSpinBox {
public:
    // Six inches in points: the host's largest bleed and mark offset.
    static constexpr double cLargestAmount = 432.0;

    // Why the box does not take the text it shows.
    enum Refusal { cTaken, cNotAnAmount, cBelowZero, cAboveLargest };

    explicit GDUXAmountSpinBox(QWidget* inParent = nullptr);
    ~GDUXAmountSpinBox() override;

    Refusal GetRefusal() const;
    // Whether the box shows a typed text it does not take.
    bool HasRefusedText() const { return GetRefusal() != cTaken; }
    // What the user reads of a refused text: the box by the name it is shown
    // under, the text as typed and why it is not taken (the plug-in's
    // numbered messages). Empty when the text is taken.
    GString DescribeRefusal(const GString& inBoxName) const;

protected:
    void keyPressEvent(QKeyEvent* inEvent) override;
    void focusOutEvent(QFocusEvent* inEvent) override;
};
