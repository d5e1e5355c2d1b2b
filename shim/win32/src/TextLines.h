// Texts the layer keeps in files of its own (shortcuts, version texts) read
// line by line, whether they end lines the Linux or the Windows way.
#pragma once

#include <string>
#include <vector>

namespace Win32Shim {

// The lines of a text without their ends ("\n" or "\r\n"). A last line
// without an end counts; a text that ends with a line end has no empty line
// after it.
inline std::vector<std::string> SplitLines(const std::string& inText)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < inText.size()) {
        size_t end = inText.find('\n', start);
        if (end == std::string::npos)
            end = inText.size();
        lines.push_back(inText.substr(start, end - start));
        start = end + 1;
        if (!lines.back().empty() && lines.back().back() == '\r')
            lines.back().pop_back();
    }
    return lines;
}

}  // namespace Win32Shim
