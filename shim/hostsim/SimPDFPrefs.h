// The PDF export preferences of an export command, as strict as the host:
// the job options are loaded first (a readable job-options file: a
// dictionary "<< ... >>" in a ".joboptions" file, as Relvox packages carry
// them), then the page adjustments come in the host's order (the use of the
// document's bleed, the four bleed values top, inside, outside, bottom; the
// slug, spreads, crop, bleed and registration marks, colour bars, page
// information, the mark offset) each at most once, and the mark weight last.
// A page adjustment only turns an option on; a bleed value needs the use of
// the document's bleed turned off first; values are pointers that must not
// be null and numbers the host accepts (weights 0.125, 0.25 or 0.5 points,
// bleeds and offsets from 0 to 432 points, an offset above 0). Anything else
// is a breach in the host's log, except job options gone from the user's
// temporary folder, where other programs remove files while the host runs:
// loading them fails as the host fails for a file it cannot read. What was
// set is kept (SimPDFSettings) for the PDF the command writes.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "shim/host/HostIDs.h"
#include "shim/hostsim/SimObject.h"

// What the PDF shows, as the preferences set it.
struct SimPDFSettings {
    bool UseDocumentBleed = false;
    double Bleed[4] = {0, 0, 0, 0};  // top, inside, bottom, outside, in points
    bool Slug = false;
    bool Spreads = false;
    bool CropMarks = false;
    bool BleedMarks = false;
    bool RegistrationMarks = false;
    bool ColorBars = false;
    bool PageInformation = false;
    double MarkOffset = 0;
    double MarkWeight = 0.25;
    bool AnyMark() const { return CropMarks || BleedMarks || RegistrationMarks || ColorBars || PageInformation; }
};

class SimPDFExportPrefs : public SimObject<IPDFExportPrefs> {
public:
    explicit SimPDFExportPrefs(SimHost& inHost) : SimObject(inHost, "PDFExportPrefs", IID_IPDFEXPORTPREFS) {}
    void SetPrintSpreads(bool16 inOn) override;
    void SetBleedMarks(bool16 inOn) override;
    void SetCropMarks(bool16 inOn) override;
    void SetRegistrationMarks(bool16 inOn) override;
    void SetColorBars(bool16 inOn) override;
    void SetPageInformation(bool16 inOn) override;
    void SetMarkOffset(double inOffset) override;
    int32_t GetSpreads() const override;
    void SetMarkWeight(const double* inWeight) override;
    void SetBleedTop(const double* inValue) override;
    void SetBleedInside(const double* inValue) override;
    void SetBleedBottom(const double* inValue) override;
    void SetBleedOutside(const double* inValue) override;
    void SetUseDocumentBleed(bool16 inOn) override;
    void SetIncludeSlug(bool16 inOn) override;
    ErrCode LoadJobOptions(const IDFile& inFile) override;

    // Breaches when the preferences are not ready for the command that
    // processes them: no job options loaded, bleed values missing, no mark
    // weight.
    void CheckComplete(const std::string& inCommand) const;
    // The values of another preferences object (what processing a
    // preferences command makes the host's).
    void CopySettingsFrom(const SimPDFExportPrefs& inOther);

    std::vector<std::string> fOps;  // "157", "141=0", "91=9", ... in call order
    SimPDFSettings fSettings;

private:
    // Logs and records the operation with its value text and checks its
    // place in the order; false when the host refuses it.
    bool Step(int32_t inOp, const char* inName, const std::string& inValue);
    // An option the page adjustments turn on: the setting becomes true.
    void TurnOn(int32_t inOp, const char* inName, bool16 inOn, bool SimPDFSettings::*inSetting);
    // A value given by pointer: not null, within 0 and 432 points.
    bool Length(int32_t inOp, const char* inName, const double* inValue);
    bool SetBleed(int32_t inOp, const char* inName, const double* inValue, int inSide);

    bool fLoaded = false;
    int fLastRank = -1;
    std::set<int32_t> fDone;
};
