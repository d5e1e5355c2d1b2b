#include "plugin/GDKTExportStrings.h"

#include "io/GLngString.h"
#include "io/GStringPoolSupport.h"

namespace {

// The plug-in's English texts of the export. "Pages" is the user-interface
// library's text, which the export also shows as its error when there is no
// page to export, and so are the texts the library's windows tell when the
// host's window stays disabled after a dialog or enabled while one is open:
// they are registered here too, with the library's texts, so the plug-in's
// tables hold every text it shows.
const GStringPoolDataStruct cPluginStrings[] = {
    {30060000, "Can't acquire plug-in"},
    {-1, "No current document"},
    {-1, "Export as Kalvered PDF error"},
    {-1, "Unable to automatically launch Relvox. Launch the Relvox manually and try again."},
    {-1, "Unable to retrieve PDF setting: %1"},
    {-1, "Plug-in Error: %1"},
    {-1, "PDF Export command not found"},
    {-1, "Unable to execute PDF Export command"},
    {-1, "Unable to retrieve PDF Export preferences"},
    {-1, "Unable to read job options. Reselect the job options setting under the Printer tab and recreate the "
         "Relvox again."},
    {-1, "Unable to retrieve system file data"},
    {-1, "Font is Missing! Correct the following font and try again:"},
    {-1, "Fonts are Missing! Correct the following fonts and try again:"},
    {-1, "Can't retrieve all fonts used in the document."},
    {-1, "Export to Relvox error"},
    {-1, "Create Package command not found"},
    {-1, "Unable to execute Create Package command"},
    {-1, "Create Package Report command not found"},
    {-1, "Unable to execute Create Package Report command"},
    {-1, "Unable to save current document. Save the document and try again."},
    {-1, "Invalid document."},
    {-1, "Unable to open document."},
    {-1, "Book is either empty or invalid."},
    {-1, "No current book."},
    {-1, "An unexpected error occurred. Try again; if it happens again, restart the application."},
    {30060110, "The PDF reached the Relvox; its package did not."},
    {-1, "The PDF reached the Relvox; whether its package did is not known."},
    {GDKTExportStrings::cNoPages, "Pages"},
    {GDKTExportStrings::cHostWindowStaysDisabled,
     "The main window could not be enabled again: there is not enough memory. It is tried again each time a dialog "
     "closes."},
    {GDKTExportStrings::cHostWindowStaysEnabled,
     "The main window could not be disabled while the dialog is open: there is not enough memory. It is tried again "
     "each time a dialog opens."},
};
static_assert(sizeof(cPluginStrings) / sizeof(cPluginStrings[0]) == 30, "the export has 30 English texts");

}  // namespace

namespace GDKTExportStrings {

void RegisterEnglishTexts()
{
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", cPluginStrings,
                                          int32_t(sizeof(cPluginStrings) / sizeof(cPluginStrings[0])), false);
}

GString GetText(int32_t inID)
{
    RegisterEnglishTexts();
    return GLngString(inID).GetReadableString();
}

GString SubstituteName(int32_t inID, const GString& inParameter)
{
    RegisterEnglishTexts();
    GLngString message(inID);
    message.AddString(inParameter);
    return message.GetReadableString();
}

void FormatPluginError(int32_t inErrorID, const GString& inDetail, GString& outText)
{
    RegisterEnglishTexts();
    GLngString message(cPluginErrorFrame);
    message.AddLngString(GLngString(inErrorID));
    outText = message.GetReadableString();
    outText += inDetail;
}

}  // namespace GDKTExportStrings
