// Guessing the encoding of raw bytes and choosing an encoding for writing
// text (GStringSupport::AssignEncoding and GetBuffer).
#include <cstring>

#include "core/GASCIIEncoding.h"
#include "core/GBuffer.h"
#include "core/GBufferSupport.h"
#include "core/GString.h"
#include "core/GStringSupport.h"
#include "platform/win32/PSystem.h"
#include "core/GTable.h"
#include "io/GMacRomanEncoding.h"
#include "io/GPDFDocEncoding.h"
#include "io/GPlatformEncoding.h"
#include "io/GShiftJISEncoding.h"
#include "io/GUnicodeEncoding.h"
#include "io/GWinAnsiEncoding.h"

namespace {
namespace GStringSupportEncodingGuess {

// True when 16-bit units are stored low byte first.
bool IsMachineLittleEndian()
{
    return PSystem::GetMachineByteOrder() == 0;
}

// The six 8-bit default candidates in their order; an encoding not installed
// (such as the platform encodings before the platform layer has started) is
// skipped.
void AppendEightBitDefaults(GTable<const GEncoding*>& ioList)
{
    const GEncoding* const defaults[] = {
        GASCIIEncoding::GetInstance(),   GWinAnsiEncoding::GetInstance(), GMacRomanEncoding::GetInstance(),
        GPlatformEncoding::GetInstance(), GPDFDocEncoding::GetInstance(), GShiftJISEncoding::GetInstance(),
    };
    for (const GEncoding* encoding : defaults) {
        if (encoding != nullptr)
            ioList.Append(encoding);
    }
}

// True when zero bytes occur only as a trailing run, so the bytes may be
// text of an 8-bit encoding.
bool IsEightBitCapable(const GBuffer& inBytes)
{
    const int32_t length = inBytes.GetLength();
    const int32_t firstZero = inBytes.FindFirstOccurrence(static_cast<unsigned char>(0), 0);
    if (firstZero < 0)
        return true;
    for (int32_t i = firstZero; i < length; ++i) {
        if (inBytes[i] != 0)
            return false;
    }
    return true;
}

// UTF-16 without a byte-order mark: swaps the bytes of every unit when the
// zero bytes of the complete units (the high bytes of Latin text) stand on
// the side that is the low byte on this machine.
void GuessUnicodeByteOrder(GBuffer& ioUnits)
{
    bool zeroAtEven = false;
    bool zeroAtOdd = false;
    const int32_t completeBytes = ioUnits.GetLength() & ~1;
    for (int32_t i = 0; i < completeBytes; ++i) {
        if (ioUnits[i] == 0) {
            if (i % 2 == 0)
                zeroAtEven = true;
            else
                zeroAtOdd = true;
        }
    }
    if (zeroAtEven == zeroAtOdd)
        return;
    if (zeroAtEven == IsMachineLittleEndian())
        GBufferSupport::SwapUnicodeBytes(ioUnits);
}

}  // namespace GStringSupportEncodingGuess
}  // namespace

namespace GStringSupport {

bool AssignEncoding(const GBuffer& inBytes, GString& outText, const GTable<GEncoding*>& inCandidates)
{
    namespace L = GStringSupportEncodingGuess;
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();

    // A byte-order mark settles it: UTF-16, the candidates are not asked.
    const int32_t length = inBytes.GetLength();
    if (length >= 2) {
        const unsigned char first = inBytes[0];
        const unsigned char second = inBytes[1];
        const bool littleEndianMark = first == 0xFF && second == 0xFE;
        const bool bigEndianMark = first == 0xFE && second == 0xFF;
        if (littleEndianMark || bigEndianMark) {
            // Whole units only: an odd last byte is no character.
            GBuffer units = inBytes.GetSubBuffer(2, (length - 2) & ~1);
            if (littleEndianMark != L::IsMachineLittleEndian())
                GBufferSupport::SwapUnicodeBytes(units);
            GBufferSupport::RemoveUnicodeLanguageTags(units);
            GBufferSupport::StripTrailingZeroes(units, true);
            outText.Set(units, unicode, true);
            return true;
        }
    }

    GTable<const GEncoding*> candidates;
    const bool eightBit = L::IsEightBitCapable(inBytes);
    if (inCandidates.IsEmpty()) {
        if (eightBit)
            L::AppendEightBitDefaults(candidates);
        if (unicode != nullptr)
            candidates.Append(unicode);
    } else if (eightBit) {
        for (int32_t i = 0; i < inCandidates.GetCount(); ++i) {
            if (inCandidates[i] != nullptr)
                candidates.Append(inCandidates[i]);
        }
    } else {
        // Zero bytes inside the text: only UTF-16 can hold it.
        for (int32_t i = 0; i < inCandidates.GetCount(); ++i) {
            if (unicode != nullptr && inCandidates[i] == unicode) {
                candidates.Append(unicode);
                break;
            }
        }
    }

    for (int32_t i = 0; i < candidates.GetCount(); ++i) {
        const GEncoding* candidate = candidates[i];
        const bool isUnicode = candidate == unicode;
        GBuffer bytes(inBytes);
        GBufferSupport::StripTrailingZeroes(bytes, isUnicode);
        if (isUnicode)
            L::GuessUnicodeByteOrder(bytes);
        GBuffer units;
        if (candidate->ConvertTo(bytes, unicode, units) == GEncoding::cLossless) {
            outText.Set(bytes, candidate, true);
            return true;
        }
    }
    outText.Clear();
    return false;
}

bool AssignEncoding(const GBuffer& inBytes, GString& outText)
{
    return AssignEncoding(inBytes, outText, GTable<GEncoding*>());
}

bool GetBuffer(const GString& inText, GBuffer& outBytes, const GTable<GEncoding*>& inCandidates)
{
    namespace L = GStringSupportEncodingGuess;
    GTable<const GEncoding*> candidates;
    if (inCandidates.IsEmpty()) {
        L::AppendEightBitDefaults(candidates);
        if (GUnicodeEncoding::GetInstance() != nullptr)
            candidates.Append(GUnicodeEncoding::GetInstance());
    } else {
        for (int32_t i = 0; i < inCandidates.GetCount(); ++i) {
            if (inCandidates[i] != nullptr)
                candidates.Append(inCandidates[i]);
        }
    }
    for (int32_t i = 0; i < candidates.GetCount(); ++i) {
        GBuffer bytes;
        if (inText.GetBuffer(bytes, candidates[i]) == GEncoding::cLossless) {
            outBytes.Swap(bytes);
            return true;
        }
    }
    outBytes.Clear();
    return false;
}

bool GetBuffer(const GString& inText, GBuffer& outBytes)
{
    return GetBuffer(inText, outBytes, GTable<GEncoding*>());
}

GBuffer GetBuffer(const GString& inText, const GEncoding* inEncoding)
{
    return inText.GetBuffer(inEncoding);
}

}  // namespace GStringSupport
