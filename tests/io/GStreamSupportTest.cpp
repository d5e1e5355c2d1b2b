// GStreamSupport: whole-stream length, content, copy and comparison, and the
// content recognisers (GetStreamType, StreamIsOfType) with their display
// texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GString.h"
#include "io/GInStream.h"
#include "io/GMemoryInStream.h"
#include "io/GMemoryOutStream.h"
#include "io/GStreamSupport.h"
#include "io/GTypeEnums.h"
#include "platform/GFileType.h"
#include "tests/io/GResourceForkTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace GStreamSupportTestLocal {

using GResourceForkTestSupport::ResourceForkBytes;
using GStringTestSupport::Text;
using GTestSupport::BufferOf;
using GTestSupport::StringOf;

// The casts keep the low 8 bits of each shifted value, so BE16(0x7000) gives the bytes 70 00 and
// bits above the sixteenth are lost. The braces choose the character-list constructor, which keeps
// zero bytes.
std::string BE16(uint32_t inValue)
{
    return std::string{static_cast<char>(inValue >> 8), static_cast<char>(inValue)};
}

// The most significant byte comes first: BE32(256) gives 00 00 01 00.
std::string BE32(uint32_t inValue)
{
    return std::string{static_cast<char>(inValue >> 24), static_cast<char>(inValue >> 16),
                       static_cast<char>(inValue >> 8), static_cast<char>(inValue)};
}

// Same bytes as BE32 in the opposite order, for the formats whose sizes and offsets are
// little-endian: LE32(64) gives 40 00 00 00.
std::string LE32(uint32_t inValue)
{
    return std::string{static_cast<char>(inValue), static_cast<char>(inValue >> 8), static_cast<char>(inValue >> 16),
                       static_cast<char>(inValue >> 24)};
}

// Inverse of BE32 at byte offset inAt. There is no bounds check, so the caller must make sure that
// four bytes follow inAt.
uint32_t ReadBE32(const std::string& inBytes, size_t inAt)
{
    uint32_t value = 0;
    // Without the cast to unsigned char, a byte such as 0x80 could be sign-extended and set all
    // the higher bits of the value.
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(inBytes[inAt + i]);
    return value;
}

// An sfnt file of 1,000 bytes: the 4-byte tag, the table count, then one
// directory record per table, each table's offset inside the file unless
// another offset is given.
std::string Sfnt(const std::string& inTag, const std::vector<std::string>& inTables, uint32_t inOffset = 0)
{
    const size_t cLength = 1000;
    // The header takes 12 bytes: tag 4, table count 2, and 6 zero bytes in place of the search
    // fields. The directory records start right after it.
    std::string bytes = inTag + BE16(static_cast<uint32_t>(inTables.size())) + std::string(6, '\0');
    for (const std::string& table : inTables) {
        // The offset is derived from the bytes written so far: the first record gets 500 + 12 =
        // 512, the second 500 + 28 = 528. The result lies between 500 and 899, so a 4-byte table
        // ends inside the 1,000 bytes. An inOffset of 0 selects this rule, so 0 itself cannot be
        // requested as an offset.
        const uint32_t offset = inOffset != 0 ? inOffset : 500 + static_cast<uint32_t>(bytes.size()) % 400;
        // One record is 16 bytes: tag, checksum 0, offset, length 4. Table names must have exactly
        // four characters, hence the trailing space in "CFF "; a shorter name would shift every
        // later field.
        bytes += table + BE32(0) + BE32(offset) + BE32(4);
    }
    // Pads with zeros to the fixed length. Up to 61 tables fit (12 + 61 * 16 = 988); a longer
    // directory would be cut here.
    bytes.resize(cLength, '\0');
    return bytes;
}

// Eight tables each. Several rows in TypeCases are these lists with one table added, removed or
// exchanged, so a change here moves the border those rows test.
const std::vector<std::string> cTrueTypeTables = {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "post"};
const std::vector<std::string> cCFFTables = {"CFF ", "cmap", "head", "hhea", "hmtx", "maxp", "post", "name"};

// A resource fork of one type, 'POST', with two resources, the data area at
// 256 and the map after it.
const uint32_t cForkDataOffset = 256;

// The base for the accepted fork row and for the copies that DamagedForks alters. DamagedForks
// computes its positions from one type with at least two resources, so adding a type here would
// break its arithmetic.
std::string ValidFork()
{
    // The explicit length 2 keeps the zero byte of each prefix; as a plain literal the text would
    // end after its first byte.
    return ResourceForkBytes({{"POST", 501, std::string("\x01\x00", 2) + "%!PS-AdobeFont-1.0", ""},
                              {"POST", 502, std::string("\x02\x00", 2) + " binary", "Body"}},
                             false, cForkDataOffset);
}

// The arguments stand in the opposite order to those of the std::string constructor it calls.
std::string Repeat(char inByte, size_t inCount)
{
    return std::string(inCount, inByte);
}

// An in-stream over bytes that cannot clone, so the recognisers must read it
// itself.
class NoCloneStream : public GInStream {
public:
    // The bytes are copied into fBytes first, so the argument may be a temporary, although the
    // memory stream borrows its buffer.
    explicit NoCloneStream(const std::string& inBytes) : fBytes(BufferOf(inBytes)), fStream(fBytes) {}
    GInStream* CreateClone() const override { return nullptr; }
    int32_t Read(GBuffer& outBuffer, int32_t inMaxCount) override { return fStream.Read(outBuffer, inMaxCount); }
    int64_t Skip(int64_t inCount) override { return fStream.Skip(inCount); }
    void Reset() override { fStream.Reset(); }

private:
    // Must stay declared before fStream: members are constructed in declaration order and fStream
    // is built on this buffer.
    GBuffer fBytes;
    GMemoryInStream fStream;
};

// An in-stream whose reads fail as a broken file's would.
class FailingStream : public GInStream {
public:
    // The clone fails as well, so the error appears whether a recogniser reads the clone or the
    // stream itself.
    GInStream* CreateClone() const override { return new FailingStream; }
    int32_t Read(GBuffer& outBuffer, int32_t) override
    {
        // The buffer is emptied before the throw, so no bytes of an earlier read can be mistaken
        // for data.
        outBuffer.Clear();
        throw GSimpleException(2453);
    }
    void Reset() override {}
};

// Shared set-up for the plain and the parameterised tests. Each test starts with an initialised
// core layer and a new file type registry, so no test sees the registry of another.
class GStreamSupportTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running; TearDown is still called.
        ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
        // A fresh registry with its texts, whether or not the start-up made one.
        GFileType::Finalize();
        GFileType::Initialize();
    }
    // Undoes SetUp in reverse order, the registry before the core layer it was set up on.
    void TearDown() override
    {
        GFileType::Finalize();
        GBasicFrameworkCoreLayer::Finalize();
    }

    // The buffer is a named local because the stream borrows it and refuses a temporary; it has to
    // live until GetStreamType has returned.
    static GTypeEnums::Types TypeOf(const std::string& inBytes)
    {
        const GBuffer bytes = BufferOf(inBytes);
        GMemoryInStream stream(bytes);
        return GStreamSupport::GetStreamType(stream);
    }
    // Takes a plain integer so that tests can also pass numbers that belong to no kind, such as -1
    // or 7201.
    static bool IsOfType(const std::string& inBytes, int32_t inType)
    {
        const GBuffer bytes = BufferOf(inBytes);
        GMemoryInStream stream(bytes);
        return GStreamSupport::StreamIsOfType(stream, static_cast<GTypeEnums::Types>(inType));
    }
};

// ===========================================================================
// Recognisers

struct TypeCase {
    // Becomes the last part of the test name, so it must be unique within the list and consist of
    // letters, digits or underscores.
    const char* fName;
    std::string fBytes;
    // cNotImplemented marks a row that no recogniser may accept.
    int32_t fExpected;
};

// Evaluated while the tests are registered, before SetUp has run, so the rows must not depend on
// the core layer or the file type registry. Many rows come in pairs, an accepted one and a near
// miss that differs in one property.
std::vector<TypeCase> TypeCases()
{
    const std::string binaryEpsSection = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n";
    // The LE32 field holds the start of the PostScript section. Signature 4, field 4 and 24 zero
    // bytes make 32, so the section begins exactly where the field says; the padding and the
    // number must change together.
    const std::string binaryEps = "\xC5\xD0\xD3\xC6" + LE32(32) + Repeat('\0', 24) + binaryEpsSection;
    // 2 + 4 + 58 = 64 bytes, equal to the size stated in the field. The row BitmapWrongSize states
    // 65 over the same 64 bytes and must be refused.
    std::string bitmap = "BM" + LE32(64) + Repeat('\0', 58);
    // 4 + 4 + 192 = 200 bytes, as the leading length field says.
    std::string icc = BE32(200) + "appl" + Repeat('\0', 192);
    // Here too the length field agrees with the real size, 4 + 122 = 126, so a wrong length is not
    // what gets this one refused.
    std::string smallIcc = BE32(126) + Repeat('x', 122);
    // The third field, 12, points inside these 32 bytes. The row with 5000 in its place must be
    // refused.
    std::string collection = "ttcf" + BE32(0x10000) + BE32(12) + Repeat('\0', 20);
    std::string macType1 = "typ1" + BE16(2) + Repeat('\0', 40);
    // Nine tables under the tag "true" are accepted as TrueTypeMac, while the same list without
    // "name" is refused under that tag.
    std::vector<std::string> macTables = cTrueTypeTables;
    macTables.push_back("name");
    // Byte strings that contain zeros are given with an explicit length, since a literal alone
    // would end at the first zero. The two PDFMarker rows fix how far the marker is searched for:
    // at offset 4000 it is found, at offset 4096 it is not.
    return {
        {"PDF", "%PDF-1.4\n1 0 obj\n", GTypeEnums::cPDF},
        {"PDFMarkerAfterHead", Repeat('a', 4096) + "%PDF-1.4\n", GTypeEnums::cNotImplemented},
        {"PDFMarkerInsideHead", Repeat('a', 4000) + "%PDF-1.4\n", GTypeEnums::cPDF},
        {"PDFBeforePostScript", "%!PS-Adobe-3.0\n%PDF-1.4\n", GTypeEnums::cPDF},
        {"PostScript", "%!PS-Adobe-3.0\n%%Title: page\n%%EPSF is not on the first line\n", GTypeEnums::cPostScript},
        {"EPS", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n", GTypeEnums::cExtendedPostScript},
        {"EPSWithCarriageReturn", "%!PS-Adobe-2.0 EPSF-1.2\r", GTypeEnums::cExtendedPostScript},
        {"EPSWithoutLineEnd", "%!PS-Adobe-3.0 EPSF-3.0", GTypeEnums::cPostScript},
        {"BinaryEPS", binaryEps, GTypeEnums::cExtendedPostScript},
        {"BinaryEPSSectionWithoutEPSF", "\xC5\xD0\xD3\xC6" + LE32(16) + Repeat('\0', 8) + "%!PS-Adobe-3.0\n",
         GTypeEnums::cPostScript},
        {"CMap", "%!PS-Adobe-3.0 Resource-CMap\n%%DocumentNeededResources: ProcSet (CIDInit)\n",
         GTypeEnums::cCMap},
        {"CMapMarkerBeforePostScript", "Resource-CMap\n%!PS-Adobe-3.0\n", GTypeEnums::cPostScript},
        {"MMType1", "%!PS-AdobeFont-1.0: MyriadMM 001.000\n/BlendDesignPositions [[0][1]] def\n",
         GTypeEnums::cMMType1},
        {"WinType1", std::string("\x80\x01\x10\x00\x00\x00", 6) + "%!PS-AdobeFont-1.0: Face 001.000\n",
         GTypeEnums::cWinType1},
        {"PSType1", "%!FontType1-1.0: Face 001.000\n", GTypeEnums::cPSType1},
        {"Type1Placeholder",
         "%!PS-AdobeFont-1.0: Face\n%This file serves as a place holder in the Windows font registry\n",
         GTypeEnums::cPostScript},
        {"JPG", std::string("\xFF\xD8\xFF\xE0\x00\x10", 6) + "JFIF", GTypeEnums::cJPG},
        {"JPGSecondForm", std::string("\xFF\xD9\xFF\xE0\x00\x10", 6) + "JFIF", GTypeEnums::cJPG},
        {"JPGWithoutApp0", std::string("\xFF\xD8\xFF\xE1\x00\x10", 6) + "Exif", GTypeEnums::cNotImplemented},
        {"GIF87", "GIF87a\x01\x00", GTypeEnums::cGIF},
        {"GIF89", "GIF89a\x01\x00", GTypeEnums::cGIF},
        {"TIFFIntel", std::string("II\x2A\x00\x08\x00\x00\x00", 8), GTypeEnums::cTIFF},
        {"TIFFMotorola", std::string("MM\x00\x2A\x00\x00\x00\x08", 8), GTypeEnums::cTIFF},
        {"Bitmap", bitmap, GTypeEnums::cBitmap},
        {"BitmapWrongSize", "BM" + LE32(65) + Repeat('\0', 58), GTypeEnums::cNotImplemented},
        {"ICCProfile", icc, GTypeEnums::cICCProfile},
        {"ICCProfileTooShort", smallIcc, GTypeEnums::cNotImplemented},
        {"FontMetrics", "StartFontMetrics 4.1\nFontName Face\n", GTypeEnums::cFontMetrics},
        {"XML", "<?xml version=\"1.0\"?><a/>", GTypeEnums::cXML},
        {"XMLWithoutSpace", "<?xml?><a/>", GTypeEnums::cNotImplemented},
        {"OpenTypeCFF", Sfnt("OTTO", cCFFTables), GTypeEnums::cOpenTypeCFF},
        {"TrueType", Sfnt(std::string("\x00\x01\x00\x00", 4), cTrueTypeTables), GTypeEnums::cTrueType},
        {"CFFWithGlyphs",
         Sfnt("OTTO", {"CFF ", "cmap", "head", "hhea", "hmtx", "maxp", "post", "glyf", "loca"}),
         GTypeEnums::cOpenTypeCFFTrueType},
        {"TrueTypeWithCFF",
         Sfnt(std::string("\x00\x01\x00\x00", 4),
              {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "post", "CFF "}),
         GTypeEnums::cOpenTypeCFFTrueType},
        {"TrueTypeWithoutPost",
         Sfnt(std::string("\x00\x01\x00\x00", 4), {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name"}),
         GTypeEnums::cNotImplemented},
        {"TrueTypeTablesBeyondTheEnd", Sfnt(std::string("\x00\x01\x00\x00", 4), cTrueTypeTables, 5000),
         GTypeEnums::cNotImplemented},
        {"CFFWithSevenTables", Sfnt("OTTO", {"CFF ", "cmap", "head", "hhea", "hmtx", "maxp", "post"}),
         GTypeEnums::cNotImplemented},
        {"TrueTypeCollection", collection, GTypeEnums::cTrueTypeCollection},
        {"TrueTypeCollectionOffsetBeyondEnd", "ttcf" + BE32(0x10000) + BE32(5000) + Repeat('\0', 20),
         GTypeEnums::cNotImplemented},
        {"Type1MacSFNT", macType1, GTypeEnums::cType1MacSFNT},
        {"TrueTypeMac", Sfnt("true", macTables), GTypeEnums::cTrueTypeMac},
        {"TrueTypeMacWithEightTables", Sfnt("true", cTrueTypeTables), GTypeEnums::cNotImplemented},
        {"ResourceFork", ValidFork(), GTypeEnums::cMacResourceFork},
        {"ResourceForkWithoutTypes", ResourceForkBytes({}, true, cForkDataOffset), GTypeEnums::cMacResourceFork},
        {"PlainText", "Hello, world\n", GTypeEnums::cNotImplemented},
    };
}

class GStreamSupportTypeTest : public GStreamSupportTest, public testing::WithParamInterface<TypeCase> {};

// Rows that fit several kinds pin down the order of the tests: the one with both a PostScript and
// a PDF marker must give PDF, and a CMap must not be reported as plain PostScript.
TEST_P(GStreamSupportTypeTest, GetStreamTypeGivesTheFirstKindWhoseTestAccepts)
{
    EXPECT_EQ(TypeOf(GetParam().fBytes), GetParam().fExpected);
}

TEST_P(GStreamSupportTypeTest, StreamIsOfTypeAcceptsOnlyTheKindFound)
{
    const int32_t expected = GetParam().fExpected;
    // Rows that expect cNotImplemented skip this check, because StreamIsOfType refuses that value
    // as a kind.
    if (expected != GTypeEnums::cNotImplemented) {
        EXPECT_TRUE(IsOfType(GetParam().fBytes, expected));
    }
    // The sfnt kinds exclude each other; the others may overlap (a CMap is
    // PostScript too), so only these are checked the other way round.
    for (int32_t type : {GTypeEnums::cOpenTypeCFF, GTypeEnums::cTrueType, GTypeEnums::cOpenTypeCFFTrueType}) {
        // A TrueType row is thus checked against the two other sfnt kinds, and a PDF row against
        // all three.
        if (type != expected) {
            EXPECT_FALSE(IsOfType(GetParam().fBytes, type)) << "type " << type;
        }
    }
}

// The last argument takes each test name from fName instead of a running number, so a failure
// names its row.
INSTANTIATE_TEST_SUITE_P(Contents, GStreamSupportTypeTest, testing::ValuesIn(TypeCases()),
                         [](const testing::TestParamInfo<TypeCase>& inInfo) { return inInfo.param.fName; });

// Emptiness is an answer of GetStreamType alone. Code that asks StreamIsOfType for cEmpty gets
// false even when the stream has no bytes.
TEST_F(GStreamSupportTest, EmptyStreamIsKindOneOnlyForGetStreamType)
{
    EXPECT_EQ(TypeOf(""), GTypeEnums::cEmpty);
    EXPECT_FALSE(IsOfType("", GTypeEnums::cEmpty));
    EXPECT_FALSE(IsOfType("", GTypeEnums::cNotImplemented));
}

TEST_F(GStreamSupportTest, StreamIsOfTypeRejectsValuesWithoutATest)
{
    const std::string pdf = "%PDF-1.7\n";
    // Shows first that the bytes are recognisable, so that the refusals below come from the type
    // number and not from the content.
    EXPECT_TRUE(IsOfType(pdf, GTypeEnums::cPDF));
    for (int32_t type : {-1, 0, 1, 23, 7201})
        EXPECT_FALSE(IsOfType(pdf, type)) << "type " << type;
}

// StreamIsOfType runs the test of the requested kind regardless of which kind GetStreamType would
// report first. The text is not EPS because its first line lacks the EPSF mark.
TEST_F(GStreamSupportTest, OverlappingKindsAreEachAccepted)
{
    const std::string cmap = "%!PS-Adobe-3.0 Resource-CMap\n";
    EXPECT_TRUE(IsOfType(cmap, GTypeEnums::cCMap));
    EXPECT_TRUE(IsOfType(cmap, GTypeEnums::cPostScript));
    EXPECT_FALSE(IsOfType(cmap, GTypeEnums::cExtendedPostScript));
}

TEST_F(GStreamSupportTest, RecognisersLeaveTheCallersStreamWhereItWas)
{
    const GBuffer bytes = BufferOf("%PDF-1.4\nrest");
    GMemoryInStream stream(bytes);
    GBuffer read;
    // Moves the stream into the middle of the marker. From offset 3 the bytes read "F-1.4", so PDF
    // can only be found if the recogniser looks from the beginning.
    ASSERT_EQ(stream.Read(read, 3), 3);
    EXPECT_EQ(GStreamSupport::GetStreamType(stream), GTypeEnums::cPDF);
    EXPECT_TRUE(GStreamSupport::StreamIsOfType(stream, GTypeEnums::cPDF));
    // The next three bytes are those at offsets 3 to 5, which shows that both calls left the
    // position alone.
    ASSERT_EQ(stream.Read(read, 3), 3);
    EXPECT_EQ(StringOf(read), "F-1");
}

// Without a clone the position cannot be kept, so the stream ends up at its start. The second
// recogniser call also relies on the first having gone back there.
TEST_F(GStreamSupportTest, StreamThatCannotCloneIsReadItselfAndLeftAtItsStart)
{
    NoCloneStream stream(ValidFork());
    EXPECT_EQ(GStreamSupport::GetStreamType(stream), GTypeEnums::cMacResourceFork);
    EXPECT_TRUE(GStreamSupport::StreamIsOfType(stream, GTypeEnums::cMacResourceFork));
    GBuffer read;
    ASSERT_EQ(stream.Read(read, 4), 4);
    // The first four bytes of a fork are the offset of its data area, 256 here, so reading them
    // proves that the stream stands at offset 0.
    EXPECT_EQ(StringOf(read), BE32(256));
}

TEST_F(GStreamSupportTest, ErrorsOfTheStreamPassThrough)
{
    // Both calls must let the exception out; turning it into "not this kind" would hide a read
    // error.
    FailingStream stream;
    EXPECT_THROW(GStreamSupport::GetStreamType(stream), GSimpleException);
    EXPECT_THROW(GStreamSupport::StreamIsOfType(stream, GTypeEnums::cPDF), GSimpleException);
}

// ---- Resource forks --------------------------------------------------------

struct ForkCase {
    const char* fName;
    std::string fBytes;
};

// Each case starts from a fresh copy of the valid fork and damages one thing, so a wrongly
// accepted case points to one missing check.
std::vector<ForkCase> DamagedForks()
{
    const std::string valid = ValidFork();
    std::vector<ForkCase> cases;
    cases.push_back({"CutInsideTheMap", valid.substr(0, valid.size() - 3)});
    // 16 bytes are just the four header fields: data offset, map offset, data length and map
    // length.
    cases.push_back({"HeaderOnly", valid.substr(0, 16)});
    std::string overlapping = valid;
    // Bytes 4 to 7 of the header hold the map offset. 200 lies before the data area's start at
    // 256.
    overlapping.replace(4, 4, BE32(200));  // the map inside the data area
    cases.push_back({"MapOverlapsData", overlapping});
    std::string mapBeyondEnd = valid;
    // A map offset equal to the file size leaves no byte for the map: the border case of an offset
    // past the end.
    mapBeyondEnd.replace(4, 4, BE32(static_cast<uint32_t>(valid.size())));
    cases.push_back({"MapBeyondTheEnd", mapBeyondEnd});
    // The first reference entry's data offset (3 bytes) points past the data
    // (the type list at map + 28, the reference list 10 bytes into it).
    const uint32_t mapOffset = ReadBE32(valid, 4);
    std::string badData = valid;
    // The 10 is the 2-byte type count plus one 8-byte type record. The 5 skips the entry's id (2),
    // name offset (2) and attributes (1). The new offset is 0x000FFF = 4095.
    badData.replace(mapOffset + 28 + 10 + 5, 3, std::string("\x00\x0F\xFF", 3));
    cases.push_back({"ResourceDataBeyondTheEnd", badData});
    // A name offset that leads past the end.
    std::string badName = valid;
    // The extra 12 skips the first reference entry and the 2 skips the id of the second, whose
    // name offset becomes 0x7000 = 28,672.
    badName.replace(mapOffset + 28 + 10 + 12 + 2, 2, BE16(0x7000));
    cases.push_back({"NameBeyondTheEnd", badName});
    return cases;
}

class GStreamSupportForkTest : public GStreamSupportTest, public testing::WithParamInterface<ForkCase> {};

TEST_P(GStreamSupportForkTest, DamagedForkFailsOnlyItsOwnTest)
{
    // An exception would fail the test too: damage has to lead to a plain "no". The second check
    // leaves open which other kind is reported.
    EXPECT_FALSE(IsOfType(GetParam().fBytes, GTypeEnums::cMacResourceFork));
    EXPECT_NE(TypeOf(GetParam().fBytes), GTypeEnums::cMacResourceFork);
}

INSTANTIATE_TEST_SUITE_P(Forks, GStreamSupportForkTest, testing::ValuesIn(DamagedForks()),
                         [](const testing::TestParamInfo<ForkCase>& inInfo) { return inInfo.param.fName; });

TEST_F(GStreamSupportTest, ForkWhoseTypesShareOneReferenceListIsRejected)
{
    // 100 types of 65,536 resources each, all naming one reference list of
    // 65,536 entries: more resources than the map has room for entries.
    const uint32_t typeCount = 100;
    // 28 + 2 + 800 = 830, the map header, the type count and 100 records of 8 bytes.
    const uint32_t nameListRelative = 28 + 2 + 8 * typeCount;  // one empty name right after the type list
    // 2 + 800 + 1 = 803 from the type list, which is 831 from the start of the map: one byte after
    // the name list at 830.
    const uint32_t referenceRelative = 2 + 8 * typeCount + 1;   // from the type list, after the name list
    // Counts in the map are stored less one, so 99 stands for 100 types and 0xFFFF below for
    // 65,536 resources.
    std::string map = std::string(24, '\0') + BE16(28) + BE16(nameListRelative) + BE16(typeCount - 1);
    for (uint32_t i = 0; i < typeCount; ++i)
        map += "TYPE" + BE16(0xFFFF) + BE16(referenceRelative);
    // Guards the arithmetic: if the bytes built do not end at 830, both relative offsets would
    // point to the wrong place.
    ASSERT_EQ(map.size(), nameListRelative);
    // An empty name of one length byte, then room for 65,536 entries of 12 bytes. The types
    // together claim 6,553,600 resources.
    map += std::string(1, '\0') + std::string(0x10000 * 12, '\0');
    const std::string data = BE32(0);  // resource data of length 0
    // Data at 256, map at 260, data length 4, then the map length 830 + 1 + 786,432 = 787,263.
    std::string header = BE32(256) + BE32(256 + 4) + BE32(4) + BE32(static_cast<uint32_t>(map.size()));
    header.resize(256, '\0');
    const std::string fork = header + data + map;
    EXPECT_FALSE(IsOfType(fork, GTypeEnums::cMacResourceFork));

    // With a single type the same map is a fork.
    std::string single = fork;
    // 256 + 4 + 28 = 288 is the position of the type count in the file. Zero means one type, so
    // the claimed resources now equal the entries present, and the refusal above is due to the
    // sharing alone.
    single.replace(256 + 4 + 28, 2, BE16(0));
    EXPECT_TRUE(IsOfType(single, GTypeEnums::cMacResourceFork));
}

// ---- Embeddable fonts -------------------------------------------------------

TEST_F(GStreamSupportTest, OpenTypeEmbeddableNeedsTheTablesOfItsFlavour)
{
    struct Case {
        std::string fBytes;
        bool fExpected;
    };
    const std::string trueTypeTag("\x00\x01\x00\x00", 4);
    // Each refused row is close to an accepted one: "name" in place of "glyf", "CFF2" in place of
    // "CFF ", and another file tag over tables that are enough for "OTTO".
    const Case cases[] = {
        {Sfnt(trueTypeTag, {"head", "hhea", "loca", "maxp", "glyf", "hmtx", "cmap"}), true},
        {Sfnt(trueTypeTag, {"head", "hhea", "loca", "maxp", "name", "hmtx", "cmap"}), false},
        {Sfnt("OTTO", {"cmap", "CFF "}), true},
        {Sfnt("OTTO", {"cmap", "CFF2"}), false},
        {Sfnt("wOFF", {"cmap", "CFF "}), false},
    };
    for (const Case& test : cases) {
        const GBuffer bytes = BufferOf(test.fBytes);
        GMemoryInStream stream(bytes);
        // Starts at a value that is no length, so the check below proves that the call wrote it,
        // also when the answer is false.
        int32_t length = -1;
        EXPECT_EQ(GStreamSupport::StreamIsOpenTypeEmbeddable(stream, length), test.fExpected);
        EXPECT_EQ(length, 1000);
    }
}

// ===========================================================================
// Display texts

TEST_F(GStreamSupportTest, TypeTextsAreTheRegisteredNames)
{
    struct Case {
        int32_t fType;
        const char16_t* fText;
    };
    // The numbers are written out instead of the enumerators, so renumbering one of these kinds
    // shows up here. 23 and -1 lie just outside the named values.
    const Case cases[] = {
        {0, u"Not Implemented"},
        {1, u"Empty"},
        {2, u"Portable Document Format (PDF)"},
        {13, u"OpenType CFF"},
        {19, u"Mac Resource Fork"},
        {22, u"XML"},
        {23, u""},
        {-1, u""},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Text(GStreamSupport::StreamTypeToGString(static_cast<GTypeEnums::Types>(test.fType))), test.fText)
            << "type " << test.fType;
}

// ===========================================================================
// Whole streams

TEST_F(GStreamSupportTest, StreamLengthCountsFromThePositionAndResets)
{
    const GBuffer bytes = BufferOf(Repeat('x', 100));
    GMemoryInStream stream(bytes);
    // Leaves 90 of 100 bytes, which is what the length call must count.
    EXPECT_EQ(stream.Skip(10), 10);
    EXPECT_EQ(GStreamSupport::GetStreamLength(stream), 90u);
    // Reading all 100 bytes shows that the stream went back to its start and not to offset 10, so
    // a caller who needs the old position must restore it.
    GBuffer read;
    ASSERT_EQ(stream.Read(read, 200), 100);
}

TEST_F(GStreamSupportTest, StreamLengthAcrossWholeSteps)
{
    // 0, one and two times 102,400, and a length that is no multiple of it: the end of the data
    // falls both on and between step borders.
    for (size_t length : {size_t(0), size_t(102400), size_t(204800), size_t(250000)}) {
        NoCloneStream stream(Repeat('y', length));
        EXPECT_EQ(GStreamSupport::GetStreamLength(stream), length);
    }
}

TEST_F(GStreamSupportTest, GetContentAppendsEverythingAndResets)
{
    std::string content;
    // With a period of 251 the pattern does not line up with round block sizes, so a block put in
    // the wrong place changes the bytes.
    for (int32_t i = 0; i < 250000; ++i)
        content += static_cast<char>(i % 251);
    const GBuffer bytes = BufferOf(content);
    GMemoryInStream stream(bytes);
    GBuffer read;
    // Moves the stream forward first. The full 250,000 bytes are still expected, so GetContent
    // starts from the beginning, unlike CopyStream, which starts at the position.
    stream.Read(read, 7);
    GBuffer collected = BufferOf("head:");
    // The result counts the appended bytes and leaves out the five of "head:" already in the
    // buffer.
    EXPECT_EQ(GStreamSupport::GetContent(stream, collected), 250000);
    EXPECT_EQ(StringOf(collected), "head:" + content);
    ASSERT_EQ(stream.Read(read, 3), 3);
    EXPECT_EQ(StringOf(read), content.substr(0, 3));
}

TEST_F(GStreamSupportTest, CopyStreamCopiesFromThePosition)
{
    std::string content;
    for (int32_t i = 0; i < 230000; ++i)
        content += static_cast<char>('a' + i % 26);
    const GBuffer bytes = BufferOf(content);
    GMemoryInStream source(bytes);
    EXPECT_EQ(source.Skip(5), 5);
    GBuffer copied;
    GMemoryOutStream target(copied);
    // 230,000 - 5 = 229,995 bytes: what was skipped is neither copied nor counted.
    EXPECT_EQ(GStreamSupport::CopyStream(source, target), int64_t(content.size() - 5));
    EXPECT_EQ(StringOf(copied), content.substr(5));

    GMemoryInStream empty(GBuffer::cEmptyBuffer);
    EXPECT_EQ(GStreamSupport::CopyStream(empty, target), 0);
}

TEST_F(GStreamSupportTest, StreamsAreEqualComparesLengthAndBytes)
{
    const std::string large = Repeat('q', 150000);
    std::string largeChanged = large;
    // Only the very last byte differs, so a comparison that stops before the end would call the
    // two equal.
    largeChanged.back() = 'r';
    struct Case {
        std::string fFirst;
        std::string fSecond;
        bool fExpected;
    };
    // Unequal lengths appear in both orders, because either stream may be the one that ends first.
    const Case cases[] = {
        {"", "", true},
        {"ab", "abc", false},
        {"abc", "ab", false},
        {"abc", "abd", false},
        {large, large, true},
        {large, largeChanged, false},
        {large, large + "x", false},
    };
    for (const Case& test : cases) {
        const GBuffer first = BufferOf(test.fFirst);
        const GBuffer second = BufferOf(test.fSecond);
        GMemoryInStream firstStream(first);
        GMemoryInStream secondStream(second);
        EXPECT_EQ(GStreamSupport::StreamsAreEqual(firstStream, secondStream), test.fExpected)
            << test.fFirst.size() << " / " << test.fSecond.size();
    }

    const GBuffer bytes = BufferOf("some bytes");
    GMemoryInStream stream(bytes);
    // CreateClone hands over ownership, so the clone is deleted below. The check in between is an
    // EXPECT, which lets the test go on to the delete after a failure.
    GInStream* clone = stream.CreateClone();
    EXPECT_TRUE(GStreamSupport::StreamsAreEqual(stream, *clone));
    delete clone;
}

}  // namespace GStreamSupportTestLocal
}  // namespace
