/*
 * Checks the plug-in's calls on the export preferences against a fixed order and keeps the values
 * that pass. The setters go through Step, which logs the call, notes it in fOps and fDone and
 * judges its place by rank; TurnOn, Length and SetBleed add checks on the value before fSettings
 * changes. The progress in fLoaded, fLastRank and fDone lasts from call to call, so a second round
 * of setters on the same object is reported as repeats. CheckComplete reports what is still
 * missing when the command is processed.
 */
#include "shim/hostsim/SimPDFPrefs.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "shim/hostsim/SimExport.h"
#include "shim/hostsim/SimHost.h"

namespace {

// The operations in the order the host takes them.
const int32_t cOrder[] = {157, 141, 91, 93, 97, 95, 143, 5, 30, 29, 31, 32, 33, 34, 88};
const int32_t cBleedOps[] = {91, 93, 97, 95};
const double cLargest = 432;  // six inches: the host's largest bleed and offset

// The rank is the index in cOrder: 157 has 0, 95 has 5, 88 has 14. An operation not listed there
// would get 15, past the end, so a new one must be added to cOrder before Step is called with it,
// because Step indexes the table with fLastRank.
int RankOf(int32_t inOp)
{
    const auto at = std::find(std::begin(cOrder), std::end(cOrder), inOp);
    return static_cast<int>(at - std::begin(cOrder));
}

std::string Op(int32_t inOp)
{
    return "operation " + std::to_string(inOp);
}

// A path ending in ".joboptions", the extension in any case of its ASCII
// letters, whatever the user's locale (under a Turkish one "I" has no ASCII
// small letter).
bool HasJobOptionsExtension(const PMString& inPath)
{
    std::string path = inPath.GetUTF8String();
    std::transform(path.begin(), path.end(), path.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    const std::string extension = ".joboptions";
    // Strictly longer, so the subtraction cannot wrap and the 11 characters of the extension alone
    // are no file name.
    return path.size() > extension.size() && path.compare(path.size() - extension.size(), extension.size(), extension) == 0;
}

// A job-options file as the packages carry it: a ".joboptions" file whose
// text is one dictionary "<< ... >>".
bool IsJobOptionsFile(const PMString& inPath)
{
    if (!HasJobOptionsExtension(inPath))
        return false;
    QByteArray text;
    if (!SimReadFile(inPath, text))
        return false;
    text = text.trimmed();
    return text.startsWith("<<") && text.endsWith(">>");
}

}  // namespace

bool SimPDFExportPrefs::Step(int32_t inOp, const char* inName, const std::string& inValue)
{
    Log(inOp, inName, inValue);
    fOps.push_back(inValue.empty() ? std::to_string(inOp) : std::to_string(inOp) + "=" + inValue);
    bool accepted = true;
    if (inOp != 157 && !fLoaded) {
        Breach("PDFExportPrefs: " + Op(inOp) + " before the job options were loaded");
        accepted = false;
    }
    // The operation counts as done even when it is refused, so trying it again is a breach too.
    if (!fDone.insert(inOp).second) {
        Breach("PDFExportPrefs: " + Op(inOp) + " set twice");
        accepted = false;
    }
    const int rank = RankOf(inOp);
    // A repeat has an equal rank and is caught above, not here. After 30 (rank 8), operation 5
    // (rank 7) is refused.
    if (rank < fLastRank) {
        Breach("PDFExportPrefs: " + Op(inOp) + " after " + Op(cOrder[fLastRank]));
        accepted = false;
    }
    // Past the bleed: the bleed values asked for must all be there.
    if (rank > RankOf(95) && fLastRank <= RankOf(95) && fDone.count(141) && !fSettings.UseDocumentBleed)
        for (int32_t bleed : cBleedOps)
            if (!fDone.count(bleed))
                Breach("PDFExportPrefs: " + Op(inOp) + " before the bleed value of " + Op(bleed));
    // Changed only after the bleed check, which needs the old rank to run just once, on the first
    // operation past rank 5. Keeping the larger rank means a late operation does not set the order
    // back: after 30 and a late 5, 29 (rank 9) is still in order.
    fLastRank = std::max(fLastRank, rank);
    return accepted;
}

// Turning an option off is a breach and leaves the setting as it was; the call still takes its
// place in the order.
void SimPDFExportPrefs::TurnOn(int32_t inOp, const char* inName, bool16 inOn, bool SimPDFSettings::*inSetting)
{
    const bool accepted = Step(inOp, inName, std::to_string(inOn));
    if (!inOn)
        Breach("PDFExportPrefs: " + Op(inOp) + " turned off what the job options set");
    else if (accepted)
        fSettings.*inSetting = true;
}

bool SimPDFExportPrefs::Length(int32_t inOp, const char* inName, const double* inValue)
{
    // Step comes before the checks of the value, so a null or out-of-range value is logged as well
    // and uses up the operation's one turn.
    const bool accepted = Step(inOp, inName, inValue ? HostCallLog::Number(*inValue) : std::string("null"));
    if (!inValue) {
        Breach("PDFExportPrefs: " + Op(inOp) + " with a null pointer");
        return false;
    }
    // The finite test is needed for NaN, which would pass both comparisons.
    if (!std::isfinite(*inValue) || *inValue < 0 || *inValue > cLargest) {
        Breach("PDFExportPrefs: " + Op(inOp) + " with " + HostCallLog::Number(*inValue) + ", not 0 to 432 points");
        return false;
    }
    return accepted;
}

bool SimPDFExportPrefs::SetBleed(int32_t inOp, const char* inName, const double* inValue, int inSide)
{
    // UseDocumentBleed is false from the start, so the flag alone cannot show that the plug-in
    // turned it off: operation 141 must have been called too.
    const bool ownBleed = fDone.count(141) && !fSettings.UseDocumentBleed;
    if (!Length(inOp, inName, inValue))
        return false;
    if (!ownBleed) {
        Breach("PDFExportPrefs: " + Op(inOp) + " without the document's bleed turned off (operation 141 := false)");
        return false;
    }
    fSettings.Bleed[inSide] = *inValue;
    return true;
}

void SimPDFExportPrefs::SetPrintSpreads(bool16 inOn)
{
    TurnOn(5, "SetPrintSpreads", inOn, &SimPDFSettings::Spreads);
}

void SimPDFExportPrefs::SetBleedMarks(bool16 inOn)
{
    TurnOn(29, "SetBleedMarks", inOn, &SimPDFSettings::BleedMarks);
}

void SimPDFExportPrefs::SetCropMarks(bool16 inOn)
{
    TurnOn(30, "SetCropMarks", inOn, &SimPDFSettings::CropMarks);
}

void SimPDFExportPrefs::SetRegistrationMarks(bool16 inOn)
{
    TurnOn(31, "SetRegistrationMarks", inOn, &SimPDFSettings::RegistrationMarks);
}

void SimPDFExportPrefs::SetColorBars(bool16 inOn)
{
    TurnOn(32, "SetColorBars", inOn, &SimPDFSettings::ColorBars);
}

void SimPDFExportPrefs::SetPageInformation(bool16 inOn)
{
    TurnOn(33, "SetPageInformation", inOn, &SimPDFSettings::PageInformation);
}

void SimPDFExportPrefs::SetMarkOffset(double inOffset)
{
    if (!Length(34, "SetMarkOffset", &inOffset))
        return;
    // Length lets 0 through, since a bleed may be 0.
    if (!(inOffset > 0)) {
        Breach("PDFExportPrefs: operation 34 with an offset of 0");
        return;
    }
    fSettings.MarkOffset = inOffset;
}

int32_t SimPDFExportPrefs::GetSpreads() const
{
    Log(42, "GetSpreads");
    return fSettings.Spreads ? 1 : 0;
}

void SimPDFExportPrefs::SetMarkWeight(const double* inWeight)
{
    if (!Length(88, "SetMarkWeight", inWeight))
        return;
    // Exact comparison works here because the three weights are powers of two, which a double
    // holds exactly.
    if (*inWeight != 0.125 && *inWeight != 0.25 && *inWeight != 0.5) {
        Breach("PDFExportPrefs: operation 88 with the weight " + HostCallLog::Number(*inWeight) +
               ", not 0.125, 0.25 or 0.5");
        return;
    }
    fSettings.MarkWeight = *inWeight;
}

void SimPDFExportPrefs::SetBleedTop(const double* inValue)
{
    SetBleed(91, "SetBleedTop", inValue, 0);
}

void SimPDFExportPrefs::SetBleedInside(const double* inValue)
{
    SetBleed(93, "SetBleedInside", inValue, 1);
}

void SimPDFExportPrefs::SetBleedBottom(const double* inValue)
{
    SetBleed(95, "SetBleedBottom", inValue, 2);
}

// The side index follows SimPDFSettings::Bleed, not the call order: outside has index 3 but comes
// before bottom, index 2.
void SimPDFExportPrefs::SetBleedOutside(const double* inValue)
{
    SetBleed(97, "SetBleedOutside", inValue, 3);
}

// Does not use TurnOn, because 0 is a valid value here: it admits the four bleed values and makes
// them required.
void SimPDFExportPrefs::SetUseDocumentBleed(bool16 inOn)
{
    if (Step(141, "SetUseDocumentBleed", std::to_string(inOn)))
        fSettings.UseDocumentBleed = inOn != 0;
}

void SimPDFExportPrefs::SetIncludeSlug(bool16 inOn)
{
    TurnOn(143, "SetIncludeSlug", inOn, &SimPDFSettings::Slug);
}

ErrCode SimPDFExportPrefs::LoadJobOptions(const IDFile& inFile)
{
    Step(157, "LoadJobOptions", std::string());
    if (!IsJobOptionsFile(inFile.GetPath())) {
        // Job options the plug-in took out into the temporary folder may
        // have been removed by another program since: the host cannot read
        // them and fails as it does for any file it cannot read. Anywhere
        // else, and for a file of another kind, the plug-in named what it
        // never made.
        if (!(HasJobOptionsExtension(inFile.GetPath()) && SimIsGoneFromTemporaryFolder(inFile.GetPath())))
            Breach("LoadJobOptions: " + HostCallLog::Text(inFile.GetPath()) + " is no readable job-options file");
        return kFailure;
    }
    if (fHost.AreJobOptionsRejected())
        return kFailure;
    // Reached only when the file was accepted; after a failed first load Step refuses the setters
    // that follow.
    fLoaded = true;
    return kSuccess;
}

void SimPDFExportPrefs::CheckComplete(const std::string& inCommand) const
{
    if (!fLoaded)
        Breach(inCommand + ": processed without job options loaded");
    // Step looks for missing bleed values only when a later operation follows them, so they are
    // checked again here. A value that was given but refused is in fDone and is not reported as
    // missing.
    if (fDone.count(141) && !fSettings.UseDocumentBleed)
        for (int32_t bleed : cBleedOps)
            if (!fDone.count(bleed))
                Breach(inCommand + ": processed without the bleed value of " + Op(bleed));
    if (!fDone.count(88))
        Breach(inCommand + ": processed without the mark weight (operation 88)");
}

// Takes the progress along with the values, so order and completeness checks on this object go on
// from where the other one stood.
void SimPDFExportPrefs::CopySettingsFrom(const SimPDFExportPrefs& inOther)
{
    fOps = inOther.fOps;
    fSettings = inOther.fSettings;
    fLoaded = inOther.fLoaded;
    fLastRank = inOther.fLastRank;
    fDone = inOther.fDone;
}
