// Shared helpers of the dictionary-text and preference tests: a fixture with
// the encodings, the platform encoding factory (code page 1252) and the
// platform line end CR LF, readers over bytes, fixture files and dictionary
// dumps that do not depend on slot order.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "core/GBuffer.h"
#include "core/GBufferSupport.h"
#include "core/GDict.h"
#include "core/GString.h"
#include "io/GBin2TextStream.h"
#include "io/GMemoryInStream.h"
#include "io/GPlatformEncodingFactory.h"
#include "io/GUTF8Encoding.h"
#include "io/win32/PWinPlatformEncodingFactory.h"
#include "tests/support/GStringTestSupport.h"

namespace GDictTextTestSupport {

using GStringTestSupport::Bytes;

// Encodings, platform encodings and CR LF, installed for each suite or test
// and restored afterwards.
class GDictTextTestBase : public GStringTestSupport::GStringTestBase {
protected:
    static void SetUpTestSuite()
    {
        GStringTestBase::SetUpTestSuite();
        sMadeFactory = GPlatformEncodingFactory::GetInstance() == nullptr;
        if (sMadeFactory)
            GPlatformEncodingFactory::SetInstance(new PWinPlatformEncodingFactory);
    }
    static void TearDownTestSuite()
    {
        if (sMadeFactory)
            GPlatformEncodingFactory::SetInstance(nullptr);
        GStringTestBase::TearDownTestSuite();
    }
    void SetUp() override
    {
        fOldNeedsCR = GBufferSupport::sLineEndingNeedsCR;
        fOldNeedsLF = GBufferSupport::sLineEndingNeedsLF;
        GBufferSupport::SetLineEnding(true, true);
    }
    void TearDown() override { GBufferSupport::SetLineEnding(fOldNeedsCR, fOldNeedsLF); }

    static inline bool sMadeFactory = false;
    bool fOldNeedsCR = false;
    bool fOldNeedsLF = false;
};

inline GBuffer ToBuffer(const std::string& inBytes)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(inBytes.data()), static_cast<int32_t>(inBytes.size()));
}

// A text reader over a copy of the bytes.
class TextSource {
public:
    TextSource(const std::string& inBytes, GEncoding* inEncoding)
        : fBytes(ToBuffer(inBytes)), fStream(fBytes), fReader(fStream, inEncoding)
    {
    }
    GBin2TextStream& Reader() { return fReader; }

private:
    GBuffer fBytes;
    GMemoryInStream fStream;
    GBin2TextStream fReader;
};

inline std::string FileBytes(const std::string& inName)
{
    std::ifstream file(std::string(G_TEST_DATA_DIR) + "/prefs/" + inName, std::ios::binary);
    EXPECT_TRUE(file.good()) << inName;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Text as UTF-8 bytes (for readable comparisons).
inline std::string U8(const GString& inText)
{
    return Bytes(inText.GetBuffer(GUTF8Encoding::GetInstance()));
}

inline GString FromU8(const std::string& inBytes)
{
    return GStringTestSupport::UTF8(inBytes);
}

// A dictionary as an ordered map of UTF-8 texts.
inline std::map<std::string, std::string> Dump(const GDict<GBuffer, GString>& inDict)
{
    std::map<std::string, std::string> entries;
    GDictConstIterator<GBuffer, GString> it(inDict);
    while (it.Next())
        entries[Bytes(it.GetKey())] = U8(it.GetValue());
    return entries;
}

inline std::map<std::string, std::string> Dump(const GDict<GString, GString>& inDict)
{
    std::map<std::string, std::string> entries;
    GDictConstIterator<GString, GString> it(inDict);
    while (it.Next())
        entries[U8(it.GetKey())] = U8(it.GetValue());
    return entries;
}

inline std::map<std::string, std::map<std::string, std::string>> Dump(
    const GDict<GBuffer, GDict<GBuffer, GString>>& inGroups)
{
    std::map<std::string, std::map<std::string, std::string>> groups;
    GDictConstIterator<GBuffer, GDict<GBuffer, GString>> it(inGroups);
    while (it.Next())
        groups[Bytes(it.GetKey())] = Dump(it.GetValue());
    return groups;
}

}  // namespace GDictTextTestSupport
