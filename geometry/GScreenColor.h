// GScreenColor: a screen colour as red, green and blue doubles, by convention
// in 0..1 but never clamped, with 0..255 integer views, grey,
// hue/saturation/value and a text form ("%1.9g %1.9g %1.9g", read as
// "%lf %lf %lf"). Equality is tolerant under the current precision.
#pragma once

#include <cstdint>

#include "core/GString.h"

class GScreenColor {
public:
    // Black.
    GScreenColor() : fRed(0.0), fGreen(0.0), fBlue(0.0) {}
    // Grey: all three channels the value.
    explicit GScreenColor(double inGray) : fRed(inGray), fGreen(inGray), fBlue(inGray) {}
    GScreenColor(double inRed, double inGreen, double inBlue) : fRed(inRed), fGreen(inGreen), fBlue(inBlue) {}
    // Channels in 0..255, each divided by 255 (not clamped).
    GScreenColor(int32_t inRed, int32_t inGreen, int32_t inBlue)
        : fRed(inRed / 255.0), fGreen(inGreen / 255.0), fBlue(inBlue / 255.0)
    {
    }
    // The text form; see SetFromString.
    explicit GScreenColor(const GString& inText) { SetFromString(inText); }

    void Clear() { Set(0.0); }
    void Set(double inGray) { Set(inGray, inGray, inGray); }
    void Set(double inRed, double inGreen, double inBlue)
    {
        fRed = inRed;
        fGreen = inGreen;
        fBlue = inBlue;
    }
    // Black, then up to three numbers red, green, blue read from the text
    // (channels not read stay 0; text after the third number is ignored).
    void SetFromString(const GString& inText);

    double GetRed() const { return fRed; }
    double GetGreen() const { return fGreen; }
    double GetBlue() const { return fBlue; }
    void GetRGB(double& outRed, double& outGreen, double& outBlue) const
    {
        outRed = fRed;
        outGreen = fGreen;
        outBlue = fBlue;
    }
    // The channel times 255, rounded half away from zero (beyond the 32-bit
    // range: its nearest end).
    int32_t GetRedIntValue() const { return ToInt(fRed); }
    int32_t GetGreenIntValue() const { return ToInt(fGreen); }
    int32_t GetBlueIntValue() const { return ToInt(fBlue); }
    // 0.3 red + 0.59 green + 0.11 blue.
    double GetGray() const { return (0.3 * fRed + 0.59 * fGreen) + 0.11 * fBlue; }
    void GetHSV(double& outHue, double& outSaturation, double& outValue) const;
    void SetHSV(double inHue, double inSaturation, double inValue);

    void ToString(GString& outText) const;
    GString ToString() const;

private:
    static int32_t ToInt(double inChannel);

    double fRed;
    double fGreen;
    double fBlue;
};

// 1 when red, green and blue are each equal under the current precision,
// else 0.
int operator==(const GScreenColor& inFirst, const GScreenColor& inSecond);
int operator!=(const GScreenColor& inFirst, const GScreenColor& inSecond);

// RGB to HSV: the value is the largest channel; a colour whose channels differ
// by at most 0.0001 is grey (hue and saturation 0); the hue lies in 0..1.
void RGBToHSV(double inRed, double inGreen, double inBlue, double& outHue, double& outSaturation, double& outValue);
// HSV to RGB: a saturation of 0 or less gives the grey of the value; the hue
// picks the sixth (hue 1 is red again).
void HSVToRGB(double inHue, double inSaturation, double inValue, double& outRed, double& outGreen, double& outBlue);
