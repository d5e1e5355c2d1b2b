// Shared helpers of the path tests: paths from UTF-16 literals, their texts,
// the protected measurements, and caught exception ids (ThrownID, shared with
// the other file tests).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "platform/GPathName.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GStringTestSupport.h"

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

// A path read from a Windows path text, as the framework reads the paths the
// system gives.
inline GPathName NativePath(const std::u16string& inNative)
{
    GPathName path;
    path.SetNativePathString(GStringTestSupport::U16(inNative));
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

// A text and what it should become.
struct TextCase {
    const char16_t* fText;
    const char16_t* fExpected;
};

// Runs the check (text, expected) on every case; failures name the text.
template <class Check>
void CheckEach(std::initializer_list<TextCase> inCases, Check inCheck)
{
    for (const TextCase& c : inCases) {
        SCOPED_TRACE(Printable(c.fText));
        inCheck(c.fText, c.fExpected);
    }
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

using GTestSupport::ThrownID;

}  // namespace GPathNameTestSupport
