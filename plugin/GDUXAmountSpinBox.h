// GDUXAmountSpinBox: the length entry of the page-adjustment panel (bleed and
// mark offset). It takes only what the export can hand on to the host: an
// amount from 0 to six inches, or above 0 where 0 is no amount at all. Its
// value stays within that range.
//
// A text the user typed that the box cannot read ("3 m"), or whose amount
// lies outside the range ("-3 mm", "7 in"), is kept as typed instead of
// being replaced by the previous value: Return goes no further (the dialog's
// OK is not pressed), and leaving the box keeps the text. HasRefusedText says
// so, and the dialog refuses OK while it holds. A text that is the box's own
// (its value as shown) is never refused.
#pragma once

#include "ui/GQUIUnitSpinBox.h"

class GDUXAmountSpinBox : public GQUIUnitSpinBox {
public:
    // Six inches in points: the host's largest bleed and mark offset.
    static constexpr double cLargestAmount = 432.0;

    // inZeroTaken: whether a typed 0 is an amount the box takes.
    GDUXAmountSpinBox(bool inZeroTaken, QWidget* inParent = nullptr);
    ~GDUXAmountSpinBox() override;

    // Whether the box shows a typed text it does not take.
    bool HasRefusedText() const;

protected:
    void keyPressEvent(QKeyEvent* inEvent) override;
    void focusOutEvent(QFocusEvent* inEvent) override;

private:
    bool fZeroTaken;
};
