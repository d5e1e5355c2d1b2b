// The built-in file kinds and their English texts, registered by
// GFileType::Initialize.
#include "platform/GFileType.h"

#include "io/GStringPoolSupport.h"

namespace {
namespace GFileTypeTableLocal {

// The descriptions of the kinds (7000-7029, 7228-7239) and the names of the
// stream content types (7200-7223, 7201 + GTypeEnums::Types).
const GStringPoolDataStruct cFileTypeTexts[] = {
    {7000, "PDF Files"},
    {7001, "Orlavex Preflight Profile"},
    {7002, "Orlavex Job Profile"},
    {7003, "Orlavex Action List"},
    {7004, "Orlavex Document Template"},
    {7005, "ICC Profile"},
    {7006, "Temporary File"},
    {7007, "Text Document"},
    {7008, "PostScript Document"},
    {7009, "QuarkXPress PDF Export Options"},
    {7010, "Adobe PDF Settings"},
    {7011, "QuarkXPress Print Styles"},
    {7012, "InDesign PDF Styles"},
    {7013, "InDesign Printer Styles"},
    {7014, "Orlavex Settings"},
    {7015, "PostScript Printer Definition"},
    {7016, "Executable Files"},
    {7017, "Orlavex Colour Library"},
    {7018, "Orlavex Report"},
    {7019, "Adobe Print Settings"},
    {7020, "Relvox Package"},
    {7022, "Orlavex Imposition Layout"},
    {7023, "XML File"},
    {7024, "QuarkXPress PDF Output Style"},
    {7025, "QuarkXPress PS Output Style"},
    {7026, "Orlavex Marks Set"},
    {7027, "Orlavex Fix-up List"},
    {7028, "Orlavex Check List"},
    {7029, "Orlavex Hot Folder Setup"},
    {7200, "Undefined"},
    {7201, "Not Implemented"},
    {7202, "Empty"},
    {7203, "Portable Document Format (PDF)"},
    {7204, "PostScript"},
    {7205, "Extended PostScript"},
    {7206, "JPG"},
    {7207, "GIF"},
    {7208, "TIFF"},
    {7209, "Bitmap"},
    {7210, "CMap"},
    {7211, "MMType1"},
    {7212, "WinType1"},
    {7213, "PS Type1"},
    {7214, "OpenType CFF"},
    {7215, "TrueType"},
    {7216, "OpenType CFF TrueType"},
    {7217, "TrueType Collection"},
    {7218, "Type1 Mac SFNT"},
    {7219, "TrueType Mac"},
    {7220, "Mac Resource Fork"},
    {7221, "ICC Profile"},
    {7222, "FontMetrics"},
    {7223, "XML"},
    {7228, "Orlavex Ink Set"},
    {7229, "Orlavex Colour Conversion"},
    {7230, "Orlavex Query"},
    {7231, "Comma Separated Values"},
    {7232, "Adobe Color Table"},
    {7233, "Adobe Photoshop Swatch"},
    {7234, "Adobe Swatch Exchange"},
    {7235, "Orlavex Step and Repeat Layout"},
    {7236, "Orlavex Separation Setup"},
    {7237, "Orlavex Trapping Setup"},
    {7238, "Orlavex Job Ticket"},
    {7239, "Orlavex Log File"},
};

struct BuiltInRow {
    const char* fExtension;
    const char* fCreator;  // four bytes
    const char* fType;     // four bytes
    int32_t fDescriptorID;
    int32_t fUserID;
};

// In registration order. User id 11 is free; the kinds of the product
// family's own formats (creator "ORLV") fill the other gaps.
const BuiltInRow cBuiltInRows[] = {
    {"pdf", "CARO", "PDF ", 7000, 1},
    {"oprf", "ORLV", "OPrf", 7001, 2},
    {"ojob", "ORLV", "OJob", 7002, 3},
    {"oact", "ORLV", "OAct", 7003, 4},
    {"otpl", "ORLV", "OTpl", 7004, 5},
    {"icc", "sync", "prof", 7005, 6},
    {"icm", "sync", "prof", 7005, 7},
    {"pf", "KCMM", "prof", 7005, 8},
    {"tmp", "????", "TEXT", 7006, 9},
    {"joboptions", "DSTL", "JOpt", 7010, 12},
    {"oset", "ORLV", "OSet", 7014, 13},
    {"txt", "????", "TEXT", 7007, 14},
    {"ps", "LMAN", "TEXT", 7008, 15},
    {"qpo", "LMAN", "XQPO", 7009, 16},
    {"qpj", "XPR3", "XQPJ", 7011, 17},
    {"pdfs", "LMAN", "TEXT", 7012, 18},
    {"prst", "LMAN", "TEXT", 7013, 19},
    {"ocol", "ORLV", "OCol", 7017, 20},
    {"ppd", "ALD5", "TEXT", 7015, 21},
    {"orpt", "ORLV", "ORpt", 7018, 22},
    {"exe", "????", "APPL", 7016, 10},
    {"printsettings", "????", "????", 7019, 23},
    {"rvx", "ORLV", "RVox", 7020, 24},
    {"oimp", "ORLV", "OImp", 7022, 25},
    {"xml", "????", "????", 7023, 26},
    {"xml", "XPR3", "XML ", 7024, 27},
    {"xml", "XPR3", "XML ", 7025, 28},
    {"omrk", "ORLV", "OMrk", 7026, 29},
    {"ofix", "ORLV", "OFix", 7027, 30},
    {"ochk", "ORLV", "OChk", 7028, 31},
    {"ohot", "ORLV", "OHot", 7029, 32},
    {"oink", "ORLV", "OInk", 7228, 33},
    {"ocnv", "ORLV", "OCnv", 7229, 34},
    {"oqry", "ORLV", "OQry", 7230, 35},
    {"csv", "????", "TEXT", 7231, 36},
    {"act", "8BIM", "8BCT", 7232, 37},
    {"aco", "8BIM", "8BCO", 7233, 38},
    {"ase", "ART5", "ASE ", 7234, 39},
    {"ostp", "ORLV", "OStp", 7235, 40},
    {"osep", "ORLV", "OSep", 7236, 41},
    {"otrp", "ORLV", "OTrp", 7237, 42},
    {"ojtk", "ORLV", "OJtk", 7238, 43},
    {"ojtx", "ORLV", "OJtx", 7238, 44},
    {"olog", "ORLV", "OLog", 7239, 45},
};

GBuffer Code(const char* inCode)
{
    GBuffer code;
    code.SetFromStatic(inCode, 4);
    return code;
}

}  // namespace GFileTypeTableLocal
}  // namespace

void GFileType::Initialize()
{
    RegisterTexts();
    RegisterBuiltInTypes();
}

void GFileType::RegisterTexts()
{
    namespace L = GFileTypeTableLocal;
    const int32_t count = static_cast<int32_t>(sizeof(L::cFileTypeTexts) / sizeof(L::cFileTypeTexts[0]));
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", L::cFileTypeTexts, count, false);
}

void GFileType::RegisterBuiltInTypes()
{
    namespace L = GFileTypeTableLocal;
    for (const L::BuiltInRow& row : L::cBuiltInRows)
        AddFileType(row.fDescriptorID, GString(row.fExtension), L::Code(row.fCreator), L::Code(row.fType),
                    row.fUserID);
}
