/*
 * Paints the two panes and turns mouse points into colours. SetColor only marks the cached picture
 * as outdated; the next paint rebuilds it, so several changes between paints cost one build. A
 * press or drag goes through PickAt, which replaces the components its pane controls and keeps the
 * rest, and PickColor announces the result. The polar helpers of GQUIColorWheel are defined here
 * too, since the disc's point to hue mapping rests on them.
 */
#include "ui/GQUIColorPanes.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "geometry/GMathLib.h"
#include "ui/GQUIColorWheel.h"

namespace {

QRgb ToPixel(const GScreenColor& inColor)
{
    return qRgba(GMathLib::our_round(inColor.GetRed() * 255.0), GMathLib::our_round(inColor.GetGreen() * 255.0),
                 GMathLib::our_round(inColor.GetBlue() * 255.0), 255);
}

// Alpha 0 lets the widget's background show around the disc.
const QRgb cTransparentWhite = qRgba(255, 255, 255, 0);

}  // namespace

// Returns radians from about minus half a turn to half a turn, and 0 at the centre, where no
// direction exists. The snapped axis cases use the same rounded constants that GetHSForPoint
// divides by, so left, up and down give exactly 0.5, 0.25 and -0.25 of a turn.
double GQUIColorWheel::GetAngle(double inX, double inY)
{
    if (std::fabs(inX) < 0.0001) {
        if (std::fabs(inY) < 0.0001)
            return 0.0;
        return inY < 0 ? -GQUIColorWheelMath::cQuarterTurn : GQUIColorWheelMath::cQuarterTurn;
    }
    if (std::fabs(inY) < 0.0001)
        return inX < 0 ? GQUIColorWheelMath::cPi : 0.0;
    return std::atan2(inY, inX);
}

double GQUIColorWheel::GetRadius(double inX, double inY)
{
    return std::sqrt(inX * inX + inY * inY);
}

void GQUIColorWheel::PolarToCartesian(double inRadius, double inAngle, double& outX, double& outY)
{
    outX = std::cos(inAngle) * inRadius;
    outY = std::sin(inAngle) * inRadius;
}

void GQUIColorWheel::CartesianToPolar(double inX, double inY, double& outRadius, double& outAngle)
{
    outRadius = GetRadius(inX, inY);
    outAngle = GetAngle(inX, inY);
}

// --- Either pane ------------------------------------------------------------------

GQUIColorPane::GQUIColorPane(int inImageWidth, int inImageHeight, QWidget* inParent)
    : QWidget(inParent), fImage(inImageWidth, inImageHeight, QImage::Format_ARGB32), fImageCurrent(false),
      fDragging(false), fInteractive(true), fBuildCount(0)
{
    // The picture is drawn unscaled from the top left corner, so a smaller widget would cut it
    // off.
    setMinimumSize(inImageWidth, inImageHeight);
}

void GQUIColorPane::SetColor(const GScreenColor& inColor)
{
    fColor = inColor;
    fImageCurrent = false;
    update();
}

// Marks the picture as current before it is computed, so a caller that gets true must fill all of
// it at once. The flag starts false, which makes the first paint fill the uninitialised image.
bool GQUIColorPane::StartImageBuild()
{
    if (fImageCurrent)
        return false;
    fImageCurrent = true;
    ++fBuildCount;
    return true;
}

// Neither outdates the picture nor repaints: a pick changes only components the pane's own picture
// does not depend on. The listener must call update() to move the marker, as GQUIColorWheel does.
void GQUIColorPane::PickColor(const GScreenColor& inColor)
{
    fColor = inColor;
    Q_EMIT ValueChanged();
}

void GQUIColorPane::mousePressEvent(QMouseEvent* inEvent)
{
    if (!fInteractive)
        return;
    if (!rect().contains(inEvent->pos())) {
        fDragging = false;
        return;
    }
    // Pressing another button during a drag ends it.
    fDragging = inEvent->button() == Qt::LeftButton;
    if (fDragging)
        PickAt(inEvent->pos());
}

void GQUIColorPane::mouseMoveEvent(QMouseEvent* inEvent)
{
    // Needs the left button alone to be held, so no release handler has to clear fDragging. Points
    // outside the pane are accepted while dragging; the PickAt overrides clamp them.
    if (fInteractive && fDragging && inEvent->buttons() == Qt::LeftButton)
        PickAt(inEvent->pos());
}

// --- Hue and saturation disc ------------------------------------------------------

GQUIHSPane::GQUIHSPane(QWidget* inParent) : GQUIColorPane(cImageSize, cImageSize, inParent) {}

void GQUIHSPane::GetHSForPoint(double inX, double inY, double& outHue, double& outSaturation) const
{
    const int w = fImage.width();
    const int h = fImage.height();
    const double rx = (w - 6) / 2;
    const double ry = (h - 6) / 2;
    // Maps the pixel's centre to -1..1 across the disc, with y flipped so that angles grow
    // counter-clockwise. In the 100 pixel image rx is 47: x = 96 gives 46.5 / 47, about 0.989, and
    // x = 97 gives 47.5 / 47, which the saturation limit cuts to 1.
    const double nx = ((inX - 3 + 0.5) - rx) / rx;
    const double ny = ((h - inY - 3 - 0.5) - ry) / ry;
    outSaturation = std::min(1.0, std::sqrt(nx * nx + ny * ny));
    double hue = GQUIColorWheel::GetAngle(nx, ny) / GQUIColorWheelMath::cFullTurn;
    if (hue > 1.0)
        hue -= 1.0;
    // The lower half of the disc has negative angles: straight down is -0.25, which becomes hue
    // 0.75.
    if (hue < 0.0) {
        hue += 1.0;
        if (hue < 0.0)
            hue = 0.0;
    }
    outHue = hue;
}

void GQUIHSPane::GetPointForHS(double inHue, double inSaturation, int& outX, int& outY) const
{
    const int w = fImage.width();
    const int h = fImage.height();
    const int rx = (w - 6) / 2;
    const int ry = (h - 6) / 2;
    const double angle = inHue * 2 * GQUIColorWheelMath::cPi;
    // Inverts GetHSForPoint, then adds 1 in both directions, which the marker in paintEvent takes
    // off again. Hue 0 at saturation 1 gives 47 + 47 - 0.5 + 3 + 1 = 97.5, so x is 97, and y is
    // 50.
    outX = static_cast<int>(std::trunc(rx + rx * std::cos(angle) * inSaturation - 0.5 + 3 + 1));
    outY = static_cast<int>(std::trunc(h - (ry + ry * std::sin(angle) * inSaturation + 0.5) - 3 + 1));
}

void GQUIHSPane::BuildImage(double inValue)
{
    const int w = fImage.width();
    const int h = fImage.height();
    const double limit = (w - 6) * 0.5;
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(fImage.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (x < cMargin || y < cMargin || x > w - cMargin || y > h - cMargin) {
                line[x] = cTransparentWhite;
                continue;
            }
            const int dx = x - w / 2;
            const int dy = y - h / 2;
            // The radius limit is 47 for the 100 pixel image: (97, 50) lies exactly on it and is
            // coloured, (97, 51) is just beyond and stays transparent.
            if (std::sqrt(static_cast<double>(dx * dx + dy * dy)) > limit) {
                line[x] = cTransparentWhite;
                continue;
            }
            double hue = 0, saturation = 0;
            GetHSForPoint(x, y, hue, saturation);
            GScreenColor color;
            color.SetHSV(hue, saturation, inValue);
            line[x] = ToPixel(color);
        }
    }
}

void GQUIHSPane::paintEvent(QPaintEvent*)
{
    double h = 0, s = 0, v = 0;
    GetColor().GetHSV(h, s, v);
    if (StartImageBuild())
        BuildImage(v);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(QRect(0, 0, fImage.width(), fImage.height()), fImage);
    int mx = 0, my = 0;
    GetPointForHS(h, s, mx, my);
    // Spans mx - 2 to mx, so its centre is one pixel left of and above the computed point.
    const QRect marker(mx - 2, my - 2, 3, 3);
    painter.setPen(Qt::white);
    painter.drawRect(marker);
    // Filling after the outline leaves white only around the outside, which keeps the marker
    // visible on dark and light colours.
    painter.fillRect(marker, Qt::black);
}

void GQUIHSPane::PickAt(const QPoint& inPoint)
{
    double hue = 0, saturation = 0, h = 0, s = 0, v = 0;
    GetHSForPoint(inPoint.x(), inPoint.y(), hue, saturation);
    GScreenColor color = GetColor();
    color.GetHSV(h, s, v);
    // The brightness stays that of the current colour, which is why the disc's picture remains
    // valid.
    color.SetHSV(hue, saturation, v);
    PickColor(color);
}

// --- Brightness strip -------------------------------------------------------------

GQUIVPane::GQUIVPane(QWidget* inParent) : GQUIColorPane(cImageWidth, cImageHeight, inParent) {}

void GQUIVPane::paintEvent(QPaintEvent*)
{
    double h = 0, s = 0, v = 0;
    GetColor().GetHSV(h, s, v);
    const int w = fImage.width();
    const int height = fImage.height();
    if (StartImageBuild()) {
        for (int r = 0; r < height; ++r) {
            GScreenColor color;
            // Dividing by height - 1 makes both ends exact: row 0 has brightness 1 and row 99 has
            // 0.
            color.SetHSV(h, s, static_cast<double>(height - r - 1) / (height - 1));
            const QRgb pixel = ToPixel(color);
            QRgb* line = reinterpret_cast<QRgb*>(fImage.scanLine(r));
            std::fill(line, line + w, pixel);
        }
    }
    QPainter painter(this);
    painter.drawImage(0, 0, fImage);
    // The black bar covers rows y - 2 to y, centred on the row that shows this brightness. For
    // 0.5, trunc(49.5) is 49 and y is 51, so the centre is row 50, painted with 49 / 99.
    const int y = height - static_cast<int>(std::trunc((height - 1) * v));
    painter.setPen(Qt::white);
    painter.drawRect(QRect(0, y - 3, w, 4));
    painter.fillRect(QRect(1, y - 2, w - 2, 3), Qt::black);
}

void GQUIVPane::PickAt(const QPoint& inPoint)
{
    const int height = fImage.height();
    // A drag above the strip, say to y = -20, gives 119 / 99 and is clamped to 1.
    const double value = std::min(1.0, std::max(0.0, static_cast<double>(height - inPoint.y() - 1) / (height - 1)));
    double h = 0, s = 0, v = 0;
    GScreenColor color = GetColor();
    color.GetHSV(h, s, v);
    color.SetHSV(h, s, value);
    PickColor(color);
}
