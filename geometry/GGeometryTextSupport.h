// GGeometryTextSupport: the number reading and writing that the text forms
// of points, sizes, rectangles and matrices share. Texts are ASCII with '.'
// as the decimal point whatever locale the process runs in.
#pragma once

#include <cstdint>

#include "core/GString.h"

namespace GGeometryTextSupport {

// Reads up to inCount numbers from the text's ASCII form, as the C library's
// scanf reads "%lf %lf ...": white space before each number is skipped, each
// number is read as strtod reads it (hexadecimal numbers, infinities and
// NaN included; out of range gives an infinity or zero), the reading stops
// at the first piece that is no number, and anything after the last number
// is ignored. Values not read are left as they are. Returns the count read.
int32_t ScanReals(const GString& inText, double* ioValues, int32_t inCount);

// The values written with the printf format (by default "%.15g"), trailing
// fraction zeros removed, joined by single blanks, as an ASCII string.
void FormatReals(const double* inValues, int32_t inCount, GString& outText, const char* inFormat = "%.15g");

// The two values written with GString::SetWithHighPrecision, joined by a
// single blank (the text of points and sizes).
void FormatPair(double inFirst, double inSecond, GString& outText);

// The four bounds of a rectangle from its text: split at blanks (empty
// pieces dropped); unless there are exactly four pieces all four are 0.
// "NegInf" in the first two pieces and "PosInf" in the last two stand for
// infinite bounds (outInfinite[i] set); every other piece is read with
// GString::GetReal. Returns false when the piece count is wrong.
bool ScanRect(const GString& inText, double* outValues, bool* outInfinite);
// The rectangle text: the pieces joined by single blanks; a bound marked
// infinite is written "NegInf" (first two) or "PosInf" (last two), the others
// with "%.15g".
void FormatRect(const double* inValues, const bool* inInfinite, GString& outText);

}  // namespace GGeometryTextSupport
