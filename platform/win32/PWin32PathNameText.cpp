#include "platform/win32/PWin32PathNameText.h"

#include "core/GBuffer.h"
#include "core/GString.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"

namespace PWin32PathNameText {

std::u16string GetUnits(const GString& inText)
{
    GBuffer units;
    inText.GetBuffer(units, GUnicodeEncoding::GetInstance());
    const int32_t count = units.GetLength() / 2;
    std::u16string result(static_cast<size_t>(count), u'\0');
    for (int32_t i = 0; i < count; ++i)
        result[static_cast<size_t>(i)] = static_cast<char16_t>(units.GetWordAt(i));
    return result;
}

GString MakeUnicodeString(const std::u16string& inUnits)
{
    return GString(reinterpret_cast<const unsigned char*>(inUnits.data()), static_cast<int32_t>(2 * inUnits.size()),
                   GUnicodeEncoding::GetInstance(), true);
}

GString MakeUTF8String(const std::u16string& inUnits)
{
    GBuffer bytes;
    MakeUnicodeString(inUnits).GetBuffer(bytes, GUTF8Encoding::GetInstance());
    return GString(bytes, GUTF8Encoding::GetInstance(), true);
}

std::u16string ReplaceAll(std::u16string inUnits, char16_t inFind, char16_t inWith)
{
    for (char16_t& unit : inUnits)
        if (unit == inFind)
            unit = inWith;
    return inUnits;
}

}  // namespace PWin32PathNameText
