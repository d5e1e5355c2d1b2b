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

// What both panes share: the colour shown, the cached picture (rebuilt
// after SetColor), and picking with the left button pressed inside the pane.
class GQUIColorPane : public QWidget {
    Q_OBJECT
public:
    GQUIColorPane(int inImageWidth, int inImageHeight, QWidget* inParent);

    void SetColor(const GScreenColor& inColor);
    GScreenColor GetColor() const { return fColor; }
    void SetInteractive(bool inInteractive) { fInteractive = inInteractive; }
    // How often the picture was computed (a cache check).
    int GetBuildCount() const { return fBuildCount; }

Q_SIGNALS:
    void ValueChanged();

protected:
    void mousePressEvent(QMouseEvent* inEvent) override;
    void mouseMoveEvent(QMouseEvent* inEvent) override;

    // True, once after each SetColor, when the picture must be computed
    // afresh (counted as a build).
    bool StartImageBuild();
    // Takes the colour picked at the point and emits ValueChanged.
    virtual void PickAt(const QPoint& inPoint) = 0;
    void PickColor(const GScreenColor& inColor);

    QImage fImage;

private:
    bool fImageCurrent;
    bool fDragging;
    bool fInteractive;
    GScreenColor fColor;
    int fBuildCount;
};

class GQUIHSPane : public GQUIColorPane {
    Q_OBJECT
public:
    enum : int { cImageSize = 100, cMargin = 3 };

    explicit GQUIHSPane(QWidget* inParent = nullptr);

    // Image point to hue (0..1, one turn) and saturation (0..1).
    void GetHSForPoint(double inX, double inY, double& outHue, double& outSaturation) const;
    // The image point showing the hue and saturation.
    void GetPointForHS(double inHue, double inSaturation, int& outX, int& outY) const;

protected:
    void paintEvent(QPaintEvent* inEvent) override;
    void PickAt(const QPoint& inPoint) override;

private:
    void BuildImage(double inValue);
};

class GQUIVPane : public GQUIColorPane {
    Q_OBJECT
public:
    enum : int { cImageWidth = 16, cImageHeight = 100 };

    explicit GQUIVPane(QWidget* inParent = nullptr);

protected:
    void paintEvent(QPaintEvent* inEvent) override;
    void PickAt(const QPoint& inPoint) override;
};

namespace GQUIColorWheelMath {

// The rounded circle constants the disc is computed with.
constexpr double cPi = 3.141593;
constexpr double cFullTurn = 6.283186;
constexpr double cQuarterTurn = 1.5707965;

}  // namespace GQUIColorWheelMath
