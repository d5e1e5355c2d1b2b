// The platform encodings: the factory and its cache, conversions through the
// system's code pages, composition, glyph names and the modifier scope.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/GBuffer.h"
#include "core/GCharCode.h"
#include "core/GSharedObject.h"
#include "io/GPlatformEncoding.h"
#include "io/GPlatformEncodingFactory.h"
#include "io/GPlatformEncodingModifier.h"
#include "io/GShiftJISEncoding.h"
#include "io/GUnicodeEncoding.h"
#include "io/win32/PWinPlatformEncoding.h"
#include "io/win32/PWinPlatformEncodingFactory.h"
#include "shim/Win32Shim.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/BufferText.h"

// Runs the Windows platform encodings through their process-wide access points. The fixture
// installs a Unicode encoding and a fresh factory; GPlatformEncoding::GetInstance and
// GShiftJISEncoding::GetInstance answer from that factory's cache and give null once it is
// removed. Conversions go between code-page bytes and UTF-16 units and return 1 when clean, 2 when
// a character was replaced, and 4 when the strict reading failed, with or without lenient text in
// the target. Glyph names take the same way through Unicode, so they need both instances. The
// system-locale test runs in a child process, and the modifier test installs its own factory.
class GMacRomanEncoding;

namespace {
namespace GPlatformEncodingTestLocal {

using GTestSupport::BufferOf;
using GTestSupport::StringOf;

// A buffer of the text's UTF-16 units (host byte order).
GBuffer UnitBufferOfText(const std::u16string& inText)
{
    // One element per UTF-16 unit, so U+3042 becomes two bytes, 42 30 on a little-endian host.
    return GTestSupport::UnitBufferOf(std::vector<uint16_t>(inText.begin(), inText.end()));
}

// Gives the bytes as text such as "63 61 66", so that a failed comparison prints readable values
// even for zero bytes and halves of UTF-16 units.
std::string Hex(const GBuffer& inBuffer)
{
    std::string result;
    // Just enough for a space, two digits and the closing zero.
    char text[4];
    for (int32_t i = 0; i < inBuffer.GetLength(); ++i) {
        std::snprintf(text, sizeof(text), i == 0 ? "%02X" : " %02X", inBuffer.GetRawData()[i]);
        result += text;
    }
    return result;
}

// Installs the Unicode encoding (glyph names) and a fresh Windows factory for
// each test and removes them afterwards.
class GPlatformEncodingTest : public testing::Test {
protected:
    void SetUp() override
    {
        GUnicodeEncoding::Initialize();
        GUnicodeEncoding::SetInstance(new GUnicodeEncoding);
        // Owned by the factory slot once it is passed to SetInstance, which deletes it when it is
        // replaced.
        fFactory = new PWinPlatformEncodingFactory;
        GPlatformEncodingFactory::SetInstance(fFactory);
    }
    void TearDown() override
    {
        // The factory goes first, while the Unicode encoding its encodings convert through is
        // still installed.
        GPlatformEncodingFactory::SetInstance(nullptr);
        // The default character is shared by the whole process and UnicodeToBytes changes it;
        // without this line, later tests would see '?' where they expect '@'.
        GEncoding::SetDefaultCharacter('@');
        GUnicodeEncoding::SetInstance(nullptr);
        GUnicodeEncoding::Finalize();
    }

    // Not owned. It dangles as soon as SetInstance(nullptr) has run, so a test that removes the
    // factory must not use it afterwards.
    PWinPlatformEncodingFactory* fFactory = nullptr;
};

// An encoding whose modifier word the test can read.
class GReadableModifiersEncoding : public PWinPlatformEncoding {
public:
    GReadableModifiersEncoding() : PWinPlatformEncoding(1252) {}
    int32_t ReadModifiers() const { return GetModifiers(); }

protected:
    // Protected, so the object cannot live on the stack or be deleted directly; it goes when its
    // last reference is released.
    ~GReadableModifiersEncoding() override = default;
};

// Hands out the one encoding it was given, so a test can watch the very object that
// GPlatformEncoding::GetInstance returns.
class GFixedFactory : public GPlatformEncodingFactory {
public:
    explicit GFixedFactory(GPlatformEncoding* inEncoding) : fEncoding(inEncoding) {}
    GPlatformEncoding* GetPlatformEncoding() override { return fEncoding.Get(); }
    GPlatformEncoding* GetShiftJISEncoding() override { return nullptr; }

private:
    // Counts as a reference of its own, released when the factory is deleted.
    GSharedObject<GPlatformEncoding> fEncoding;
};

// ---------------------------------------------------------------- factory

TEST_F(GPlatformEncodingTest, SystemEncodingIsTheAnsiCodePageAskedOnce)
{
    GPlatformEncoding* encoding = GPlatformEncoding::GetInstance();
    ASSERT_NE(encoding, nullptr);
    EXPECT_EQ(StringOf(encoding->GetASCIIDescription()), "WinPlatformEncoding_CodePage1252");
    EXPECT_EQ(GPlatformEncoding::GetInstance(), encoding);
    // The system's encoding comes from the same cache as those asked for by number, so code page
    // 1252 never exists twice in one factory.
    EXPECT_EQ(fFactory->GetEncodingForCodePage(1252), encoding);
    EXPECT_TRUE(encoding->IsOfType(GBuffer("WinPlatformEncoding_CodePage1252")));
}

TEST_F(GPlatformEncodingTest, ShiftJISIsThePlatformEncodingOfCodePage932)
{
    GPlatformEncoding* shiftJIS = GShiftJISEncoding::GetInstance();
    ASSERT_NE(shiftJIS, nullptr);
    EXPECT_EQ(StringOf(shiftJIS->GetASCIIDescription()), "WinPlatformEncoding_CodePage932");
    // Serving as the Shift-JIS instance does not change its type name: code that asks for
    // "ShiftJISEncoding" does not recognize this object.
    EXPECT_FALSE(shiftJIS->IsOfType(GBuffer("ShiftJISEncoding")));
    EXPECT_EQ(GShiftJISEncoding::GetInstance(), shiftJIS);
    EXPECT_EQ(fFactory->GetEncodingForCodePage(932), shiftJIS);
    EXPECT_NE(GPlatformEncoding::GetInstance(), shiftJIS);

    // The separate Shift-JIS class converts the same way under its own name.
    GSharedObject<PWinShiftJISEncoding> named(new PWinShiftJISEncoding);
    EXPECT_EQ(StringOf(named->GetASCIIDescription()), "ShiftJISEncoding");
    EXPECT_TRUE(named->IsOfType(GBuffer("ShiftJISEncoding")));
    GBuffer units;
    EXPECT_EQ(named->ConvertTo(BufferOf("\x82\xA0"), GUnicodeEncoding::GetInstance(), units),
              1);
    EXPECT_EQ(units, UnitBufferOfText(u"\u3042"));
}

TEST_F(GPlatformEncodingTest, ReplacingTheFactoryReleasesItsEncodings)
{
    GSharedObject<GPlatformEncoding> kept(GPlatformEncoding::GetInstance());
    GSharedObject<GPlatformEncoding> cached(fFactory->GetEncodingForCodePage(1250));
    EXPECT_EQ(kept->GetRefCount(), 3);    // the cache's, the factory's system holder's and ours
    EXPECT_EQ(cached->GetRefCount(), 2);  // the cache's and ours

    // Setting the installed factory again must not delete it, or the pointer just stored would
    // dangle.
    GPlatformEncodingFactory::SetInstance(fFactory);  // the same factory stays
    EXPECT_EQ(GPlatformEncodingFactory::GetInstance(), fFactory);
    EXPECT_EQ(kept->GetRefCount(), 3);

    GPlatformEncodingFactory::SetInstance(nullptr);  // deletes it
    EXPECT_EQ(GPlatformEncodingFactory::GetInstance(), nullptr);
    EXPECT_EQ(GPlatformEncoding::GetInstance(), nullptr);
    EXPECT_EQ(GShiftJISEncoding::GetInstance(), nullptr);
    // From 3 to 1: the cache's reference and the system holder's went with the factory, and only
    // the one held here is left.
    EXPECT_EQ(kept->GetRefCount(), 1);
    EXPECT_EQ(cached->GetRefCount(), 1);
    // An encoding outlives its factory while someone holds it.
    GBuffer bytes;
    EXPECT_EQ(kept->ConvertFromUnicode(UnitBufferOfText(u"\u00E9"), bytes), 1);
    EXPECT_EQ(Hex(bytes), "E9");
}

TEST_F(GPlatformEncodingTest, ConcurrentFirstRequestsShareOneEncoding)
{
    // One slot per thread. The vector is not resized while the threads run and each writes only
    // its own element, so no lock is needed.
    std::vector<GPlatformEncoding*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([this, &seen, i] {
            // Odd threads ask for 437 and even ones for 850, so four threads race for each of the
            // two encodings.
            seen[i] = i % 2 ? fFactory->GetEncodingForCodePage(437) : fFactory->GetEncodingForCodePage(850);
        });
    for (std::thread& thread : threads)
        thread.join();
    // Elements 0 and 1 are the samples the others are compared with, so the loop starts at 2;
    // seen[7], for one, must equal seen[1].
    for (size_t i = 2; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], seen[i % 2]);
    EXPECT_NE(seen[0], seen[1]);
    // Only the cache holds a reference: GetEncodingForCodePage adds none for its caller, and the
    // four racing requests left none behind.
    EXPECT_EQ(seen[1]->GetRefCount(), 1);
}

// Runs in a process of its own, with the code page its parent exported to the environment. It has
// no fixture, so it installs and removes the factory itself.
G_TEST_CHILD(PlatformEncodingOfAJapaneseSystem)
{
    GPlatformEncodingFactory::SetInstance(new PWinPlatformEncodingFactory);
    GPlatformEncoding* encoding = GPlatformEncoding::GetInstance();
    // Worked out before the factory is removed, because the encoding is gone after that. The null
    // check comes first and guards the call behind it.
    const bool japanese = encoding != nullptr &&
                          encoding->GetASCIIDescription() == GBuffer("WinPlatformEncoding_CodePage932") &&
                          encoding == GShiftJISEncoding::GetInstance();
    GPlatformEncodingFactory::SetInstance(nullptr);
    return japanese ? 0 : 1;
}

TEST(GPlatformEncodingSystem, FollowsTheSystemLocale)
{
    // A copy: the changed code page goes to the environment for the child, while this process
    // keeps its own settings.
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.AnsiCodePage = 932;
    Win32Shim::ExportToEnvironment(settings);
    const int exitCode = GTestSupport::RunChild("PlatformEncodingOfAJapaneseSystem");
    // Puts the unchanged settings back into the environment, before the check, so that children
    // started by later tests do not run with 932.
    Win32Shim::ExportToEnvironment(Win32Shim::GetSettings());
    EXPECT_EQ(exitCode, 0);
}

// ---------------------------------------------------------------- conversions

TEST_F(GPlatformEncodingTest, BytesToUnicode)
{
    // The result tells how the text was read: 1 for the strict pass, 4 when only the lenient pass
    // gave text, as for the lone lead byte 82, which becomes U+30FB. The case with a zero byte
    // passes its length, since a plain literal would end at the zero.
    struct Case {
        const char* name;
        int32_t codePage;
        std::string bytes;
        int32_t result;
        std::u16string units;
    } cases[] = {
        {"hiragana", 932, "\x82\xA0", 1, u"\u3042"},
        {"lone lead byte: the lenient pass", 932, "a\x82", 4, u"a\u30FB"},
        {"Windows-1252 row 80", 1252, "\x80\xE9", 1, u"\u20AC\u00E9"},
        {"undefined 1252 byte reads as C1", 1252, "\x81", 1, u"\u0081"},
        {"zero byte", 1252, std::string("a\0b", 3), 1, std::u16string(u"a\0b", 3)},
        {"empty", 1252, "", 1, u""},
        {"UTF-8 code page", 65001, "\xC3\xA9", 1, u"\u00E9"},
        {"invalid UTF-8", 65001, "a\xC3", 4, u"a\uFFFD"},
    };
    for (const Case& c : cases) {
        GPlatformEncoding* encoding = fFactory->GetEncodingForCodePage(c.codePage);
        // Filled beforehand, so a conversion that appends, or leaves the target alone on empty
        // input, is noticed.
        GBuffer target("stale");
        EXPECT_EQ(
            encoding->ConvertTo(BufferOf(c.bytes), GUnicodeEncoding::GetInstance(), target),
            c.result)
            << c.name;
        EXPECT_EQ(Hex(target),
                  Hex(UnitBufferOfText(c.units)))
            << c.name;
    }
}

TEST_F(GPlatformEncodingTest, UnicodeToBytes)
{
    // Result 2 means that at least one character was replaced by the default character, '@' here.
    // In the UTF-8 case, 2 units become 6 bytes, more than the 4 bytes they take in UTF-16, so a
    // target sized after the source would be too small.
    struct Case {
        const char* name;
        int32_t codePage;
        std::u16string units;
        int32_t result;
        std::string bytes;
    } cases[] = {
        {"e acute", 1252, u"\u00E9", 1, "\xE9"},
        {"no character in 1252", 1252, u"a\u4E00", 2, "a@"},
        {"hiragana", 932, u"x\u3042", 1, "x\x82\xA0"},
        {"no character in 932", 932, u"\u00E9", 2, "@"},
        {"empty", 1252, u"", 1, ""},
        {"UTF-8 takes three bytes a unit", 65001, u"\u20AC\u20AC", 1, "\xE2\x82\xAC\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        GPlatformEncoding* encoding = fFactory->GetEncodingForCodePage(c.codePage);
        GBuffer target("stale");
        EXPECT_EQ(encoding->ConvertFromUnicode(UnitBufferOfText(c.units), target), c.result) << c.name;
        EXPECT_EQ(Hex(target),
                  Hex(BufferOf(c.bytes)))
            << c.name;
    }

    // The process-wide default character is the replacement.
    GEncoding::SetDefaultCharacter('?');
    GBuffer target;
    EXPECT_EQ(
        GPlatformEncoding::GetInstance()->ConvertFromUnicode(UnitBufferOfText(u"\u4E00"), target), 2);
    EXPECT_EQ(StringOf(target), "?");

    // An odd last byte is ignored.
    GBuffer odd = UnitBufferOfText(u"ab");
    // Makes 5 bytes: two whole units and half of a third, which is dropped without changing the
    // result.
    odd += static_cast<unsigned char>(0x41);
    EXPECT_EQ(GPlatformEncoding::GetInstance()->ConvertFromUnicode(odd, target), 1);
    EXPECT_EQ(StringOf(target), "ab");
}

TEST_F(GPlatformEncodingTest, CodePageTheSystemDoesNotKnowFails)
{
    // The factory makes an encoding for any number without asking the system; an unknown code page
    // only shows when something is converted.
    GPlatformEncoding* encoding = fFactory->GetEncodingForCodePage(12345);
    EXPECT_EQ(StringOf(encoding->GetASCIIDescription()), "WinPlatformEncoding_CodePage12345");
    GBuffer target("stale");
    // The same 4 as for a lenient reading, but with an empty target, so the code alone does not
    // tell whether there is text.
    EXPECT_EQ(encoding->ConvertTo(GBuffer("abc"), GUnicodeEncoding::GetInstance(), target), 4);
    EXPECT_TRUE(target.IsEmpty());
    target = "stale";
    EXPECT_EQ(encoding->ConvertFromUnicode(UnitBufferOfText(u"abc"), target), 4);
    EXPECT_TRUE(target.IsEmpty());
}

TEST_F(GPlatformEncodingTest, ConvertsWithTheOtherEncodingsThroughUnicode)
{
    GPlatformEncoding* ansi = GPlatformEncoding::GetInstance();
    GPlatformEncoding* shiftJIS = GShiftJISEncoding::GetInstance();
    GBuffer target;
    // Into the platform encoding from UTF-16 and from Shift-JIS.
    EXPECT_EQ(
        ansi->ConvertFrom(UnitBufferOfText(u"caf\u00E9"), GUnicodeEncoding::GetInstance(), target), 1);
    EXPECT_EQ(StringOf(target), "caf\xE9");
    // The byte E9 is é in 1252, which code page 932 lacks. The trip through Unicode therefore ends
    // in the replacement character and the result 2.
    EXPECT_EQ(shiftJIS->ConvertFrom(BufferOf("\xE9"), ansi, target), 2);
    EXPECT_EQ(StringOf(target), "@");
    // From the platform encoding into a typed single-byte target.
    EXPECT_EQ(ansi->ConvertTo(BufferOf("caf\xE9"),
                              static_cast<const GMacRomanEncoding*>(nullptr), target),
              1);
    // The null pointer serves only to pick the overload by its type, for which the forward
    // declaration at the top is enough. The é moves from E9 in 1252 to 8E in Mac Roman.
    EXPECT_EQ(Hex(target), "63 61 66 8E");
}

// ---------------------------------------------------------------- composition

TEST_F(GPlatformEncodingTest, ComposesInPlace)
{
    // Only sequences of a letter and a mark are joined. U+212B and U+2126 stay as they are,
    // although full canonical composition (NFC) would replace them with U+00C5 and U+03A9.
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string composed;
    } cases[] = {
        {"e and acute", u"e\u0301", u"\u00E9"},
        {"inside a text", u"Cafe\u0301 Cre\u0300me", u"Caf\u00E9 Cr\u00E8me"},
        {"no marks", u"plain", u"plain"},
        {"singleton stays", u"\u212B\u2126", u"\u212B\u2126"},
        {"empty", u"", u""},
    };
    GPlatformEncoding* encoding = GPlatformEncoding::GetInstance();
    for (const Case& c : cases) {
        GBuffer text = UnitBufferOfText(c.text);
        GBuffer& result = encoding->ComposeUnicode(text);
        // The result is the argument itself, not a copy. The buffer may shrink: the 12 units of
        // the second case become 10.
        EXPECT_EQ(&result, &text) << c.name;
        EXPECT_EQ(Hex(text),
                  Hex(UnitBufferOfText(c.composed)))
            << c.name;
    }
}

// ---------------------------------------------------------------- glyph names

TEST_F(GPlatformEncodingTest, GlyphNamesThroughUnicode)
{
    GPlatformEncoding* ansi = GPlatformEncoding::GetInstance();
    GPlatformEncoding* shiftJIS = GShiftJISEncoding::GetInstance();
    GBuffer name("stale");
    EXPECT_TRUE(ansi->GetGlyphName(GCharCode(static_cast<unsigned char>(0xE9)), name));
    EXPECT_EQ(StringOf(name), "eacute");
    EXPECT_TRUE(ansi->GetGlyphName(GCharCode(static_cast<unsigned char>(0x80)), name));
    EXPECT_EQ(StringOf(name), "Euro");
    // A two-byte code: the 4- and 3-byte probes give more than one unit.
    GBuffer expected;
    // Asks the Unicode encoding for the expected name, so the test does not depend on how it names
    // U+3042.
    ASSERT_TRUE(GUnicodeEncoding::GetInstance()->GetGlyphName(GCharCode(static_cast<uint16_t>(0x3042)), expected));
    EXPECT_TRUE(shiftJIS->GetGlyphName(GCharCode(static_cast<uint16_t>(0x82A0)), name));
    EXPECT_EQ(name, expected);
    // A one-byte code is found at its own length, behind the zero bytes.
    EXPECT_TRUE(shiftJIS->GetGlyphName(GCharCode(static_cast<unsigned char>(0x41)), name));
    EXPECT_EQ(StringOf(name), "A");
    // At its own length one unit is enough even when the conversion was not
    // clean: a lead byte alone reads leniently as U+30FB.
    const bool named =
        GUnicodeEncoding::GetInstance()->GetGlyphName(GCharCode(static_cast<uint16_t>(0x30FB)), expected);
    // Compares with whatever the Unicode encoding answers for U+30FB, name or no name, instead of
    // fixing that answer here.
    EXPECT_EQ(shiftJIS->GetGlyphName(GCharCode(static_cast<unsigned char>(0x82)), name), named);
    EXPECT_EQ(name, expected);

    // An empty code has no name, and the "stale" or earlier text in the target is cleared rather
    // than left for the caller to mistake for one.
    EXPECT_FALSE(ansi->GetGlyphName(GCharCode(), name));
    EXPECT_TRUE(name.IsEmpty());
    name = "stale";
    // Three bytes never make one character of 1252.
    EXPECT_FALSE(ansi->GetGlyphName(GCharCode(0x414243u, 3), name));
    EXPECT_TRUE(name.IsEmpty());
}

TEST_F(GPlatformEncodingTest, CharCodesOfGlyphNames)
{
    GCharCode code;
    GPlatformEncoding::GetInstance()->GetCharCode(GBuffer("eacute"), code);
    EXPECT_EQ(code, GCharCode(static_cast<unsigned char>(0xE9)));
    GBuffer name;
    ASSERT_TRUE(GUnicodeEncoding::GetInstance()->GetGlyphName(GCharCode(static_cast<uint16_t>(0x3042)), name));
    GShiftJISEncoding::GetInstance()->GetCharCode(name, code);
    // The name leads to U+3042 and from there to the two bytes 82 A0, kept as one code of length
    // 2.
    EXPECT_EQ(code, GCharCode(static_cast<uint16_t>(0x82A0)));
    // A name the Unicode encoding does not know, and a character the code
    // page does not have, give an empty code.
    GPlatformEncoding::GetInstance()->GetCharCode(GBuffer("no-such-glyph"), code);
    EXPECT_EQ(code.GetLength(), 0);
    // The call before left the code empty, so it is filled again; otherwise the next check would
    // pass even if GetCharCode did nothing.
    code.Set(static_cast<unsigned char>(1));
    GPlatformEncoding::GetInstance()->GetCharCode(GBuffer("afii10017"), code);  // Cyrillic A
    // Code page 1252 would write '@' for this letter. The empty code shows that a replacement is
    // not taken for a match.
    EXPECT_EQ(code.GetLength(), 0);
}

// ---------------------------------------------------------------- modifiers

TEST(GPlatformEncodingModifierTest, SetsAndRestoresTheModifierWord)
{
    // This reference keeps the encoding alive after its factory is deleted, so its modifiers can
    // still be read at the end.
    GSharedObject<GReadableModifiersEncoding> encoding(new GReadableModifiersEncoding);
    GPlatformEncodingFactory::SetInstance(new GFixedFactory(encoding.Get()));
    EXPECT_EQ(encoding->ReadModifiers(), 0);
    {
        GPlatformEncodingModifier outer(5);
        EXPECT_EQ(encoding->ReadModifiers(), 5);
        {
            GPlatformEncodingModifier inner(-7);
            // The inner value replaces the outer one; the two are not combined.
            EXPECT_EQ(encoding->ReadModifiers(), -7);
        }
        // Each scope puts back the value it found, here 5 and not 0, so scopes can be nested as
        // long as they end in reverse order.
        EXPECT_EQ(encoding->ReadModifiers(), 5);
        // The scope restores its encoding even when the factory is gone.
        GPlatformEncodingFactory::SetInstance(nullptr);
    }
    EXPECT_EQ(encoding->ReadModifiers(), 0);
    // Without a factory the scope does nothing.
    GPlatformEncodingModifier idle(3);
    // The encoding still exists, but without a factory the scope has no way to reach it, so the 3
    // is not stored anywhere in it.
    EXPECT_EQ(encoding->ReadModifiers(), 0);
}

}  // namespace GPlatformEncodingTestLocal
}  // namespace
