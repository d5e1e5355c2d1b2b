// CompareStringW, lstrcmpW and lstrcmpiW: locale-aware comparison through
// ICU's collation of the locale (en-US: "en_US", ja-JP: "ja_JP", the
// invariant locale: the root collation).
//
// Differences from Windows, and what this layer does:
// - The order is that of the Unicode collation algorithm with the locale's
//   tailoring (CLDR data, tertiary strength), not Windows' own sorting
//   tables. Both put letters in alphabetical order with lower case before
//   upper case and ignore control characters; they differ in details of
//   punctuation, symbols and rare scripts.
// - Word sort (without SORT_STRINGSORT): the hyphen-minus and the apostrophe
//   are first ignored; only when the texts are then equal do they count, at
//   their place in the string sort ("coop" and "co-op" sort together).
// - The flags are applied to the texts before the comparison:
//   NORM_IGNORECASE and LINGUISTIC_IGNORECASE fold case (ICU's simple case
//   folding), so width and kana type still count; NORM_IGNORENONSPACE and
//   LINGUISTIC_IGNOREDIACRITIC drop the marks of the canonical decomposition;
//   NORM_IGNORESYMBOLS drops punctuation, symbols and separators;
//   NORM_IGNOREWIDTH maps the full-width and half-width forms to their
//   ordinary characters; NORM_IGNOREKANATYPE maps hiragana to katakana.
//   SORT_DIGITSASNUMBERS compares runs of digits by their value.
//   NORM_LINGUISTIC_CASING changes nothing.
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "NlsCodePage.h"
#include "NlsLocale.h"
#include "shim/winerror.h"
#include "shim/winnls.h"

namespace {
namespace NlsCompareLocal {

constexpr DWORD cCompareFlags = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | SORT_DIGITSASNUMBERS |
                                LINGUISTIC_IGNORECASE | LINGUISTIC_IGNOREDIACRITIC | SORT_STRINGSORT |
                                NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH | NORM_LINGUISTIC_CASING;

std::mutex& CollatorsLock()
{
    static std::mutex lock;
    return lock;
}

// Collators by locale and digit mode. They are never changed after they are
// made, so any thread may compare with them at the same time.
std::map<std::string, std::unique_ptr<icu::Collator>>& Collators()
{
    static auto* collators = new std::map<std::string, std::unique_ptr<icu::Collator>>();
    return *collators;
}

const icu::Collator* GetCollator(const char* inLocale, bool inDigitsAsNumbers)
{
    const std::string key = std::string(inLocale) + (inDigitsAsNumbers ? "#numeric" : "");
    std::lock_guard<std::mutex> guard(CollatorsLock());
    auto found = Collators().find(key);
    if (found != Collators().end())
        return found->second.get();
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(inLocale), error));
    if (U_FAILURE(error) || !collator)
        return nullptr;
    collator->setStrength(icu::Collator::TERTIARY);
    if (inDigitsAsNumbers)
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, error);
    if (U_FAILURE(error))
        return nullptr;
    const icu::Collator* result = collator.get();
    Collators()[key] = std::move(collator);
    return result;
}

void AppendCodePoint(std::u16string& ioText, int32_t inCodePoint)
{
    if (inCodePoint > 0xFFFF) {
        ioText += static_cast<char16_t>(0xD800 + ((inCodePoint - 0x10000) >> 10));
        ioText += static_cast<char16_t>(0xDC00 + ((inCodePoint - 0x10000) & 0x3FF));
    } else {
        ioText += static_cast<char16_t>(inCodePoint);
    }
}

// The ordinary character of a full-width or half-width form (U+3000 and the
// block U+FF00-U+FFEF); others unchanged.
int32_t FoldWidth(int32_t inCodePoint)
{
    if (inCodePoint != 0x3000 && (inCodePoint < 0xFF00 || inCodePoint > 0xFFEF))
        return inCodePoint;
    UErrorCode error = U_ZERO_ERROR;
    const icu::Normalizer2* compatibility = icu::Normalizer2::getNFKCInstance(error);
    icu::UnicodeString decomposition;
    if (U_FAILURE(error) || !compatibility->getDecomposition(inCodePoint, decomposition) ||
        decomposition.countChar32() != 1)
        return inCodePoint;
    return decomposition.char32At(0);
}

int32_t FoldKana(int32_t inCodePoint)
{
    if ((inCodePoint >= 0x3041 && inCodePoint <= 0x3096) || inCodePoint == 0x309D || inCodePoint == 0x309E)
        return inCodePoint + 0x60;
    return inCodePoint;
}

bool IsSymbol(int32_t inCodePoint)
{
    const uint32_t mask = U_GET_GC_MASK(inCodePoint);
    return (mask & (U_GC_P_MASK | U_GC_S_MASK | U_GC_Z_MASK)) != 0;
}

// The text as the flags want it compared; with inWordSort the hyphen-minus
// and apostrophe are left out.
std::u16string Prepare(const WCHAR* inText, size_t inLength, DWORD inFlags, bool inWordSort)
{
    std::vector<int32_t> characters;
    characters.reserve(inLength);
    size_t index = 0;
    while (index < inLength) {
        int32_t character = Win32ShimNls::NextCodePoint(inText, inLength, index);
        if (inWordSort && (character == '-' || character == '\''))
            continue;
        if (inFlags & NORM_IGNOREWIDTH) {
            character = FoldWidth(character);
            // A half-width voiced sound mark joins the kana before it.
            const int32_t composed =
                characters.empty() ? -1 : Win32ShimNls::ComposePair(characters.back(), character);
            if (composed >= 0) {
                characters.back() = composed;
                continue;
            }
        }
        if (inFlags & NORM_IGNOREKANATYPE)
            character = FoldKana(character);
        if ((inFlags & NORM_IGNORESYMBOLS) && IsSymbol(character))
            continue;
        characters.push_back(character);
    }

    const bool ignoreCase = (inFlags & (NORM_IGNORECASE | LINGUISTIC_IGNORECASE)) != 0;
    const bool ignoreMarks = (inFlags & (NORM_IGNORENONSPACE | LINGUISTIC_IGNOREDIACRITIC)) != 0;
    std::u16string result;
    result.reserve(characters.size());
    for (int32_t character : characters) {
        int32_t parts[Win32ShimNls::cMaxDecomposition];
        int32_t count = 1;
        parts[0] = character;
        if (ignoreMarks)
            count = Win32ShimNls::Decompose(character, parts);
        for (int32_t i = 0; i < count; ++i) {
            if (ignoreMarks && Win32ShimNls::IsNonSpacing(parts[i]))
                continue;
            AppendCodePoint(result, ignoreCase ? u_foldCase(parts[i], U_FOLD_CASE_DEFAULT) : parts[i]);
        }
    }
    return result;
}

// -1, 0, 1; false when ICU fails.
bool Collate(const icu::Collator& inCollator, const std::u16string& inA, const std::u16string& inB, int& outOrder)
{
    UErrorCode error = U_ZERO_ERROR;
    const UCollationResult order =
        inCollator.compare(reinterpret_cast<const UChar*>(inA.data()), static_cast<int32_t>(inA.size()),
                           reinterpret_cast<const UChar*>(inB.data()), static_cast<int32_t>(inB.size()), error);
    if (U_FAILURE(error))
        return false;
    outOrder = order == UCOL_LESS ? -1 : order == UCOL_GREATER ? 1 : 0;
    return true;
}

size_t CountUnits(const WCHAR* inText, int inCount)
{
    if (inCount >= 0)
        return static_cast<size_t>(inCount);
    size_t length = 0;
    while (inText[length] != 0)
        ++length;
    return length;
}

}  // namespace NlsCompareLocal
}  // namespace

int WINAPI CompareStringW(LCID Locale, DWORD dwCmpFlags, LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2,
                          int cchCount2)
{
    namespace L = NlsCompareLocal;
    if (lpString1 == nullptr || lpString2 == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if ((dwCmpFlags & ~L::cCompareFlags) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const Win32ShimNls::LocaleData* locale = Win32ShimNls::FindLocale(Locale);
    if (locale == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const icu::Collator* collator = L::GetCollator(locale->fCollationLocale, (dwCmpFlags & SORT_DIGITSASNUMBERS) != 0);
    if (collator == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    const size_t length1 = L::CountUnits(lpString1, cchCount1);
    const size_t length2 = L::CountUnits(lpString2, cchCount2);
    int order = 0;
    const bool wordSort = (dwCmpFlags & SORT_STRINGSORT) == 0;
    if (wordSort && !L::Collate(*collator, L::Prepare(lpString1, length1, dwCmpFlags, true),
                                L::Prepare(lpString2, length2, dwCmpFlags, true), order)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (order == 0 && !L::Collate(*collator, L::Prepare(lpString1, length1, dwCmpFlags, false),
                                  L::Prepare(lpString2, length2, dwCmpFlags, false), order)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return order < 0 ? CSTR_LESS_THAN : order > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL;
}

namespace {
namespace NlsCompareLocal {

int CompareTexts(LPCWSTR inA, LPCWSTR inB, DWORD inFlags)
{
    if (inA == nullptr || inB == nullptr)
        return inA == inB ? 0 : inA == nullptr ? -1 : 1;
    return CompareStringW(LOCALE_USER_DEFAULT, inFlags, inA, -1, inB, -1) - CSTR_EQUAL;
}

}  // namespace NlsCompareLocal
}  // namespace

int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2)
{
    return NlsCompareLocal::CompareTexts(lpString1, lpString2, 0);
}

int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2)
{
    return NlsCompareLocal::CompareTexts(lpString1, lpString2, NORM_IGNORECASE);
}
