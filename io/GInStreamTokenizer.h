// GInStreamTokenizer: splits a byte stream into tokens: single separator
// bytes, keywords of a caller's dictionary, integers, reals and other words.
//
// A word is a run of bytes between separators. It is a keyword when the
// dictionary holds its exact bytes (case counts), giving the stored value.
// Otherwise it is a number when it reads as: an optional sign (+ or -) and
// decimal digits (an integer; a lone sign is 0), or that followed by a point
// and more digits, or a point and digits (a real; "1." and "." are reals).
// Anything else is a plain word. A separator right after a word is returned
// by the following call.
//
// The tokenizer always owns the stream it reads: it clones a stream given by
// reference, takes over one given by pointer and reads a buffer given by
// reference through a memory stream of its own (the buffer must outlive the
// tokenizer). The dictionary and the separator set are copied. The stream is
// read in chunks of cChunkSize bytes, the first at construction.
//
// The default separators (cDefaultSeparators) are filled by Initialize and
// emptied by Finalize, steps of the framework's start-up and shut-down.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GDict.h"
#include "core/GTable.h"

class GInStream;

class GInStreamTokenizer {
public:
    // The kinds of token GetNextToken returns; any other value is a
    // keyword's value.
    enum Token : int32_t {
        cSeparatorToken = -1,  // one separator byte
        cEndToken = -2,        // no token: the data has ended
        cWordToken = -3,       // neither keyword nor number
        cIntegerToken = -4,
        cRealToken = -5
    };

    enum : int32_t { cChunkSize = 1024 };

    // Throws GSimpleException 40017 when the stream cannot clone.
    GInStreamTokenizer(GInStream& inStream, const GDict<GBuffer, uint32_t>& inKeywords,
                       const GTable<unsigned char>& inSeparators);
    GInStreamTokenizer(GInStream* inStream, const GDict<GBuffer, uint32_t>& inKeywords,
                       const GTable<unsigned char>& inSeparators);
    GInStreamTokenizer(const GBuffer& inBuffer, const GDict<GBuffer, uint32_t>& inKeywords,
                       const GTable<unsigned char>& inSeparators);
    ~GInStreamTokenizer();

    GInStreamTokenizer(const GInStreamTokenizer&) = delete;
    GInStreamTokenizer& operator=(const GInStreamTokenizer&) = delete;

    // The next token's kind or keyword value; cEndToken, with an empty token
    // text, at every call once the data has ended.
    int32_t GetNextToken();
    // The result of the last GetNextToken (cWordToken before the first).
    int32_t GetCurrentToken() const { return fCurrentToken; }
    // The current token's bytes.
    const GBuffer& GetTokenBuffer() const { return fTokenText; }
    // The number of the current number token: value times sign, in 32 bits,
    // in 64 bits, and with the fraction of a real (0 for an integer).
    int32_t GetInt() const;
    int64_t GetInt64() const;
    double GetReal() const;
    // The total length of the token texts returned so far.
    int32_t GetStreamPos() const { return fStreamPos; }

    // Fills cDefaultSeparators with TAB, BS, VT, CR, LF, NUL and space, in
    // this order (appended).
    static void Initialize();
    // Empties cDefaultSeparators.
    static void Finalize();

    static GTable<unsigned char> cDefaultSeparators;

private:
    // Reads the next chunk; false when the stream is exhausted.
    bool ReadChunk();
    // Decides what the collected word is: keyword, number or plain word.
    int32_t ClassifyWord();

    GInStream* fStream;  // owned
    GBuffer fChunk;
    int32_t fCursor;  // next byte of the chunk
    bool fAtEnd;
    int32_t fStreamPos;
    GDict<GBuffer, uint32_t> fKeywords;
    GTable<unsigned char> fSeparators;
    GBuffer fTokenText;
    int32_t fCurrentToken;
    int32_t fHeldBackToken;  // cSeparatorToken when a separator waits, else cWordToken
    GBuffer fHeldBackText;
    int32_t fSign;
    uint64_t fValue;
    double fFraction;
};
