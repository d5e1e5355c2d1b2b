// The page boxes of the PDF the host writes. Qt declares only a page's
// sheet (its MediaBox), and in whole points, so a reader would take the
// whole sheet, marks included, for the page. After Qt has drawn the PDF,
// qpdf gives each page its exact sheet (MediaBox), the document's page
// (TrimBox) and the page with its bleed (BleedBox); the crop box is left
// out, so a reader shows the whole sheet.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSizeF>

#include <vector>

// A sheet as it was drawn, in points from its top-left corner.
struct SimPDFSheetBoxes {
    QSizeF Sheet;
    QRectF Trim;
    QRectF Bleed;
};

// Rewrites the PDF in ioPdf with the boxes of each sheet, one page for each
// sheet in order; the drawing is moved so that its top-left corner is the
// exact sheet's. False, ioPdf unchanged, when the PDF's pages are not the
// sheets or qpdf finds the PDF damaged; throws what qpdf throws (memory
// running out among it).
bool SimSetPDFBoxes(QByteArray& ioPdf, const std::vector<SimPDFSheetBoxes>& inSheets);
