// Tables of texts and buffers to and from standard lists, for tests that
// build a table as input or compare a table's entries: ...ListOf reads a
// table, ...TableOf makes one.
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

// Each string's text as UTF-16 units.
inline std::vector<std::u16string> TextListOf(const GTable<GString>& inTable)
{
    std::vector<std::u16string> texts;
    for (int32_t i = 0; i < inTable.GetCount(); ++i)
        texts.push_back(GStringTestSupport::Text(inTable[i]));
    return texts;
}

// A table of UTF-16 strings of the texts (composed on setting).
inline GTable<GString> TextTableOf(const std::vector<std::u16string>& inTexts)
{
    GTable<GString> table;
    for (const std::u16string& text : inTexts)
        table.Append(GStringTestSupport::U16(text));
    return table;
}

// Each buffer's bytes as a string.
inline std::vector<std::string> StringListOf(const GTable<GBuffer>& inTable)
{
    std::vector<std::string> strings;
    for (int32_t i = 0; i < inTable.GetCount(); ++i)
        strings.push_back(StringOf(inTable[i]));
    return strings;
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
