// The national-language functions of the Windows layer: code pages and
// locales, conversions, folding, comparison and case mapping.
#include <gtest/gtest.h>
#include <windows.h>

#include <clocale>
#include <cstring>
#include <cwctype>
#include <string>
#include <thread>
#include <vector>

#include "shim/Win32Shim.h"
#include "tests/shim/win32/NlsTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace {
namespace NlsTestLocal {

// MultiByteToWideChar into a buffer as big as the input; ok is false when
// the call failed (error holds GetLastError).
struct WideResult {
    bool fOk;
    std::u16string fText;
    // Stays 0 after a success that sets no error, because ToWide clears it before the call.
    DWORD fError;
};

WideResult ToWide(UINT inCodePage, DWORD inFlags, const std::string& inBytes)
{
    // Four units for each byte leave room for readings that grow, such as MB_COMPOSITE, which
    // turns the one byte E9 into a letter and a mark. The extra four keep the buffer from being
    // empty when the input is.
    std::vector<WCHAR> buffer(inBytes.size() * 4 + 4);
    SetLastError(0);
    const int count = MultiByteToWideChar(inCodePage, inFlags, inBytes.data(), static_cast<int>(inBytes.size()),
                                          buffer.data(), static_cast<int>(buffer.size()));
    // A count of 0 is taken as failure and gives an empty text, so callers check fOk before they
    // trust fText.
    return {count > 0, std::u16string(buffer.data(), count > 0 ? count : 0), GetLastError()};
}

struct BytesResult {
    bool fOk;
    std::string fBytes;
    // Holds 2 when the call left the flag alone, which matches neither TRUE nor FALSE in a
    // comparison.
    BOOL fUsedDefault;
    DWORD fError;
};

// The default character is "@" so that it can be told from the '?' that the layer writes when it
// is given none. This helper does not suit UTF-8, which refuses both a default character and a
// used flag.
BytesResult ToBytes(UINT inCodePage, DWORD inFlags, const std::u16string& inText, const char* inDefault = "@")
{
    std::vector<char> buffer(inText.size() * 4 + 4);
    BOOL used = 2;  // neither TRUE nor FALSE: the call must set it
    SetLastError(0);
    const int count = WideCharToMultiByte(inCodePage, inFlags, inText.data(), static_cast<int>(inText.size()),
                                          buffer.data(), static_cast<int>(buffer.size()), inDefault, &used);
    return {count > 0, std::string(buffer.data(), count > 0 ? count : 0), used, GetLastError()};
}

// Folds into a fixed buffer of 64 units, enough for the short texts here. A failed call gives the
// marker "<failed>", so it shows up as a wrong text in the comparison instead of passing for an
// empty one.
std::u16string Fold(DWORD inFlags, const std::u16string& inText)
{
    WCHAR buffer[64];
    const int count = FoldStringW(inFlags, inText.data(), static_cast<int>(inText.size()), buffer, 64);
    return count > 0 ? std::u16string(buffer, count) : u"<failed>";
}

// Settings of the layer exported to children with another ANSI code page,
// restored when the scope ends.
class ChildAnsiCodePage {
public:
    explicit ChildAnsiCodePage(UINT inCodePage)
    {
        // Works on a copy: only the environment for children changes, while the settings of this
        // process stay as they are. The destructor relies on that when it exports the current
        // settings again.
        Win32Shim::Settings settings = Win32Shim::GetSettings();
        settings.AnsiCodePage = inCodePage;
        Win32Shim::ExportToEnvironment(settings);
    }
    ~ChildAnsiCodePage() { Win32Shim::ExportToEnvironment(Win32Shim::GetSettings()); }
};

}  // namespace NlsTestLocal
}  // namespace

// ---------------------------------------------------------------- locales

TEST(Win32ShimNlsLocale, SystemLocaleFollowsTheDefaultAnsiCodePage)
{
    // These values belong together: ANSI page 1252 goes with OEM page 437 and the US English
    // locale 0x0409. The child process further down checks the same link for page 932.
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
    EXPECT_EQ(GetSystemDefaultLCID(), 0x0409u);
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0409);

    char text[20] = {};
    // The returned length counts the NUL, so the four digits of "1252" give 5. The null buffer of
    // size 0 below asks for that same length.
    EXPECT_EQ(GetLocaleInfoA(GetSystemDefaultLCID(), LOCALE_IDEFAULTANSICODEPAGE, text, 20), 5);
    EXPECT_STREQ(text, "1252");
    EXPECT_EQ(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, nullptr, 0), 5);
    WCHAR wide[20] = {};
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SNAME, wide, 20), 6);
    EXPECT_EQ(std::u16string(wide), u"en-US");
    // The Japanese locale gives its own code page, whatever the system locale is.
    EXPECT_EQ(GetLocaleInfoA(0x0411, LOCALE_IDEFAULTANSICODEPAGE, text, 20), 4);
    EXPECT_STREQ(text, "932");
    // This item is written as four hexadecimal digits, not in decimal, hence "007f".
    EXPECT_EQ(GetLocaleInfoA(LOCALE_INVARIANT, LOCALE_ILANGUAGE, text, 20), 5);
    EXPECT_STREQ(text, "007f");

    DWORD number = 0;
    // With LOCALE_RETURN_NUMBER the buffer receives a DWORD instead of text. Its size is still
    // counted in characters: 2 for the wide call, 4 for the ANSI call below, each making four
    // bytes.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                             reinterpret_cast<LPWSTR>(&number), 2),
              2);
    EXPECT_EQ(number, 1252u);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTCODEPAGE | LOCALE_RETURN_NUMBER,
                             reinterpret_cast<LPSTR>(&number), 4),
              4);
    EXPECT_EQ(number, 437u);
}

TEST(Win32ShimNlsLocale, GetLocaleInfoFailsAsWindowsDoes)
{
    char text[20];
    // Each row has one thing wrong, so the expected error can have only one cause. The last but
    // one asks for a name as a number, which is a flag error although the item itself exists.
    struct Case {
        LCID locale;
        LCTYPE type;
        int capacity;
        DWORD error;
    } cases[] = {
        {0x0409, LOCALE_IDEFAULTANSICODEPAGE, 4, ERROR_INSUFFICIENT_BUFFER},  // "1252" needs 5
        {0x1234, LOCALE_IDEFAULTANSICODEPAGE, 20, ERROR_INVALID_PARAMETER},   // unknown locale
        {0x0409, 0x7777, 20, ERROR_INVALID_FLAGS},                            // unknown item
        {0x0409, LOCALE_SNAME | LOCALE_RETURN_NUMBER, 20, ERROR_INVALID_FLAGS},
        {0x0409, LOCALE_SNAME, -1, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that an error left by the row before cannot pass for this one.
        SetLastError(0);
        EXPECT_EQ(GetLocaleInfoA(c.locale, c.type, text, c.capacity), 0) << std::hex << c.type;
        EXPECT_EQ(GetLastError(), c.error) << std::hex << c.type;
    }
}

TEST(Win32ShimNlsLocale, AnsiCodePageIsReadOnce)
{
    // This call comes before the change on purpose: it makes sure the code page has been read by
    // the time the settings say 932.
    const UINT first = GetACP();
    const Win32Shim::Settings saved = Win32Shim::GetSettings();
    Win32Shim::Settings changed = saved;
    changed.AnsiCodePage = 932;
    Win32Shim::SetSettings(changed);
    EXPECT_EQ(GetACP(), first);
    // The locale follows the code page that was read first, so it must not turn Japanese either.
    EXPECT_EQ(GetSystemDefaultLCID(), 0x0409u);
    // Without this, later users of GetSettings, such as ChildAnsiCodePage, would start from page
    // 932.
    Win32Shim::SetSettings(saved);
}

// Runs in a process of its own because the ANSI code page is read once in a process. The exit code
// names the check that failed: 1 the code page, 2 the locale and language, 3 the locale's code
// page as text, 4 a conversion through CP_ACP.
G_TEST_CHILD(NlsJapaneseSystem)
{
    if (GetACP() != 932)
        return 1;
    if (GetSystemDefaultLCID() != 0x0411 || GetUserDefaultUILanguage() != 0x0411)
        return 2;
    char text[20] = {};
    if (GetLocaleInfoA(GetSystemDefaultLCID(), LOCALE_IDEFAULTANSICODEPAGE, text, 20) != 4 ||
        std::strcmp(text, "932") != 0)
        return 3;
    WCHAR unit = 0;
    // The two bytes are one hiragana character in page 932. Page 1252 would read them as two
    // characters, which do not fit the single unit offered, so a success shows that CP_ACP really
    // means 932 here.
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "\x82\xA0", 2, &unit, 1) != 1 || unit != 0x3042)
        return 4;
    return 0;
}

G_TEST_CHILD(NlsUnknownAnsiCodePage)
{
    // A code page the layer cannot convert falls back to 1252.
    return GetACP() == 1252 ? 0 : 1;
}

TEST(Win32ShimNlsLocale, ChildWithAnotherAnsiCodePageSeesItsLocale)
{
    {
        // The block ends the scope object, so the environment is put back before the next code
        // page is exported. The child must be started inside the block.
        NlsTestLocal::ChildAnsiCodePage japanese(932);
        EXPECT_EQ(GTestSupport::RunChild("NlsJapaneseSystem"), 0);
    }
    {
        NlsTestLocal::ChildAnsiCodePage unknown(4711);
        EXPECT_EQ(GTestSupport::RunChild("NlsUnknownAnsiCodePage"), 0);
    }
}

TEST(Win32ShimNlsLocale, ValidCodePages)
{
    // CP_ACP is an alias and not a code page number, so it is not valid here, though the
    // conversions accept it. UTF-7 is not valid either, and the conversions refuse it too.
    struct Case {
        UINT codePage;
        BOOL valid;
    } cases[] = {{1252, TRUE}, {932, TRUE}, {CP_UTF8, TRUE}, {437, TRUE}, {1250, TRUE},
                 {CP_ACP, FALSE}, {CP_UTF7, FALSE}, {12345, FALSE}};
    for (const Case& c : cases)
        EXPECT_EQ(IsValidCodePage(c.codePage), c.valid) << c.codePage;
}

TEST(Win32ShimNlsLocale, LeadBytesOfTheDoubleByteCodePages)
{
    // The lead-byte ranges Windows reports for its double-byte code pages;
    // single-byte code pages and UTF-8 have none.
    struct Range {
        int first;
        int last;
    };
    // An empty list means that no byte may be reported as a lead byte. CP_ACP is such a row
    // because it stands for 1252 in this process.
    struct Case {
        UINT codePage;
        std::vector<Range> leads;
    } const cases[] = {{932, {{0x81, 0x9F}, {0xE0, 0xFC}}},
                       {936, {{0x81, 0xFE}}},
                       {949, {{0x81, 0xFE}}},
                       {950, {{0x81, 0xFE}}},
                       {1252, {}},
                       {CP_UTF8, {}},
                       {CP_ACP, {}}};
    for (const Case& c : cases) {
        // Testing all 256 values also catches a range that is one too wide: for page 932, A0 to DF
        // must not count as lead bytes.
        for (int byte = 0; byte < 256; ++byte) {
            bool lead = false;
            for (const Range& range : c.leads)
                lead = lead || (byte >= range.first && byte <= range.last);
            EXPECT_EQ(IsDBCSLeadByteEx(c.codePage, static_cast<BYTE>(byte)), lead ? TRUE : FALSE)
                << c.codePage << ": byte " << byte;
        }
    }
    // FALSE alone cannot tell an ordinary byte from an unknown code page; only the last error
    // does.
    SetLastError(0);
    EXPECT_EQ(IsDBCSLeadByteEx(12345, 0x81), FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(Win32ShimNlsLocale, TablesAreMadeOnceUnderConcurrentFirstUse)
{
    // Code page 1251 is used by no other test: its table is made here, by
    // whichever thread comes first.
    std::vector<std::thread> threads;
    // The vector has its full size before the threads start, so each thread writes a slot of its
    // own and nothing moves under them.
    std::vector<std::u16string> results(8);
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i] { results[i] = NlsTestLocal::ToWide(1251, 0, "\xC0\xFF").fText; });
    // The results may be read only after the joins; before that a thread could still be writing
    // its slot.
    for (std::thread& thread : threads)
        thread.join();
    // C0 and FF are the first capital and the last small letter of the Russian alphabet in page
    // 1251. A thread that saw a half-made table could give something else.
    for (const std::u16string& result : results)
        EXPECT_EQ(result, u"\u0410\u044F");
}

// ---------------------------------------------------------------- code page 1252

TEST(Win32ShimNlsCodePage1252, EveryByteReadsAsWindowsReadsIt)
{
    // The bytes 81, 8D, 8F, 90 and 9D have no printable character in this page. They read as the
    // control codes of the same value, and strict reading accepts them.
    struct Case {
        unsigned char byte;
        char16_t unit;
    } cases[] = {{0x41, u'A'},     {0x80, 0x20AC}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F},
                 {0x90, 0x0090},   {0x9D, 0x009D}, {0x95, 0x2022}, {0x9F, 0x0178}, {0xA0, 0x00A0},
                 {0xE9, 0x00E9},   {0x00, 0x0000}};
    for (const Case& c : cases) {
        const NlsTestLocal::WideResult result = NlsTestLocal::ToWide(1252, MB_ERR_INVALID_CHARS | MB_PRECOMPOSED,
                                                                     std::string(1, static_cast<char>(c.byte)));
        ASSERT_TRUE(result.fOk) << std::hex << int(c.byte);
        EXPECT_EQ(result.fText, std::u16string(1, c.unit)) << std::hex << int(c.byte);
    }
    // All 256 bytes are valid and read back to themselves.
    std::string all;
    // The text starts with a zero byte. That works because the helpers pass explicit lengths and
    // never look for a terminator.
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const NlsTestLocal::WideResult wide = NlsTestLocal::ToWide(1252, MB_ERR_INVALID_CHARS, all);
    ASSERT_TRUE(wide.fOk);
    // Best fit is switched off, so a character that came back only through a lookalike would show
    // as "@" and break the comparison.
    const NlsTestLocal::BytesResult back = NlsTestLocal::ToBytes(1252, WC_NO_BEST_FIT_CHARS, wide.fText);
    EXPECT_EQ(back.fBytes, all);
    EXPECT_EQ(back.fUsedDefault, FALSE);
}

TEST(Win32ShimNlsCodePage1252, AnsiCodePageIs1252)
{
    // Both aliases, CP_ACP and CP_THREAD_ACP, must lead to page 1252: 80 is the euro sign there in
    // both directions.
    EXPECT_EQ(NlsTestLocal::ToWide(CP_ACP, 0, "\x80\xE9").fText, u"\u20AC\u00E9");
    EXPECT_EQ(NlsTestLocal::ToBytes(CP_THREAD_ACP, 0, u"\u20AC").fBytes, "\x80");
}

// ---------------------------------------------------------------- code page 932

TEST(Win32ShimNlsCodePage932, ReadsWindows31J)
{
    // Several codes share a character: EE EF and FA 40 both read as U+2170. This table covers
    // reading only; which of the duplicates is written is settled in
    // WritingReportsTheDefaultCharacter.
    struct Case {
        const char* name;
        std::string bytes;
        char16_t unit;
    } cases[] = {
        {"hiragana", "\x82\xA0", 0x3042},
        {"yen sign byte stays backslash", "\x5C", 0x005C},
        {"half-width katakana", "\xA1", 0xFF61},
        {"NEC row 13", "\x87\x90", 0x2252},
        {"NEC-selected IBM row", "\xED\x40", 0x7E8A},
        {"IBM row", "\xFA\x40", 0x2170},
        {"NEC-selected IBM duplicate", "\xEE\xEF", 0x2170},
        {"user-defined", "\xF0\x40", 0xE000},
        {"byte 80", "\x80", 0x0080},
        {"byte A0", "\xA0", 0xF8F0},
        {"byte FD", "\xFD", 0xF8F1},
        {"byte FF", "\xFF", 0xF8F3},
        {"control 1A", "\x1A", 0x001A},
        {"control 1C", "\x1C", 0x001C},
        {"delete", "\x7F", 0x007F},
    };
    for (const Case& c : cases) {
        // The strict flag matters for the single bytes 80, A0, FD and FF: they have to count as
        // valid, not merely be replaced.
        const NlsTestLocal::WideResult result =
            NlsTestLocal::ToWide(932, MB_ERR_INVALID_CHARS | MB_PRECOMPOSED, c.bytes);
        ASSERT_TRUE(result.fOk) << c.name;
        EXPECT_EQ(NlsTestSupport::HexUnits(result.fText), NlsTestSupport::HexUnits(std::u16string(1, c.unit))) << c.name;
    }
}

// Code page 1252 reports the default character where a character has no
// byte; code page 932 also writes as Windows prefers among duplicates.
TEST(Win32ShimNlsConvert, WritingReportsTheDefaultCharacter)
{
    // The default character is written once per unit that has no byte, so a surrogate pair in page
    // 1252 gives "@@". The composite rows differ: q with an acute accent has no single character,
    // so WC_DISCARDNS drops the mark and leaves "q", while WC_DEFAULTCHAR replaces letter and mark
    // together by one "@".
    struct Case {
        const char* name;
        UINT codePage;
        std::u16string text;
        DWORD flags;
        std::string bytes;
        // Best fit does not count as using the default character: a full-width A written as "A"
        // leaves this FALSE. With WC_NO_BEST_FIT_CHARS the same letter becomes "@" and the flag
        // TRUE.
        BOOL used;
    } cases[] = {
        {"plain", 1252, u"caf\u00e9 \u20ac", 0, "caf\xE9 \x80", FALSE},
        {"C1 row", 1252, u"\u0081\u009D", 0, "\x81\x9D", FALSE},
        {"no character", 1252, u"a\u4E00b", 0, "a@b", TRUE},
        {"best fit", 1252, u"\uFF21\uFF10", 0, "A0", FALSE},
        {"no best fit", 1252, u"\uFF21", WC_NO_BEST_FIT_CHARS, "@", TRUE},
        {"surrogate pair", 1252, u"\U0001F600", 0, "@@", TRUE},
        {"lone surrogate", 1252, u"x\xD800", 0, "x@", TRUE},
        {"composite check", 1252, u"e\u0301", WC_COMPOSITECHECK, "\xE9", FALSE},
        {"separate mark", 1252, u"e\u0301", 0, "e@", TRUE},
        {"discarded mark", 1252, u"q\u0301", WC_COMPOSITECHECK | WC_DISCARDNS, "q", FALSE},
        {"defaulted composite", 1252, u"q\u0301z", WC_COMPOSITECHECK | WC_DEFAULTCHAR, "@z", TRUE},
        {"hiragana", 932, u"\u3042", 0, "\x82\xA0", FALSE},
        {"JIS row before NEC row 13", 932, u"\u2252", 0, "\x81\xE0", FALSE},
        {"IBM row before NEC-selected IBM", 932, u"\u2170", 0, "\xFA\x40", FALSE},
        {"not sign in JIS row", 932, u"\uFFE2", 0, "\x81\xCA", FALSE},
        {"IBM kanji", 932, u"\u7E8A", 0, "\xFA\x5C", FALSE},
        {"private single byte", 932, u"\uF8F0", 0, "\xA0", FALSE},
        {"control codes", 932, u"\x1A\x1C\x7F", 0, "\x1A\x1C\x7F", FALSE},
        {"best-fit yen", 932, u"\u00A5", 0, "\x5C", FALSE},
        {"best-fit wave dash", 932, u"\u301C", 0, "\x81\x60", FALSE},
        {"no best fit", 932, u"\u00A5", WC_NO_BEST_FIT_CHARS, "@", TRUE},
        {"best-fit cent, pound and not signs", 932, u"\u00A2\u00A3\u00AC", 0, "\x81\x91\x81\x92\x81\xCA", FALSE},
        {"no best fit for the cent sign", 932, u"\u00A2", WC_NO_BEST_FIT_CHARS, "@", TRUE},
        {"no character", 932, u"\u00E9", 0, "@", TRUE},
    };
    for (const Case& c : cases) {
        const NlsTestLocal::BytesResult result = NlsTestLocal::ToBytes(c.codePage, c.flags, c.text);
        ASSERT_TRUE(result.fOk) << c.codePage << " " << c.name;
        // Compared as hexadecimal so that a failure shows bytes that may not be printable.
        EXPECT_EQ(NlsTestSupport::Hex(result.fBytes), NlsTestSupport::Hex(c.bytes)) << c.codePage << " " << c.name;
        EXPECT_EQ(result.fUsedDefault, c.used) << c.codePage << " " << c.name;
    }
    // Without a default character of its own the call writes '?'.
    char bytes[4];
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\u4E00", 1, bytes, 4, nullptr, nullptr), 1);
    EXPECT_EQ(bytes[0], '?');
    // A double-byte default character is written whole.
    EXPECT_EQ(NlsTestLocal::ToBytes(932, 0, u"\u00E9", "\x81\x45").fBytes, "\x81\x45");
}

TEST(Win32ShimNlsCodePage932, EveryCharacterReadWritesBackWithoutDefault)
{
    int mapped = 0;
    // The range also crosses bytes that are no lead bytes, such as the half-width katakana from
    // A1. Such a pair does not read as one character, so the call with room for one unit fails and
    // the pair is skipped.
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            WCHAR unit = 0;
            if (MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, 2, &unit, 1) != 1)
                continue;
            ++mapped;
            char back[2];
            BOOL used = FALSE;
            const int count = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, &unit, 1, back, 2, "@", &used);
            // The count must be 2 because the character came from a pair: writing it as a single
            // byte or as "@" would be a loss.
            ASSERT_EQ(count, 2) << std::hex << lead << " " << trail;
            ASSERT_FALSE(used) << std::hex << lead << " " << trail;
            WCHAR again = 0;
            ASSERT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, back, 2, &again, 1), 1);
            // The characters are compared and not the bytes, since duplicates come back under
            // another code: ED 40 reads as U+7E8A, which is written as FA 5C.
            ASSERT_EQ(again, unit);
        }
    }
    // JIS X 0208 (6879), NEC row 13 (83), NEC-selected IBM (374), IBM (388)
    // and the user-defined rows (1880).
    EXPECT_EQ(mapped, 6879 + 83 + 374 + 388 + 1880);
}

// ---------------------------------------------------------------- UTF-8

TEST(Win32ShimNlsUtf8, ConvertsEveryPlane)
{
    // One character for each length of UTF-8, 1, 2, 3 and 4 bytes, so 10 bytes in all. The last
    // one is a surrogate pair in UTF-16 and must become a single sequence.
    const std::u16string text = u"A\u00e9\u20ac\U0001F600";
    // Calls the function directly because ToBytes passes a default character and a used flag, and
    // UTF-8 refuses both.
    const NlsTestLocal::BytesResult bytes = [&] {
        char buffer[32];
        const int count = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), buffer, 32,
                                              nullptr, nullptr);
        return NlsTestLocal::BytesResult{count > 0, std::string(buffer, count > 0 ? count : 0), FALSE, 0};
    }();
    EXPECT_EQ(bytes.fBytes, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(NlsTestLocal::ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.fBytes).fText, text);
}

TEST(Win32ShimNlsConvert, InvalidSequencesFailStrictlyAndAreReplacedLeniently)
{
    // Strict reading adds MB_ERR_INVALID_CHARS to the lenient flags.
    struct Case {
        const char* name;
        UINT codePage;
        DWORD lenientFlags;
        std::string bytes;
        // Page 932 replaces with U+30FB and UTF-8 with U+FFFD. How much one replacement swallows
        // is the point: after 82 the quote 22 is no trail byte and survives, whereas 85 40 has the
        // form of a pair and gives one replacement for both bytes. The encoded surrogate ED A0 80
        // gives three, one for each byte.
        std::u16string lenient;
    } cases[] = {
        {"932 lead byte at the end", 932, MB_PRECOMPOSED, "a\x82", u"a\u30FB"},
        {"932 quote after a lead byte is kept", 932, MB_PRECOMPOSED, "\x82\x22x", u"\u30FB\"x"},
        {"932 unassigned pair", 932, MB_PRECOMPOSED, "\x85\x40", u"\u30FB"},
        {"932 trail 7F", 932, MB_PRECOMPOSED, "\x81\x7F", u"\u30FB\x7F"},
        {"UTF-8 truncated", CP_UTF8, 0, "a\xC3", u"a\uFFFD"},
        {"UTF-8 encoded surrogate", CP_UTF8, 0, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"UTF-8 overlong slash", CP_UTF8, 0, "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"UTF-8 stray continuation", CP_UTF8, 0, "\x80z", u"\uFFFDz"},
    };
    for (const Case& c : cases) {
        // Both readings use the same bytes and differ only in the one flag, so the failure is due
        // to strictness and not to another bad argument.
        const NlsTestLocal::WideResult strict =
            NlsTestLocal::ToWide(c.codePage, c.lenientFlags | MB_ERR_INVALID_CHARS, c.bytes);
        EXPECT_FALSE(strict.fOk) << c.name;
        EXPECT_EQ(strict.fError, static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION)) << c.name;
        const NlsTestLocal::WideResult lenient = NlsTestLocal::ToWide(c.codePage, c.lenientFlags, c.bytes);
        ASSERT_TRUE(lenient.fOk) << c.name;
        EXPECT_EQ(NlsTestSupport::HexUnits(lenient.fText), NlsTestSupport::HexUnits(c.lenient)) << c.name;
    }
}

TEST(Win32ShimNlsUtf8, LoneSurrogateIsReplacedOrRefusedOnWriting)
{
    const WCHAR lone[] = {u'x', 0xDC00};
    char buffer[8];
    // The x takes one byte and the replacement character U+FFFD three.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 2, buffer, 8, nullptr, nullptr), 4);
    EXPECT_EQ(std::string(buffer, 4), "x\xEF\xBF\xBD");
    SetLastError(0);
    // The same text is refused as a whole with this flag, although its first character could be
    // written.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 2, buffer, 8, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

// ---------------------------------------------------------------- arguments

TEST(Win32ShimNlsConvert, SizesAndTerminators)
{
    // One page of each kind: single-byte, double-byte and UTF-8. The text is plain ASCII, so the
    // expected counts are the same for all three.
    for (UINT codePage : {1252u, 932u, static_cast<UINT>(CP_UTF8)}) {
        // -1: the NUL is converted and counted; a zero-size destination asks.
        EXPECT_EQ(MultiByteToWideChar(codePage, 0, "abc", -1, nullptr, 0), 4) << codePage;
        // Filled with ones so that the zero found at index 3 must have been written by the call.
        WCHAR wide[4] = {1, 1, 1, 1};
        EXPECT_EQ(MultiByteToWideChar(codePage, 0, "abc", -1, wide, 4), 4) << codePage;
        EXPECT_EQ(wide[3], 0);
        SetLastError(0);
        // Three units would hold the letters but not the NUL, which -1 makes part of the text, so
        // the call fails.
        EXPECT_EQ(MultiByteToWideChar(codePage, 0, "abc", -1, wide, 3), 0) << codePage;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

        EXPECT_EQ(WideCharToMultiByte(codePage, 0, u"ab", -1, nullptr, 0, nullptr, nullptr), 3) << codePage;
        char bytes[3];
        SetLastError(0);
        EXPECT_EQ(WideCharToMultiByte(codePage, 0, u"ab", -1, bytes, 2, nullptr, nullptr), 0) << codePage;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    }
    // The size query of a double-byte text counts bytes and reports the default.
    BOOL used = FALSE;
    // The hiragana takes two bytes, and the e acute, which page 932 lacks, becomes the one-byte
    // "?". The used flag is set although nothing is written.
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u3042\u00E9", 2, nullptr, 0, "?", &used), 3);
    EXPECT_TRUE(used);
}

TEST(Win32ShimNlsConvert, BadArgumentsFail)
{
    WCHAR wide[8];
    char bytes[8];
    BOOL used = FALSE;
    struct Case {
        const char* name;
        // Holds the last error when the call failed, or the negated count when it succeeded. A
        // call that wrongly succeeds thus gives a negative number, which cannot equal the expected
        // error.
        int result;
        DWORD error;
    };
    std::vector<Case> cases;
    // Runs one call and records its outcome; the comparison is left to the loop at the end, so one
    // wrong case does not hide the others. The last error is cleared first so that only this call
    // can have set it.
    auto run = [&cases](const char* inName, auto inCall, DWORD inError) {
        SetLastError(0);
        const int result = inCall();
        cases.push_back({inName, result == 0 ? static_cast<int>(GetLastError()) : -result, inError});
    };
    run("null source", [&] { return MultiByteToWideChar(1252, 0, nullptr, 3, wide, 8); }, ERROR_INVALID_PARAMETER);
    // The pointer is good and only the length is 0: an empty text is an error here, not a
    // conversion to nothing.
    run("empty source", [&] { return MultiByteToWideChar(1252, 0, "a", 0, wide, 8); }, ERROR_INVALID_PARAMETER);
    run("unknown code page", [&] { return MultiByteToWideChar(12345, 0, "a", 1, wide, 8); }, ERROR_INVALID_PARAMETER);
    run("UTF-7", [&] { return MultiByteToWideChar(CP_UTF7, 0, "a", 1, wide, 8); }, ERROR_INVALID_PARAMETER);
    run("both composition flags",
        [&] { return MultiByteToWideChar(1252, MB_PRECOMPOSED | MB_COMPOSITE, "a", 1, wide, 8); }, ERROR_INVALID_FLAGS);
    run("unknown flag", [&] { return MultiByteToWideChar(1252, 0x100, "a", 1, wide, 8); }, ERROR_INVALID_FLAGS);
    run("UTF-8 with MB_PRECOMPOSED",
        [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 8); }, ERROR_INVALID_FLAGS);
    // A null destination is a size query only together with size 0; with a size of 8 it is an
    // error.
    run("null destination with size", [&] { return MultiByteToWideChar(1252, 0, "a", 1, nullptr, 8); },
        ERROR_INVALID_PARAMETER);
    // UTF-8 accepts neither a default character nor a used flag. The two cases pass one of them
    // each, so both checks are seen separately.
    run("UTF-8 with default character",
        [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 8, "?", nullptr); }, ERROR_INVALID_PARAMETER);
    run("UTF-8 with used flag",
        [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 8, nullptr, &used); }, ERROR_INVALID_PARAMETER);
    // The counterpart of the UTF-8 test above, where the same flag is valid.
    run("WC_ERR_INVALID_CHARS outside UTF-8",
        [&] { return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"a", 1, bytes, 8, nullptr, nullptr); },
        ERROR_INVALID_FLAGS);
    run("two composite modes",
        [&] {
            // WC_DISCARDNS and WC_SEPCHARS are different answers to the same question, so they may
            // not be combined.
            return WideCharToMultiByte(1252, WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS, u"a", 1, bytes, 8,
                                       nullptr, nullptr);
        },
        ERROR_INVALID_FLAGS);
    run("negative destination size",
        [&] { return WideCharToMultiByte(1252, 0, u"a", 1, bytes, -1, nullptr, nullptr); }, ERROR_INVALID_PARAMETER);
    for (const Case& c : cases)
        EXPECT_EQ(c.result, static_cast<int>(c.error)) << c.name;
}

TEST(Win32ShimNlsConvert, CompositeReadingDecomposes)
{
    // The same byte E9 gives two units or one depending on the flag, while the x after it is the
    // same in both readings.
    EXPECT_EQ(NlsTestLocal::ToWide(1252, MB_COMPOSITE, "\xE9x").fText, u"e\u0301x");
    EXPECT_EQ(NlsTestLocal::ToWide(1252, MB_PRECOMPOSED, "\xE9x").fText, u"\u00E9x");
}

// ---------------------------------------------------------------- FoldStringW

TEST(Win32ShimNlsFold, PrecomposesPairwiseWithoutFullNormalisation)
{
    // Marks join one at a time to what stands before them: A with U+0308 and U+0304 goes through
    // U+00C4 to U+01DE. Nothing is reordered or replaced beyond that, so a with U+0302 and U+0323
    // stops at U+00E2, and the ohm and angstrom signs stay, though full normalisation would change
    // them.
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string folded;
    } cases[] = {
        {"e acute", u"e\u0301", u"\u00E9"},
        {"A ring", u"xA\u030Ay", u"x\u00C5y"},
        {"chain of marks", u"A\u0308\u0304", u"\u01DE"},
        {"no marks", u"plain text", u"plain text"},
        {"ohm sign stays", u"\u2126", u"\u2126"},
        {"angstrom sign stays", u"\u212B", u"\u212B"},
        {"compatibility ideograph stays", u"\uF900\uFA10", u"\uF900\uFA10"},
        {"already composed", u"\u00E9\u0301", u"\u00E9\u0301"},
        {"marks are not reordered", u"a\u0302\u0323", u"\u00E2\u0323"},
        {"mark without base", u"\u0301e", u"\u0301e"},
        {"hangul jamo", u"\u1100\u1161\u11A8", u"\uAC01"},
        {"excluded composition", u"\u0915\u093C", u"\u0915\u093C"},
        {"beyond the BMP", u"\U00011099\U000110BA", u"\U0001109A"},
        {"lone surrogate passes", u"a\xD800\u0301", u"a\xD800\u0301"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NlsTestSupport::HexUnits(NlsTestLocal::Fold(MAP_PRECOMPOSED, c.text)),
                  NlsTestSupport::HexUnits(c.folded))
            << c.name;
}

TEST(Win32ShimNlsFold, DecomposesAndFoldsDigits)
{
    // Decomposing goes down to the last mark: U+01DE gives A, U+0308 and U+0304, not just its
    // first step.
    EXPECT_EQ(NlsTestLocal::Fold(MAP_COMPOSITE, u"\u01DE\u00E9"), u"A\u0308\u0304e\u0301");
    // The angstrom sign stays whole here as well, while the Hangul syllable splits into its three
    // jamo.
    EXPECT_EQ(NlsTestLocal::Fold(MAP_COMPOSITE, u"\u212B\uAC01"), u"\u212B\u1100\u1161\u11A8");
    // An Arabic-Indic, a full-width, a superscript and a circled digit all become ASCII digits;
    // the x is no digit and stays.
    EXPECT_EQ(NlsTestLocal::Fold(MAP_FOLDDIGITS, u"\u0663\uFF15\u00B2\u2460x"), u"3521x");
    // Folding digits may be combined with composing, and both take effect in one call.
    EXPECT_EQ(NlsTestLocal::Fold(MAP_FOLDDIGITS | MAP_PRECOMPOSED, u"\uFF11e\u0301"), u"1\u00E9");
}

TEST(Win32ShimNlsFold, SizesAndErrors)
{
    // The size is that of the result and not of the source: letter and mark become one unit.
    EXPECT_EQ(FoldStringW(MAP_PRECOMPOSED, u"e\u0301", 2, nullptr, 0), 1);
    EXPECT_EQ(FoldStringW(MAP_PRECOMPOSED, u"e\u0301", -1, nullptr, 0), 2);  // with the NUL
    WCHAR buffer[4];
    // The two flags at the end are real Windows flags that the layer does not offer. They must
    // fail openly rather than be ignored, or a caller would take unfolded text for folded.
    struct Case {
        const char* name;
        DWORD flags;
        const WCHAR* source;
        int sourceCount;
        int capacity;
        DWORD error;
    } cases[] = {
        {"empty source", MAP_PRECOMPOSED, u"a", 0, 4, ERROR_INVALID_PARAMETER},
        {"null source", MAP_PRECOMPOSED, nullptr, 1, 4, ERROR_INVALID_PARAMETER},
        {"too small", MAP_PRECOMPOSED, u"abc", 3, 2, ERROR_INSUFFICIENT_BUFFER},
        {"no flags", 0, u"a", 1, 4, ERROR_INVALID_FLAGS},
        {"both directions", MAP_PRECOMPOSED | MAP_COMPOSITE, u"a", 1, 4, ERROR_INVALID_FLAGS},
        {"ligatures not offered", MAP_EXPAND_LIGATURES, u"a", 1, 4, ERROR_INVALID_FLAGS},
        {"compatibility zone not offered", MAP_FOLDCZONE, u"a", 1, 4, ERROR_INVALID_FLAGS},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(FoldStringW(c.flags, c.source, c.sourceCount, buffer, c.capacity), 0) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
}

// ---------------------------------------------------------------- CompareStringW

TEST(Win32ShimNlsCompare, ComparesByLocaleAndFlags)
{
    // Each flag removes one difference only. Capital E acute against e is still greater with
    // NORM_IGNORENONSPACE, because the case counts; it takes NORM_IGNORECASE as well to make them
    // equal. With SORT_DIGITSASNUMBERS file9 comes before file10, as 9 is less than 10; without it
    // the digit 9 is compared with 1.
    struct Case {
        std::u16string a;
        std::u16string b;
        DWORD flags;
        // One of the CSTR values, which start at 1. A failed call returns 0 and so cannot pass for
        // any of them, not even for equal.
        int result;
    } cases[] = {
        {u"a", u"b", 0, CSTR_LESS_THAN},
        {u"B", u"a", 0, CSTR_GREATER_THAN},
        {u"a", u"A", 0, CSTR_LESS_THAN},
        {u"a", u"A", NORM_IGNORECASE, CSTR_EQUAL},
        {u"Stra\u00DFe", u"STRA\u00DFE", NORM_IGNORECASE, CSTR_EQUAL},
        {u"abc", u"ABD", NORM_IGNORECASE, CSTR_LESS_THAN},
        {u"\u00E9", u"e", 0, CSTR_GREATER_THAN},
        {u"\u00E9", u"e", NORM_IGNORENONSPACE, CSTR_EQUAL},
        {u"\u00C9", u"e", NORM_IGNORENONSPACE, CSTR_GREATER_THAN},
        {u"\u00C9", u"e", NORM_IGNORENONSPACE | NORM_IGNORECASE, CSTR_EQUAL},
        {u"e\u0301", u"\u00E9", 0, CSTR_EQUAL},
        {u"\uFF21", u"A", NORM_IGNOREWIDTH, CSTR_EQUAL},
        {u"\uFF21", u"a", NORM_IGNOREWIDTH | NORM_IGNORECASE, CSTR_EQUAL},
        {u"\uFF76\uFF9E", u"\u30AC", NORM_IGNOREWIDTH, CSTR_EQUAL},
        {u"\u3042", u"\u30A2", NORM_IGNOREKANATYPE, CSTR_EQUAL},
        {u"\uFF21", u"a", NORM_IGNORECASE, CSTR_GREATER_THAN},  // width still counts
        {u"a.b c", u"abc", NORM_IGNORESYMBOLS, CSTR_EQUAL},
        {u"file9", u"file10", 0, CSTR_GREATER_THAN},
        {u"file9", u"file10", SORT_DIGITSASNUMBERS, CSTR_LESS_THAN},
        // Word sort ignores hyphen and apostrophe first, string sort does not.
        {u"co-op", u"cooa", 0, CSTR_GREATER_THAN},
        {u"co-op", u"cooa", SORT_STRINGSORT, CSTR_LESS_THAN},
        {u"co-op", u"coop", 0, CSTR_LESS_THAN},
        {u"", u"a", 0, CSTR_LESS_THAN},
        {u"", u"", NORM_IGNORECASE, CSTR_EQUAL},
    };
    // The lengths are passed explicitly, so the rows with an empty text give a count of 0. Unlike
    // the conversions, the comparison accepts that.
    for (const Case& c : cases)
        EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, c.flags, c.a.data(), static_cast<int>(c.a.size()), c.b.data(),
                                 static_cast<int>(c.b.size())),
                  c.result)
            << NlsTestSupport::HexUnits(c.a) << " / " << NlsTestSupport::HexUnits(c.b) << " flags " << std::hex << c.flags;
}

TEST(Win32ShimNlsCompare, CountsTerminatorsAndErrors)
{
    // Only the first two units count, so the difference in the third is not seen.
    EXPECT_EQ(CompareStringW(LOCALE_SYSTEM_DEFAULT, 0, u"abc", 2, u"abd", 2), CSTR_EQUAL);
    // Any negative count means a text that ends at its NUL, so -5 works as -1 does.
    EXPECT_EQ(CompareStringW(LOCALE_INVARIANT, 0, u"abc", -1, u"abd", -5), CSTR_LESS_THAN);
    EXPECT_EQ(CompareStringW(0x0411, NORM_IGNORECASE, u"ABC", -1, u"abc", -1), CSTR_EQUAL);
    SetLastError(0);
    // A null text is an error even when a count is given with it; lstrcmpiW below treats null as a
    // value instead.
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, nullptr, 1, u"a", 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0x40000000, u"a", 1, u"a", 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    SetLastError(0);
    // The locale is checked even though the two texts are the same; 0x1234 is also the unknown
    // locale of the GetLocaleInfoA test.
    EXPECT_EQ(CompareStringW(0x1234, 0, u"a", 1, u"a", 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Win32ShimNlsCompare, LstrcmpFamily)
{
    EXPECT_EQ(lstrcmpiW(u"Hello", u"hELLO"), 0);
    // By code units B (42) would come before a (61); the expected order is that of the alphabet.
    EXPECT_LT(lstrcmpiW(u"apple", u"Banana"), 0);
    // The small letter sorts before the capital, the reverse of their code units. A plain
    // comparison of units would fail here.
    EXPECT_GT(lstrcmpW(u"A", u"a"), 0);
    EXPECT_LT(lstrcmpW(u"a", u"b"), 0);
    // Null is allowed in this family and sorts before any text, and two nulls are equal.
    EXPECT_EQ(lstrcmpiW(nullptr, nullptr), 0);
    EXPECT_EQ(lstrcmpiW(nullptr, u"a"), -1);
    EXPECT_EQ(lstrcmpiW(u"a", nullptr), 1);
}

// ---------------------------------------------------------------- case mapping

TEST(Win32ShimNlsCase, SimpleMappingPerUnit)
{
    // One unit maps to one unit, so sharp s stays as it is, because its capital form would need
    // two letters. The mapping cannot always be undone: the final sigma U+03C2 rises to U+03A3,
    // which falls to U+03C3. Halves of surrogate pairs stay unchanged.
    struct Case {
        char16_t unit;
        char16_t upper;
        char16_t lower;
    } cases[] = {
        {u'a', u'A', u'a'},        {u'Z', u'Z', u'z'},           {0x00E9, 0x00C9, 0x00E9},
        {0x00FF, 0x0178, 0x00FF},  {0x00DF, 0x00DF, 0x00DF},     {0x01C5, 0x01C4, 0x01C6},
        {0x0131, u'I', 0x0131},    {0x0130, 0x0130, u'i'},       {0x03A3, 0x03A3, 0x03C3},
        {0x03C2, 0x03A3, 0x03C2},  {0x0451, 0x0401, 0x0451},     {0xFF41, 0xFF21, 0xFF41},
        {0xD801, 0xD801, 0xD801},  {0xDC28, 0xDC28, 0xDC28},     {u'1', u'1', u'1'},
    };
    // The mapping does not depend on the C library's locale.
    const std::string savedLocale = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C");
    for (const Case& c : cases) {
        WCHAR upper = c.unit;
        WCHAR lower = c.unit;
        EXPECT_EQ(CharUpperBuffW(&upper, 1), 1u);
        EXPECT_EQ(CharLowerBuffW(&lower, 1), 1u);
        EXPECT_EQ(upper, c.upper) << std::hex << int(c.unit);
        EXPECT_EQ(lower, c.lower) << std::hex << int(c.unit);
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_CTYPE, savedLocale.c_str());
}

TEST(Win32ShimNlsCase, StringsAndSingleCharacters)
{
    // A writable array, since the functions change the text in place.
    WCHAR text[] = u"Gr\u00FC\u00DFe \U00010428x";
    // The result is the pointer that was passed in, not a new string.
    EXPECT_EQ(CharUpperW(text), text);
    // U+10428 has a capital form, but it is a surrogate pair and the mapping looks at one unit at
    // a time, so it stays while the x after it changes.
    EXPECT_EQ(std::u16string(text), u"GR\u00DC\u00DFE \U00010428X");
    // Only three units are mapped: G, R and U umlaut become small, and the E behind them stays a
    // capital.
    EXPECT_EQ(CharLowerBuffW(text, 3), 3u);
    EXPECT_EQ(std::u16string(text), u"gr\u00FC\u00DFE \U00010428X");
    // A pointer value that fits in 16 bits is taken as a character and not as an address. The
    // mapped character comes back in the pointer itself: E9 gives C9.
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(0xE9)))),
              static_cast<ULONG_PTR>(0xC9));
    // A null buffer gives 0 processed units, whatever length is passed with it.
    EXPECT_EQ(CharUpperBuffW(nullptr, 5), 0u);
}
