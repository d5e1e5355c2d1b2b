// Framework tables to and from standard lists, for tests that compare what a
// call filled in or build a table as input: ...ListOf reads a table (strings
// as their UTF-16 units, ASCII or printable ASCII, buffers as their bytes),
// ...TableOf makes one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/GBuffer.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "tests/support/BufferText.h"
#include "tests/support/GStringTestSupport.h"

namespace GTestSupport {

// Each string as its UTF-16 units.
inline std::vector<std::u16string> U16ListOf(const GTable<GString>& inTable)
{
    std::vector<std::u16string> texts;
    for (int32_t i = 0; i < inTable.GetCount(); ++i)
        texts.push_back(GStringTestSupport::Text(inTable[i]));
    return texts;
}

// Each string printable: ASCII as is, other units as \uXXXX.
inline std::vector<std::string> PrintableListOf(const GTable<GString>& inTable)
{
    std::vector<std::string> texts;
    for (int32_t i = 0; i < inTable.GetCount(); ++i)
        texts.push_back(GStringTestSupport::Printable(GStringTestSupport::Text(inTable[i])));
    return texts;
}

// Each string in ASCII, every other character as '?' (AsciiOf).
inline std::vector<std::string> AsciiListOf(const GTable<GString>& inTable)
{
    std::vector<std::string> texts;
    for (int32_t i = 0; i < inTable.GetCount(); ++i)
        texts.push_back(AsciiOf(inTable[i]));
    return texts;
}

// Each buffer's bytes as a string.
inline std::vector<std::string> StringListOf(const GTable<GBuffer>& inTable)
{
    std::vector<std::string> bytes;
    for (int32_t i = 0; i < inTable.GetCount(); ++i)
        bytes.push_back(StringOf(inTable[i]));
    return bytes;
}

// A table of UTF-16 strings of the texts (composed on setting).
inline GTable<GString> U16TableOf(const std::vector<std::u16string>& inTexts)
{
    GTable<GString> table;
    for (const std::u16string& text : inTexts)
        table.Append(GStringTestSupport::U16(text));
    return table;
}

// A table of buffers of the strings' bytes.
inline GTable<GBuffer> BufferTableOf(const std::vector<std::string>& inStrings)
{
    GTable<GBuffer> table;
    for (const std::string& bytes : inStrings)
        table.Append(BufferOf(bytes));
    return table;
}

}  // namespace GTestSupport
