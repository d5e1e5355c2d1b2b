// The export action of the host's front document (GIDDQPSaveAsAction) and of
// its active book (GIDDQPExportBookAction): the PDF export and the package
// through the host's commands, with the request's job options and page
// adjustments loaded into the host's PDF export preferences. A failure sets
// the error text "Plug-in Error: " + the error's text + its detail.
#pragma once

#include <cstdint>

#include "plugin/GDKTSaveAsAction.h"
#include "shim/host/HostInterfaces.h"

class GIDDQPSaveAsAction : public GDKTSaveAsAction {
protected:
    bool ExportPDF(GDKTSaveAsProperties& ioRequest, const GPathName& inOutputFolder) override;
    bool Package(const GPathName& inOutputFolder) override;
    // Sets the error text of the error id and detail; false.
    bool Fail(int32_t inErrorID, const GString& inDetail = GString());
};

// Loads the job options and the page adjustments of the request into the
// preferences, in the host's order; false with the error id.
bool ApplyPDFExportSettings(const GDKTSaveAsProperties& inRequest, IPDFExportPrefs* inPrefs, int32_t& outErrorID);
// The count of the document's missing fonts; above 0, outErrorID is
// 30060011 (one) or 30060012 (more) and outText lists them: "\n" then
// "    <n>. <font>\n" for each.
int32_t CheckDocumentFonts(IDocument* inDocument, int32_t& outErrorID, GString& outText);
// "\n" then "    <n>. <text>\n" for each text of the list.
void FormatNumberedList(const GTable<PMString>& inTexts, GString& outText);
