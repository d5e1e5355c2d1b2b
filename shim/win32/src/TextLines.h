// Texts read piece by piece: the layer's own files (shortcuts, version texts,
// the registry hive), whatever line ends they were written with, and the
// NUL-separated lists of /proc.
#pragma once

#include <string>
#include <vector>

namespace Win32Shim {

// The pieces of a text between separators. A last piece without a separator
// after it counts; a text that ends with a separator has no empty piece after
// it, and an empty text has no pieces.
inline std::vector<std::string> SplitAt(const std::string& inText, char inSeparator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < inText.size()) {
        size_t end = inText.find(inSeparator, start);
        if (end == std::string::npos)
            end = inText.size();
        pieces.push_back(inText.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// The lines of a text without their ends ("\n" or "\r\n"), as SplitAt.
inline std::vector<std::string> SplitLines(const std::string& inText)
{
    std::vector<std::string> lines = SplitAt(inText, '\n');
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
    return lines;
}

}  // namespace Win32Shim
