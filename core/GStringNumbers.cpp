// GString: numbers to ASCII text and text to numbers. The digits come from
// the GBuffer setters and readers; a string reads its numbers from an ASCII
// copy of its text (characters ASCII cannot hold become the default
// character, which no reader takes for a digit).
#include "core/GString.h"

#include "core/GASCIIEncoding.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"

namespace {
namespace GStringNumbersLocal {

GASCIIEncoding* RequireASCIIEncoding()
{
    GASCIIEncoding* ascii = GASCIIEncoding::GetInstance();
    if (ascii == nullptr)
        throw GSimpleException(GMessageIDs::cGeneralException);
    return ascii;
}

// The text as ASCII: the string's own bytes when it is ASCII, else a copy in
// ioTemp. A string without encoding reads as empty text.
const GBuffer& GetASCIIView(const GString& inString, GBuffer& ioTemp)
{
    GASCIIEncoding* ascii = RequireASCIIEncoding();
    if (inString.GetEncoding().Get() == ascii)
        return inString.GetEncodedBuffer();
    inString.GetBuffer(ioTemp, ascii);
    return ioTemp;
}

}  // namespace GStringNumbersLocal
}  // namespace

void GString::SetASCIIDigits(GBuffer& ioDigits)
{
    GASCIIEncoding* ascii = GStringNumbersLocal::RequireASCIIEncoding();
    fBytes.Swap(ioDigits);
    fEncoding = ascii;
}

GString::GString(int32_t inValue)
{
    Set(inValue);
}

GString::GString(uint32_t inValue)
{
    Set(inValue);
}

GString::GString(int64_t inValue)
{
    GBuffer digits(inValue);
    SetASCIIDigits(digits);
}

GString::GString(uint64_t inValue)
{
    GBuffer digits(inValue);
    SetASCIIDigits(digits);
}

GString::GString(double inValue)
{
    Set(inValue);
}

GString::GString(double inValue, const GBuffer& inFormat)
{
    Set(inValue, inFormat);
}

GString::GString(double inValue, int32_t inDigits)
{
    Set(inValue, inDigits);
}

void GString::Set(int32_t inValue)
{
    GBuffer digits;
    digits.Set(inValue);
    SetASCIIDigits(digits);
}

void GString::Set(uint32_t inValue)
{
    GBuffer digits;
    digits.Set(inValue);
    SetASCIIDigits(digits);
}

void GString::SetInt(int32_t inValue, int32_t inDigits)
{
    GBuffer digits;
    digits.Set(inValue, inDigits);
    SetASCIIDigits(digits);
}

void GString::Set(double inValue)
{
    GBuffer digits;
    digits.Set(inValue);
    SetASCIIDigits(digits);
}

void GString::Set(double inValue, const GBuffer& inFormat)
{
    GBuffer digits;
    digits.Set(inValue, inFormat);
    SetASCIIDigits(digits);
}

void GString::Set(double inValue, int32_t inDigits)
{
    GBuffer digits;
    digits.SetWithPrecision(inValue, inDigits);
    SetASCIIDigits(digits);
}

void GString::SetWithHighPrecision(double inValue)
{
    GBuffer digits;
    digits.SetWithHighPrecision(inValue);
    SetASCIIDigits(digits);
}

int32_t GString::GetInt32() const
{
    GBuffer temp;
    return GStringNumbersLocal::GetASCIIView(*this, temp).GetInt32();
}

int64_t GString::GetInt64() const
{
    GBuffer temp;
    return GStringNumbersLocal::GetASCIIView(*this, temp).GetInt64();
}

uint32_t GString::GetUInt32() const
{
    return static_cast<uint32_t>(GetInt64());
}

double GString::GetReal() const
{
    GBuffer temp;
    return GStringNumbersLocal::GetASCIIView(*this, temp).GetReal();
}
