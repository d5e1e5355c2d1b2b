// GDictListReader: reads a dictionary of dictionaries from the preference-list
// text form: the begin marker, then per group a quoted group name and a
// dictionary block ("#BEGINDICT" ... "#ENDDICT", GDict::ReadText), then the end
// marker. GDictBufferReader is the reader with GBuffer group names (ASCII
// text) and fixed marker tokens; every list in the framework uses the markers
// "#BEGINPREFS" and "#ENDPREFS" (GDictTextSupport).
//
// A list is read whole or reported as not read: Read is true only when every
// group parsed. A group whose block does not parse is removed, reading stops
// there and Read is false (the groups before it stay, so a caller may show
// them, but must not write them back over the text they came from: the rest
// of it was never read). WasInputEmpty tells a text that holds no token at all
// (an empty preference list, nothing to lose) from a malformed one, and
// WasInputCut a text cut short (by a writer stopped part way) from one with
// more of the list after the fault: a cut text holds nothing beyond the
// groups read but the part of the one it ends in.
//
// The instances in use: GDictBufferReader<GBuffer, GString> (preference
// modules) and GDictBufferReader<GString, GString> (trace settings).
#pragma once

#include <cstdint>

#include "core/GASCIIEncoding.h"
#include "core/GDict.h"
#include "core/GEncoding.h"
#include "core/GString.h"
#include "io/GBin2TextStream.h"
#include "io/GBufferedInStreamDecorator.h"
#include "io/GDictText.h"
#include "io/GInStream.h"
#include "io/GMemoryTextReader.h"

template <class OuterKey, class InnerKey, class Value>
class GDictListReader {
public:
    typedef GDict<InnerKey, Value> InnerDict;
    typedef GDict<OuterKey, InnerDict> OuterDict;

    // The buffering the reader puts over its input: the text reader pushes
    // back up to 512 bytes, which a block of 1,024 always allows.
    enum { cBlockSize = 1024, cGroupSize = 7 };

    virtual ~GDictListReader() = default;

    // Empties the target, then reads the list from the stream in the
    // encoding (null: found out from a byte-order mark, else the platform's
    // 8-bit encoding). True when the whole list parsed, up to its end marker
    // or to the end of the text; false when the first token is not the begin
    // marker, a group does not parse (that group removed, the earlier ones
    // kept), a group name is cut off by the end of the text, or the token
    // after the last group is not the end marker. Errors of the stream pass
    // through.
    bool Read(GInStream& inStream, GEncoding* inEncoding);
    // The same list from its bytes held whole in memory (encoding as above),
    // read in place: the same result as Read from a stream of those bytes.
    bool Read(const GBuffer& inText, GEncoding* inEncoding);

    // After a Read that returned false: true when the text held no token at
    // all (empty, or white space and a byte-order mark only).
    bool WasInputEmpty() const { return fInputEmpty; }
    // After a Read that returned false: true when the text ends at the fault,
    // with nothing of the list after it: a group that did not parse is
    // followed by no line that begins with a marker ("#..."), or the first or
    // the last token where a marker belongs begins with "#" and is the last
    // token of the text (a marker cut short). False when more of the list
    // follows the fault, and when the first token is no marker at all (a text
    // in another encoding, or no preference list).
    bool WasInputCut() const { return fInputCut; }
    // After a Read that returned true: whether the list ended with its end
    // marker, as a whole text does, rather than with the end of the text.
    bool WasEndMarkerRead() const { return fEndMarkerRead; }

protected:
    explicit GDictListReader(OuterDict& ioTarget)
        : fTarget(&ioTarget), fInputEmpty(false), fInputCut(false), fEndMarkerRead(false)
    {
    }

    // The outer key of a group name.
    virtual void ConvertKey(const GString& inName, OuterKey& outKey) const = 0;
    // The marker tests.
    virtual bool IsBeginMarker(const GString& inToken) const = 0;
    virtual bool IsEndMarker(const GString& inToken) const = 0;

private:
    // The list from either reader.
    template <class Reader>
    bool ReadList(Reader& ioReader);
    static bool ReadGroup(GBin2TextStream& ioReader, InnerDict& ioGroup) { return ioGroup.ReadText(ioReader); }
    static bool ReadGroup(GMemoryTextReader& ioReader, InnerDict& ioGroup) { return ReadDictText(ioReader, ioGroup); }
    // Whether the token is a marker's, or the start of one: it begins with "#".
    static bool IsMarkerToken(const GString& inToken) { return inToken.GetLength() > 0 && inToken[0] == '#'; }
    // After a fault: whether a line from the reader's position on begins
    // with a marker, so that more of the list follows. The first token is
    // the rest of the line where reading stopped; each later one the first
    // of its line.
    template <class Reader>
    static bool MarkerFollows(Reader& ioReader);
    // After a fault at a marker token (the first or the last of the list):
    // false, with the text counted as cut when the token may be the start of
    // the marker and nothing follows it.
    template <class Reader>
    bool StopAtMarker(Reader& ioReader, const GString& inToken);
    // After a fault inside a group: false, with the text counted as cut when
    // no marker follows.
    template <class Reader>
    bool StopInGroup(Reader& ioReader);

    GDictListReader(const GDictListReader&) = delete;
    GDictListReader& operator=(const GDictListReader&) = delete;

    OuterDict* fTarget;
    bool fInputEmpty;
    bool fInputCut;
    bool fEndMarkerRead;
};

template <class OuterKey, class InnerKey, class Value>
bool GDictListReader<OuterKey, InnerKey, Value>::Read(GInStream& inStream, GEncoding* inEncoding)
{
    fTarget->RemoveAll();
    fInputEmpty = false;
    fInputCut = false;
    fEndMarkerRead = false;
    GBufferedInStreamDecorator buffered(inStream, cBlockSize);
    GBin2TextStream reader(buffered, inEncoding);
    return ReadList(reader);
}

template <class OuterKey, class InnerKey, class Value>
bool GDictListReader<OuterKey, InnerKey, Value>::Read(const GBuffer& inText, GEncoding* inEncoding)
{
    fTarget->RemoveAll();
    fInputEmpty = false;
    fInputCut = false;
    fEndMarkerRead = false;
    GMemoryTextReader reader(inText, inEncoding);
    return ReadList(reader);
}

template <class OuterKey, class InnerKey, class Value>
template <class Reader>
bool GDictListReader<OuterKey, InnerKey, Value>::ReadList(Reader& ioReader)
{
    GString token;
    if (!ioReader.ReadString(token)) {
        fInputEmpty = true;
        return false;
    }
    if (!IsBeginMarker(token))
        return StopAtMarker(ioReader, token);
    GString name;
    OuterKey key;
    for (;;) {
        ioReader.SkipWhitespace(true);
        // The mark tells a group name cut off by the end of the text (bytes
        // consumed) from a line that holds no group name (nothing consumed).
        ioReader.SetRollBackPoint();
        if (!ioReader.ReadQuotedString(name)) {
            if (ioReader.RollBack() > 0)
                return StopInGroup(ioReader);
            break;
        }
        ConvertKey(name, key);
        // A group that occurs twice keeps only its last block.
        fTarget->Set(key, InnerDict(cGroupSize));
        InnerDict* group = fTarget->Find(key);
        if (!ReadGroup(ioReader, *group)) {
            fTarget->Remove(key);
            return StopInGroup(ioReader);
        }
    }
    if (!ioReader.ReadString(token))
        return true;
    fEndMarkerRead = IsEndMarker(token);
    return fEndMarkerRead || StopAtMarker(ioReader, token);
}

template <class OuterKey, class InnerKey, class Value>
template <class Reader>
bool GDictListReader<OuterKey, InnerKey, Value>::MarkerFollows(Reader& ioReader)
{
    GString token;
    GString rest;
    while (ioReader.ReadString(token)) {
        if (IsMarkerToken(token))
            return true;
        ioReader.ReadLine(rest);
    }
    return false;
}

template <class OuterKey, class InnerKey, class Value>
template <class Reader>
bool GDictListReader<OuterKey, InnerKey, Value>::StopAtMarker(Reader& ioReader, const GString& inToken)
{
    GString next;
    fInputCut = IsMarkerToken(inToken) && !ioReader.ReadString(next);
    return false;
}

template <class OuterKey, class InnerKey, class Value>
template <class Reader>
bool GDictListReader<OuterKey, InnerKey, Value>::StopInGroup(Reader& ioReader)
{
    fInputCut = !MarkerFollows(ioReader);
    return false;
}

// The reader with GBuffer group names (the ASCII bytes of the name) and two
// marker tokens compared for equality.
template <class InnerKey, class Value>
class GDictBufferReader : public GDictListReader<GBuffer, InnerKey, Value> {
public:
    typedef GDictListReader<GBuffer, InnerKey, Value> Base;

    GDictBufferReader(typename Base::OuterDict& ioTarget, const GString& inBeginMarker, const GString& inEndMarker)
        : Base(ioTarget), fBeginMarker(inBeginMarker), fEndMarker(inEndMarker)
    {
    }

protected:
    void ConvertKey(const GString& inName, GBuffer& outKey) const override
    {
        inName.GetBuffer(outKey, GASCIIEncoding::GetInstance());
    }
    bool IsBeginMarker(const GString& inToken) const override { return inToken == fBeginMarker; }
    bool IsEndMarker(const GString& inToken) const override { return inToken == fEndMarker; }

private:
    GString fBeginMarker;
    GString fEndMarker;
};
