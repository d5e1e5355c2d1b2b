// The handle of the hand-painted sliders (coloured and opacity sliders): a
// vertical line at the value in a colour that contrasts with the ramp below
// it and a small box filled with the ramp's colour there.
#pragma once

#include <QColor>

class QPainter;

namespace GQUISliderHandle {

// Per component x (0..1): 0 when 1/3 < x < 2/3, else 1 - x; opaque.
QColor GetContrastColor(const QColor& inColor);

// Draws the handle for ramp column inPosition (the line at x = inPosition
// + 5 from inLineTop to inHeight - 1, the box outline from (inPosition + 1,
// inBoxTop) to (inPosition + 9, inBoxBottom), filled one pixel inside at
// the top and left). A disabled handle is outlined in dark grey.
void Draw(QPainter& ioPainter, int inPosition, int inLineTop, int inBoxTop, int inBoxBottom, int inHeight,
          const QColor& inColor, bool inEnabled);

}  // namespace GQUISliderHandle
