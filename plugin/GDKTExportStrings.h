// The plug-in's message texts, by their string ids, from the string pools in
// the user's language: a string file's text where the language has one, else
// the English default. The plug-in's English texts (30060000-30060024,
// 30060110 and 30060111) are registered here, as defaults that a string file
// of the language keeps precedence over: when the inner layer starts and
// again before each look-up, so they are in place wherever the export runs;
// "Pages" (11010032) and the texts told when the host's window stays
// disabled after a dialog or enabled while one is open (11010150, 11010151)
// are the user-interface library's, registered here too with the library's
// texts. A message whose texts are not all in the user's language is shown
// whole in English. The plug-in's English string file
// lists every text of the plug-in's tables.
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
    cPackageNotSent = 30060110,
    cPackageFateUnknown = 30060111,
    cNoPages = 11010032,
    cHostWindowStaysDisabled = 11010150,
    cHostWindowStaysEnabled = 11010151
};

// Registers the plug-in's English texts (ids that have a text keep it).
void RegisterEnglishTexts();
// The text of a string id; empty for an id without text.
GString GetText(int32_t inID);
// The text of the id with %1 replaced by the parameter.
GString SubstituteName(int32_t inID, const GString& inParameter);
// "Plug-in Error: " + the text of the error id, followed by the detail.
void FormatPluginError(int32_t inErrorID, const GString& inDetail, GString& outText);

}  // namespace GDKTExportStrings
