// GBuffer number texts: integers through the C library's printf family,
// reals through Boost.Spirit Karma generators (whole reals from 2^53 on
// through printf; the high-precision text rounded from the exact decimal
// digits printf writes), and the number readers (reals as strtod reads
// them, GRealTextSupport).
#include "core/GBuffer.h"

#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <boost/spirit/include/karma_generate.hpp>
#include <boost/spirit/include/karma_real.hpp>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GRealTextSupport.h"
#include "core/GStringSupport.h"

namespace {
namespace GBufferNumberText {

// The size of the formatting work area. Texts that do not fit are printed
// again into storage of their own size.
const int cWorkAreaSize = 1024;

// The mantissa's fraction digits of the exact exponent form: a double has
// at most 767 significant digits. The text (a sign, a digit, the point, the
// digits and "e-308") fits the work area.
const int cExactFractionDigits = 800;
static_assert(cExactFractionDigits + 8 < cWorkAreaSize, "the exact exponent form fits the work area");

// A real number's text with the point the C runtime's current locale uses
// (a host or Qt may set the user's) turned back into '.': number texts are
// written to files and read back. Integer conversions use no locale.
void PointFromLocale(char* ioText, size_t inLength)
{
    const char* point = std::localeconv()->decimal_point;
    if (point == nullptr || point[0] == '\0' || (point[0] == '.' && point[1] == '\0'))
        return;
    const size_t pointLength = std::strlen(point);
    for (size_t i = 0; i + pointLength <= inLength; ++i)
        if (std::memcmp(ioText + i, point, pointLength) == 0) {
            ioText[i] = '.';
            std::memmove(ioText + i + 1, ioText + i + pointLength, inLength - i - pointLength + 1);
            return;
        }
}

// The place of the one conversion of a real format (see IsRealFormat): the
// first '%' that does not start "%%"; and the place after its conversion
// letter.
void FindConversion(const char* inFormat, size_t& outStart, size_t& outEnd)
{
    size_t i = 0;
    const size_t length = std::strlen(inFormat);
    while (i < length && !(inFormat[i] == '%' && inFormat[i + 1] != '%'))
        i += inFormat[i] == '%' ? 2 : 1;
    outStart = outEnd = std::min(i, length);
    if (i >= length)
        return;
    for (outEnd = i + 1; outEnd < length && std::strchr("fFeEgGaA", inFormat[outEnd]) == nullptr; ++outEnd) {
    }
    outEnd = std::min(outEnd + 1, length);
}

// Ends a va_list however the scope is left.
class VaListEnd {
public:
    explicit VaListEnd(va_list& inList) : fList(inList) {}
    ~VaListEnd() { va_end(fList); }
    VaListEnd(const VaListEnd&) = delete;
    VaListEnd& operator=(const VaListEnd&) = delete;

private:
    va_list& fList;
};

// Infinities print as the largest finite double; NaN passes unchanged.
double ClampToFinite(double inValue)
{
    if (inValue > DBL_MAX)
        return DBL_MAX;
    if (inValue < -DBL_MAX)
        return -DBL_MAX;
    return inValue;
}

// True for a printf format that consumes exactly the one double it is given,
// or nothing: plain text, "%%", and at most one conversion made of flags
// "-+ #0", a width, a precision, an optional 'l' and one of "fFeEgGaA".
// Anything else ('*' widths, other conversions, a second conversion) would
// read arguments that are not there.
bool IsRealFormat(const unsigned char* inFormat, size_t inLength)
{
    auto isDigit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    auto isOneOf = [](unsigned char c, const char* inSet) { return c != 0 && std::strchr(inSet, c) != nullptr; };
    int conversions = 0;
    for (size_t i = 0; i < inLength; ++i) {
        if (inFormat[i] != '%')
            continue;
        if (++i < inLength && inFormat[i] == '%')
            continue;
        while (i < inLength && isOneOf(inFormat[i], "-+ #0"))
            ++i;
        while (i < inLength && isDigit(inFormat[i]))
            ++i;
        if (i < inLength && inFormat[i] == '.') {
            ++i;
            while (i < inLength && isDigit(inFormat[i]))
                ++i;
        }
        if (i < inLength && inFormat[i] == 'l')
            ++i;
        if (i >= inLength || !isOneOf(inFormat[i], "fFeEgGaA"))
            return false;
        if (++conversions > 1)
            return false;
    }
    return true;
}

// Karma policies. Both leave out trailing fraction zeros; the text is then
// finished by GBuffer::StripFractionZeros.
//
// Fixed notation with a given number of fraction digits.
struct FixedRealPolicy : boost::spirit::karma::real_policies<double> {
    typedef boost::spirit::karma::real_policies<double> Base;

    explicit FixedRealPolicy(unsigned inDigits) : fDigits(inDigits) {}
    static int floatfield(double) { return fmtflags::fixed; }
    unsigned precision(double) const { return fDigits; }

    // Karma's integer writer divides by powers of ten from a table that ends
    // at 1e308, so it cannot write integral parts of 1e308 and above (which
    // include the clamped infinities). Those are written here with their
    // exact decimal digits.
    template <typename OutputIterator>
    static bool integer_part(OutputIterator& ioSink, double inValue, bool inNegative, bool inForceSign)
    {
        if (inValue < 1e308)
            return Base::integer_part(ioSink, inValue, inNegative, inForceSign);
        char digits[400];
        const int count = std::snprintf(digits, sizeof digits, "%.0f", inValue);
        if (count <= 0 || count >= static_cast<int>(sizeof digits))
            return false;
        if (!boost::spirit::karma::sign_inserter::call(ioSink, false, inNegative, inForceSign, inForceSign))
            return false;
        for (int i = 0; i < count; ++i) {
            *ioSink = digits[i];
            ++ioSink;
        }
        return true;
    }

    unsigned fDigits;
};

// The high-precision text takes the exponent form for magnitudes from 100000
// on and below 0.001 (zero excepted), fixed notation for the others.
bool IsExponentForm(double inValue)
{
    const double magnitude = std::fabs(inValue);
    return inValue != 0.0 && (magnitude >= 1e5 || magnitude < 1e-3);
}

// Lowers the last digit of a mantissa's fraction by one, borrowing from the
// digits before it ("1.797693134862316" becomes "1.797693134862315").
void LowerLastDigit(char* inFirst, char* inEnd)
{
    for (char* digit = inEnd - 1; digit >= inFirst; --digit) {
        if (*digit < '0' || *digit > '9')
            continue;
        if (*digit != '0') {
            --*digit;
            return;
        }
        *digit = '9';
    }
}

// Rounds the exact decimal text [ioFirst, inEnd) of a value (an optional
// '-', digits, '.', digits) to inDigits fraction digits, halves away from
// zero: the digits dropped are the exact value's, so a first dropped digit
// of 5 or more means half a unit or more. A carry out of the first digit
// puts a '1' before it (the text grows by one byte, which the caller has
// room for). Returns the end of the rounded text.
char* RoundExactFraction(char* ioFirst, char* inEnd, int inDigits)
{
    char* const point = std::find(ioFirst, inEnd, '.');
    if (point == inEnd || inEnd - (point + 1) <= inDigits)
        return inEnd;
    char* end = point + 1 + inDigits;
    if (*end < '5')
        return end;
    for (char* digit = end - 1;; --digit) {
        if (digit < ioFirst || *digit == '-') {
            std::memmove(digit + 2, digit + 1, static_cast<size_t>(end - (digit + 1)));
            digit[1] = '1';
            return end + 1;
        }
        if (*digit == '.')
            continue;
        if (*digit != '9') {
            ++*digit;
            return end;
        }
        *digit = '0';
    }
}

// The fixed form of the high-precision text (zero, or a magnitude from
// 0.001 up to 100000) into a work area of cWorkAreaSize: the exact value
// rounded to inDigits fraction digits. The generator's floating-point digits
// are not the exact value's (5.630741 would read 5.630741000000001, which
// reads back as the next double); the C library writes the exact expansion,
// and from 0.001 (above 2^-10) on a double's last bit is 2^-62 or more, so
// 64 fraction digits hold every digit of it. Returns the length.
int WriteFixedForm(double inValue, int inDigits, char* outText)
{
    // -0 is written as 0.
    const int count = std::snprintf(outText, cWorkAreaSize, "%.64f", inValue == 0.0 ? 0.0 : inValue);
    if (count <= 0 || count >= cWorkAreaSize)
        return 0;
    PointFromLocale(outText, static_cast<size_t>(count));
    const size_t length = std::strlen(outText);
    return static_cast<int>(RoundExactFraction(outText, outText + length, inDigits) - outText);
}

// The exponent form of a finite value into a work area of cWorkAreaSize:
// the mantissa from 1 up to 10 with its fraction rounded to inDigits
// digits, halves away from zero, from the exact value (dividing by the
// power of ten first would not be exact: 8529141 would read
// 8.529140999999999; cExactFractionDigits of the C library's exponent form
// are the exact value),
// trailing fraction zeros dropped down to one digit, then 'e', a '-' for a
// negative exponent and at least two exponent digits. Returns the length.
//
// Near the largest double, rounding up can pass it (the largest double
// rounds to 1.797693134862316e308, which reads back as infinity): there the
// fraction is rounded down instead, so a finite value reads back finite.
int WriteExponentForm(double inValue, int inDigits, char* outText)
{
    const int count = std::snprintf(outText, cWorkAreaSize, "%.*e", cExactFractionDigits, inValue);
    if (count <= 0 || count >= cWorkAreaSize)
        return 0;
    PointFromLocale(outText, static_cast<size_t>(count));
    char* const mark = std::strchr(outText, 'e');
    if (mark == nullptr)
        return 0;
    int exponent = std::atoi(mark + 1);
    char* end = RoundExactFraction(outText, mark, inDigits);
    // 9.9999999999999995 rounds to 10.000000000000000: 1.000000000000000
    // of the next power of ten.
    char* const first = outText + (outText[0] == '-' ? 1 : 0);
    if (first[1] != '.') {
        first[1] = '.';
        first[2] = '0';
        --end;
        ++exponent;
    }
    char exponentText[16];
    std::snprintf(exponentText, sizeof exponentText, "e%s%02d", exponent < 0 ? "-" : "", std::abs(exponent));
    if (std::fabs(inValue) >= 1e308) {
        const std::string text = std::string(outText, end) + exponentText;
        double readBack = 0.0;
        GRealTextSupport::ReadReal(text.c_str(), text.c_str() + text.size(), false, readBack);
        if (std::isinf(readBack))
            LowerLastDigit(outText, end);
    }
    while (end[-1] == '0' && end[-2] != '.')
        --end;
    const size_t exponentLength = std::strlen(exponentText);
    std::memcpy(end, exponentText, exponentLength + 1);
    return static_cast<int>(end - outText + static_cast<std::ptrdiff_t>(exponentLength));
}

}  // namespace GBufferNumberText
}  // namespace

// ---------------------------------------------------------------------------
// Constructors and setters

GBuffer::GBuffer(int32_t inValue) : GBuffer()
{
    Set(inValue);
}

GBuffer::GBuffer(uint32_t inValue) : GBuffer()
{
    Set(inValue);
}

GBuffer::GBuffer(int64_t inValue) : GBuffer()
{
    SetFormatted("%" PRId64, inValue);
}

GBuffer::GBuffer(uint64_t inValue) : GBuffer()
{
    SetFormatted("%" PRIu64, inValue);
}

GBuffer::GBuffer(double inValue) : GBuffer()
{
    Set(inValue);
}

GBuffer::GBuffer(double inValue, const GBuffer& inFormat) : GBuffer()
{
    Set(inValue, inFormat);
}

void GBuffer::Set(int32_t inValue)
{
    SetFormatted("%d", static_cast<int>(inValue));
}

void GBuffer::Set(uint32_t inValue)
{
    SetFormatted("%u", static_cast<unsigned>(inValue));
}

void GBuffer::Set(int32_t inValue, int32_t inPrecision)
{
    SetFormatted("%.*d", static_cast<int>(inPrecision), static_cast<int>(inValue));
}

void GBuffer::Set(double inValue)
{
    SetReal(inValue, RealStyle::cFixed, 6);
}

void GBuffer::SetWithHighPrecision(double inValue)
{
    SetReal(inValue, RealStyle::cHighPrecision, 15);
}

void GBuffer::SetWithPrecision(double inValue, int32_t inDigits)
{
    if (inDigits < 0 || inDigits > 16)
        inDigits = 16;
    SetReal(inValue, RealStyle::cFixed, inDigits);
}

void GBuffer::Set(double inValue, const GBuffer& inFormat)
{
    if (inFormat.IsEmpty()) {
        fLength = 0;
        return;
    }
    // The format is read as C text: up to its first NUL. It may be this very
    // buffer; it is read completely before this buffer changes.
    const unsigned char* format = inFormat.GetPtr();
    const size_t formatLength = strnlen(reinterpret_cast<const char*>(format), static_cast<size_t>(inFormat.GetLength()));
    if (!GBufferNumberText::IsRealFormat(format, formatLength))
        throw GSimpleException(GMessageIDs::cGeneralException);
    // The conversion alone goes through the locale fix: the plain text
    // around it may hold the locale's point character itself.
    const std::string formatText(reinterpret_cast<const char*>(format), formatLength);
    size_t start = 0;
    size_t end = 0;
    GBufferNumberText::FindConversion(formatText.c_str(), start, end);
    const std::string conversion = formatText.substr(start, end - start);
    const double value = GBufferNumberText::ClampToFinite(inValue);
    const int count = std::snprintf(nullptr, 0, conversion.c_str(), value);
    if (count < 0)
        throw GMemoryException();  // the text would exceed what an int can count
    std::string number(static_cast<size_t>(count) + 1, '\0');
    std::snprintf(&number[0], number.size(), conversion.c_str(), value);
    GBufferNumberText::PointFromLocale(&number[0], static_cast<size_t>(count));
    GBuffer text;
    text.SetFormatted(formatText.substr(0, start).c_str());
    text += number.c_str();
    GBuffer after;
    after.SetFormatted(formatText.substr(end).c_str());
    text += after;
    Swap(text);
    StripFractionZeros();
}

void GBuffer::SetFormatted(const char* inFormat, ...)
{
    char area[GBufferNumberText::cWorkAreaSize];
    va_list arguments;
    va_start(arguments, inFormat);
    va_list again;
    va_copy(again, arguments);
    GBufferNumberText::VaListEnd endAgain(again);
    int length;
    {
        GBufferNumberText::VaListEnd endArguments(arguments);
        length = std::vsnprintf(area, sizeof area, inFormat, arguments);
    }
    if (length < 0)
        throw GMemoryException();  // the text would exceed what an int can count
    if (length < GBufferNumberText::cWorkAreaSize) {
        CopyByteArray(reinterpret_cast<const unsigned char*>(area), length, length + 1);
        return;
    }
    // Too long for the work area: print again into storage of the text's
    // size (with its terminators), then take that storage over.
    GBuffer text;
    text.Allocate(length);
    std::vsnprintf(reinterpret_cast<char*>(text.fData), static_cast<size_t>(length) + 1, inFormat, again);
    text.fLength = length;
    Swap(text);
}

void GBuffer::SetReal(double inValue, RealStyle inStyle, int32_t inDigits)
{
    namespace karma = boost::spirit::karma;
    const double value = GBufferNumberText::ClampToFinite(inValue);
    // The longest texts: the exact exponent form the high-precision text is
    // rounded from (cExactFractionDigits), and the fixed form of the largest
    // double with 16 fraction digits (a sign, 309 digits, the point and 16
    // digits).
    char area[GBufferNumberText::cWorkAreaSize];
    char* end = area;
    bool generated;
    if (inStyle == RealStyle::cHighPrecision && !std::isnan(value)) {
        const int count = GBufferNumberText::IsExponentForm(value)
                              ? GBufferNumberText::WriteExponentForm(value, inDigits, area)
                              : GBufferNumberText::WriteFixedForm(value, inDigits, area);
        generated = count > 0;
        end = area + count;
    } else if (std::fabs(value) >= 9007199254740992.0) {
        // From 2^53 on every double is whole, and the generator's integer
        // part loses digits (the text would read back as another double):
        // the C library writes the exact digits, with no point to localise.
        const int count = std::snprintf(area, sizeof area, "%.0f", value);
        generated = count > 0 && count < static_cast<int>(sizeof area);
        end = area + (generated ? count : 0);
    } else {
        const GBufferNumberText::FixedRealPolicy policy(static_cast<unsigned>(inDigits));
        const karma::real_generator<double, GBufferNumberText::FixedRealPolicy> generator(policy);
        generated = karma::generate(end, generator, value);
    }
    const int32_t length = generated ? static_cast<int32_t>(end - area) : 0;
    CopyByteArray(reinterpret_cast<const unsigned char*>(area), length, length);
    StripFractionZeros();
}

void GBuffer::StripFractionZeros()
{
    if (fLength == 0)
        return;
    const size_t length = static_cast<size_t>(fLength);
    if (std::memchr(fData, '.', length) == nullptr || std::memchr(fData, 'e', length) != nullptr
        || std::memchr(fData, 'E', length) != nullptr)
        return;
    while (fLength > 0 && fData[fLength - 1] == '0')
        --fLength;
    if (fLength > 0 && fData[fLength - 1] == '.')
        --fLength;
}

// ---------------------------------------------------------------------------
// Readers

int32_t GBuffer::GetInt32() const
{
    // atol with a 32-bit long: out-of-range values saturate.
    const char* text = reinterpret_cast<const char*>(GetPtr());
    long long value;
    value = std::strtoll(text, nullptr, 10);
    return static_cast<int32_t>(std::min<long long>(std::max<long long>(value, INT32_MIN), INT32_MAX));
}

int64_t GBuffer::GetInt64() const
{
    int32_t i = 0;
    while (i < fLength && GStringSupport::IsWhiteSpace(fData[i]))
        ++i;
    bool negative = false;
    if (i < fLength && (fData[i] == '+' || fData[i] == '-')) {
        negative = fData[i] == '-';
        ++i;
    }
    uint64_t value = 0;  // wraps modulo 2^64 without an overflow check
    for (; i < fLength && fData[i] >= '0' && fData[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint64_t>(fData[i] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int64_t>(value);
}

uint32_t GBuffer::GetUInt32() const
{
    return static_cast<uint32_t>(GetInt64());
}

double GBuffer::GetReal() const
{
    double value = 0.0;
    if (fLength > 0) {
        const char* const first = reinterpret_cast<const char*>(fData);
        GRealTextSupport::ReadReal(first, first + fLength, false, value);
    }
    return value;
}
