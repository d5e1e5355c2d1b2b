// GQUIColoredSlider: a horizontal value slider (0 to 1) painted by hand: a
// framed strip shows a colour ramp computed column by column by the virtual
// GetColorAt, and a small handle in a contrasting colour marks the value.
// Subclasses give ramps between two CMYK colours, two grey levels and two
// RGB colours. The ramp is cached and rebuilt only when its size or one of
// its end colours changed.
#pragma once

#include <initializer_list>

#include "ui/GQUIRampSlider.h"

class GQUIColoredSlider : public GQUIRampSlider {
    Q_OBJECT
public:
    explicit GQUIColoredSlider(QWidget* inParent = nullptr);

    // Clamps to 0..1, repaints and emits ValueChanged, also when unchanged.
    void SetValue(double inValue);

    bool NeedsNewImage(const QRect& inArea) const override;
    void BuildImage(const QRect& inArea) override;

    // The ramp colour of column inIndex out of inCount columns.
    virtual void GetColorAt(unsigned char& outRed, unsigned char& outGreen, unsigned char& outBlue,
                            int inIndex, int inCount) = 0;

protected:
    // The release of a press or drag reports the value once more.
    void mouseReleaseEvent(QMouseEvent* inEvent) override;
    QColor GetHandleColor(int inColumn, int inCount) override;

    // Marks the cached ramp stale; no repaint is requested.
    void SetRampDirty() { fRampDirty = true; }
    // Clamps to 0..1.
    static double Clamp01(double inValue);
    // trunc(inValue x 255) as a byte.
    static unsigned char ToByte(double inValue);
    // Stores the components, each clamped to 0..1.
    static void StoreClamped(double* outComponents, std::initializer_list<double> inValues);
    // The point inT (0..1) of the way from inStart to inEnd.
    static double Mix(double inStart, double inEnd, double inT) { return inStart + (inEnd - inStart) * inT; }

private:
    bool fRampDirty;
};

// A ramp between two CMYK colours, shown as RGB.
class GQUICMYKColoredSlider : public GQUIColoredSlider {
public:
    explicit GQUICMYKColoredSlider(QWidget* inParent = nullptr);

    void SetStartColor(double inC, double inM, double inY, double inK);
    void SetEndColor(double inC, double inM, double inY, double inK);
    void GetCurrentColor(double& outC, double& outM, double& outY, double& outK) const;
    void SetCyanChannel(double inC, double inM, double inY, double inK);
    void SetMagentaChannel(double inC, double inM, double inY, double inK);
    void SetYellowChannel(double inC, double inM, double inY, double inK);
    void SetBlackChannel(double inC, double inM, double inY, double inK);

    static double ApplyBlack(double inX, double inK);
    static void CMYKToRGB(double inC, double inM, double inY, double inK, double& outR, double& outG,
                          double& outB);

    void GetColorAt(unsigned char& outRed, unsigned char& outGreen, unsigned char& outBlue, int inIndex,
                    int inCount) override;

private:
    double fStart[4];
    double fEnd[4];
};

// A ramp between two grey levels (0 is black).
class GQUIGrayColoredSlider : public GQUIColoredSlider {
public:
    explicit GQUIGrayColoredSlider(QWidget* inParent = nullptr);

    void SetStartGray(double inGray);
    void SetEndGray(double inGray);
    void GetCurrentGray(double& outGray) const;
    static void GrayToRGB(double inGray, double& outR, double& outG, double& outB);

    void GetColorAt(unsigned char& outRed, unsigned char& outGreen, unsigned char& outBlue, int inIndex,
                    int inCount) override;

private:
    double fStart;
    double fEnd;
};

// A ramp between two RGB colours.
class GQUIRGBColoredSlider : public GQUIColoredSlider {
public:
    explicit GQUIRGBColoredSlider(QWidget* inParent = nullptr);

    void SetStartColor(double inR, double inG, double inB);
    void SetEndColor(double inR, double inG, double inB);
    void GetCurrentColor(double& outR, double& outG, double& outB) const;
    void SetRedChannel(double inR, double inG, double inB);
    void SetGreenChannel(double inR, double inG, double inB);
    void SetBlueChannel(double inR, double inG, double inB);

    void GetColorAt(unsigned char& outRed, unsigned char& outGreen, unsigned char& outBlue, int inIndex,
                    int inCount) override;

private:
    double fStart[3];
    double fEnd[3];
};
