#pragma once
// The magnifier glyph shared by the search field's menu button and the search
// widget's search button: a circle with a handle, and a small triangle when the
// button opens a menu.
class QColor;
class QPainter;

namespace GBQSearchMagnifier {

// Paints the glyph for a button of width inWidth and height inHeight; the
// triangle is added when inWithMenuMark is true.
void Paint(QPainter& ioPainter, int inWidth, int inHeight, const QColor& inColor,
           bool inWithMenuMark);

}  // namespace GBQSearchMagnifier
