// The registry's hive files: any bytes are read without harm, and a text
// the registry takes writes back as itself: the same header and next id,
// and the same line of each key with the same lines of its values (a key's
// sub-keys may come in another order: the keys of an earlier layer's users
// are written after the others), which the registry then takes as it is.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "shim/Win32ShimSystem.h"

namespace {

// The text's first two lines, then each key's line with the lines of its
// values after it, in sorted order.
std::vector<std::string> Records(const std::string& inText)
{
    std::vector<std::string> records;
    for (size_t start = 0; start < inText.size();) {
        size_t end = inText.find('\n', start);
        end = end == std::string::npos ? inText.size() : end + 1;
        const std::string line = inText.substr(start, end - start);
        if (records.size() < 2 || line.compare(0, 2, "K\t") == 0)
            records.push_back(line);
        else
            records.back() += line;
        start = end;
    }
    if (records.size() > 2)
        std::sort(records.begin() + 2, records.end());
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    const std::string text(reinterpret_cast<const char*>(inData), inSize);
    std::string written;
    if (!Win32Shim::RewriteRegistryText(text, written))
        return 0;
    FuzzSupport::Require(Records(written) == Records(text));
    std::string again;
    FuzzSupport::Require(Win32Shim::RewriteRegistryText(written, again) && again == written);
    return 0;
}
