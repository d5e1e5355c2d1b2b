// The PDF the simulated host writes for an export: one sheet per exported
// page, or per spread (a page with an even number and the page after it,
// side by side) when spreads are asked for. Distances are in points from
// the trim (the page's edge):
// - the page content (a blue fill with the document's name and page
//   number, each page of a spread in its own size) reaches to the bleed: top and bottom as set; left and right the
//   inside and outside bleed as a page's side faces the fold (an odd page
//   has its inside on the left, an even page on the right, a spread the
//   outside on both sides); with the document's bleed, the document's own
//   bleed all round;
// - the slug, when included, a yellow band 9 points wide beyond the bleed;
// - printer's marks, drawn in black with the mark weight as line width, in a
//   band from the mark offset to 18 points beyond it: crop marks along the
//   trim's edges at its four corners over the whole band; bleed marks along
//   the bleed's edges from 6 to 18 points beyond the offset; registration
//   targets (a circle of radius 5 with a cross) centred 9 points beyond the
//   offset in the middle of the top, left and right sides; colour bars (cyan,
//   magenta, yellow, black squares of 8 points) centred in the top band from
//   the trim's left edge on; the page information (document and page) in
//   the bottom band from the trim's left edge, its baseline 12 points
//   beyond the offset;
// - the sheet grows on each side by the larger of bleed and slug, and of
//   the marks' band when any mark is on.
#pragma once

#include <string>
#include <vector>

#include "shim/host/HostTypes.h"
#include "shim/host/PMString.h"
#include "shim/hostsim/SimPDFPrefs.h"

class SimDocument;

// One page of a PDF the host writes: the document and the page number from 1.
struct SimPDFPage {
    SimDocument* Document;
    int32_t Number;
};

// Writes the pages as a PDF at the path (through the Windows layer); with
// inSpreads, facing pages share a sheet. Each page of the PDF declares its
// sheet, trim and bleed (SimPDFBoxes.h).
ErrCode SimWritePDF(const std::vector<SimPDFPage>& inPages, const SimPDFSettings& inSettings, bool inSpreads,
                    const std::string& inTitle, const PMString& inPath);
