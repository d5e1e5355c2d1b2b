// The dictionary and table text form: the GDict and GTable members that read
// and write it, for the dictionaries and tables the framework keeps as text.
#include "io/GDictText.h"

#include <string>

#include "core/GASCIIEncoding.h"
#include "core/GBuffer.h"
#include "core/GDict.h"
#include "core/GDictUtil.h"
#include "core/GString.h"
#include "core/GStringSupport.h"
#include "core/GTable.h"
#include "io/GBin2TextStream.h"
#include "io/GMemoryInStream.h"
#include "io/GMemoryTextReader.h"
#include "io/GMemoryOutStream.h"
#include "io/GText2BinStream.h"
#include "io/GUnicodeEncoding.h"

namespace {
namespace GDictTextLocal {

// Keys of the text form: GBuffer keys hold ASCII text, so their text passes
// through the ASCII encoding both ways; GString keys are taken as they are.
GString KeyText(const GBuffer& inKey)
{
    return GString(inKey, GASCIIEncoding::GetInstance());
}

const GString& KeyText(const GString& inKey)
{
    return inKey;
}

void KeyFromText(const GString& inText, GBuffer& outKey)
{
    inText.GetBuffer(outKey, GASCIIEncoding::GetInstance());
}

void KeyFromText(const GString& inText, GString& outKey)
{
    outKey = inText;
}

bool IsToken(const GString& inToken, const char* inMarker)
{
    return inToken == GString(inMarker);
}

// The end line of a dictionary block: any token that begins with "#".
bool IsEndLineToken(const GString& inToken)
{
    return inToken.GetLength() > 0 && inToken[0] == static_cast<unsigned short>('#');
}

GString EndOfLine()
{
    return GString(GDictUtil::GetEOLString().c_str());
}

// A string's UTF-16 form under a text reader in the Unicode encoding, which
// consumes a leading byte-order mark (U+FEFF at the start of the text).
class StringReader {
public:
    explicit StringReader(const GString& inText)
        : fUnits(inText.GetBuffer(GUnicodeEncoding::GetInstance())),
          fStream(fUnits),
          fReader(fStream, GUnicodeEncoding::GetInstance())
    {
    }
    GBin2TextStream& Get() { return fReader; }

private:
    GBuffer fUnits;
    GMemoryInStream fStream;
    GBin2TextStream fReader;
};

}  // namespace GDictTextLocal
}  // namespace

bool IsTrueText(const GString& inText)
{
    return inText == GString("true");
}

// ---- GDict ------------------------------------------------------------------

namespace {
namespace GDictTextLocal {

// A key read from either reader: the quoted text, then the key made of it.
template <class Reader, class K>
bool ReadQuotedKey(Reader& ioReader, GString& ioText, K& outKey)
{
    if (!ioReader.ReadQuotedString(ioText))
        return false;
    KeyFromText(ioText, outKey);
    return true;
}

// The text read whole makes GBuffer keys without a GString between.
bool ReadQuotedKey(GMemoryTextReader& ioReader, GString& ioText, GBuffer& outKey)
{
    return ioReader.ReadQuotedKey(ioText, outKey);
}

void SkipLine(GBin2TextStream& ioReader)
{
    GString rest;
    ioReader.ReadLine(rest);
}

void SkipLine(GMemoryTextReader& ioReader)
{
    ioReader.SkipLine();
}

// The dictionary block, from a text reader or from text read whole.
template <class Reader, class K, class V>
bool ReadDictBlock(Reader& ioReader, GDict<K, V>& ioDict)
{
    ioDict.RemoveAll();
    GString token;
    if (!ioReader.ReadString(token) || !IsToken(token, GDictTextSupport::cBeginDictMarker))
        return false;
    ioReader.SkipWhitespace(true);
    GString keyText;
    GString value;
    K key;
    for (;;) {
        ioReader.SkipWhitespace(false);
        if (!ReadQuotedKey(ioReader, keyText, key)) {
            // Not an entry line: the block ends at a token beginning with "#";
            // anything else (the end of the text included) is a fault.
            if (!ioReader.ReadString(token) || !IsEndLineToken(token))
                return false;
            SkipLine(ioReader);
            return true;
        }
        ioReader.SkipWhitespace(false);
        if (!ioReader.ReadQuotedString(value))
            return false;
        SkipLine(ioReader);
        ioDict.Set(key, value);
    }
}

}  // namespace GDictTextLocal
}  // namespace

template <class K, class V>
bool GDict<K, V>::ReadText(GBin2TextStream& ioReader)
{
    return GDictTextLocal::ReadDictBlock(ioReader, *this);
}

bool ReadDictText(GMemoryTextReader& ioReader, GDict<GBuffer, GString>& ioDict)
{
    return GDictTextLocal::ReadDictBlock(ioReader, ioDict);
}

bool ReadDictText(GMemoryTextReader& ioReader, GDict<GString, GString>& ioDict)
{
    return GDictTextLocal::ReadDictBlock(ioReader, ioDict);
}

template <class K, class V>
bool GDict<K, V>::ReadFromString(const GString& inText)
{
    GDictTextLocal::StringReader reader(inText);
    return ReadText(reader.Get());
}

template <class K, class V>
void GDict<K, V>::WriteText(GString& outText) const
{
    const GString eol = GDictTextLocal::EndOfLine();
    const GString space(" ");
    outText = GString(GDictTextSupport::cBeginDictMarker);
    outText += eol;
    GDictConstIterator<K, V> it(*this);
    while (it.Next()) {
        GString key(GDictTextLocal::KeyText(it.GetKey()));
        GStringSupport::QuoteString(key);
        GString value(it.GetValue());
        GStringSupport::QuoteString(value);
        outText += key;
        outText += space;
        outText += value;
        outText += eol;
    }
    outText += GString(GDictTextSupport::cEndDictMarker);
    outText += eol;
}

template <class K, class V>
void GDict<K, V>::WriteText(GText2BinStream& ioWriter) const
{
    ioWriter.Write(GDictTextSupport::cBeginDictMarker);
    ioWriter.WriteEOL();
    GDictConstIterator<K, V> it(*this);
    while (it.Next()) {
        ioWriter.WriteQuotedString(GDictTextLocal::KeyText(it.GetKey()));
        ioWriter.Write(" ");
        ioWriter.WriteQuotedString(it.GetValue());
        ioWriter.WriteEOL();
    }
    ioWriter.Write(GDictTextSupport::cEndDictMarker);
    ioWriter.WriteEOL();
}

template bool GDict<GBuffer, GString>::ReadText(GBin2TextStream&);
template bool GDict<GBuffer, GString>::ReadFromString(const GString&);
template void GDict<GBuffer, GString>::WriteText(GString&) const;
template void GDict<GBuffer, GString>::WriteText(GText2BinStream&) const;
template bool GDict<GString, GString>::ReadText(GBin2TextStream&);
template bool GDict<GString, GString>::ReadFromString(const GString&);
template void GDict<GString, GString>::WriteText(GString&) const;
template void GDict<GString, GString>::WriteText(GText2BinStream&) const;

// ---- GTable -----------------------------------------------------------------

template <class T>
void GTable<T>::ReadText(GBin2TextStream& ioReader)
{
    RemoveAll();
    GString token;
    if (!ioReader.ReadString(token) || !GDictTextLocal::IsToken(token, GDictTextSupport::cBeginTableMarker))
        return;
    ioReader.SkipWhitespace(true);
    ioReader.SkipWhitespace(false);
    GString item;
    GString rest;
    while (ioReader.ReadQuotedString(item)) {
        ioReader.ReadLine(rest);
        Append(item);
        ioReader.SkipWhitespace(false);
    }
    if (ioReader.ReadString(token) && GDictTextLocal::IsToken(token, GDictTextSupport::cEndTableMarker))
        ioReader.ReadLine(rest);
}

template <class T>
void GTable<T>::ReadFromString(const GString& inText)
{
    GDictTextLocal::StringReader reader(inText);
    ReadText(reader.Get());
}

template <class T>
void GTable<T>::WriteText(GText2BinStream& ioWriter) const
{
    ioWriter.Write(GDictTextSupport::cBeginTableMarker);
    ioWriter.WriteEOL();
    for (int32_t i = 0; i < fCount; ++i) {
        ioWriter.WriteQuotedString((*this)[i]);
        ioWriter.WriteEOL();
    }
    ioWriter.Write(GDictTextSupport::cEndTableMarker);
    ioWriter.WriteEOL();
}

template <class T>
void GTable<T>::WriteText(GString& outText) const
{
    GBuffer bytes;
    {
        GMemoryOutStream stream(bytes);
        GText2BinStream writer(stream, GUnicodeEncoding::GetInstance());
        WriteText(writer);
    }
    outText.Set(bytes, GUnicodeEncoding::GetInstance(), false);
}

template void GTable<GString>::ReadText(GBin2TextStream&);
template void GTable<GString>::ReadFromString(const GString&);
template void GTable<GString>::WriteText(GText2BinStream&) const;
template void GTable<GString>::WriteText(GString&) const;
