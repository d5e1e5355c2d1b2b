// GUnitSupport: the display units of lengths. Every length is held in points
// (1/72 inch); this is the one place that knows the units' symbols and sizes,
// the user's default unit (the preference "General"/"Unit", holding a unit
// symbol) and how a length in points is written in that unit.
//
//   code  symbol  points per unit
//   0     "pt"    1
//   1     "p"     12
//   2     "in"    72
//   3     "cm"    72 / 2.54
//   4     "mm"    72 / 25.4
//
// The default unit is not cached: every call that needs it asks the
// preference store again. Texts produced are ASCII strings. No operation
// throws on its own; a symbol that matches no unit gives points, and so does
// a code outside 0..4. No lock: used from the host's thread.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/GString.h"

template <class T>
class GSizeBase;
template <class T>
class GRectBase;

class GUnitSupport {
public:
    enum Unit : int32_t {
        cPoints = 0,
        cPicas = 1,
        cInches = 2,
        cCentimeters = 3,
        cMillimeters = 4,
    };

    enum : int32_t {
        cUnitCount = 5,
        cFirstUnitNameID = 1300,  // "Points"; the other names follow in code order
    };

    // Registers the English unit names (ids 1300 to 1304) as default strings
    // of "enUS". Called by the framework's string start-up.
    static void Initialize();

    // Writes the unit's symbol under "General"/"Unit" in the user domain
    // (-3), then sends signal 105 (preferences changed), also when the unit
    // did not change. A module must be installed under -3.
    static void SetDefaultUnitCode(Unit inUnit);
    // The unit whose symbol "General"/"Unit" holds (points for a symbol that
    // matches none); without that key, the number under "General"/"2" (points
    // when it is missing or not a unit code).
    static Unit GetDefaultUnitCode();
    static GString GetDefaultUnitSymbol();
    static double GetDefaultUnitFactor();

    static GString GetSymbolForUnitCode(Unit inUnit);
    // Points per one unit.
    static double GetFactorForUnitCode(Unit inUnit);
    // The unit whose symbol equals the text exactly (case-sensitive, nothing
    // trimmed); points when none does.
    static Unit GetUnitCodeForSymbol(const GString& inSymbol);
    // True with the unit stored in outUnit when a symbol matches; false, with
    // outUnit untouched, when none does.
    static bool GetUnitCodeForSymbol(const GString& inSymbol, Unit& outUnit);

    // The fraction digits a length in the unit is written with at the
    // precision: inPrecision, one more for units larger than 3 points
    // (picas, inches, centimetres).
    static int32_t GetFractionDigits(Unit inUnit, int32_t inPrecision);

    // A length in points written in the default unit with its fraction
    // digits at inPrecision (GetFractionDigits); trailing zeros of the
    // fraction and a bare point removed.
    static void FormatValueWithoutUnit(GString& outText, double inPoints, int32_t inPrecision);
    static GString FormatValueWithoutUnit(double inPoints, int32_t inPrecision);
    // The same, then one space and the unit's symbol: "25.4 mm".
    static void FormatValueWithUnit(GString& outText, double inPoints, int32_t inPrecision);
    static GString FormatValueWithUnit(double inPoints, int32_t inPrecision);
    // "(width, height) symbol".
    static GString FormatSizeWithUnit(double inWidth, double inHeight, int32_t inPrecision);
    // "(minX, maxX, minY, maxY) symbol": both x bounds first.
    static GString FormatRectWithUnit(double inMinX, double inMaxX, double inMinY, double inMaxY,
                                      int32_t inPrecision);
    // The geometry values, through the two forms above.
    template <class T>
    static GString FormatValueWithUnit(const GSizeBase<T>& inSize, int32_t inPrecision)
    {
        static_assert(std::is_same<T, double>::value, "sizes in points are GSizeBase<double>");
        return FormatSizeWithUnit(inSize.GetWidth(), inSize.GetHeight(), inPrecision);
    }
    template <class T>
    static GString FormatValueWithUnit(const GRectBase<T>& inRect, int32_t inPrecision)
    {
        static_assert(std::is_same<T, double>::value, "rectangles in points are GRectBase<double>");
        return FormatRectWithUnit(inRect.GetMinX(), inRect.GetMaxX(), inRect.GetMinY(), inRect.GetMaxY(),
                                  inPrecision);
    }

    // The other way: a value in the given unit converted to points and
    // written with "%f", trailing zeros of the fraction and a bare point
    // removed (1 cm gives "28.346457"). The default unit plays no part.
    static void FormatValueToPointsWithoutUnit(GString& outText, double inValue, Unit inUnit);
    static GString FormatValueToPointsWithoutUnit(double inValue, Unit inUnit);

private:
    GUnitSupport() = delete;
};
