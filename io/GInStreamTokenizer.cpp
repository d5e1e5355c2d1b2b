#include "io/GInStreamTokenizer.h"

#include "core/GRealTextSupport.h"
#include "io/GInStream.h"
#include "io/GInStreamCloneSupport.h"
#include "io/GMemoryInStream.h"

GTable<unsigned char> GInStreamTokenizer::cDefaultSeparators;

namespace {
namespace GInStreamTokenizerLocal {

bool IsDigit(unsigned char inByte)
{
    return inByte >= '0' && inByte <= '9';
}

}  // namespace GInStreamTokenizerLocal
}  // namespace

GInStreamTokenizer::GInStreamTokenizer(GInStream& inStream, const GDict<GBuffer, uint32_t>& inKeywords,
                                       const GTable<unsigned char>& inSeparators)
    : GInStreamTokenizer(GInStreamCloneSupport::RequireClone(inStream), inKeywords, inSeparators)
{
}

GInStreamTokenizer::GInStreamTokenizer(const GBuffer& inBuffer, const GDict<GBuffer, uint32_t>& inKeywords,
                                       const GTable<unsigned char>& inSeparators)
    : GInStreamTokenizer(new GMemoryInStream(inBuffer), inKeywords, inSeparators)
{
}

GInStreamTokenizer::GInStreamTokenizer(GInStream* inStream, const GDict<GBuffer, uint32_t>& inKeywords,
                                       const GTable<unsigned char>& inSeparators)
    : fStream(inStream),
      fCursor(0),
      fAtEnd(false),
      fStreamPos(0),
      fKeywords(inKeywords),
      fSeparators(inSeparators),
      fCurrentToken(cWordToken),
      fHeldBackToken(cWordToken),
      fSign(1),
      fValue(0),
      fFraction(0.0)
{
    // A null stream reads as an empty one.
    if (fStream == nullptr)
        fStream = new GMemoryInStream(static_cast<GBuffer*>(nullptr));
    try {
        ReadChunk();
    } catch (...) {
        delete fStream;
        throw;
    }
}

GInStreamTokenizer::~GInStreamTokenizer()
{
    delete fStream;
}

void GInStreamTokenizer::Initialize()
{
    static const unsigned char sSeparators[] = {9, 8, 11, 13, 10, 0, 32};
    cDefaultSeparators.Append(sSeparators, static_cast<int32_t>(sizeof sSeparators));
}

void GInStreamTokenizer::Finalize()
{
    cDefaultSeparators.RemoveAll();
}

bool GInStreamTokenizer::ReadChunk()
{
    fCursor = 0;
    if (fAtEnd) {
        fChunk.Clear();
        return false;
    }
    if (fStream->Read(fChunk, cChunkSize) < 1) {
        fChunk.Clear();
        fAtEnd = true;
    }
    return !fAtEnd;
}

int32_t GInStreamTokenizer::GetNextToken()
{
    fSign = 1;
    fValue = 0;
    fFraction = 0.0;
    if (fHeldBackToken == cSeparatorToken) {
        fCurrentToken = cSeparatorToken;
        fTokenText = fHeldBackText;
        fHeldBackToken = cWordToken;
        fStreamPos += fTokenText.GetLength();
        return fCurrentToken;
    }

    fCurrentToken = cEndToken;
    fTokenText.Clear();
    for (;;) {
        if (fCursor >= fChunk.GetLength() && !ReadChunk())
            break;
        const unsigned char byte = fChunk[fCursor++];
        if (fSeparators.Find(byte) >= 0) {
            if (fTokenText.IsEmpty()) {
                fTokenText += byte;
                fCurrentToken = cSeparatorToken;
            } else {
                fHeldBackText.Clear();
                fHeldBackText += byte;
                fHeldBackToken = cSeparatorToken;
            }
            break;
        }
        fTokenText += byte;
        fCurrentToken = cWordToken;
    }
    if (fCurrentToken == cWordToken)
        fCurrentToken = ClassifyWord();
    fStreamPos += fTokenText.GetLength();
    return fCurrentToken;
}

int32_t GInStreamTokenizer::ClassifyWord()
{
    namespace L = GInStreamTokenizerLocal;
    if (const uint32_t* keyword = fKeywords.Find(fTokenText))
        return static_cast<int32_t>(*keyword);

    const int32_t length = fTokenText.GetLength();
    const unsigned char first = fTokenText[0];
    int32_t index = 1;
    bool inFraction = false;
    if (first == '+' || first == '-') {
        fSign = first == '-' ? -1 : 1;
    } else if (first == '.') {
        inFraction = true;
    } else if (L::IsDigit(first)) {
        fValue = first - '0';
    } else {
        return cWordToken;
    }

    for (; index < length && !inFraction; ++index) {
        const unsigned char byte = fTokenText[index];
        if (L::IsDigit(byte))
            fValue = fValue * 10 + (byte - '0');
        else if (byte == '.')
            inFraction = true;
        else
            return cWordToken;
    }
    if (!inFraction)
        return cIntegerToken;

    // The digits after the point as an integer over the power of ten of their
    // count: the text from the point on read as a decimal number, which gives
    // the double nearest to it for any number of digits (building the digits
    // and the power of ten as doubles rounds at every step and overflows
    // both from 309 digits on).
    const int32_t point = index - 1;
    for (; index < length; ++index) {
        if (!L::IsDigit(fTokenText[index]))
            return cWordToken;
    }
    if (length - point > 1) {
        const char* text = reinterpret_cast<const char*>(fTokenText.GetRawData());
        GRealTextSupport::ReadReal(text + point, text + length, false, fFraction);
    }
    return cRealToken;
}

int32_t GInStreamTokenizer::GetInt() const
{
    return static_cast<int32_t>(static_cast<uint32_t>(fValue) * static_cast<uint32_t>(fSign));
}

int64_t GInStreamTokenizer::GetInt64() const
{
    return static_cast<int64_t>(fValue * static_cast<uint64_t>(static_cast<int64_t>(fSign)));
}

double GInStreamTokenizer::GetReal() const
{
    return (static_cast<double>(fValue) + fFraction) * fSign;
}
