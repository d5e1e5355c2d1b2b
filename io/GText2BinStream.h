// GText2BinStream: the text writer. Writes text to a GOutStream in a chosen
// encoding: plain strings, double-quoted strings with escapes and the
// platform line end, with a byte-order mark in front of UTF-16 text. What it
// writes, GBin2TextStream reads back.
//
// Its own Write(const GBuffer&) hands bytes to the target unchanged; Skip,
// Reset and Flush do nothing (Flush does not reach the target, so a buffering
// target keeps what it holds). Nothing is flushed on destruction.
//
// Built from a reference it borrows the target; built from a pointer it owns
// it and deletes it.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GEncoding.h"
#include "core/GSharedObject.h"
#include "io/GOutStream.h"

class GString;

class GText2BinStream : public GOutStream {
public:
    // Both take the encoding with SetEncoding(inEncoding, true), so a writer
    // for the Unicode encoding writes its byte-order mark at once.
    GText2BinStream(GOutStream& inTarget, GEncoding* inEncoding);
    GText2BinStream(GOutStream* inTarget, GEncoding* inEncoding);
    ~GText2BinStream() override;

    // The bytes to the target, unchanged; the target's result.
    int32_t Write(const GBuffer& inData) override;

    // Takes the encoding (a null one throws GSimpleException 2450). With
    // inWriteMark, text in the Unicode encoding ("UnicodeEncoding") gets the
    // byte-order mark in machine order (FF FE on this little-endian machine);
    // no other encoding gets a mark.
    void SetEncoding(GEncoding* inEncoding, bool inWriteMark);
    GEncoding* GetEncoding() const { return fEncoding.Get(); }

    // The text in the encoding; the target's result.
    int32_t Write(const GString& inText);
    // NUL-terminated ASCII text, written as Write(const GString&) does.
    int32_t Write(const char* inText);
    // The platform line end: CR, then LF, each as its own write (CR LF once
    // the platform has started).
    void WriteEOL();
    // The quoted form of the text in one write: a double quote, the text with
    // TAB as backslash t, every line end (CR, LF, CR LF, LF CR) as backslash
    // n, double quote and backslash preceded by a backslash, and a double
    // quote.
    int32_t WriteQuotedString(const GString& inText);

private:
    GSharedObject<GEncoding> fEncoding;
    GOutStream* fTarget;
    bool fOwnsTarget;
    bool fLineEndNeedsCR;
    bool fLineEndNeedsLF;
    GBuffer fCarriageReturn;
    GBuffer fLineFeed;
    GBuffer fQuote;
};
