// The export's message texts, by their string ids. Until the plug-in's string
// table is loaded through its user-interface module, these are the English
// texts of the table.
#pragma once

#include <cstdint>

#include "core/GString.h"

namespace GDKTExportStrings {

enum {
    cNoCurrentDocument = 30060001,
    cLaunchFailed = 30060003,
    cNoPDFSettings = 30060004,
    cPluginErrorFrame = 30060005,
    cExportCommandNotFound = 30060006,
    cExportCommandFailed = 30060007,
    cNoExportPrefs = 30060008,
    cJobOptionsUnreadable = 30060009,
    cNoSystemFileData = 30060010,
    cFontMissing = 30060011,
    cFontsMissing = 30060012,
    cFontsUnknown = 30060013,
    cExportErrorTitle = 30060014,
    cPackageCommandNotFound = 30060015,
    cPackageCommandFailed = 30060016,
    cPackageReportNotFound = 30060017,
    cPackageReportFailed = 30060018,
    cSaveFailed = 30060019,
    cInvalidDocument = 30060020,
    cOpenFailed = 30060021,
    cInvalidBook = 30060022,
    cNoCurrentBook = 30060023,
    cNoPages = 11010032
};

// The text of a string id; empty for an unknown id.
GString GetText(int32_t inID);
// The text of the id with %1 replaced by the parameter.
GString SubstituteName(int32_t inID, const GString& inParameter);
// "Plug-in Error: " + the text of the error id, followed by the detail.
void FormatPluginError(int32_t inErrorID, const GString& inDetail, GString& outText);

}  // namespace GDKTExportStrings
