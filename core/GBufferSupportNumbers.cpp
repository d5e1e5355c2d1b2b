// Number texts of the buffer support functions: the format of reals with a
// given precision, the compact text of a real, Roman numerals.
#include "core/GBufferSupport.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/GBuffer.h"

namespace {
namespace GBufferSupportNumbersPrivate {

constexpr char cDigits[] = "0123456789";

// "00" .. "99": the two digits of every number below 100, built at compile
// time so that they are there before any static initialisation runs.
struct DigitPairs {
    char fPairs[100][2];
};

constexpr DigitPairs MakeDigitPairs()
{
    DigitPairs pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs.fPairs[i][0] = cDigits[i / 10];
        pairs.fPairs[i][1] = cDigits[i % 10];
    }
    return pairs;
}

constexpr DigitPairs cDigitPairs = MakeDigitPairs();

// Appends inValue (below 10^inWidth) as exactly inWidth digits, with leading
// zeros.
void AppendFixedDigits(char*& ioOut, uint32_t inValue, int inWidth)
{
    for (int i = inWidth - 1; i >= 0; --i) {
        ioOut[i] = cDigits[inValue % 10];
        inValue /= 10;
    }
    ioOut += inWidth;
}

int CountDigits(uint32_t inValue)
{
    int digits = 1;
    while (inValue >= 10) {
        inValue /= 10;
        ++digits;
    }
    return digits;
}

// floor(inValue), kept below inLimit: products of a fraction below 1 may
// round up to the limit itself.
uint32_t WholePartBelow(double inValue, uint32_t inLimit)
{
    const double whole = std::floor(inValue);
    if (!(whole >= 0))
        return 0;
    if (whole >= inLimit)
        return inLimit - 1;
    return static_cast<uint32_t>(whole);
}

const uint32_t cPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// Removes trailing '0's after a decimal point, then the point when nothing
// follows it.
void StripFractionZeros(char* ioText, int& ioLength)
{
    if (std::memchr(ioText, '.', static_cast<size_t>(ioLength)) == nullptr)
        return;
    while (ioLength > 0 && ioText[ioLength - 1] == '0')
        --ioLength;
    if (ioLength > 0 && ioText[ioLength - 1] == '.')
        --ioLength;
}

// 1e-16 < inMagnitude < 0.1: "0.0" and six significant digits, truncated.
// The digits of the magnitude times 10^7 come in groups of six; a group of
// zeros is followed by the next six digits of the remaining fraction (at
// most three groups), and the first group that is not zero is followed by as
// many further fraction digits as make six significant ones.
int WriteSmallMagnitude(double inMagnitude, char* outText)
{
    char* out = outText;
    *out++ = '0';
    *out++ = '.';
    *out++ = '0';
    double rest = inMagnitude * 1e7;
    for (int group = 0; group < 3; ++group) {
        const uint32_t digits = WholePartBelow(rest, 1000000);
        rest -= std::floor(rest);
        AppendFixedDigits(out, digits, 6);
        if (digits != 0) {
            const int more = 6 - CountDigits(digits);
            if (more > 0)
                AppendFixedDigits(out, WholePartBelow(rest * cPowersOfTen[more], cPowersOfTen[more]), more);
            break;
        }
        rest *= 1e6;
    }
    return static_cast<int>(out - outText);
}

void AppendRomanNumeral(GBuffer& ioText, uint32_t inValue, const char* inLetters)
{
    // inLetters: the letters for 1000, 500, 100, 50, 10, 5 and 1.
    for (uint32_t thousands = inValue / 1000; thousands > 0; --thousands)
        ioText += static_cast<unsigned char>(inLetters[0]);
    inValue %= 1000;
    // Hundreds, tens and units use the same pattern with the letters for
    // ten, five and one of their place.
    static const char* const cPatterns[10] = {"", "1", "11", "111", "15", "5", "51", "511", "5111", "1T"};
    uint32_t scale = 100;
    for (int place = 0; place < 3; ++place, scale /= 10) {
        const char ten = inLetters[2 * place];
        const char five = inLetters[2 * place + 1];
        const char one = inLetters[2 * place + 2];
        for (const char* pattern = cPatterns[inValue / scale % 10]; *pattern != 0; ++pattern) {
            const char letter = *pattern == '1' ? one : (*pattern == '5' ? five : ten);
            ioText += static_cast<unsigned char>(letter);
        }
    }
}

}  // namespace GBufferSupportNumbersPrivate
}  // namespace

void GBufferSupport::GenerateFormatStringForReals(int32_t inDigits, GBuffer& outFormat)
{
    using namespace GBufferSupportNumbersPrivate;
    const int32_t digits = inDigits < 0 ? 0 : (inDigits > 99 ? 99 : inDigits);
    char format[8] = {'%', '1', '.'};
    int length = 3;
    if (digits < 10) {
        format[length++] = cDigits[digits];
    } else {
        format[length++] = cDigitPairs.fPairs[digits][0];
        format[length++] = cDigitPairs.fPairs[digits][1];
    }
    format[length++] = 'f';
    outFormat.Set(reinterpret_cast<const unsigned char*>(format), length);
}

void GBufferSupport::RealToBuffer(double inValue, GBuffer& outText, bool inAppendSpace)
{
    using namespace GBufferSupportNumbersPrivate;
    char text[80];
    int length = 0;
    const double magnitude = std::fabs(inValue);
    if (inValue == 0) {
        text[length++] = '0';
    } else if (std::isnan(inValue) || magnitude > 9999.99999) {
        // Large values, limited to +-1e50 so that the text fits 64 bytes,
        // with five decimals as printf's "%1.5lf" writes them in the C
        // locale: with the point whatever the locale of the process. A NaN
        // takes this path too and is named.
        double value = inValue;
        if (value > 1e50)
            value = 1e50;
        else if (value < -1e50)
            value = -1e50;
        const std::to_chars_result written = std::to_chars(text, text + 64, value, std::chars_format::fixed, 5);
        length = written.ec == std::errc() ? static_cast<int>(written.ptr - text) : 0;
        StripFractionZeros(text, length);
    } else if (magnitude > 1e-16 && magnitude < 0.1) {
        if (inValue < 0)
            text[length++] = '-';
        length += WriteSmallMagnitude(magnitude, text + length);
        StripFractionZeros(text, length);
    } else {
        // Five decimals, rounded: at most 999999999.5 here.
        const int64_t scaled = static_cast<int64_t>(std::floor(magnitude * 100000 + 0.5));
        if (scaled == 0) {
            text[length++] = '0';
        } else {
            length = std::snprintf(text, sizeof text, "%s%lld.%05lld", inValue < 0 ? "-" : "",
                                   static_cast<long long>(scaled / 100000), static_cast<long long>(scaled % 100000));
            StripFractionZeros(text, length);
        }
    }
    if (inAppendSpace)
        text[length++] = ' ';
    outText.Set(reinterpret_cast<const unsigned char*>(text), length);
}

GBuffer GBufferSupport::IntToRomanNumeralUpper(uint32_t inValue)
{
    GBuffer numeral;
    GBufferSupportNumbersPrivate::AppendRomanNumeral(numeral, inValue, "MDCLXVI");
    return numeral;
}

GBuffer GBufferSupport::IntToRomanNumeralLower(uint32_t inValue)
{
    GBuffer numeral;
    GBufferSupportNumbersPrivate::AppendRomanNumeral(numeral, inValue, "mdclxvi");
    return numeral;
}
