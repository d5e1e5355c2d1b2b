// GRealTextSupport: real numbers read from text as the C library's strtod
// reads them: the double nearest to the number written, every digit counted,
// with '.' as the decimal point whatever locale the process runs in.
#pragma once

class GRealTextSupport {
public:
    // Reads the number that begins at inFirst (no white space is skipped) and
    // ends at or before inLast: an optional sign, then decimal digits with an
    // optional point and fraction and an optional exponent ("e" or "E", an
    // optional sign and digits), or "inf", "infinity", "nan" or "nan(...)" in
    // any case; with inHexadecimal also "0x" or "0X" followed by hexadecimal
    // digits with an optional point and fraction and an optional binary
    // exponent ("p" or "P"). The longest such prefix is the number. A number
    // beyond the largest double reads as an infinity, one too small for the
    // smallest as zero, each with its sign.
    // Returns the end of the number and sets outValue; when no number begins
    // at inFirst returns inFirst and leaves outValue as it was.
    static const char* ReadReal(const char* inFirst, const char* inLast, bool inHexadecimal, double& outValue);
};
