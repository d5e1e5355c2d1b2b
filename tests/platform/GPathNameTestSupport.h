// Shared helpers of the path tests: paths from UTF-16 literals, their texts,
// the protected measurements, and caught exception ids.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/GException.h"
#include "platform/GPathName.h"
#include "tests/core/GStringTestSupport.h"

namespace GPathNameTestSupport {

// The encodings a path's text needs.
class GPathNameTestBase : public GStringTestSupport::GStringTestBase {};

// A path set from the text (normalised).
inline GPathName Path(const std::u16string& inText)
{
    return GPathName(GStringTestSupport::U16(inText));
}

// A path holding the text exactly as given (not normalised).
inline GPathName RawPath(const std::u16string& inText)
{
    GPathName path;
    path.SetPortablePath(GStringTestSupport::U16(inText));
    return path;
}

inline std::u16string TextOf(const GString& inText)
{
    return GStringTestSupport::Text(inText);
}

inline std::u16string TextOf(const GPathName& inPath)
{
    return GStringTestSupport::Text(inPath.GetCrossPlatformString());
}

inline std::string Printable(const std::u16string& inText)
{
    return GStringTestSupport::Printable(inText);
}

// Exposes the measurements a path keeps for itself and its subclasses.
class MeasuredPath : public GPathName {
public:
    explicit MeasuredPath(const GPathName& inPath) : GPathName(inPath) {}
    using GPathName::GetLeafStartPosition;
    using GPathName::GetRootDirectoryLength;
    using GPathName::GetRootNameLength;
    using GPathName::GetStartPositionRelativePath;
};

// The id of the framework exception the call throws; 0 when it throws none.
template <class Call>
int32_t ThrownID(Call inCall)
{
    try {
        inCall();
    } catch (const GException& exception) {
        return exception.GetExceptionID();
    }
    return 0;
}

}  // namespace GPathNameTestSupport
