// The library's English string table, registered under "enUS" at start-up.
#include "io/GStringPoolSupport.h"
#include "ui/GQUILayer.h"

namespace {

// An entry with -1 has no id of its own and belongs to the run begun by the numbered entry above
// it, so its place matters: a text added in the middle moves those after it. The three -1 entries
// after 11010010, for example, sit in the room left before 11010015. A %1 marks the place of a
// text filled in later and has to survive any rewording. Adjacent literals without a comma between
// them form one text.
const GStringPoolDataStruct cEnglishStrings[] = {
    {1, "Framework DEBUG Alert\n\n%1\n\n"},
    {11, "OK"}, {-1, "Cancel"}, {-1, "Caution"}, {-1, "Warning"}, {-1, "Yes"}, {-1, "No"},
    {-1, "Apply"}, {-1, "of"}, {-1, "%"}, {-1, "Browse..."}, {-1, "Yes to All"},
    {1100, "Don't show this message again"},
    {2021, "All Files"}, {-1, "Supported Files"},
    {2100, "Actions"},
    {2421, "Select \"%1\""}, {-1, "untitled folder"}, {-1, "Accept all types"},
    {2430, "Select Fork From %1"}, {-1, "No usable data forks were found for the selected file"},
    {2440, "Password"}, {-1, "Confirm Password"}, {-1, "Wrong confirm"}, {-1, "Passwords do not match"},
    {11010000, "Cyan"}, {-1, "Magenta"}, {-1, "Yellow"}, {-1, "Black"}, {-1, "Red"}, {-1, "Green"}, {-1, "Blue"},
    {11010010, "C:"}, {-1, "M:"}, {-1, "Y:"}, {-1, "K:"},
    {11010015, "Gray"}, {-1, "RGB"}, {-1, "CMYK"}, {-1, "G:"}, {-1, "R:"}, {-1, "B:"}, {-1, "Hue"},
    {-1, "deg"}, {-1, "Saturation"}, {-1, "Brightness"}, {-1, "L"}, {-1, "a"}, {-1, "b"},
    {11010030, "Current page"}, {-1, "User selection"}, {-1, "Pages"}, {-1, "Complete document"},
    {-1, "pages from current page"}, {-1, "(eg: 1-10,15,20-)"}, {-1, "Odd pages only"},
    {-1, "Even pages only"}, {-1, "All pages"},
    {-1, "Add pages or intervals (e.g. 1-10,15,20-).\n"
         "Add R to count from the back (e.g. R3-R1 for the last 3 pages)."},
    {11010040, "Page Box:"}, {-1, "Media Box"}, {-1, "Crop Box"}, {-1, "Trim Box"}, {-1, "Bleed Box"},
    {-1, "Art Box"},
    {11010050, "Show Help"}, {-1, "Hide Help"},
    {11010070, "Anchor Point"}, {-1, "W:"}, {-1, "H:"},
    {11010103, "Select Variable:"}, {-1, "Settings:"}, {-1, "Lower Left"}, {-1, "Size"}, {-1, "Upper Right"},
    {-1, "X:"}, {-1, "Y:"},
    {11010114, "Total digits:"}, {-1, "Increment/Decrement page numbers with"}, {-1, "Use Variable"},
    {-1, "Insert"},
    {11010119, "Present value:"},
    {11010140, "Add ->"}, {-1, "<- Remove"}, {-1, "<- Swap ->"}, {-1, "Move Up"}, {-1, "Move Down"},
    {11010150, "The main window could not be enabled again: there is not enough memory. It is tried again each "
               "time a dialog closes."},
    {-1, "The main window could not be disabled while the dialog is open: there is not enough memory. It is tried "
         "again each time a dialog opens."},
};

// Total size over the size of one entry gives the count, so adding or dropping an entry without
// changing this number stops the build. A changed order passes unnoticed.
static_assert(sizeof(cEnglishStrings) / sizeof(cEnglishStrings[0]) == 89, "the library has 89 English texts");

}  // namespace

void GQUILayer::RegisterStrings()
{
    // The table has static storage, so pointers to it stay valid for the whole run. Its texts are
    // plain ASCII; another character would have to be written as its byte in the encoding named
    // here.
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", cEnglishStrings,
                                          int32_t(sizeof(cEnglishStrings) / sizeof(cEnglishStrings[0])), false);
}
