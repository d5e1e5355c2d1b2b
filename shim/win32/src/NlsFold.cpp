// FoldStringW: precomposition, decomposition and digit folding of UTF-16 text.
//
// Differences from Windows, and what this layer does:
// - MAP_PRECOMPOSED composes pairwise: each character is combined with the
//   character after it whenever the canonical composition data (ICU's, the
//   composition exclusions excluded) has a composite of the two, and the
//   result is tried again with the next one. This is not NFC: nothing is
//   decomposed first and marks are not reordered, so singletons such as
//   U+2126, U+212B and U+F900-U+FAFF stay as they are, and a mark that does
//   not compose with the character before it is kept in place. Hangul
//   conjoining jamo compose into syllables as well.
// - MAP_COMPOSITE writes the full canonical decomposition through two-part
//   decompositions (a base and a mark); singletons stay.
// - MAP_FOLDDIGITS maps every character with a decimal or digit value 0-9
//   (Arabic-Indic, full-width, superscript, circled digits, ...) to "0"-"9".
// - MAP_FOLDCZONE and MAP_EXPAND_LIGATURES are not offered: they fail with
//   ERROR_INVALID_FLAGS.
#include <unicode/uchar.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "NlsCodePage.h"
#include "shim/winerror.h"
#include "shim/winnls.h"

namespace {
namespace NlsFoldLocal {

constexpr DWORD cKnownFlags = MAP_FOLDCZONE | MAP_PRECOMPOSED | MAP_COMPOSITE | MAP_FOLDDIGITS | MAP_EXPAND_LIGATURES;
constexpr DWORD cOfferedFlags = MAP_PRECOMPOSED | MAP_COMPOSITE | MAP_FOLDDIGITS;

int32_t FoldDigit(int32_t inCodePoint)
{
    const int32_t type = u_getIntPropertyValue(inCodePoint, UCHAR_NUMERIC_TYPE);
    if (type != U_NT_DECIMAL && type != U_NT_DIGIT)
        return inCodePoint;
    const double value = u_getNumericValue(inCodePoint);
    if (value >= 0 && value <= 9 && value == static_cast<int32_t>(value))
        return '0' + static_cast<int32_t>(value);
    return inCodePoint;
}

// False when no character of the text composes with the one before it.
bool MayCompose(const WCHAR* inText, size_t inLength)
{
    size_t index = 0;
    while (index < inLength) {
        if (Win32ShimNls::MayComposeWithPrevious(Win32ShimNls::NextCodePoint(inText, inLength, index)))
            return true;
    }
    return false;
}

void Fold(DWORD inFlags, const WCHAR* inText, size_t inLength, std::vector<int32_t>& outCodePoints)
{
    outCodePoints.reserve(inLength);
    int32_t pending = -1;
    size_t index = 0;
    while (index < inLength) {
        int32_t character = Win32ShimNls::NextCodePoint(inText, inLength, index);
        if (inFlags & MAP_FOLDDIGITS)
            character = FoldDigit(character);
        if (inFlags & MAP_COMPOSITE) {
            int32_t parts[Win32ShimNls::cMaxDecomposition];
            const int32_t count = Win32ShimNls::Decompose(character, parts);
            outCodePoints.insert(outCodePoints.end(), parts, parts + count);
        } else if (inFlags & MAP_PRECOMPOSED) {
            if (pending >= 0) {
                const int32_t composed = Win32ShimNls::ComposePair(pending, character);
                if (composed >= 0) {
                    pending = composed;
                    continue;
                }
                outCodePoints.push_back(pending);
            }
            pending = character;
        } else {
            outCodePoints.push_back(character);
        }
    }
    if (pending >= 0)
        outCodePoints.push_back(pending);
}

}  // namespace NlsFoldLocal
}  // namespace

int WINAPI FoldStringW(DWORD dwMapFlags, LPCWSTR lpSrcStr, int cchSrc, LPWSTR lpDestStr, int cchDest)
{
    namespace L = NlsFoldLocal;
    if (lpSrcStr == nullptr || cchSrc == 0 || cchSrc < -1 || cchDest < 0 || (lpDestStr == nullptr && cchDest != 0) ||
        (cchDest != 0 && lpSrcStr == lpDestStr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD both = MAP_PRECOMPOSED | MAP_COMPOSITE;
    if (dwMapFlags == 0 || (dwMapFlags & ~L::cKnownFlags) != 0 || (dwMapFlags & both) == both ||
        ((dwMapFlags & MAP_EXPAND_LIGATURES) && (dwMapFlags & both)) || (dwMapFlags & ~L::cOfferedFlags) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    size_t length = static_cast<size_t>(cchSrc);
    if (cchSrc == -1) {
        length = 0;
        while (lpSrcStr[length] != 0)
            ++length;
        ++length;  // the NUL is folded and counted too
    }
    if (dwMapFlags == MAP_PRECOMPOSED && !L::MayCompose(lpSrcStr, length)) {
        // Nothing composes: the text is its own result.
        if (cchDest == 0)
            return static_cast<int>(length);
        if (length > static_cast<size_t>(cchDest)) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::copy(lpSrcStr, lpSrcStr + length, lpDestStr);
        return static_cast<int>(length);
    }
    std::vector<int32_t> folded;
    L::Fold(dwMapFlags, lpSrcStr, length, folded);

    int64_t needed = 0;
    for (int32_t character : folded)
        needed += character > 0xFFFF ? 2 : 1;
    if (needed > INT_MAX) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (cchDest == 0)
        return static_cast<int>(needed);
    if (needed > cchDest) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    int written = 0;
    for (int32_t character : folded) {
        if (character > 0xFFFF) {
            lpDestStr[written++] = static_cast<WCHAR>(0xD800 + ((character - 0x10000) >> 10));
            lpDestStr[written++] = static_cast<WCHAR>(0xDC00 + ((character - 0x10000) & 0x3FF));
        } else {
            lpDestStr[written++] = static_cast<WCHAR>(character);
        }
    }
    return written;
}
