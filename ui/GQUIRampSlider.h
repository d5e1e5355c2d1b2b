// GQUIRampSlider: what the hand-painted horizontal sliders (coloured and
// opacity sliders) share: a value from 0 to 1, a framed strip showing a
// cached ramp picture that the subclass builds, a handle at the value in the
// ramp's colour there, and picking the value with the left mouse button.
//
// The geometry: the frame runs from x = 4 and y = inset to the right and
// bottom edges less inset (the ramp one pixel inside it); a widget narrower
// than 20 or lower than the minimum height is painted plain white. Presses
// count inside the ramp; drags past its ends give 0 and 1.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

class GQUIRampSlider : public QWidget {
    Q_OBJECT
public:
    // Rows of the frame and handle, from the top (and bottom) of the widget.
    struct Geometry {
        int Inset;            // the frame's distance from the top and bottom edges
        int MinimumHeight;    // lower widgets are painted white
        int LineTop;          // the handle's line runs from here to the bottom
        int BoxTop;           // the handle's box
        int BoxBottomInset;   // the box ends this far above the bottom edge
    };

    GQUIRampSlider(const Geometry& inGeometry, QWidget* inParent);

    double GetValue() const { return fValue; }
    bool IsDragging() const { return fDragging; }

    // True when the cached ramp does not fit the area (subclasses add their
    // own reasons); BuildImage draws a ramp of the area's size into fImage.
    virtual bool NeedsNewImage(const QRect& inArea) const;
    virtual void BuildImage(const QRect& inArea) = 0;

Q_SIGNALS:
    void ValueChanged(double inValue);

protected:
    // Stores the value as given, repaints and emits ValueChanged.
    void ShowValue(double inValue);
    // The colour filling the handle at ramp column inColumn of inCount.
    virtual QColor GetHandleColor(int inColumn, int inCount) = 0;

    void mousePressEvent(QMouseEvent* inEvent) override;
    void mouseMoveEvent(QMouseEvent* inEvent) override;
    void paintEvent(QPaintEvent* inEvent) override;

    void EndDragging() { fDragging = false; }

    QImage fImage;

private:
    Geometry fGeometry;
    double fValue;
    bool fDragging;
};
