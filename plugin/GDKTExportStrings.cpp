#include "plugin/GDKTExportStrings.h"

namespace {

struct ExportString {
    int32_t fID;
    const char* fText;
};

const ExportString cStrings[] = {
    {30060001, "No current document"},
    {30060003, "Unable to automatically launch Relvox. Launch the Relvox manually and try again."},
    {30060004, "Unable to retrieve PDF setting: %1"},
    {30060005, "Plug-in Error: %1"},
    {30060006, "PDF Export command not found"},
    {30060007, "Unable to execute PDF Export command"},
    {30060008, "Unable to retrieve PDF Export preferences"},
    {30060009, "Unable to read job options. Reselect the job options setting under the Printer tab and recreate the "
               "Relvox again."},
    {30060010, "Unable to retrieve system file data"},
    {30060011, "Font is Missing! Correct the following font and try again:"},
    {30060012, "Fonts are Missing! Correct the following fonts and try again:"},
    {30060013, "Can't retrieve all fonts used in the document."},
    {30060014, "Export to Relvox error"},
    {30060015, "Create Package command not found"},
    {30060016, "Unable to execute Create Package command"},
    {30060017, "Create Package Report command not found"},
    {30060018, "Unable to execute Create Package Report command"},
    {30060019, "Unable to save current document. Save the document and try again."},
    {30060020, "Invalid document."},
    {30060021, "Unable to open document."},
    {30060022, "Book is either empty or invalid."},
    {30060023, "No current book."},
    {11010032, "Pages"},
};

}  // namespace

namespace GDKTExportStrings {

GString GetText(int32_t inID)
{
    for (const ExportString& entry : cStrings)
        if (entry.fID == inID)
            return GString(entry.fText);
    return GString();
}

GString SubstituteName(int32_t inID, const GString& inParameter)
{
    GString text = GetText(inID);
    text.SubstituteParams(inParameter);
    return text;
}

void FormatPluginError(int32_t inErrorID, const GString& inDetail, GString& outText)
{
    outText = SubstituteName(cPluginErrorFrame, GetText(inErrorID));
    outText += inDetail;
}

}  // namespace GDKTExportStrings
