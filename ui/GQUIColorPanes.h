// The two painted panes of the colour wheel: GQUIHSPane, a 100 x 100 disc of
// hue (angle, counter-clockwise from the right) and saturation (distance from
// the centre) at the colour's brightness, and GQUIVPane, a 16 x 100 strip of
// brightness (full at the top) at the colour's hue and saturation. Each pane
// caches its picture and recomputes it only after SetColor; clicking or
// dragging with the left button picks a colour and emits ValueChanged.
#pragma once

#include <QImage>
#include <QWidget>

#include "geometry/GScreenColor.h"

class GQUIHSPane : public QWidget {
    Q_OBJECT
public:
    enum : int { cImageSize = 100, cMargin = 3 };

    explicit GQUIHSPane(QWidget* inParent = nullptr);

    void SetColor(const GScreenColor& inColor);
    GScreenColor GetColor() const { return fColor; }
    void SetInteractive(bool inInteractive) { fInteractive = inInteractive; }
    // Image point to hue (0..1, one turn) and saturation (0..1).
    void GetHSForPoint(double inX, double inY, double& outHue, double& outSaturation) const;
    // The image point showing the hue and saturation.
    void GetPointForHS(double inHue, double inSaturation, int& outX, int& outY) const;
    // How often the disc was computed (a cache check).
    int GetBuildCount() const { return fBuildCount; }

Q_SIGNALS:
    void ValueChanged();

protected:
    void mousePressEvent(QMouseEvent* inEvent) override;
    void mouseMoveEvent(QMouseEvent* inEvent) override;
    void paintEvent(QPaintEvent* inEvent) override;

private:
    void PickAt(const QPoint& inPoint);
    void BuildImage(double inValue);

    QImage fImage;
    bool fImageCurrent;
    bool fDragging;
    bool fInteractive;
    GScreenColor fColor;
    int fBuildCount;
};

class GQUIVPane : public QWidget {
    Q_OBJECT
public:
    enum : int { cImageWidth = 16, cImageHeight = 100 };

    explicit GQUIVPane(QWidget* inParent = nullptr);

    void SetColor(const GScreenColor& inColor);
    GScreenColor GetColor() const { return fColor; }
    void SetInteractive(bool inInteractive) { fInteractive = inInteractive; }
    int GetBuildCount() const { return fBuildCount; }

Q_SIGNALS:
    void ValueChanged();

protected:
    void mousePressEvent(QMouseEvent* inEvent) override;
    void mouseMoveEvent(QMouseEvent* inEvent) override;
    void paintEvent(QPaintEvent* inEvent) override;

private:
    void PickAt(const QPoint& inPoint);

    QImage fImage;
    bool fImageCurrent;
    bool fDragging;
    bool fInteractive;
    GScreenColor fColor;
    int fBuildCount;
};

namespace GQUIColorWheelMath {

// The rounded circle constants the disc is computed with.
constexpr double cPi = 3.141593;
constexpr double cFullTurn = 6.283186;
constexpr double cQuarterTurn = 1.5707965;

// Angle of (x, y) with the axis cases snapped (|x| or |y| below 0.0001).
double GetAngle(double inX, double inY);
double GetRadius(double inX, double inY);
void PolarToCartesian(double inRadius, double inAngle, double& outX, double& outY);
void CartesianToPolar(double inX, double inY, double& outRadius, double& outAngle);

}  // namespace GQUIColorWheelMath
