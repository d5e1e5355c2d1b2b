// Lets code that draws with GDI produce a Qt pixmap: a scope object over a
// memory device context and a bitmap compatible with a widget's window. The
// caller draws through GetDC or FillColor; the destructor converts the
// bitmap into the target pixmap (without alpha) and frees every GDI object.
// No GDI result is checked: when a context or the bitmap cannot be made,
// drawing has no effect and the target receives a null pixmap.
#pragma once

#include <windows.h>

#include "core/GNonCopyable.h"

class QPixmap;
class QWidget;

class GQUIPixmapRenderer : public GNonCopyable {
public:
    // The widget (whose window supplies the device context) must outlive the
    // renderer; the target is written only by the destructor.
    GQUIPixmapRenderer(QWidget* inWidget, QPixmap* inTarget, int inWidth, int inHeight);
    virtual ~GQUIPixmapRenderer();

    // The memory device context, for the caller's drawing.
    HDC GetDC() const { return fMemoryDC; }
    // Fills the whole bitmap with the colour.
    void FillColor(unsigned char inRed, unsigned char inGreen, unsigned char inBlue);

private:
    QWidget* fWidget;
    QPixmap* fTarget;
    int fWidth;
    int fHeight;
    HDC fWindowDC;
    HDC fMemoryDC;
    HBITMAP fBitmap;
    HGDIOBJ fPreviousObject;
};
