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
    // Packages the target (a document or a book) through the package object
    // into the folder "<base name> Folder" in the output folder (a numbered
    // sub-folder when it exists), with the package options in the host's
    // order, and stores the package path: 0, or 30060016 when the run fails.
    int32_t RunPackage(IPackageData* inPackage, IPMUnknown* inTarget, const GString& inBaseName,
                       const GPathName& inOutputFolder);
};

// A host name (a document's, a book's, a file's) as a path, for its leaf
// with or without the extension.
GPathName HostNameToPath(const PMString& inName);
// A document's or book's name, without its extension, as the one safe file
// name the output is named after (GetSafeFileName): whatever the name holds
// (folders, "..", a drive, a device name), the output stays inside its
// folder.
GString HostNameToOutputName(const PMString& inName);

// Loads the job options and the page adjustments of the request into the
// preferences, in the host's order; false with the error id.
bool ApplyPDFExportSettings(const GDKTSaveAsProperties& inRequest, IPDFExportPrefs* inPrefs, int32_t& outErrorID);
// The count of the document's missing fonts; above 0, outErrorID is
// 30060011 (one) or 30060012 (more) and outText lists them: "\n" then
// "    <n>. <font>\n" for each.
int32_t CheckDocumentFonts(IDocument* inDocument, int32_t& outErrorID, GString& outText);
// "\n" then "    <n>. <text>\n" for each text of the list.
void FormatNumberedList(const GTable<PMString>& inTexts, GString& outText);
