#include "core/GRealTextSupport.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace {
namespace GRealTextLocal {

bool IsDigit(char inChar)
{
    return inChar >= '0' && inChar <= '9';
}

bool IsHexDigit(char inChar)
{
    return IsDigit(inChar) || (inChar >= 'a' && inChar <= 'f') || (inChar >= 'A' && inChar <= 'F');
}

// For the digits of a number that lies beyond the range of the doubles
// (decimal digits with exponent letter 'e', or hexadecimal ones with 'p'):
// true when it is too large, false when it is too small. The scale of the
// first significant digit against the point plus the exponent tells, since
// the two ranges lie hundreds of places apart.
bool IsTooLarge(const char* inFirst, const char* inLast, bool inHexadecimal)
{
    const int digitScale = inHexadecimal ? 4 : 1;
    const char exponentLetter = inHexadecimal ? 'p' : 'e';
    const char* p = inFirst;
    long scale = 0;
    bool significant = false;
    bool afterPoint = false;
    for (; p != inLast && (*p | 0x20) != exponentLetter; ++p) {
        if (*p == '.') {
            afterPoint = true;
        } else if (significant || *p != '0') {
            significant = true;
            if (!afterPoint)
                scale += digitScale;
        } else if (afterPoint) {
            scale -= digitScale;
        }
    }
    long exponent = 0;
    bool negative = false;
    if (p != inLast)
        ++p;
    if (p != inLast && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    for (; p != inLast && IsDigit(*p); ++p) {
        if (exponent < 1000000)
            exponent = exponent * 10 + (*p - '0');
    }
    return scale + (negative ? -exponent : exponent) > 0;
}

// Reads an unsigned number in the given format; returns its end, or inFirst.
const char* ReadUnsigned(const char* inFirst, const char* inLast, bool inHexadecimal, double& outValue)
{
    double value = 0.0;
    const std::from_chars_result result =
        std::from_chars(inFirst, inLast, value, inHexadecimal ? std::chars_format::hex : std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        value = IsTooLarge(inFirst, result.ptr, inHexadecimal) ? std::numeric_limits<double>::infinity() : 0.0;
    else if (result.ec != std::errc())
        return inFirst;
    outValue = value;
    return result.ptr;
}

}  // namespace GRealTextLocal
}  // namespace

const char* GRealTextSupport::ReadReal(const char* inFirst, const char* inLast, bool inHexadecimal, double& outValue)
{
    using namespace GRealTextLocal;
    const char* p = inFirst;
    bool negative = false;
    if (p != inLast && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // The standard reader takes a sign of its own; a second sign is no number.
    if (p == inLast || *p == '+' || *p == '-')
        return inFirst;
    double value = 0.0;
    const char* end = p;
    if (inHexadecimal && inLast - p >= 2 && p[0] == '0' && (p[1] | 0x20) == 'x') {
        // Without hexadecimal digits after it, "0x" is the number 0 followed
        // by the letter x.
        const char* digits = p + 2;
        if (digits != inLast && (IsHexDigit(*digits) || *digits == '.'))
            end = ReadUnsigned(digits, inLast, true, value);
        if (end == digits || end == p)
            end = p + 1;
    } else {
        end = ReadUnsigned(p, inLast, false, value);
        if (end == p)
            return inFirst;
    }
    outValue = negative ? -value : value;
    return end;
}
