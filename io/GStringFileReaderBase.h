// GStringFileReaderBase: the parser of string files ("lng"): files of one or
// more string tables, each naming its language and encoding and listing
// numbered texts, with comments and platform conditionals:
//
//   StringTable enUS WinAnsiEncoding
//   String 100, "First"
//   String Next, "Second, "    // a text continued
//                "on two lines"
//   #ifdef WIN
//   String 300, "Windows only"
//   #endif
//   /* a block
//      comment */
//   EndStringTable
//
// Tokens outside a table are ignored up to the word "StringTable". Inside a
// table, "String" starts an entry; "//", "/*" and the conditionals are read
// as such; any other word (the writer uses "EndStringTable") ends the table.
// Malformed content never throws: an unknown word ends the table. The file
// starts in the encoding its byte-order mark names (none: the platform's
// 8-bit encoding); each table header switches to the encoding it names.
//
// Each entry whose text reads whole is handed to AddString, which a derived
// class implements. A text that does not (bytes that are no character of
// the encoding, a zero character, half a surrogate pair) would be shown cut
// or changed: the entry is left out, so the id keeps the text it had (the
// compiled-in English default), and one line of the diagnostic log
// (category "StringFiles") names the file, the id and the encoding. An
// empty entry (no pieces, or only empty ones) is how translation tools
// write a text not translated yet: it is left out too, as a missing entry
// would be, but not logged, since it is no damage and the entries of a file
// half translated would bury the damaged ones in the log. The
// virtual members are, in order: the destructor, InitializeDefines,
// CorrectLanguage, ProcessSpecialToken, ProcessPragmas, ProcessDefines,
// InitializeParser, FinalizeParser, HeaderParsed, AddString.
//
// Copies take the path, the defines, the language id and the reference to
// the encoding (not owned). Used by one thread at a time.
#pragma once

#include <cstdint>

#include "core/GString.h"
#include "core/GTable.h"
#include "platform/GPathName.h"

class GBin2TextStream;
class GEncoding;

class GStringFileReaderBase {
public:
    explicit GStringFileReaderBase(const GPathName& inPath);
    GStringFileReaderBase(const GStringFileReaderBase& inOther) = default;
    GStringFileReaderBase& operator=(const GStringFileReaderBase& inOther) = default;
    virtual ~GStringFileReaderBase();

    // Reads the whole file. Errors opening or reading it are the file
    // stream's exceptions.
    void ParseStringFile();

    // The language of the last table header read ("" before any).
    const GString& GetLanguageID() const { return fLanguageID; }
    const GPathName& GetPathName() const { return fPath; }
    // The encoding the current table's header names; null when it names none
    // the string pools know.
    GEncoding* GetFileEncoding() const { return fFileEncoding; }

    // Replaces the names that count as defined for "#ifdef" and "#ifndef".
    void SetDefines(const GTable<GString>& inDefines);
    const GTable<GString>& GetDefines() const { return fDefines; }

    // The one name the platform defines: "OV_OS_MACOSX" (code 0),
    // "OV_OS_LINUX" (1), "WIN" (2); empty for other codes.
    static GString GetPlatformDefine(int32_t inPlatformCode);

protected:
    // Adds the running platform's name to the defines unless present.
    virtual void InitializeDefines();
    // Replaces the words "English", "French", "German", "Spanish" and the
    // token "\"Neutral\"" by their ids.
    virtual void CorrectLanguage();
    // A token inside a table that is no entry: true when it was read as a
    // comment or a conditional, false when it ends the table.
    virtual bool ProcessSpecialToken(const GString& inToken, GBin2TextStream& ioReader);
    // A "#" token that is no conditional; false here.
    virtual bool ProcessPragmas(const GString& inToken, GBin2TextStream& ioReader);
    // "#ifdef", "#ifndef" and "#endif"; false for any other token.
    virtual bool ProcessDefines(const GString& inToken, GBin2TextStream& ioReader);
    virtual void InitializeParser();
    virtual void FinalizeParser();
    // Called after each table header, with the language id and the file
    // encoding set.
    virtual void HeaderParsed();
    // One entry of the current table whose text is not empty and reads whole.
    virtual void AddString(int32_t inID, const GString& inText) = 0;

private:
    void ReadTable(GBin2TextStream& ioReader);
    // The text of an entry: its quoted pieces on the line of the id and the
    // lines that follow, joined.
    static GString ReadEntryText(GBin2TextStream& ioReader);
    // Skips up to the matching "#endif" (or the end of the file).
    static void SkipConditional(GBin2TextStream& ioReader);
    // Skips up to and including the next "*/"; false at the end of the file.
    static bool SkipBlockComment(GBin2TextStream& ioReader);

    GPathName fPath;
    GTable<GString> fDefines;
    GString fLanguageID;
    GEncoding* fFileEncoding;  // not owned
};
