// The OEM and ANSI code pages of the Windows layer against independent
// tables: glibc's iconv converters, byte by byte and character by character.
#include <gtest/gtest.h>
#include <iconv.h>
#include <windows.h>

#include <string>

#include "shim/host/HostRuntime.h"
#include "tests/shim/win32/NlsTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace {
namespace NlsCodePagesTestLocal {

// One of glibc's iconv converters through UTF-16LE, both ways; each call
// converts one complete input.
class IconvTable {
public:
    explicit IconvTable(const char* inName)
        : fDecode(iconv_open("UTF-16LE", inName)), fEncode(iconv_open(inName, "UTF-16LE"))
    {
    }
    ~IconvTable()
    {
        if (IsOpen()) {
            iconv_close(fDecode);
            iconv_close(fEncode);
        }
    }
    IconvTable(const IconvTable&) = delete;
    IconvTable& operator=(const IconvTable&) = delete;

    bool IsOpen() const { return fDecode != Closed() && fEncode != Closed(); }

    // The units the bytes read as; empty when glibc refuses them.
    std::u16string Decode(const std::string& inBytes) const
    {
        const std::string out = Convert(fDecode, inBytes);
        std::u16string units;
        for (size_t i = 0; i + 1 < out.size(); i += 2)
            units += static_cast<char16_t>(static_cast<unsigned char>(out[i]) | static_cast<unsigned char>(out[i + 1]) << 8);
        return units;
    }

    // The bytes a unit writes as; empty when glibc has none.
    std::string Encode(char16_t inUnit) const
    {
        const char in[2] = {static_cast<char>(inUnit & 0xFF), static_cast<char>(inUnit >> 8)};
        return Convert(fEncode, std::string(in, 2));
    }

private:
    static iconv_t Closed() { return reinterpret_cast<iconv_t>(-1); }

    static std::string Convert(iconv_t inConverter, const std::string& inInput)
    {
        iconv(inConverter, nullptr, nullptr, nullptr, nullptr);
        std::string input = inInput;
        char output[16];
        char* in = &input[0];
        size_t inLeft = input.size();
        char* out = output;
        size_t outLeft = sizeof(output);
        if (iconv(inConverter, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
            return std::string();
        // Converters that hold a base character back for a following mark
        // (1255, 1258) give it out at the end.
        if (iconv(inConverter, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1))
            return std::string();
        return std::string(output, sizeof(output) - outLeft);
    }

    iconv_t fDecode;
    iconv_t fEncode;
};

std::string HexOrNone(const std::string& inBytes)
{
    return inBytes.empty() ? "none" : NlsTestSupport::Hex(inBytes);
}

std::string HexUnitsOrNone(const std::u16string& inUnits)
{
    return inUnits.empty() ? "none" : NlsTestSupport::HexUnits(inUnits);
}

// The layer's reading of a complete byte sequence; empty when invalid.
std::u16string LayerRead(UINT inCodePage, const std::string& inBytes)
{
    WCHAR units[4];
    const int count = MultiByteToWideChar(inCodePage, MB_ERR_INVALID_CHARS, inBytes.data(),
                                          static_cast<int>(inBytes.size()), units, 4);
    return std::u16string(units, count > 0 ? count : 0);
}

// The layer's writing of one unit without best fit; empty when it used the
// default character.
std::string LayerWrite(UINT inCodePage, char16_t inUnit, DWORD inFlags = WC_NO_BEST_FIT_CHARS)
{
    char bytes[4];
    BOOL usedDefault = FALSE;
    const int count = WideCharToMultiByte(inCodePage, inFlags, &inUnit, 1, bytes, 4, "?", &usedDefault);
    return count > 0 && !usedDefault ? std::string(bytes, count) : std::string();
}

// Every difference between the layer and glibc on one code page, as text.
std::string Differences(UINT inCodePage, const IconvTable& inGlibc, bool inDoubleByte)
{
    std::string differences;
    auto note = [&differences](const std::string& inWhat, const std::string& inLayer, const std::string& inGlibc) {
        differences += "\n  " + inWhat + ": layer " + inLayer + ", glibc " + inGlibc;
    };
    // Reading: every byte, and every pair after a lead byte, that glibc
    // reads as one character reads as that character.
    for (int first = 0; first < 256; ++first) {
        const std::string single(1, static_cast<char>(first));
        const std::u16string glibc = inGlibc.Decode(single);
        if (glibc.size() == 1 && LayerRead(inCodePage, single) != glibc)
            note("byte " + HexOrNone(single), HexUnitsOrNone(LayerRead(inCodePage, single)), HexUnitsOrNone(glibc));
        if (!inDoubleByte || !glibc.empty())
            continue;
        for (int second = 0x40; second < 256; ++second) {
            const std::string pair = single + static_cast<char>(second);
            const std::u16string glibcPair = inGlibc.Decode(pair);
            if (glibcPair.size() == 1 && LayerRead(inCodePage, pair) != glibcPair)
                note("bytes " + HexOrNone(pair), HexUnitsOrNone(LayerRead(inCodePage, pair)), HexUnitsOrNone(glibcPair));
        }
    }
    // Writing without best fit: a character glibc writes and reads back
    // writes to bytes that glibc reads as that character (where two byte
    // pairs read as one character, Windows' choice may differ from glibc's);
    // any other character writes to the default character, to bytes that
    // glibc reads as nothing (the layer's own rows, as the C1 controls of
    // code page 1252) or to bytes glibc reads as it. Several bytes for one
    // character in a single-byte page are glibc's decomposition, which
    // Windows does not do.
    for (int unit = 0; unit < 0x10000; ++unit) {
        if (unit >= 0xD800 && unit < 0xE000)
            continue;
        const char16_t character = static_cast<char16_t>(unit);
        const std::string glibc = inGlibc.Encode(character);
        const bool roundTrip = !glibc.empty() && glibc.size() <= (inDoubleByte ? 2u : 1u) &&
                               inGlibc.Decode(glibc) == std::u16string(1, character);
        const std::string layer = LayerWrite(inCodePage, character);
        const std::u16string layerReadByGlibc = layer.empty() ? std::u16string() : inGlibc.Decode(layer);
        const bool readsBack = layerReadByGlibc == std::u16string(1, character);
        if (roundTrip ? !readsBack : !readsBack && !layerReadByGlibc.empty())
            note("U+" + HexUnitsOrNone(std::u16string(1, character)), HexOrNone(layer), HexOrNone(glibc));
    }
    return differences;
}

}  // namespace NlsCodePagesTestLocal
}  // namespace

TEST(Win32ShimNlsCodePages, ReadAndWriteAsGlibcTables)
{
    struct Case {
        UINT codePage;
        const char* glibcName;
        bool doubleByte;
    } cases[] = {
        {437, "CP437", false},         {737, "CP737", false},         {775, "CP775", false},
        {850, "CP850", false},         {852, "CP852", false},         {855, "CP855", false},
        {857, "CP857", false},         {858, "CP858", false},         {860, "CP860", false},
        {861, "CP861", false},         {862, "CP862", false},         {863, "CP863", false},
        {864, "CP864", false},         {865, "CP865", false},         {866, "CP866", false},
        {869, "CP869", false},         {874, "WINDOWS-874", false},   {1250, "WINDOWS-1250", false},
        {1251, "WINDOWS-1251", false}, {1252, "WINDOWS-1252", false}, {1253, "WINDOWS-1253", false},
        {1254, "WINDOWS-1254", false}, {1255, "WINDOWS-1255", false}, {1256, "WINDOWS-1256", false},
        {1257, "WINDOWS-1257", false}, {1258, "WINDOWS-1258", false}, {932, "WINDOWS-31J", true},
        {936, "WINDOWS-936", true},    {949, "CP949", true},          {950, "CP950", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        const NlsCodePagesTestLocal::IconvTable glibc(c.glibcName);
        ASSERT_TRUE(glibc.IsOpen()) << "glibc has no converter " << c.glibcName;
        EXPECT_EQ(NlsCodePagesTestLocal::Differences(c.codePage, glibc, c.doubleByte), "");
    }
}

// The bytes where the layer's converter data and Windows' own tables part,
// and what becomes of the characters the converter data had there.
TEST(Win32ShimNlsCodePages, OemBytesReadAsWindowsReadsThem)
{
    struct Case {
        UINT codePage;
        unsigned char byte;
        char16_t unit;
    } cases[] = {
        {437, 0xE6, 0x00B5}, {860, 0xE6, 0x00B5}, {861, 0xE6, 0x00B5}, {862, 0xE6, 0x00B5},
        {863, 0xE6, 0x00B5}, {865, 0xE6, 0x00B5}, {852, 0xAA, 0x00AC}, {864, 0x25, 0x066A},
        {864, 0xD7, 0xFEC1}, {864, 0xF1, 0x0651}, {869, 0x88, 0x00B7}, {869, 0xEF, 0x0384},
        {720, 0x81, 0x0081}, {720, 0x7F, 0x007F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + " " + NlsTestSupport::Hex(std::string(1, c.byte)));
        EXPECT_EQ(NlsCodePagesTestLocal::LayerRead(c.codePage, std::string(1, c.byte)), std::u16string(1, c.unit));
        EXPECT_EQ(NlsCodePagesTestLocal::LayerWrite(c.codePage, c.unit), std::string(1, c.byte));
    }
    // The Greek letter that the converter data read E6 as is a best fit.
    EXPECT_EQ(NlsCodePagesTestLocal::LayerWrite(437, 0x03BC, 0), "\xE6");
    EXPECT_EQ(NlsCodePagesTestLocal::LayerWrite(437, 0x03BC), "");
    EXPECT_EQ(NlsCodePagesTestLocal::LayerWrite(864, u'%', 0), "%");
}

// Argument: the allocation of a process's first conversion through code page
// 1255 (which makes the code page's table) that fails. Exit codes: 0 the
// conversion failed with ERROR_NOT_ENOUGH_MEMORY and let no exception out, and
// the next one converts; 1 the conversion needs fewer allocations; 2 and up
// what went wrong.
G_TEST_CHILD(NlsFirstConversionWithAFailingAllocation)
{
    const uint64_t nth = std::stoull(inArguments.at(0));
    const WCHAR alef[] = {0x05D0};
    char byte = 0;
    int converted = 0;
    HostRuntime::FailAllocationAt(nth, HostRuntime::Attempts::All);
    try {
        converted = WideCharToMultiByte(1255, 0, alef, 1, &byte, 1, nullptr, nullptr);
    } catch (...) {
        HostRuntime::FailAllocationAt(0);
        return 2;
    }
    const DWORD error = GetLastError();
    const bool reached = HostRuntime::GetAttemptsSince(HostRuntime::Attempts::All) >= nth;
    HostRuntime::FailAllocationAt(0);
    if (converted == 0 && error != ERROR_NOT_ENOUGH_MEMORY)
        return 3;
    byte = 0;
    if (WideCharToMultiByte(1255, 0, alef, 1, &byte, 1, nullptr, nullptr) != 1 || byte != '\xE0')
        return 4;
    return reached ? 0 : 1;
}

// Each allocation of the making of a code page's table fails in turn, in a
// process of its own (the table is made once in a process): the conversion
// fails for want of memory, and the code page is not taken for one the
// layer cannot convert. `./run.sh test` fails a sample of them
// (GTestSupport::SampleChildren).
TEST(Win32ShimNlsCodePages, ATableThatFindsNoMemoryFailsTheConversionAndIsMadeNextTime)
{
    EXPECT_EQ("", GTestSupport::SampleChildren("NlsFirstConversionWithAFailingAllocation", 1));
}
