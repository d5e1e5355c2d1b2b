#include "geometry/GGeometryTextSupport.h"

#include "core/GASCIIEncoding.h"
#include "core/GBuffer.h"
#include "core/GRealTextSupport.h"
#include "core/GStringSupport.h"
#include "core/GTable.h"

namespace GGeometryTextSupport {

namespace {

const GBuffer& RealFormat()
{
    static const GBuffer sFormat("%.15g");
    return sFormat;
}

// The words of infinite rectangle bounds, made once.
const GString& NegInfWord()
{
    static const GString sWord("NegInf");
    return sWord;
}

const GString& PosInfWord()
{
    static const GString sWord("PosInf");
    return sWord;
}

bool IsScanSpace(char inChar)
{
    return inChar == ' ' || inChar == '\t' || inChar == '\n' || inChar == '\v' || inChar == '\f' || inChar == '\r';
}

}  // namespace

int32_t ScanReals(const GString& inText, double* ioValues, int32_t inCount)
{
    GBuffer bytes;
    inText.GetBuffer(bytes, GASCIIEncoding::GetInstance());
    const char* first = reinterpret_cast<const char*>(bytes.GetPtr());
    const char* const last = first + bytes.GetLength();
    int32_t read = 0;
    while (read < inCount) {
        while (first != last && IsScanSpace(*first))
            ++first;
        double value = 0.0;
        const char* const end = GRealTextSupport::ReadReal(first, last, true, value);
        if (end == first)
            break;
        first = end;
        ioValues[read++] = value;
    }
    return read;
}

void FormatReals(const double* inValues, int32_t inCount, GString& outText, const char* inFormat)
{
    const GBuffer format(inFormat);
    GBuffer text;
    for (int32_t i = 0; i < inCount; ++i) {
        if (i > 0)
            text += " ";
        text += GBuffer(inValues[i], format);
    }
    outText.Set(text, GASCIIEncoding::GetInstance());
}

void FormatPair(double inFirst, double inSecond, GString& outText)
{
    GBuffer text;
    text.SetWithHighPrecision(inFirst);
    GBuffer second;
    second.SetWithHighPrecision(inSecond);
    text += " ";
    text += second;
    outText.Set(text, GASCIIEncoding::GetInstance());
}

bool ScanRect(const GString& inText, double* outValues, bool* outInfinite)
{
    for (int32_t i = 0; i < 4; ++i) {
        outValues[i] = 0.0;
        outInfinite[i] = false;
    }
    GTable<GString> pieces;
    GStringSupport::SeparatedStringToStringTable(inText, GString(" "), pieces, false);
    if (pieces.GetCount() != 4)
        return false;
    for (int32_t i = 0; i < 4; ++i) {
        const GString& word = i < 2 ? NegInfWord() : PosInfWord();
        if (pieces[i] == word)
            outInfinite[i] = true;
        else
            outValues[i] = pieces[i].GetReal();
    }
    return true;
}

void FormatRect(const double* inValues, const bool* inInfinite, GString& outText)
{
    outText.Clear();
    GString text;
    for (int32_t i = 0; i < 4; ++i) {
        if (i > 0)
            text += GString(" ");
        if (inInfinite[i])
            text += i < 2 ? NegInfWord() : PosInfWord();
        else
            text += GString(inValues[i], RealFormat());
    }
    outText = text;
}

}  // namespace GGeometryTextSupport
