// Code-page tables for MultiByteToWideChar and WideCharToMultiByte, made from
// ICU's converter data and, for the OEM and ANSI single-byte code pages,
// the published Windows tables.
//
// Differences from Windows, and what this layer does:
// - Code pages are ICU's tables of the same Windows code page ("windows-N",
//   else "ibm-N", else "cpN"); code page 932 is ICU's Windows-31J table
//   ("ibm-943_P15A-2003": the NEC row 13, the NEC-selected IBM rows ED/EE and
//   the IBM rows FA-FC, user-defined rows F0-F9 as private use), which writes
//   each character the way Windows does (U+2252 as 81 E0, U+2170 as FA 40).
//   Stateful and multi-byte code pages of more than two bytes per character
//   (ISO-2022, EBCDIC double-byte, GB18030, UTF-7) are not offered.
// - In ASCII-based code pages the control codes 00-1F and 7F read and write
//   as themselves, as in Windows. ICU's tables of IBM origin (932's among
//   them) rotate 1A, 1C and 7F as IBM's PC code pages do; the layer undoes
//   that.
// - Code page 1252 reads 81, 8D, 8F, 90 and 9D as U+0081, U+008D, U+008F,
//   U+0090 and U+009D and writes them back, as Windows does (ICU's table has
//   these rows itself).
// - Code page 932 reads the single bytes 80, A0, FD, FE and FF as U+0080,
//   U+F8F0, U+F8F1, U+F8F2 and U+F8F3 and writes them back, as Windows does;
//   ICU's table leaves these bytes undefined, so the layer adds the five rows.
// - ICU's tables of IBM origin differ from Windows' own tables in some bytes
//   of the OEM code pages (437, 860-863 and 865 read E6 as U+03BC where
//   Windows reads U+00B5; 852 lacks AA, 864 and 869 read other Arabic and
//   Greek forms; 720 lacks the bytes Windows reads as C1 controls). For the
//   OEM and ANSI single-byte code pages the layer reads every byte that the
//   published Windows table maps as that table says
//   (NlsPublishedCodePages.inc) and writes those characters back to it; a
//   character ICU wrote to such a byte whose reading changed keeps the byte
//   as a best fit. Bytes the published table leaves unmapped read as ICU's
//   table says (the C1 controls of 1252 and its kin, the private-use bytes
//   of 874).
// - Best fit: WideCharToMultiByte without WC_NO_BEST_FIT_CHARS uses ICU's
//   fallback mappings (for 1252 the full-width Latin letters and digits, for
//   932 U+00A5 -> 5C, U+203E -> 7E, U+2014 -> 81 5C, U+301C -> 81 60, ...)
//   without reporting the default character. Windows' own best-fit table has
//   more rows than ICU's fallbacks (1252: U+0100 -> "A", U+2032 -> "'";
//   932 has U+00A2 -> 81 91, U+00A3 -> 81 92 and U+00AC -> 81 CA, which the
//   layer adds): the others get the default character here, and the
//   used-default flag is set.
// - An invalid sequence read without MB_ERR_INVALID_CHARS becomes the code
//   page's Unicode default character (U+30FB in 932, '?' elsewhere). A lead
//   byte followed by a byte that cannot be a trail byte (below 40, 7F, FD-FF
//   in 932) is invalid alone and the following byte is read anew, so a quote
//   or line end after a stray lead byte is never swallowed; a lead byte at
//   the end of the input is invalid.
#include "NlsCodePage.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ucnv.h>
#include <unicode/uset.h>

#include <cstdio>
#include <map>
#include <vector>
#include <memory>
#include <mutex>

#include "CallBoundary.h"
#include "NlsLocale.h"

namespace Win32ShimNls {

namespace {
namespace NlsCodePageLocal {

constexpr UINT cShiftJIS = 932;
constexpr char16_t cShiftJISUnicodeDefault = 0x30FB;  // KATAKANA MIDDLE DOT

// Best-fit rows of Windows' code page 932 that ICU's fallbacks lack: the
// Latin-1 signs written as their full-width forms' bytes.
struct BestFitRow {
    char16_t fUnit;
    uint16_t fBytes;
};
constexpr BestFitRow cShiftJISBestFit[] = {{0x00A2, 0x8191}, {0x00A3, 0x8192}, {0x00AC, 0x81CA}};

// The single bytes that Windows reads in code page 932 and ICU's table does not.
struct ExtraByte {
    unsigned char fByte;
    char16_t fUnit;
};
constexpr ExtraByte cShiftJISExtraBytes[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3},
};

// The published Windows byte-to-Unicode table of a single-byte code page.
struct PublishedCodePage {
    UINT fCodePage;
    char16_t fUnits[256];  // cNoPublishedUnit: the table maps the byte to nothing
};
constexpr char16_t cNoPublishedUnit = 0xFFFF;
constexpr PublishedCodePage cPublishedCodePages[] = {
#include "NlsPublishedCodePages.inc"
};

const PublishedCodePage* FindPublishedCodePage(UINT inCodePage)
{
    for (const PublishedCodePage& page : cPublishedCodePages)
        if (page.fCodePage == inCodePage)
            return &page;
    return nullptr;
}

struct ConverterCloser {
    void operator()(UConverter* inConverter) const { ucnv_close(inConverter); }
};
typedef std::unique_ptr<UConverter, ConverterCloser> ConverterPtr;

struct SetCloser {
    void operator()(USet* inSet) const { uset_close(inSet); }
};
typedef std::unique_ptr<USet, SetCloser> SetPtr;

bool IsUsableConverter(UConverter* inConverter)
{
    switch (ucnv_getType(inConverter)) {
    case UCNV_SBCS:
    case UCNV_DBCS:
    case UCNV_MBCS:
    case UCNV_LATIN_1:
    case UCNV_US_ASCII:
        break;
    default:
        return false;
    }
    return ucnv_getMaxCharSize(inConverter) <= 2;
}

ConverterPtr OpenConverter(UINT inCodePage)
{
    char names[3][40];
    int count = 0;
    if (inCodePage == cShiftJIS) {
        std::snprintf(names[count++], sizeof(names[0]), "ibm-943_P15A-2003");
    } else {
        std::snprintf(names[count++], sizeof(names[0]), "windows-%u", inCodePage);
        std::snprintf(names[count++], sizeof(names[0]), "ibm-%u", inCodePage);
        std::snprintf(names[count++], sizeof(names[0]), "cp%u", inCodePage);
    }
    for (int i = 0; i < count; ++i) {
        UErrorCode error = U_ZERO_ERROR;
        ConverterPtr converter(ucnv_open(names[i], &error));
        if (U_SUCCESS(error) && converter && IsUsableConverter(converter.get()))
            return converter;
    }
    return nullptr;
}

// Reads inCount bytes as one complete input. Returns the units written (up
// to 4); outConsumed is the number of bytes read, outInvalid the length of
// the invalid sequence on failure (0 on success), outError ICU's verdict
// (U_TRUNCATED_CHAR_FOUND for a sequence cut short).
int32_t DecodeOnce(UConverter* inConverter, const char* inBytes, int32_t inCount, UChar* outUnits,
                   int32_t& outConsumed, int8_t& outInvalid, UErrorCode& outError)
{
    ucnv_resetToUnicode(inConverter);
    UErrorCode& error = outError;
    error = U_ZERO_ERROR;
    const char* source = inBytes;
    UChar* target = outUnits;
    ucnv_toUnicode(inConverter, &target, outUnits + 4, &source, inBytes + inCount, nullptr, true, &error);
    outConsumed = static_cast<int32_t>(source - inBytes);
    outInvalid = 0;
    if (U_FAILURE(error)) {
        char invalid[8];
        int8_t length = sizeof(invalid);
        UErrorCode readError = U_ZERO_ERROR;
        ucnv_getInvalidChars(inConverter, invalid, &length, &readError);
        outInvalid = U_SUCCESS(readError) && length > 0 ? length : 1;
    }
    return static_cast<int32_t>(target - outUnits);
}

// The bytes of one unit (fallbacks allowed); 0 when it has none.
int32_t EncodeOnce(UConverter* inConverter, UChar inUnit, unsigned char* outBytes)
{
    ucnv_resetFromUnicode(inConverter);
    UErrorCode error = U_ZERO_ERROR;
    const UChar* source = &inUnit;
    char* target = reinterpret_cast<char*>(outBytes);
    ucnv_fromUnicode(inConverter, &target, target + 4, &source, source + 1, nullptr, true, &error);
    if (U_FAILURE(error))
        return 0;
    return static_cast<int32_t>(target - reinterpret_cast<char*>(outBytes));
}

std::mutex& TablesLock()
{
    static std::mutex lock;
    return lock;
}

// Made tables by code page (null: the layer cannot convert that code page).
// They live as long as the process.
std::map<UINT, std::unique_ptr<CodePageTable>>& Tables()
{
    static std::map<UINT, std::unique_ptr<CodePageTable>>* tables =
        new std::map<UINT, std::unique_ptr<CodePageTable>>();
    return *tables;
}

}  // namespace NlsCodePageLocal
}  // namespace

class CodePageTableBuilder {
public:
    static std::unique_ptr<CodePageTable> Build(UINT inCodePage)
    {
        namespace L = NlsCodePageLocal;
        L::ConverterPtr converter = L::OpenConverter(inCodePage);
        if (!converter)
            return nullptr;
        UConverter* cnv = converter.get();
        UErrorCode error = U_ZERO_ERROR;
        ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
        ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
        if (U_FAILURE(error))
            return nullptr;
        ucnv_setFallback(cnv, true);

        std::unique_ptr<CodePageTable> table(new CodePageTable());
        table->fCodePage = inCodePage;
        if (inCodePage == L::cShiftJIS)
            table->fUnicodeDefault = L::cShiftJISUnicodeDefault;

        ReadBytes(cnv, *table);
        const L::PublishedCodePage* const published = L::FindPublishedCodePage(inCodePage);
        if (published != nullptr)
            ReadPublishedBytes(*published, *table);
        const bool asciiBased = table->fByteKinds['A'] == CodePageTable::cByteMapped && table->fByteUnits['A'] == u'A';
        if (asciiBased) {
            for (int32_t byte = 0; byte < 0x80; byte = byte == 0x1F ? 0x7F : byte + 1) {
                table->fByteKinds[byte] = CodePageTable::cByteMapped;
                table->fByteUnits[byte] = static_cast<char16_t>(byte);
            }
        }
        if (inCodePage == L::cShiftJIS) {
            for (const L::ExtraByte& extra : L::cShiftJISExtraBytes) {
                if (table->fByteKinds[extra.fByte] == CodePageTable::cByteInvalid) {
                    table->fByteKinds[extra.fByte] = CodePageTable::cByteMapped;
                    table->fByteUnits[extra.fByte] = extra.fUnit;
                }
            }
        }
        if (!WriteUnits(cnv, *table))
            return nullptr;
        if (asciiBased) {
            for (int32_t unit = 0; unit < 0x80; unit = unit == 0x1F ? 0x7F : unit + 1) {
                table->fEncodeKinds[unit] = 1;
                table->fEncodeBytes[unit] = static_cast<uint16_t>(unit);
            }
        }
        if (inCodePage == L::cShiftJIS) {
            for (const L::ExtraByte& extra : L::cShiftJISExtraBytes) {
                if (table->fEncodeKinds[extra.fUnit] == 0) {
                    table->fEncodeKinds[extra.fUnit] = 1;
                    table->fEncodeBytes[extra.fUnit] = extra.fByte;
                }
            }
            for (const L::BestFitRow& row : L::cShiftJISBestFit) {
                if (table->fEncodeKinds[row.fUnit] == 0) {
                    table->fEncodeKinds[row.fUnit] = 2 | CodePageTable::cEncodeBestFit;
                    table->fEncodeBytes[row.fUnit] = row.fBytes;
                }
            }
        }
        if (published != nullptr)
            WritePublishedBytes(*published, *table);
        return table;
    }

private:
    static void ReadPublishedBytes(const NlsCodePageLocal::PublishedCodePage& inPage, CodePageTable& ioTable)
    {
        for (int32_t byte = 0; byte < 256; ++byte) {
            if (inPage.fUnits[byte] == NlsCodePageLocal::cNoPublishedUnit)
                continue;
            ioTable.fByteKinds[byte] = CodePageTable::cByteMapped;
            ioTable.fByteUnits[byte] = inPage.fUnits[byte];
        }
    }

    // After WriteUnits: a unit written to a single byte that now reads as
    // another unit is a best fit; every unit of the published table writes
    // back to its byte.
    static void WritePublishedBytes(const NlsCodePageLocal::PublishedCodePage& inPage, CodePageTable& ioTable)
    {
        for (int32_t unit = 0; unit < 0x10000; ++unit) {
            uint8_t& kind = ioTable.fEncodeKinds[unit];
            if ((kind & CodePageTable::cEncodeLengthMask) == 1 &&
                ioTable.fByteUnits[ioTable.fEncodeBytes[unit]] != unit)
                kind |= CodePageTable::cEncodeBestFit;
        }
        for (int32_t byte = 0; byte < 256; ++byte) {
            const char16_t unit = inPage.fUnits[byte];
            if (unit == NlsCodePageLocal::cNoPublishedUnit)
                continue;
            ioTable.fEncodeKinds[unit] = 1;
            ioTable.fEncodeBytes[unit] = static_cast<uint16_t>(byte);
        }
    }

    static void ReadBytes(UConverter* inConverter, CodePageTable& ioTable)
    {
        namespace L = NlsCodePageLocal;
        UChar units[4];
        int32_t consumed = 0;
        int8_t invalid = 0;
        UErrorCode error = U_ZERO_ERROR;
        int16_t leadCount = 0;
        for (int32_t byte = 0; byte < 256; ++byte) {
            const char bytes[1] = {static_cast<char>(byte)};
            const int32_t written = L::DecodeOnce(inConverter, bytes, 1, units, consumed, invalid, error);
            if (invalid == 0 && written == 1 && !U16_IS_SURROGATE(units[0])) {
                ioTable.fByteKinds[byte] = CodePageTable::cByteMapped;
                ioTable.fByteUnits[byte] = units[0];
            } else if (error == U_TRUNCATED_CHAR_FOUND) {
                ioTable.fByteKinds[byte] = CodePageTable::cByteLead;
                ioTable.fLeadIndex[byte] = leadCount++;
            }
        }
        ioTable.fDoubleByte = leadCount > 0;
        ioTable.fPairs.assign(static_cast<size_t>(leadCount) * 256,
                              CodePageTable::Pair{0, CodePageTable::cPairIllegalTrail});
        for (int32_t lead = 0; lead < 256; ++lead) {
            if (ioTable.fByteKinds[lead] != CodePageTable::cByteLead)
                continue;
            for (int32_t trail = 0; trail < 256; ++trail) {
                const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                const int32_t written = L::DecodeOnce(inConverter, bytes, 2, units, consumed, invalid, error);
                CodePageTable::Pair& pair = ioTable.fPairs[static_cast<size_t>(ioTable.fLeadIndex[lead]) * 256 + trail];
                if (invalid == 0 && consumed == 2 && written == 1 && !U16_IS_SURROGATE(units[0]))
                    pair = {units[0], CodePageTable::cPairMapped};
                else if (invalid >= 2)
                    pair = {0, CodePageTable::cPairUnassigned};
                else
                    pair = {0, CodePageTable::cPairIllegalTrail};
            }
        }
    }

    static bool WriteUnits(UConverter* inConverter, CodePageTable& ioTable)
    {
        namespace L = NlsCodePageLocal;
        UErrorCode error = U_ZERO_ERROR;
        L::SetPtr roundTrip(uset_openEmpty());
        ucnv_getUnicodeSet(inConverter, roundTrip.get(), UCNV_ROUNDTRIP_SET, &error);
        if (U_FAILURE(error))
            return false;
        ioTable.fEncodeKinds.assign(0x10000, 0);
        ioTable.fEncodeBytes.assign(0x10000, 0);
        unsigned char bytes[4];
        for (int32_t unit = 0; unit < 0x10000; ++unit) {
            if (U16_IS_SURROGATE(unit))
                continue;
            const int32_t length = L::EncodeOnce(inConverter, static_cast<UChar>(unit), bytes);
            if (length < 1 || length > 2)
                continue;
            uint8_t kind = static_cast<uint8_t>(length);
            if (!uset_contains(roundTrip.get(), unit))
                kind |= CodePageTable::cEncodeBestFit;
            ioTable.fEncodeKinds[unit] = kind;
            ioTable.fEncodeBytes[unit] = length == 1 ? bytes[0] : static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
        }
        return true;
    }
};

const CodePageTable* FindCodePageTable(UINT inCodePage)
{
    namespace L = NlsCodePageLocal;
    if (inCodePage <= CP_THREAD_ACP || inCodePage == CP_UTF7 || inCodePage == CP_UTF8)
        return nullptr;
    std::lock_guard<std::mutex> guard(L::TablesLock());
    auto found = L::Tables().find(inCodePage);
    if (found != L::Tables().end())
        return found->second.get();
    // Made before it is recorded: a making that finds no memory records
    // nothing, so the next call makes the table, instead of taking the code
    // page for one the layer cannot convert.
    std::unique_ptr<CodePageTable> table = CodePageTableBuilder::Build(inCodePage);
    std::unique_ptr<CodePageTable>& slot = L::Tables()[inCodePage];
    slot = std::move(table);
    return slot.get();
}

bool LookUpCodePageTable(UINT inCodePage, const CodePageTable*& outTable) noexcept
{
    outTable = nullptr;
    return Win32Shim::WithoutExceptions<bool>(false, [&] {
        outTable = FindCodePageTable(inCodePage);
        return true;
    });
}

UINT ResolveCodePage(UINT inCodePage)
{
    switch (inCodePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
        return GetACP();
    case CP_OEMCP:
        return GetOEMCP();
    case CP_MACCP:
        return GetMacCodePage();
    default:
        return inCodePage;
    }
}

namespace {
namespace NlsCodePageLocal {

// ICU's composition data, looked up once.
const icu::Normalizer2* Composition()
{
    static const icu::Normalizer2* const sComposition = [] {
        UErrorCode error = U_ZERO_ERROR;
        const icu::Normalizer2* composition = icu::Normalizer2::getNFCInstance(error);
        return U_FAILURE(error) ? nullptr : composition;
    }();
    return sComposition;
}

// One bit per unit of the Basic Multilingual Plane: set when the character
// may compose with the one before it.
const std::vector<uint64_t>& SecondsTable()
{
    static const std::vector<uint64_t> sTable = [] {
        std::vector<uint64_t> table(0x10000 / 64, 0);
        for (UChar32 unit = 0; unit < 0x10000; ++unit) {
            if (u_getIntPropertyValue(unit, UCHAR_NFC_QUICK_CHECK) == UNORM_MAYBE)
                table[static_cast<size_t>(unit) / 64] |= uint64_t(1) << (unit % 64);
        }
        return table;
    }();
    return sTable;
}

}  // namespace NlsCodePageLocal
}  // namespace

int32_t ComposePair(int32_t inFirst, int32_t inSecond)
{
    if (!MayComposeWithPrevious(inSecond))
        return -1;
    const icu::Normalizer2* composition = NlsCodePageLocal::Composition();
    if (composition == nullptr)
        return -1;
    const UChar32 composed = composition->composePair(inFirst, inSecond);
    return composed < 0 ? -1 : static_cast<int32_t>(composed);
}

bool MayComposeWithPrevious(int32_t inCodePoint)
{
    if (inCodePoint < 0)
        return false;
    if (inCodePoint < 0x10000) {
        const std::vector<uint64_t>& table = NlsCodePageLocal::SecondsTable();
        return (table[static_cast<size_t>(inCodePoint) / 64] >> (inCodePoint % 64)) & 1u;
    }
    return u_getIntPropertyValue(inCodePoint, UCHAR_NFC_QUICK_CHECK) == UNORM_MAYBE;
}

bool IsNonSpacing(int32_t inCodePoint)
{
    return u_getCombiningClass(inCodePoint) != 0 ||
           (U_GET_GC_MASK(inCodePoint) & (U_GC_MN_MASK | U_GC_ME_MASK)) != 0;
}

namespace {
namespace NlsCodePageLocal {

void AppendDecomposition(const icu::Normalizer2* inData, UChar32 inCodePoint, int32_t* outCodePoints,
                         int32_t& ioCount)
{
    icu::UnicodeString raw;
    if (ioCount < cMaxDecomposition - 1 && inData->getRawDecomposition(inCodePoint, raw) &&
        raw.countChar32() == 2) {
        const UChar32 first = raw.char32At(0);
        AppendDecomposition(inData, first, outCodePoints, ioCount);
        outCodePoints[ioCount++] = raw.char32At(U16_LENGTH(first));
        return;
    }
    outCodePoints[ioCount++] = inCodePoint;
}

}  // namespace NlsCodePageLocal
}  // namespace

int32_t Decompose(int32_t inCodePoint, int32_t* outCodePoints)
{
    UErrorCode error = U_ZERO_ERROR;
    const icu::Normalizer2* composition = icu::Normalizer2::getNFCInstance(error);
    if (U_FAILURE(error) || composition == nullptr) {
        outCodePoints[0] = inCodePoint;
        return 1;
    }
    int32_t count = 0;
    NlsCodePageLocal::AppendDecomposition(composition, inCodePoint, outCodePoints, count);
    return count;
}

}  // namespace Win32ShimNls
