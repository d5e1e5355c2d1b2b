#include "core/GUnitSupport.h"

#include <climits>
#include <cstring>

#include "core/GASCIIEncoding.h"
#include "core/GBasicSignals.h"
#include "core/GBuffer.h"
#include "core/GOrlavexGeneralPrefs.h"
#include "io/GPreferences.h"
#include "io/GStringPoolSupport.h"

namespace {
namespace GUnitSupportLocal {

struct UnitRow {
    const char* fSymbol;  // ASCII
    double fFactor;       // points per one unit
};

// Indexed by the unit code. The factors of cm and mm are the doubles nearest
// to 72/2.54 and 72/25.4.
const UnitRow cUnits[GUnitSupport::cUnitCount] = {
    {"pt", 1.0},
    {"p", 12.0},
    {"in", 72.0},
    {"cm", 72.0 / 2.54},
    {"mm", 72.0 / 25.4},
};

// The English unit names, in code order from id 1300 (-1: the previous id
// plus one).
const GStringPoolDataStruct cUnitNames[GUnitSupport::cUnitCount] = {
    {GUnitSupport::cFirstUnitNameID, "Points"},
    {-1, "Picas"},
    {-1, "Inches"},
    {-1, "Centimeters"},
    {-1, "Millimeters"},
};

// The legacy key of the default unit: its code as a decimal number.
const char* const cLegacyUnitKey = "2";

// Units larger than this many points get one fraction digit more.
const double cExtraDigitFactor = 3.0;

// The row of the code; codes outside the table read the points row.
const UnitRow& RowFor(GUnitSupport::Unit inUnit)
{
    const int32_t code = static_cast<int32_t>(inUnit);
    return cUnits[(code >= 0 && code < GUnitSupport::cUnitCount) ? code : 0];
}

GString ASCIIText(const char* inText)
{
    return GString(inText);
}

// The number of fraction digits for a unit of the given factor.
int32_t DigitsFor(double inFactor, int32_t inPrecision)
{
    if (inFactor > cExtraDigitFactor && inPrecision < INT_MAX)
        return inPrecision + 1;
    return inPrecision;
}

// One length in points as a number in the unit of the factor.
GString NumberIn(double inPoints, double inFactor, int32_t inPrecision)
{
    GString text;
    text.Set(inPoints / inFactor, DigitsFor(inFactor, inPrecision));
    return text;
}

// ") symbol" closing the bracketed forms.
void AppendClosingSymbol(GString& ioText, GUnitSupport::Unit inUnit)
{
    ioText += ASCIIText(") ");
    ioText += ASCIIText(RowFor(inUnit).fSymbol);
}

}  // namespace GUnitSupportLocal
}  // namespace

void GUnitSupport::Initialize()
{
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", GUnitSupportLocal::cUnitNames,
                                          cUnitCount, false);
}

void GUnitSupport::SetDefaultUnitCode(Unit inUnit)
{
    GPreferences::Set(GPreferences::cUserDomain, GOrlavexGeneralPrefs::cGroupIDGeneralPrefs,
                      GOrlavexGeneralPrefs::cPrefIDUnit, GetSymbolForUnitCode(inUnit));
    GBasicSignals::SendPreferencesChanged();
}

GUnitSupport::Unit GUnitSupport::GetDefaultUnitCode()
{
    const GBuffer& group = GOrlavexGeneralPrefs::cGroupIDGeneralPrefs;
    if (GPreferences::Has(group, GOrlavexGeneralPrefs::cPrefIDUnit))
        return GetUnitCodeForSymbol(GPreferences::Get(group, GOrlavexGeneralPrefs::cPrefIDUnit));
    // Older settings kept the code itself under "2"; a number that is no unit
    // code gives points, as an unknown symbol does.
    GBuffer legacyKey;
    legacyKey.SetFromStatic(GUnitSupportLocal::cLegacyUnitKey);
    const int32_t code = GPreferences::Get(group, legacyKey).GetInt32();
    if (code < 0 || code >= cUnitCount)
        return cPoints;
    return static_cast<Unit>(code);
}

GString GUnitSupport::GetDefaultUnitSymbol()
{
    return GetSymbolForUnitCode(GetDefaultUnitCode());
}

double GUnitSupport::GetDefaultUnitFactor()
{
    return GetFactorForUnitCode(GetDefaultUnitCode());
}

GString GUnitSupport::GetSymbolForUnitCode(Unit inUnit)
{
    return GUnitSupportLocal::ASCIIText(GUnitSupportLocal::RowFor(inUnit).fSymbol);
}

double GUnitSupport::GetFactorForUnitCode(Unit inUnit)
{
    return GUnitSupportLocal::RowFor(inUnit).fFactor;
}

int32_t GUnitSupport::GetFractionDigits(Unit inUnit, int32_t inPrecision)
{
    return GUnitSupportLocal::DigitsFor(GetFactorForUnitCode(inUnit), inPrecision);
}

GUnitSupport::Unit GUnitSupport::GetUnitCodeForSymbol(const GString& inSymbol)
{
    Unit unit = cPoints;
    GetUnitCodeForSymbol(inSymbol, unit);
    return unit;
}

bool GUnitSupport::GetUnitCodeForSymbol(const GString& inSymbol, Unit& outUnit)
{
    GBuffer bytes;
    inSymbol.GetBuffer(bytes, GASCIIEncoding::GetInstance());
    for (int32_t code = 0; code < cUnitCount; ++code) {
        const char* symbol = GUnitSupportLocal::cUnits[code].fSymbol;
        const size_t length = std::strlen(symbol);
        if (static_cast<size_t>(bytes.GetLength()) == length && std::memcmp(bytes.GetPtr(), symbol, length) == 0) {
            outUnit = static_cast<Unit>(code);
            return true;
        }
    }
    return false;
}

void GUnitSupport::FormatValueWithoutUnit(GString& outText, double inPoints, int32_t inPrecision)
{
    outText = GUnitSupportLocal::NumberIn(inPoints, GetDefaultUnitFactor(), inPrecision);
}

GString GUnitSupport::FormatValueWithoutUnit(double inPoints, int32_t inPrecision)
{
    GString text;
    FormatValueWithoutUnit(text, inPoints, inPrecision);
    return text;
}

void GUnitSupport::FormatValueWithUnit(GString& outText, double inPoints, int32_t inPrecision)
{
    const Unit unit = GetDefaultUnitCode();
    GString text = GUnitSupportLocal::NumberIn(inPoints, GetFactorForUnitCode(unit), inPrecision);
    text += GUnitSupportLocal::ASCIIText(" ");
    text += GetSymbolForUnitCode(unit);
    outText = text;
}

GString GUnitSupport::FormatValueWithUnit(double inPoints, int32_t inPrecision)
{
    GString text;
    FormatValueWithUnit(text, inPoints, inPrecision);
    return text;
}

GString GUnitSupport::FormatSizeWithUnit(double inWidth, double inHeight, int32_t inPrecision)
{
    const Unit unit = GetDefaultUnitCode();
    const double factor = GetFactorForUnitCode(unit);
    GString text = GUnitSupportLocal::ASCIIText("(");
    text += GUnitSupportLocal::NumberIn(inWidth, factor, inPrecision);
    text += GUnitSupportLocal::ASCIIText(", ");
    text += GUnitSupportLocal::NumberIn(inHeight, factor, inPrecision);
    GUnitSupportLocal::AppendClosingSymbol(text, unit);
    return text;
}

GString GUnitSupport::FormatRectWithUnit(double inMinX, double inMaxX, double inMinY, double inMaxY,
                                         int32_t inPrecision)
{
    const Unit unit = GetDefaultUnitCode();
    const double factor = GetFactorForUnitCode(unit);
    const double values[] = {inMinX, inMaxX, inMinY, inMaxY};
    GString text = GUnitSupportLocal::ASCIIText("(");
    for (int32_t i = 0; i < 4; ++i) {
        if (i > 0)
            text += GUnitSupportLocal::ASCIIText(", ");
        text += GUnitSupportLocal::NumberIn(values[i], factor, inPrecision);
    }
    GUnitSupportLocal::AppendClosingSymbol(text, unit);
    return text;
}

void GUnitSupport::FormatValueToPointsWithoutUnit(GString& outText, double inValue, Unit inUnit)
{
    GBuffer format;
    format.SetFromStatic("%f");
    outText.Set(inValue * GetFactorForUnitCode(inUnit), format);
}

GString GUnitSupport::FormatValueToPointsWithoutUnit(double inValue, Unit inUnit)
{
    GString text;
    FormatValueToPointsWithoutUnit(text, inValue, inUnit);
    return text;
}
