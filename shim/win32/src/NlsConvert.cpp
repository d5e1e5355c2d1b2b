// MultiByteToWideChar and WideCharToMultiByte over the code-page tables
// (NlsCodePage.cpp) and ICU's UTF-8 conversion.
//
// Differences from Windows, and what this layer does (the tables' own
// differences are listed in NlsCodePage.cpp):
// - Code pages: every single- or double-byte code page of NlsCodePage.cpp,
//   CP_ACP, CP_THREAD_ACP, CP_OEMCP, CP_MACCP and CP_UTF8. CP_UTF7, CP_SYMBOL
//   and the ISO-2022 family fail with ERROR_INVALID_PARAMETER.
// - A surrogate unit written to a single- or double-byte code page becomes
//   one default character per unit (a pair gives two), as the table-driven
//   conversion of each UTF-16 unit does.
// - MB_COMPOSITE writes the full canonical decomposition through two-part
//   decompositions (singletons stay); MB_USEGLYPHCHARS changes nothing (the
//   layer has no OEM glyph tables).
// - WC_COMPOSITECHECK composes a base and its following marks pairwise (as
//   FoldStringW with MAP_PRECOMPOSED does) before writing; a mark that does
//   not compose is written on its own (WC_SEPCHARS, the default), dropped
//   (WC_DISCARDNS) or makes the whole character the default character
//   (WC_DEFAULTCHAR).
// - UTF-8 is read by ICU: each maximal invalid subsequence becomes one
//   U+FFFD (or fails with MB_ERR_INVALID_CHARS), encoded surrogates and
//   overlong forms are invalid; unpaired surrogates are written as U+FFFD
//   (or fail with WC_ERR_INVALID_CHARS).
// - When the destination is too small the call fails with
//   ERROR_INSUFFICIENT_BUFFER after filling the destination with as much as
//   fits.
#include <unicode/ustring.h>

#include <climits>
#include <cstring>

#include "NlsCodePage.h"
#include "shim/winerror.h"
#include "shim/winnls.h"

namespace {
namespace NlsConvertLocal {

using Win32ShimNls::CodePageTable;

constexpr DWORD cMultiByteFlags = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
constexpr DWORD cWideCharFlags =
    WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;

// Collects output units or bytes: writes while there is room, counts always.
template <class Unit>
class OutputSink {
public:
    OutputSink(Unit* inTarget, int inCapacity) : fTarget(inTarget), fCapacity(inCapacity), fCount(0) {}

    void Put(Unit inUnit)
    {
        if (fCount < fCapacity)
            fTarget[fCount] = inUnit;
        ++fCount;
    }
    // The call's result: the count, or 0 with the error set when the
    // destination was too small or the count does not fit an int.
    int Finish() const
    {
        if (fCount > INT_MAX || (fCapacity > 0 && fCount > fCapacity)) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        return static_cast<int>(fCount);
    }

private:
    Unit* fTarget;
    int64_t fCapacity;
    int64_t fCount;
};

void PutCodePoint(OutputSink<WCHAR>& ioSink, int32_t inCodePoint)
{
    if (inCodePoint >= 0x10000) {
        ioSink.Put(static_cast<WCHAR>(0xD800 + ((inCodePoint - 0x10000) >> 10)));
        ioSink.Put(static_cast<WCHAR>(0xDC00 + ((inCodePoint - 0x10000) & 0x3FF)));
    } else {
        ioSink.Put(static_cast<WCHAR>(inCodePoint));
    }
}

void PutUnit(OutputSink<WCHAR>& ioSink, char16_t inUnit, bool inDecompose)
{
    if (!inDecompose) {
        ioSink.Put(inUnit);
        return;
    }
    int32_t parts[Win32ShimNls::cMaxDecomposition];
    const int32_t count = Win32ShimNls::Decompose(inUnit, parts);
    for (int32_t i = 0; i < count; ++i)
        PutCodePoint(ioSink, parts[i]);
}

// Bytes to UTF-16 through a table. Returns 0 (error set) when invalid input
// is found and not allowed.
int TableToWide(const CodePageTable& inTable, DWORD inFlags, const unsigned char* inBytes, int inCount,
                LPWSTR outUnits, int inCapacity)
{
    const bool failOnInvalid = (inFlags & MB_ERR_INVALID_CHARS) != 0;
    const bool decompose = (inFlags & MB_COMPOSITE) != 0;
    OutputSink<WCHAR> sink(outUnits, inCapacity);
    int index = 0;
    while (index < inCount) {
        const unsigned char byte = inBytes[index];
        bool valid = true;
        char16_t unit = 0;
        int consumed = 1;
        switch (inTable.GetByteKind(byte)) {
        case CodePageTable::cByteMapped:
            unit = inTable.GetByteUnit(byte);
            break;
        case CodePageTable::cByteLead:
            if (index + 1 >= inCount) {
                valid = false;  // a lead byte at the end
                break;
            }
            {
                const CodePageTable::Pair& pair = inTable.GetPair(byte, inBytes[index + 1]);
                if (pair.fKind == CodePageTable::cPairMapped) {
                    unit = pair.fUnit;
                    consumed = 2;
                } else {
                    valid = false;
                    consumed = pair.fKind == CodePageTable::cPairUnassigned ? 2 : 1;
                }
            }
            break;
        default:
            valid = false;
            break;
        }
        if (!valid) {
            if (failOnInvalid) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            unit = inTable.GetUnicodeDefault();
        }
        PutUnit(sink, unit, decompose && valid);
        index += consumed;
    }
    return sink.Finish();
}

// The result of a UTF-8 conversion by the Unicode library, by the rules of
// the Windows conversion calls: with inStrict a replaced invalid sequence
// fails it (ERROR_NO_UNICODE_TRANSLATION); a capacity of 0 asks for the
// length; a result too long for the buffer is ERROR_INSUFFICIENT_BUFFER.
int FinishUtf8Conversion(bool inStrict, int32_t inSubstitutions, UErrorCode inError, int inCapacity,
                         int32_t inLength)
{
    if (inStrict && inSubstitutions > 0) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (inError == U_BUFFER_OVERFLOW_ERROR && inCapacity == 0)
        return inLength;
    if (inError == U_BUFFER_OVERFLOW_ERROR) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (U_FAILURE(inError)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return inLength;
}

int Utf8ToWide(DWORD inFlags, const char* inBytes, int inCount, LPWSTR outUnits, int inCapacity)
{
    if ((inFlags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    int32_t substitutions = 0;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(outUnits), inCapacity, &length, inBytes, inCount, 0xFFFD,
                         &substitutions, &error);
    return FinishUtf8Conversion((inFlags & MB_ERR_INVALID_CHARS) != 0, substitutions, error, inCapacity, length);
}

int WideToUtf8(DWORD inFlags, LPCWSTR inUnits, int inCount, LPSTR outBytes, int inCapacity,
               LPCSTR inDefaultChar, LPBOOL outUsedDefaultChar)
{
    if (inDefaultChar != nullptr || outUsedDefaultChar != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if ((inFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    int32_t substitutions = 0;
    u_strToUTF8WithSub(outBytes, inCapacity, &length, reinterpret_cast<const UChar*>(inUnits), inCount, 0xFFFD,
                       &substitutions, &error);
    return FinishUtf8Conversion((inFlags & WC_ERR_INVALID_CHARS) != 0, substitutions, error, inCapacity, length);
}

// UTF-16 to bytes through a table.
class TableWriter {
public:
    TableWriter(const CodePageTable& inTable, DWORD inFlags, LPSTR outBytes, int inCapacity, LPCSTR inDefaultChar)
        : fTable(inTable), fNoBestFit((inFlags & WC_NO_BEST_FIT_CHARS) != 0), fSink(outBytes, inCapacity),
          fUsedDefault(false), fDefaultLength(1)
    {
        fDefault[0] = static_cast<char>(inTable.GetDefaultByte());
        fDefault[1] = 0;
        if (inDefaultChar != nullptr && inDefaultChar[0] != 0) {
            fDefault[0] = inDefaultChar[0];
            if (inTable.GetByteKind(static_cast<unsigned char>(inDefaultChar[0])) == CodePageTable::cByteLead &&
                inDefaultChar[1] != 0) {
                fDefault[1] = inDefaultChar[1];
                fDefaultLength = 2;
            }
        } else if (inDefaultChar != nullptr) {
            fDefault[0] = 0;
        }
    }

    void PutCodePoint(int32_t inCodePoint)
    {
        if (inCodePoint > 0xFFFF) {
            // Each unit of the pair on its own: neither has a byte.
            PutDefault();
            PutDefault();
            return;
        }
        const char16_t unit = static_cast<char16_t>(inCodePoint);
        const uint8_t kind = fTable.GetEncodeKind(unit);
        const int length = kind & CodePageTable::cEncodeLengthMask;
        if (length == 0 || (fNoBestFit && (kind & CodePageTable::cEncodeBestFit))) {
            PutDefault();
            return;
        }
        const uint16_t bytes = fTable.GetEncodeBytes(unit);
        if (length == 2)
            fSink.Put(static_cast<char>(bytes >> 8));
        fSink.Put(static_cast<char>(bytes & 0xFF));
    }

    void PutDefault()
    {
        fUsedDefault = true;
        for (int i = 0; i < fDefaultLength; ++i)
            fSink.Put(fDefault[i]);
    }

    bool UsedDefault() const { return fUsedDefault; }
    int Finish() const { return fSink.Finish(); }

private:
    const CodePageTable& fTable;
    const bool fNoBestFit;
    OutputSink<char> fSink;
    bool fUsedDefault;
    char fDefault[2];
    int fDefaultLength;
};

int WideToTable(const CodePageTable& inTable, DWORD inFlags, LPCWSTR inUnits, int inCount, LPSTR outBytes,
                int inCapacity, LPCSTR inDefaultChar, LPBOOL outUsedDefaultChar)
{
    const DWORD compositeModes = inFlags & (WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR);
    if ((inFlags & ~cWideCharFlags) != 0 || (compositeModes & (compositeModes - 1)) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    TableWriter writer(inTable, inFlags, outBytes, inCapacity, inDefaultChar);
    const size_t count = static_cast<size_t>(inCount);
    size_t index = 0;
    const bool compose = (inFlags & WC_COMPOSITECHECK) != 0;
    while (index < count) {
        int32_t character = Win32ShimNls::NextCodePoint(inUnits, count, index);
        if (!compose) {
            writer.PutCodePoint(character);
            continue;
        }
        bool asDefault = false;
        while (index < count) {
            size_t next = index;
            const int32_t mark = Win32ShimNls::NextCodePoint(inUnits, count, next);
            const int32_t composed = Win32ShimNls::ComposePair(character, mark);
            if (composed >= 0) {
                character = composed;
            } else if (Win32ShimNls::IsNonSpacing(mark) && (inFlags & (WC_DISCARDNS | WC_DEFAULTCHAR))) {
                asDefault = asDefault || (inFlags & WC_DEFAULTCHAR) != 0;
            } else {
                break;  // written on its own
            }
            index = next;
        }
        if (asDefault)
            writer.PutDefault();
        else
            writer.PutCodePoint(character);
    }
    const int result = writer.Finish();
    if (outUsedDefaultChar != nullptr)
        *outUsedDefaultChar = writer.UsedDefault() ? TRUE : FALSE;
    return result;
}

}  // namespace NlsConvertLocal
}  // namespace

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar)
{
    namespace L = NlsConvertLocal;
    if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (lpWideCharStr == nullptr && cchWideChar != 0) ||
        (cchWideChar != 0 && static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (cbMultiByte == -1) {
        const size_t length = std::strlen(lpMultiByteStr) + 1;
        if (length > static_cast<size_t>(INT_MAX)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        cbMultiByte = static_cast<int>(length);
    }
    const UINT codePage = Win32ShimNls::ResolveCodePage(CodePage);
    if (codePage == CP_UTF8)
        return L::Utf8ToWide(dwFlags, lpMultiByteStr, cbMultiByte, lpWideCharStr, cchWideChar);
    const Win32ShimNls::CodePageTable* table = nullptr;
    if (!Win32ShimNls::LookUpCodePageTable(codePage, table))
        return 0;
    if (table == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if ((dwFlags & ~L::cMultiByteFlags) != 0 ||
        (dwFlags & (MB_PRECOMPOSED | MB_COMPOSITE)) == (MB_PRECOMPOSED | MB_COMPOSITE)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    return L::TableToWide(*table, dwFlags, reinterpret_cast<const unsigned char*>(lpMultiByteStr), cbMultiByte,
                          lpWideCharStr, cchWideChar);
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar)
{
    namespace L = NlsConvertLocal;
    if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (lpMultiByteStr == nullptr && cbMultiByte != 0) ||
        (cbMultiByte != 0 && static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (cchWideChar == -1) {
        size_t length = 0;
        while (lpWideCharStr[length] != 0)
            ++length;
        if (length + 1 > static_cast<size_t>(INT_MAX)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        cchWideChar = static_cast<int>(length + 1);
    }
    const UINT codePage = Win32ShimNls::ResolveCodePage(CodePage);
    if (codePage == CP_UTF8)
        return L::WideToUtf8(dwFlags, lpWideCharStr, cchWideChar, lpMultiByteStr, cbMultiByte, lpDefaultChar,
                             lpUsedDefaultChar);
    const Win32ShimNls::CodePageTable* table = nullptr;
    if (!Win32ShimNls::LookUpCodePageTable(codePage, table))
        return 0;
    if (table == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return L::WideToTable(*table, dwFlags, lpWideCharStr, cchWideChar, lpMultiByteStr, cbMultiByte, lpDefaultChar,
                          lpUsedDefaultChar);
}

BOOL WINAPI OemToCharW(LPCSTR pSrc, LPWSTR pDst)
{
    if (pSrc == nullptr || pDst == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The caller's buffer holds one unit per byte and the NUL, as on Windows.
    size_t length = 0;
    while (pSrc[length] != 0)
        ++length;
    if (length + 1 > static_cast<size_t>(INT_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int count = static_cast<int>(length + 1);
    return MultiByteToWideChar(CP_OEMCP, 0, pSrc, count, pDst, count) != 0 ? TRUE : FALSE;
}
