// Shared helpers of the dictionary-text and preference tests: a fixture with
// the encodings, the platform encoding factory (code page 1252) and the
// platform line end CR LF, readers over bytes, preference values as UTF-8,
// and dictionary dumps that do not depend on slot order.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/GBuffer.h"
#include "core/GDict.h"
#include "core/GString.h"
#include "io/GBin2TextStream.h"
#include "io/GMemoryInStream.h"
#include "io/GPrefModule.h"
#include "io/GUTF8Encoding.h"
#include "tests/support/BufferText.h"
#include "tests/support/GPlatformStringTestBase.h"
#include "tests/support/GStringTestSupport.h"

namespace GDictTextTestSupport {

// The encodings, the platform encodings and CR LF of the tests of texts as
// the platform writes them.
using GDictTextTestBase = GStringTestSupport::GPlatformStringTestBase;

// A text reader over a copy of the bytes.
class TextSource {
public:
    TextSource(const std::string& inBytes, GEncoding* inEncoding)
        : fBytes(GTestSupport::BufferOf(inBytes)), fStream(fBytes), fReader(fStream, inEncoding)
    {
    }
    GBin2TextStream& Reader() { return fReader; }

private:
    GBuffer fBytes;
    GMemoryInStream fStream;
    GBin2TextStream fReader;
};

// Sets the preference to the text given in UTF-8.
inline void SetPref(GPrefModule& ioModule, const char* inGroup, const char* inKey, const std::string& inUtf8)
{
    ioModule.Set(GBuffer(inGroup), GBuffer(inKey), GStringTestSupport::UTF8(inUtf8));
}

// The preference's text in UTF-8 ("" when it has none).
inline std::string PrefOf(const GPrefModule& inModule, const char* inGroup, const char* inKey)
{
    return GTestSupport::Utf8Of(inModule.Get(GBuffer(inGroup), GBuffer(inKey)));
}

// A dictionary as an ordered map of UTF-8 texts.
inline std::map<std::string, std::string> Dump(const GDict<GBuffer, GString>& inDict)
{
    std::map<std::string, std::string> entries;
    GDictConstIterator<GBuffer, GString> it(inDict);
    while (it.Next())
        entries[GTestSupport::StringOf(it.GetKey())] = GTestSupport::Utf8Of(it.GetValue());
    return entries;
}

inline std::map<std::string, std::string> Dump(const GDict<GString, GString>& inDict)
{
    std::map<std::string, std::string> entries;
    GDictConstIterator<GString, GString> it(inDict);
    while (it.Next())
        entries[GTestSupport::Utf8Of(it.GetKey())] = GTestSupport::Utf8Of(it.GetValue());
    return entries;
}

inline std::map<std::string, std::map<std::string, std::string>> Dump(
    const GDict<GBuffer, GDict<GBuffer, GString>>& inGroups)
{
    std::map<std::string, std::map<std::string, std::string>> groups;
    GDictConstIterator<GBuffer, GDict<GBuffer, GString>> it(inGroups);
    while (it.Next())
        groups[GTestSupport::StringOf(it.GetKey())] = Dump(it.GetValue());
    return groups;
}

}  // namespace GDictTextTestSupport
