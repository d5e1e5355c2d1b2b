// A page of a PDF as an independent reader draws it: rendered by pdftoppm
// (poppler) into an image, read back at positions given in points from the
// page's top-left corner. Also what the readers read of a whole PDF: its
// pages, their text and boxes, and whether it is sound.
#pragma once

#include <QColor>
#include <QImage>

#include <ostream>
#include <string>
#include <vector>

// A box of a PDF page in points, as the file gives it (from the bottom-left).
struct PdfBox {
    double Left = 0, Bottom = 0, Right = 0, Top = 0;
    // Whether each side is within inTolerance points of the other box's.
    bool Near(const PdfBox& inOther, double inTolerance) const;
};
// The box as a PDF writes it: [left bottom right top].
std::ostream& operator<<(std::ostream& ioStream, const PdfBox& inBox);

// The boxes of one page: its sheet (MediaBox), its trim and its bleed.
struct PdfPageBoxes {
    PdfBox Media, Trim, Bleed;
};

class PdfPixels {
public:
    // Page inPage (from 1) of the PDF at a Linux path, at that many pixels a
    // point; IsNull() when it cannot be rendered (no such page, no file).
    PdfPixels(const std::string& inLinuxPdf, int inPage, int inPixelsPerPoint);
    bool IsNull() const { return fImage.isNull(); }
    // The page's size in points.
    double Width() const { return fImage.width() / double(fScale); }
    double Height() const { return fImage.height() / double(fScale); }

    // The colour at a point.
    QColor At(double inX, double inY) const;
    // Whether the colour at a point is within 24 of inColour in each channel.
    bool Is(double inX, double inY, const QColor& inColour) const;
    // Whether a line passes within half a point of the point: a pixel there
    // darker than mid grey.
    bool HasInk(double inX, double inY) const;
    // Whether the square of half a point round the point is white.
    bool IsWhite(double inX, double inY) const;
    // Dark pixels in a box (points): how much text or marks it holds.
    int InkIn(double inLeft, double inTop, double inWidth, double inHeight) const;
    // How many pixels a horizontal line across the column at inX is thick
    // between inTop and inBottom (points): pixels darker than light grey.
    int Thickness(double inX, double inTop, double inBottom) const;

    // The page as drawn, for a picture of it.
    const QImage& Image() const { return fImage; }

    // The number of pages pdfinfo reads; -1 when it cannot.
    static int PageCount(const std::string& inLinuxPdf);
    // The text of each page as pdftotext reads it, its lines joined by '\n'
    // without blank ones; empty when it cannot be read.
    static std::vector<std::string> PageTexts(const std::string& inLinuxPdf);

    // Each page's boxes as pdfinfo (poppler) reads them, to 0.01 point (a
    // box the page leaves out is the one it defaults to); empty when it
    // cannot.
    static std::vector<PdfPageBoxes> PageBoxes(const std::string& inLinuxPdf);
    // Each page's boxes as its own dictionary declares them, read to the
    // digit by qpdf (a box left out is all zero); empty when it cannot.
    static std::vector<PdfPageBoxes> DeclaredPageBoxes(const std::string& inLinuxPdf);
    // Whether qpdf --check finds neither an error nor a warning.
    static bool ChecksClean(const std::string& inLinuxPdf);

private:
    int Lightness(int inX, int inY) const;
    QImage fImage;
    int fScale;
};
