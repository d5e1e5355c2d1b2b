#include "geometry/GScreenColor.h"

#include <algorithm>
#include <cmath>

#include "geometry/GCoordinate.h"
#include "geometry/GGeometryTextSupport.h"
#include "geometry/GMathLib.h"

void GScreenColor::SetFromString(const GString& inText)
{
    double values[3] = {0.0, 0.0, 0.0};
    GGeometryTextSupport::ScanReals(inText, values, 3);
    Set(values[0], values[1], values[2]);
}

int32_t GScreenColor::ToInt(double inChannel)
{
    const double x = inChannel * 255.0;
    return GCoordinate<int32_t>::FromReal(x >= 0.0 ? x + 0.5 : x - 0.5);
}

void GScreenColor::GetHSV(double& outHue, double& outSaturation, double& outValue) const
{
    RGBToHSV(fRed, fGreen, fBlue, outHue, outSaturation, outValue);
}

void GScreenColor::SetHSV(double inHue, double inSaturation, double inValue)
{
    HSVToRGB(inHue, inSaturation, inValue, fRed, fGreen, fBlue);
}

void GScreenColor::ToString(GString& outText) const
{
    const double values[3] = {fRed, fGreen, fBlue};
    GGeometryTextSupport::FormatReals(values, 3, outText, "%1.9g");
}

GString GScreenColor::ToString() const
{
    GString text;
    ToString(text);
    return text;
}

int operator==(const GScreenColor& inFirst, const GScreenColor& inSecond)
{
    return GMathLib::AreEqual(inFirst.GetRed(), inSecond.GetRed())
                   && GMathLib::AreEqual(inFirst.GetGreen(), inSecond.GetGreen())
                   && GMathLib::AreEqual(inFirst.GetBlue(), inSecond.GetBlue())
               ? 1
               : 0;
}

int operator!=(const GScreenColor& inFirst, const GScreenColor& inSecond)
{
    return (inFirst == inSecond) == 0 ? 1 : 0;
}

void RGBToHSV(double inRed, double inGreen, double inBlue, double& outHue, double& outSaturation, double& outValue)
{
    outHue = 0.0;
    outSaturation = 0.0;
    outValue = std::max(inRed, std::max(inGreen, inBlue));
    const double delta = outValue - std::min(inRed, std::min(inGreen, inBlue));
    if (!(delta > 0.0001))
        return;
    outSaturation = delta / outValue;
    double sixths;
    if (inRed == outValue)
        sixths = (inGreen - inBlue) / delta;
    else if (inGreen == outValue)
        sixths = (inBlue - inRed) / delta + 2.0;
    else
        sixths = (inRed - inGreen) / delta + 4.0;
    if (sixths < 0.0)
        sixths += 6.0;
    outHue = sixths / 6.0;
}

void HSVToRGB(double inHue, double inSaturation, double inValue, double& outRed, double& outGreen, double& outBlue)
{
    outRed = outGreen = outBlue = inValue;
    if (!(inSaturation > 0.0))
        return;
    const int32_t sixth = GCoordinate<int32_t>::FromReal(inHue * 6.0);
    const double f = inHue * 6.0 - sixth;
    const double p = inValue * (1.0 - inSaturation);
    const double q = inValue * (1.0 - f * inSaturation);
    const double t = p - q + inValue;
    switch (sixth) {
    case 1:
        outRed = q, outGreen = inValue, outBlue = p;
        break;
    case 2:
        outRed = p, outGreen = inValue, outBlue = t;
        break;
    case 3:
        outRed = p, outGreen = q, outBlue = inValue;
        break;
    case 4:
        outRed = t, outGreen = p, outBlue = inValue;
        break;
    case 5:
        outRed = inValue, outGreen = p, outBlue = q;
        break;
    default:
        outRed = inValue, outGreen = t, outBlue = p;
        break;
    }
}
