/*
 * Computes colour ramps between two end colours and turns the slider's value into a colour on that
 * ramp. BuildImage and GetHandleColor both ask the virtual GetColorAt, so a subclass supplies its
 * end colours and the conversion to RGB bytes. The setters of the end colours clamp them and mark
 * the ramp stale through fRampDirty, which NeedsNewImage reports and BuildImage clears. The
 * channel setters put both ends in place before they call SetValue, so its repaint and signal meet
 * the new ramp.
 */
#include "ui/GQUIColoredSlider.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The frame from the top edge; the handle's line from row 1, its box from
// row 3 to 5 rows above the bottom.
const GQUIRampSlider::Geometry cColoredGeometry = {0, 9, 1, 3, 5};

}  // namespace

GQUIColoredSlider::GQUIColoredSlider(QWidget* inParent)
    : GQUIRampSlider(cColoredGeometry, inParent), fRampDirty(false)
{
    setMinimumSize(100, 20);
}

double GQUIColoredSlider::Clamp01(double inValue)
{
    // The argument order matters for a NaN: std::max(0.0, NaN) returns its first argument, so a
    // NaN becomes 0 instead of passing through.
    return std::min(1.0, std::max(0.0, inValue));
}

unsigned char GQUIColoredSlider::ToByte(double inValue)
{
    // Truncates rather than rounds: 0.5 gives 127, from 127.5, and 255 needs a full 1.0. Clamping
    // first keeps the cast within a byte's range.
    return static_cast<unsigned char>(static_cast<int>(std::trunc(Clamp01(inValue) * 255.0)));
}

// The target array must have room for the whole list, since no length is passed: four elements for
// CMYK, three for RGB.
void GQUIColoredSlider::StoreClamped(double* outComponents, std::initializer_list<double> inValues)
{
    for (double value : inValues)
        *outComponents++ = Clamp01(value);
}

void GQUIColoredSlider::SetValue(double inValue)
{
    ShowValue(Clamp01(inValue));
}

bool GQUIColoredSlider::NeedsNewImage(const QRect& inArea) const
{
    return GQUIRampSlider::NeedsNewImage(inArea) || fRampDirty;
}

void GQUIColoredSlider::BuildImage(const QRect& inArea)
{
    fImage = QImage(inArea.size(), QImage::Format_RGB32);
    const int width = inArea.width();
    // The ramp varies only from left to right, so one row is computed and copied into each scan
    // line: a 200 by 10 strip takes 200 calls of GetColorAt instead of 2000.
    std::vector<QRgb> columns(static_cast<size_t>(width));
    for (int i = 0; i < width; ++i) {
        unsigned char r = 0, g = 0, b = 0;
        GetColorAt(r, g, b, i, width);
        columns[static_cast<size_t>(i)] = qRgba(r, g, b, 255);
    }
    for (int y = 0; y < fImage.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(fImage.scanLine(y));
        std::copy(columns.begin(), columns.end(), line);
    }
    fRampDirty = false;
}

QColor GQUIColoredSlider::GetHandleColor(int inColumn, int inCount)
{
    // Asks the same GetColorAt as the ramp, so for the same column and count the result equals the
    // painted colour.
    unsigned char r = 0, g = 0, b = 0;
    GetColorAt(r, g, b, inColumn, inCount);
    return QColor(r, g, b);
}

void GQUIColoredSlider::mouseReleaseEvent(QMouseEvent* inEvent)
{
    // Dragging ends on the release of any button, even while disabled; the value is reported just
    // for the left button on an enabled slider.
    EndDragging();
    if (inEvent->button() == Qt::LeftButton && isEnabled())
        Q_EMIT ValueChanged(GetValue());
}

// --- CMYK -------------------------------------------------------------------

GQUICMYKColoredSlider::GQUICMYKColoredSlider(QWidget* inParent)
    : GQUIColoredSlider(inParent), fStart{0, 0, 0, 0}, fEnd{1, 1, 1, 1}
{
}

void GQUICMYKColoredSlider::SetStartColor(double inC, double inM, double inY, double inK)
{
    StoreClamped(fStart, {inC, inM, inY, inK});
    SetRampDirty();
}

void GQUICMYKColoredSlider::SetEndColor(double inC, double inM, double inY, double inK)
{
    StoreClamped(fEnd, {inC, inM, inY, inK});
    SetRampDirty();
}

void GQUICMYKColoredSlider::GetCurrentColor(double& outC, double& outM, double& outY, double& outK) const
{
    // At value 1 this gives the end colour, whereas the painted ramp stops one column short of it.
    const double v = GetValue();
    outC = Mix(fStart[0], fEnd[0], v);
    outM = Mix(fStart[1], fEnd[1], v);
    outY = Mix(fStart[2], fEnd[2], v);
    outK = Mix(fStart[3], fEnd[3], v);
}

// Runs the ramp over cyan alone, with the other three inks fixed. Because Mix(0, 1, v) is v, the
// slider's value is then the cyan amount itself, and inC serves only as that value.
void GQUICMYKColoredSlider::SetCyanChannel(double inC, double inM, double inY, double inK)
{
    SetStartColor(0, inM, inY, inK);
    SetEndColor(1, inM, inY, inK);
    SetValue(inC);
}

void GQUICMYKColoredSlider::SetMagentaChannel(double inC, double inM, double inY, double inK)
{
    SetStartColor(inC, 0, inY, inK);
    SetEndColor(inC, 1, inY, inK);
    SetValue(inM);
}

void GQUICMYKColoredSlider::SetYellowChannel(double inC, double inM, double inY, double inK)
{
    SetStartColor(inC, inM, 0, inK);
    SetEndColor(inC, inM, 1, inK);
    SetValue(inY);
}

void GQUICMYKColoredSlider::SetBlackChannel(double inC, double inM, double inY, double inK)
{
    SetStartColor(inC, inM, inY, 0);
    SetEndColor(inC, inM, inY, 1);
    SetValue(inK);
}

// Moves an ink amount towards 1 by the share of black: 0.5 with black 0.5 gives 0.75, and black 1
// gives 1 for any ink.
double GQUICMYKColoredSlider::ApplyBlack(double inX, double inK)
{
    return (1.0 - inK) * inX + inK;
}

// Merges black into each ink and inverts the result: cyan 0.5 with black 0.5 gives 0.75, so red is
// 0.25, which ToByte turns into 63.
void GQUICMYKColoredSlider::CMYKToRGB(double inC, double inM, double inY, double inK, double& outR,
                                      double& outG, double& outB)
{
    outR = 1.0 - ApplyBlack(inC, inK);
    outG = 1.0 - ApplyBlack(inM, inK);
    outB = 1.0 - ApplyBlack(inY, inK);
}

void GQUICMYKColoredSlider::GetColorAt(unsigned char& outRed, unsigned char& outGreen, unsigned char& outBlue,
                                       int inIndex, int inCount)
{
    // The casts force a floating-point division; dividing two ints would give 0 for each column.
    // Column 100 of 200 gives 0.5 and the last one, 199, gives 0.995.
    const double t = static_cast<double>(static_cast<unsigned>(inIndex)) / static_cast<unsigned>(inCount);
    double ch[4];
    // The inks are mixed before the conversion, since black multiplies the others: mixing two
    // converted RGB ends would give different colours in between when black and another ink both
    // change.
    for (int i = 0; i < 4; ++i)
        ch[i] = Mix(fStart[i], fEnd[i], t);
    double r = 0, g = 0, b = 0;
    CMYKToRGB(ch[0], ch[1], ch[2], ch[3], r, g, b);
    outRed = ToByte(r);
    outGreen = ToByte(g);
    outBlue = ToByte(b);
}

// --- Grey -------------------------------------------------------------------

GQUIGrayColoredSlider::GQUIGrayColoredSlider(QWidget* inParent)
    : GQUIColoredSlider(inParent), fStart(0.0), fEnd(1.0)
{
}

void GQUIGrayColoredSlider::SetStartGray(double inGray)
{
    fStart = Clamp01(inGray);
    SetRampDirty();
}

void GQUIGrayColoredSlider::SetEndGray(double inGray)
{
    fEnd = Clamp01(inGray);
    SetRampDirty();
}

void GQUIGrayColoredSlider::GetCurrentGray(double& outGray) const
{
    outGray = Mix(fStart, fEnd, GetValue());
}

void GQUIGrayColoredSlider::GrayToRGB(double inGray, double& outR, double& outG, double& outB)
{
    outR = outG = outB = inGray;
}

void GQUIGrayColoredSlider::GetColorAt(unsigned char& outRed, unsigned char& outGreen, unsigned char& outBlue,
                                       int inIndex, int inCount)
{
    const double t = static_cast<double>(static_cast<unsigned>(inIndex)) / static_cast<unsigned>(inCount);
    outRed = outGreen = outBlue = ToByte(Mix(fStart, fEnd, t));
}

// --- RGB --------------------------------------------------------------------

GQUIRGBColoredSlider::GQUIRGBColoredSlider(QWidget* inParent)
    : GQUIColoredSlider(inParent), fStart{0, 0, 0}, fEnd{1, 1, 1}
{
}

void GQUIRGBColoredSlider::SetStartColor(double inR, double inG, double inB)
{
    StoreClamped(fStart, {inR, inG, inB});
    SetRampDirty();
}

void GQUIRGBColoredSlider::SetEndColor(double inR, double inG, double inB)
{
    StoreClamped(fEnd, {inR, inG, inB});
    SetRampDirty();
}

void GQUIRGBColoredSlider::GetCurrentColor(double& outR, double& outG, double& outB) const
{
    const double v = GetValue();
    outR = Mix(fStart[0], fEnd[0], v);
    outG = Mix(fStart[1], fEnd[1], v);
    outB = Mix(fStart[2], fEnd[2], v);
}

// Spans red from 0 to 1 with green and blue fixed, so the value equals the red amount.
void GQUIRGBColoredSlider::SetRedChannel(double inR, double inG, double inB)
{
    SetStartColor(0, inG, inB);
    SetEndColor(1, inG, inB);
    SetValue(inR);
}

void GQUIRGBColoredSlider::SetGreenChannel(double inR, double inG, double inB)
{
    SetStartColor(inR, 0, inB);
    SetEndColor(inR, 1, inB);
    SetValue(inG);
}

void GQUIRGBColoredSlider::SetBlueChannel(double inR, double inG, double inB)
{
    SetStartColor(inR, inG, 0);
    SetEndColor(inR, inG, 1);
    SetValue(inB);
}

void GQUIRGBColoredSlider::GetColorAt(unsigned char& outRed, unsigned char& outGreen, unsigned char& outBlue,
                                      int inIndex, int inCount)
{
    const double t = static_cast<double>(static_cast<unsigned>(inIndex)) / static_cast<unsigned>(inCount);
    // Each channel is mixed on its own: from 1 to 0, column 50 of 200 gives 0.75, so 191.
    outRed = ToByte(Mix(fStart[0], fEnd[0], t));
    outGreen = ToByte(Mix(fStart[1], fEnd[1], t));
    outBlue = ToByte(Mix(fStart[2], fEnd[2], t));
}
