// GQUIColorWheel: an HSV colour picker made of a hue and saturation disc, a
// brightness strip and a three-row slider grid (hue in degrees from -179.99
// to 180, saturation and brightness in percent); the three views edit one
// colour and follow each other.
#pragma once

#include <QWidget>

#include "geometry/GScreenColor.h"

class GQUIHSPane;
class GQUIVPane;
class GQUISliderGrid;

class GQUIColorWheel : public QWidget {
    Q_OBJECT
public:
    explicit GQUIColorWheel(QWidget* inParent = nullptr);

    const GScreenColor& GetColor() const { return fColor; }
    // Shows the colour; each grid row that changes re-reads the colour from
    // the grid (snapped to its steps) and emits ValueChanged.
    void SetColor(const GScreenColor& inColor);
    // White panes and empty entries; the colour is kept and nothing emitted.
    void Clear();

    GQUIHSPane* GetHSPane() const { return fHSPane; }
    GQUIVPane* GetVPane() const { return fVPane; }
    GQUISliderGrid* GetGrid() const { return fGrid; }

    // A hue of 0..1 as the grid's degrees (the second half turn negative).
    static double HueToDegrees(double inHue);

    // The disc's polar arithmetic. The angle of (x, y) has its axis cases
    // snapped (|x| or |y| below 0.0001).
    static double GetAngle(double inX, double inY);
    static double GetRadius(double inX, double inY);
    static void PolarToCartesian(double inRadius, double inAngle, double& outX, double& outY);
    static void CartesianToPolar(double inX, double inY, double& outRadius, double& outAngle);

Q_SIGNALS:
    void ValueChanged();

private Q_SLOTS:
    void HSPaneChanged();
    void VPaneChanged();
    void ColorChanged();

private:
    void SetGridRows();

    GScreenColor fColor;
    GQUIHSPane* fHSPane;
    GQUIVPane* fVPane;
    GQUISliderGrid* fGrid;
};
