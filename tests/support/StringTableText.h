// The texts of a table of strings as a list, for comparisons in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/GString.h"
#include "core/GTable.h"
#include "tests/support/GStringTestSupport.h"

namespace GTestSupport {

// Each text in ASCII, every other character as '?' (AsciiOf).
inline std::vector<std::string> AsciiListOf(const GTable<GString>& inTable)
{
    std::vector<std::string> texts;
    for (int32_t i = 0; i < inTable.GetCount(); ++i)
        texts.push_back(AsciiOf(inTable[i]));
    return texts;
}

}  // namespace GTestSupport
