#include "io/GStringFileReaderBase.h"

#include <cstring>

#include "core/GASCIIEncoding.h"
#include "core/GTrace.h"
#include "io/GBin2TextStream.h"
#include "io/GBufferedInStreamDecorator.h"
#include "io/GFileInStream.h"
#include "io/GPlatformEncoding.h"
#include "io/GStringPoolSupport.h"
#include "io/GUnicodeEncoding.h"
#include "platform/win32/PSystem.h"

namespace GStringFileReaderLocal {

// A string file is read in blocks of this size.
constexpr int32_t cReadBufferSize = 524288;

bool StartsWith(const GString& inText, const char* inStart)
{
    const GString start(inStart);
    return inText.GetLength() >= start.GetLength() && inText.GetSubstring(0, start.GetLength()) == start;
}

// The id token of an entry: "Next," counts on from the previous id; any
// other token is read by its leading sign and digits ("100," is 100, a
// token without digits 0).
int32_t ReadID(const GString& inToken, int32_t inPreviousID)
{
    if (inToken == GString("Next,"))
        return inPreviousID + 1;
    return inToken.GetInt32();
}

// Whether an entry's text reads whole: every byte is part of a character of
// the table's encoding (a reading that stops at a byte keeps only the text
// before it, one that replaces a byte shows another text), no character is
// zero (a shown text ends there) and no surrogate lacks its other half.
bool IsWholeText(const GString& inText)
{
    GBuffer units;
    if (inText.GetBuffer(units, GUnicodeEncoding::GetInstance()) != GEncoding::cLossless)
        return false;
    const unsigned char* bytes = units.GetRawData();
    bool afterHigh = false;  // the unit before is a high surrogate
    for (int32_t i = 0; i < units.GetLength() / 2; ++i) {
        uint16_t unit;
        std::memcpy(&unit, bytes + 2 * static_cast<int64_t>(i), sizeof unit);
        if (unit == 0)
            return false;
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // A low surrogate follows a high one, and only a low one does.
        if (low != afterHigh)
            return false;
        afterHigh = high;
    }
    return !afterHigh;
}

// A line of the framework's diagnostic log about an entry left out; its own
// failure is dropped, so the file is read on.
void LogDamagedEntry(const GPathName& inFile, const GString& inLanguage, int32_t inID, const GEncoding* inEncoding)
{
    try {
        GString text = inFile.GetCrossPlatformString();
        text += GString(": the text of string ");
        text += GString(inID);
        text += GString(" of ");
        text += inLanguage;
        text += GString(" is not whole text of ");
        text += GString(inEncoding != nullptr ? inEncoding->GetASCIIDescription() : GBuffer("NULL"),
                        GASCIIEncoding::GetInstance());
        text += GString("; the entry is left out");
        GBuffer bytes;
        text.GetBuffer(bytes, GPlatformEncoding::GetInstance());
        GTrace::Trace(GBuffer("StringFiles"), G_CODE_LOCATION, bytes);
    } catch (...) {
    }
}

}  // namespace GStringFileReaderLocal

GStringFileReaderBase::GStringFileReaderBase(const GPathName& inPath) : fPath(inPath), fFileEncoding(nullptr)
{
}

GStringFileReaderBase::~GStringFileReaderBase() = default;

GString GStringFileReaderBase::GetPlatformDefine(int32_t inPlatformCode)
{
    switch (inPlatformCode) {
    case 0:
        return GString("OV_OS_MACOSX");
    case 1:
        return GString("OV_OS_LINUX");
    case 2:
        return GString("WIN");
    default:
        return GString();
    }
}

void GStringFileReaderBase::SetDefines(const GTable<GString>& inDefines)
{
    if (&inDefines != &fDefines)
        fDefines = inDefines;
}

void GStringFileReaderBase::ParseStringFile()
{
    InitializeParser();
    InitializeDefines();

    GFileInStream file(fPath);
    GBufferedInStreamDecorator buffered(file, GStringFileReaderLocal::cReadBufferSize);
    GBin2TextStream reader(buffered, nullptr);
    const GString tableStart("StringTable");
    GString token;
    while (reader.ReadString(token)) {
        if (token == tableStart)
            ReadTable(reader);
    }
    reader.SetEncoding(GASCIIEncoding::GetInstance());
    FinalizeParser();
}

void GStringFileReaderBase::ReadTable(GBin2TextStream& ioReader)
{
    if (!ioReader.ReadString(fLanguageID))
        return;
    CorrectLanguage();
    GString encodingName;
    if (!ioReader.ReadString(encodingName))
        return;
    // Encoding names are ASCII words; in UTF-16 text their units are the
    // ASCII bytes.
    fFileEncoding = GStringPoolSupport::GetEncoding(encodingName.GetBuffer(GASCIIEncoding::GetInstance()));
    ioReader.SetEncoding(fFileEncoding);
    GString rest;
    ioReader.ReadLine(rest);
    HeaderParsed();

    const GString entry("String");
    int32_t id = 0;
    GString token;
    while (ioReader.ReadString(token)) {
        if (token == entry) {
            GString idToken;
            if (!ioReader.ReadString(idToken))
                return;
            id = GStringFileReaderLocal::ReadID(idToken, id);
            const GString text = ReadEntryText(ioReader);
            // An empty entry is one not translated yet: the id keeps the
            // text it had.
            if (text.IsEmpty())
                continue;
            if (GStringFileReaderLocal::IsWholeText(text))
                AddString(id, text);
            else
                GStringFileReaderLocal::LogDamagedEntry(fPath, fLanguageID, id, ioReader.GetEncoding());
        } else if (!ProcessSpecialToken(token, ioReader)) {
            return;
        }
    }
}

GString GStringFileReaderBase::ReadEntryText(GBin2TextStream& ioReader)
{
    GString text;
    GString piece;
    GString rest;
    ioReader.SkipWhitespace(false);
    while (ioReader.ReadQuotedString(piece)) {
        text += piece;
        ioReader.ReadLine(rest);
        ioReader.SkipWhitespace(false);
    }
    return text;
}

void GStringFileReaderBase::InitializeDefines()
{
    const GString define = GetPlatformDefine(PSystem::GetPlatformCode());
    if (!define.IsEmpty())
        fDefines.AddUnique(define);
}

void GStringFileReaderBase::CorrectLanguage()
{
    static const char* const cNames[][2] = {
        {"English", "enUS"}, {"French", "frFR"}, {"German", "deDE"}, {"Spanish", "esES"}, {"\"Neutral\"", "Neutral"},
    };
    for (const auto& name : cNames) {
        if (fLanguageID == GString(name[0])) {
            fLanguageID = GString(name[1]);
            return;
        }
    }
}

bool GStringFileReaderBase::ProcessSpecialToken(const GString& inToken, GBin2TextStream& ioReader)
{
    using GStringFileReaderLocal::StartsWith;
    if (inToken.GetLength() < 2)
        return false;
    if (StartsWith(inToken, "//")) {
        GString rest;
        ioReader.ReadLine(rest);
        return true;
    }
    if (StartsWith(inToken, "#"))
        return ProcessDefines(inToken, ioReader) || ProcessPragmas(inToken, ioReader);
    if (StartsWith(inToken, "/*"))
        return SkipBlockComment(ioReader);
    return false;
}

bool GStringFileReaderBase::ProcessPragmas(const GString&, GBin2TextStream&)
{
    return false;
}

bool GStringFileReaderBase::ProcessDefines(const GString& inToken, GBin2TextStream& ioReader)
{
    GString rest;
    if (inToken == GString("#endif")) {
        ioReader.ReadLine(rest);
        return true;
    }
    const bool ifdef = inToken == GString("#ifdef");
    if (!ifdef && inToken != GString("#ifndef"))
        return false;
    GString name;
    ioReader.ReadString(name);
    const bool defined = fDefines.Find(name) >= 0;
    if (defined != ifdef)
        SkipConditional(ioReader);
    else
        ioReader.ReadLine(rest);
    return true;
}

void GStringFileReaderBase::SkipConditional(GBin2TextStream& ioReader)
{
    // Only the first token of each line counts.
    int32_t depth = 1;
    GString token;
    GString rest;
    while (depth > 0 && ioReader.ReadString(token)) {
        if (token == GString("#ifdef") || token == GString("#ifndef"))
            ++depth;
        else if (token == GString("#endif"))
            --depth;
        ioReader.ReadLine(rest);
    }
}

bool GStringFileReaderBase::SkipBlockComment(GBin2TextStream& ioReader)
{
    // Tokens are runs of non-white space, so the first "*/" after the
    // opening token lies in the first later token that holds one; what
    // follows it is read again as it stands.
    const GString star("*");
    GString skipped;
    GString unit;
    for (;;) {
        if (!ioReader.ReadTillTerminator(star, skipped) || ioReader.Read(1, unit) < 1)
            return false;
        for (;;) {
            if (ioReader.Read(1, unit) < 1)
                return false;
            if (unit == GString("/"))
                return true;
            if (unit != star)
                break;
        }
    }
}

void GStringFileReaderBase::InitializeParser()
{
}

void GStringFileReaderBase::FinalizeParser()
{
}

void GStringFileReaderBase::HeaderParsed()
{
}
