// What the simulated user picks in the plug-in's export dialog, and the
// dialog steps that pick it (for SimUser::WhenDialog): the PDF setting chosen
// from the list with the keyboard, "Range:" clicked and the pages typed when
// pages are given, the package box clicked to the wanted state when it is
// shown, the page adjustments asked for made in the "Options" pane, a
// picture of the dialog as shown, then OK (or Cancel) clicked.
// What the dialog showed before the choice lands in a SimExportDialogSeen.
#pragma once

#include <string>
#include <vector>

#include "shim/hostsim/SimUser.h"

struct SimExportChoice {
    std::string PDFSetting;  // the list's text; empty: the selection stays
    std::string Pages;       // typed after clicking "Range:"; empty: "All" stays
    int Package = -1;        // the package box: -1 as it is, 0 unchecked, 1 checked
    std::string Picture;     // a PNG of the dialog before OK; empty: none
    bool Cancel = false;
    // Page adjustments in the dialog's "Options" pane, which is opened first
    // when any is asked for (or when asked to show it as it is).
    bool ShowOptions = false;
    std::string Bleed;               // "Bleed:" checked and this amount typed; empty: as it is
    std::vector<std::string> Boxes;  // the boxes checked, by object name: marks ("mCrop", "mBleedMarks",
                                     // "mRegistration", "mColorBars", "mPageInfo"), "mSlugArea",
                                     // "mPrintSpreads"
    std::string Weight;              // the weight item chosen ("0.50 pt"); empty: as it is
    std::string Offset;              // typed into the mark offset; empty: as it is
};

struct SimExportDialogSeen {
    std::string Title;
    std::vector<std::string> PDFSettings;  // the list's texts, in order
    std::string Message;                    // the message line under the fields
    bool AllPagesEnabled = false;
    bool RangeEnabled = false;
    bool RangeTextEnabled = false;
    bool PackageShown = false;
    bool OKEnabled = false;
    std::string RangeTyped;                 // the range text after typing
    bool PressedOK = false;                 // OK was clicked (not Cancel)
    std::vector<std::string> Failures;      // steps that could not be done
};

SimUser::Steps MakeExportSteps(const SimExportChoice& inChoice, SimExportDialogSeen& outSeen);
