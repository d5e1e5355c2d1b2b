#include "io/GSourceStringAnalyzer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/GASCIIEncoding.h"
#include "core/GString.h"
#include "io/GFileInStream.h"
#include "io/GFileOutStream.h"
#include "io/GInStreamTokenizer.h"
#include "io/GPlatformEncoding.h"
#include "io/GStringFileReader.h"
#include "io/GStringPool.h"
#include "io/GText2BinStream.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GFileSystemIterator.h"

namespace GSourceStringAnalyzerLocal {

// Keyword values of the source scan.
constexpr uint32_t cGetStringKeyword = 0;
constexpr uint32_t cStringPoolKeyword = 1;
constexpr uint32_t cFirstExtraNameKeyword = 10;

struct Token {
    int32_t fKind;  // a GInStreamTokenizer token kind or a keyword value
    GBuffer fText;
    int64_t fValue;  // of an integer
};

// Every token of the file.
std::vector<Token> ReadTokens(const GPathName& inFile, const GDict<GBuffer, uint32_t>& inKeywords,
                              const GTable<unsigned char>& inSeparators)
{
    GInStreamTokenizer tokenizer(new GFileInStream(inFile), inKeywords, inSeparators);
    std::vector<Token> tokens;
    for (int32_t kind = tokenizer.GetNextToken(); kind != GInStreamTokenizer::cEndToken;
         kind = tokenizer.GetNextToken())
        tokens.push_back(Token{kind, tokenizer.GetTokenBuffer(), tokenizer.GetInt64()});
    return tokens;
}

GTable<unsigned char> Separators(const char* inCharacters, int32_t inCount)
{
    GTable<unsigned char> separators;
    for (int32_t i = 0; i < inCount; ++i)
        separators.Append(static_cast<unsigned char>(inCharacters[i]));
    return separators;
}

bool IsSeparator(const Token& inToken, char inCharacter)
{
    return inToken.fKind == GInStreamTokenizer::cSeparatorToken && inToken.fText.GetLength() == 1
           && inToken.fText[0] == static_cast<unsigned char>(inCharacter);
}

bool IsWhiteSpace(const Token& inToken)
{
    if (inToken.fKind != GInStreamTokenizer::cSeparatorToken || inToken.fText.GetLength() != 1)
        return false;
    const unsigned char c = inToken.fText[0];
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0x08 || c == 0x0B;
}

// "{" opens a scope in the const scan, whose separators leave it in words.
bool IsOpeningBrace(const Token& inToken)
{
    return IsSeparator(inToken, '{') || (inToken.fText.GetLength() == 1 && inToken.fText[0] == '{');
}

// The argument read back as a signed 32-bit decimal number, unchanged.
bool IsPlainNumber(const GBuffer& inText, int32_t& outValue)
{
    const GString text(inText, GASCIIEncoding::GetInstance());
    outValue = text.GetInt32();
    return GString(outValue) == text;
}

GBuffer Trimmed(const GBuffer& inText)
{
    int32_t start = 0;
    int32_t end = inText.GetLength();
    while (start < end && (inText[start] == ' ' || inText[start] == '\t'))
        ++start;
    while (end > start && (inText[end - 1] == ' ' || inText[end - 1] == '\t'))
        --end;
    GBuffer trimmed;
    trimmed.AppendByteArray(inText.GetPtr() + start, end - start);
    return trimmed;
}

template <class T>
void AddOnce(GTable<T>& ioTable, const T& inValue)
{
    ioTable.AddUnique(inValue);
}

// Every ".cpp" file below the folder, sub-folders included, sorted by path so
// that the report does not depend on the order the file system lists them.
std::vector<GPathName> SourceFiles(const GPathName& inFolder)
{
    std::vector<GPathName> files;
    for (GFileSystemIterator entry(inFolder, 1, 2); entry != GFileSystemIterator::cEnd; ++entry) {
        GString extension = entry->GetExtension();
        extension.ToLower();
        if (extension == GString("cpp"))
            files.push_back(*entry);
    }
    std::sort(files.begin(), files.end(), [](const GPathName& inFirst, const GPathName& inSecond) {
        return GString::IsLessThan(inFirst.GetCrossPlatformString(), inSecond.GetCrossPlatformString());
    });
    return files;
}

}  // namespace GSourceStringAnalyzerLocal

GSourceStringAnalyzer::GSourceStringAnalyzer(const GTable<GPathName>& inSourceFolders,
                                             const GTable<GPathName>& inSymbolFiles,
                                             const GTable<GPathName>& inStringFiles,
                                             const GTable<GBuffer>& inExtraNames)
    : fSourceFolders(inSourceFolders),
      fSymbolFiles(inSymbolFiles),
      fStringFiles(inStringFiles),
      fExtraNames(inExtraNames)
{
}

GSourceStringAnalyzer::~GSourceStringAnalyzer() = default;

bool GSourceStringAnalyzer::GetSymbolValue(const GBuffer& inName, int32_t& outValue) const
{
    return fSymbols.Get(inName, outValue);
}

void GSourceStringAnalyzer::Initialize()
{
    namespace L = GSourceStringAnalyzerLocal;
    fSeparators = L::Separators(" :;(,)=\r\x08\x0B\n\t", 12);
    fKeywords.RemoveAll();
    fKeywords.Set(GBuffer("GetString"), L::cGetStringKeyword);
    fKeywords.Set(GBuffer("GStringPool"), L::cStringPoolKeyword);
    for (int32_t i = 0; i < fExtraNames.GetCount(); ++i)
        fKeywords.Set(fExtraNames[i], L::cFirstExtraNameKeyword + static_cast<uint32_t>(i));
    ReadEnumSymbolValues();
    for (int32_t i = 0; i < fStringFiles.GetCount(); ++i)
        GStringFileReader(fStringFiles[i]).ParseStringFile();
}

void GSourceStringAnalyzer::ReadEnumSymbolValues()
{
    for (int32_t i = 0; i < fSymbolFiles.GetCount(); ++i)
        AnalyzeSymbolFile(fSymbolFiles[i]);
}

void GSourceStringAnalyzer::Analyze()
{
    Initialize();
    GPlatformEncoding* const platform = GPlatformEncoding::GetInstance();
    for (int32_t i = 0; i < fSourceFolders.GetCount(); ++i) {
        for (const GPathName& file : GSourceStringAnalyzerLocal::SourceFiles(fSourceFolders[i])) {
            const GBuffer leaf = file.GetLeaf().GetBuffer(platform);
            std::printf("Analyzing: %.*s\n", static_cast<int>(leaf.GetLength()),
                        reinterpret_cast<const char*>(leaf.GetPtr()));
            std::fflush(stdout);
            AnalyzeSourceFile(file);
        }
    }
}

void GSourceStringAnalyzer::AnalyzeSymbolFile(const GPathName& inFile)
{
    namespace L = GSourceStringAnalyzerLocal;
    constexpr uint32_t cEnumKeyword = 0;
    GDict<GBuffer, uint32_t> keywords;
    keywords.Set(GBuffer("enum"), cEnumKeyword);
    const std::vector<L::Token> tokens = L::ReadTokens(inFile, keywords, L::Separators(" ,=/{}\t\n\r", 9));

    size_t i = 0;
    while (i < tokens.size()) {
        if (tokens[i++].fKind != static_cast<int32_t>(cEnumKeyword))
            continue;
        while (i < tokens.size() && !L::IsSeparator(tokens[i], '{'))
            ++i;
        ++i;
        int64_t counter = 0;
        GBuffer pending;
        bool hasPending = false;
        for (; i < tokens.size(); ++i) {
            const L::Token& token = tokens[i];
            if (token.fKind == GInStreamTokenizer::cWordToken) {
                if (!hasPending) {
                    pending = token.fText;
                    hasPending = true;
                    continue;
                }
                // The value of another symbol; an unknown word leaves the
                // name to the counter.
                int32_t value = static_cast<int32_t>(counter);
                fSymbols.Get(token.fText, value);
                fSymbols.Set(pending, value);
                counter = int64_t(value) + 1;
                hasPending = false;
            } else if (token.fKind == GInStreamTokenizer::cIntegerToken) {
                if (hasPending) {
                    fSymbols.Set(pending, static_cast<int32_t>(token.fValue));
                    counter = token.fValue + 1;
                    hasPending = false;
                }
            } else if (L::IsSeparator(token, ',')) {
                if (hasPending) {
                    fSymbols.Set(pending, static_cast<int32_t>(counter++));
                    hasPending = false;
                }
            } else if (L::IsSeparator(token, '/')) {
                while (i + 1 < tokens.size() && !L::IsSeparator(tokens[i + 1], '\n') && !L::IsSeparator(tokens[i + 1], '\r'))
                    ++i;
            } else if (L::IsSeparator(token, '}')) {
                if (hasPending)
                    fSymbols.Set(pending, static_cast<int32_t>(counter));
                ++i;
                break;
            }
        }
    }
    AnalyzeSymbolFileForConstDefinitions(inFile);
}

void GSourceStringAnalyzer::AnalyzeSymbolFileForConstDefinitions(const GPathName& inFile)
{
    namespace L = GSourceStringAnalyzerLocal;
    GDict<GBuffer, uint32_t> keywords;
    keywords.Set(GBuffer("const"), 0);
    keywords.Set(GBuffer("static"), 1);
    keywords.Set(GBuffer("Int32"), 2);
    const std::vector<L::Token> tokens = L::ReadTokens(inFile, keywords, fSeparators);

    // The steps of "keywords* name = number" after a ";" or "{".
    enum Step { cKeywordsOrName, cEquals, cNumber, cBroken } step = cKeywordsOrName;
    GBuffer name;
    for (const L::Token& token : tokens) {
        if (L::IsWhiteSpace(token))
            continue;
        if (L::IsSeparator(token, ';') || L::IsOpeningBrace(token)) {
            step = cKeywordsOrName;
            continue;
        }
        switch (step) {
        case cKeywordsOrName:
            if (token.fKind >= 0 && token.fKind <= 2)
                break;
            if (token.fKind == GInStreamTokenizer::cWordToken) {
                name = token.fText;
                step = cEquals;
            } else {
                step = cBroken;
            }
            break;
        case cEquals:
            step = L::IsSeparator(token, '=') ? cNumber : cBroken;
            break;
        case cNumber:
            if (token.fKind == GInStreamTokenizer::cIntegerToken)
                fSymbols.Set(name, static_cast<int32_t>(token.fValue));
            step = cBroken;
            break;
        case cBroken:
            break;
        }
    }
}

void GSourceStringAnalyzer::AnalyzeSourceFile(const GPathName& inFile)
{
    namespace L = GSourceStringAnalyzerLocal;
    const std::vector<L::Token> tokens = L::ReadTokens(inFile, fKeywords, fSeparators);
    Result result;
    result.fFile = inFile;
    const auto at = [&](size_t inIndex) -> const L::Token* {
        return inIndex < tokens.size() ? &tokens[inIndex] : nullptr;
    };
    const auto isSeparator = [&](size_t inIndex, char inCharacter) {
        const L::Token* token = at(inIndex);
        return token != nullptr && L::IsSeparator(*token, inCharacter);
    };
    const auto isKind = [&](size_t inIndex, uint32_t inKind) {
        const L::Token* token = at(inIndex);
        return token != nullptr && token->fKind == static_cast<int32_t>(inKind);
    };

    for (size_t i = 0; i < tokens.size(); ++i) {
        const int32_t kind = tokens[i].fKind;
        if (kind == static_cast<int32_t>(L::cStringPoolKeyword) && isSeparator(i + 1, ':') && isSeparator(i + 2, ':')
            && isKind(i + 3, L::cGetStringKeyword) && isSeparator(i + 4, '(')) {
            GBuffer argument;
            size_t j = i + 5;
            for (; j < tokens.size() && !isSeparator(j, ')') && !isSeparator(j, ','); ++j) {
                if (!L::IsWhiteSpace(tokens[j]))
                    argument.AppendByteArray(tokens[j].fText.GetPtr(), tokens[j].fText.GetLength());
            }
            RecordArgument(argument, result);
            i = j;
        } else if (kind >= static_cast<int32_t>(L::cFirstExtraNameKeyword) && isSeparator(i + 1, ':')
                   && isSeparator(i + 2, ':') && at(i + 3) != nullptr) {
            const GBuffer member = L::Trimmed(tokens[i + 3].fText);
            int32_t value = 0;
            if (fSymbols.Get(member, value))
                L::AddOnce(result.fSymbolicIDs, SymbolicID{member, value});
            i += 3;
        }
    }
    if (result.fUnknownIdentifiers.GetCount() > 0)
        ResolveInSource(inFile, result);
    fResults.Append(result);
}

void GSourceStringAnalyzer::RecordArgument(const GBuffer& inArgument, Result& ioResult) const
{
    namespace L = GSourceStringAnalyzerLocal;
    if (inArgument.IsEmpty())
        return;
    if (inArgument[0] >= '0' && inArgument[0] <= '9') {
        int32_t id = 0;
        if (L::IsPlainNumber(inArgument, id))
            L::AddOnce(ioResult.fDirectIDs, id);
        else
            L::AddOnce(ioResult.fFormulas, inArgument);
        return;
    }
    int32_t value = 0;
    bool found = fSymbols.Get(inArgument, value);
    if (!found) {
        int32_t lastColon = -1;
        for (int32_t i = 1; i < inArgument.GetLength(); ++i) {
            if (inArgument[i] == ':')
                lastColon = i;
        }
        if (lastColon > 0) {
            GBuffer member;
            member.AppendByteArray(inArgument.GetPtr() + lastColon + 1, inArgument.GetLength() - lastColon - 1);
            found = fSymbols.Get(member, value);
        }
    }
    if (found)
        L::AddOnce(ioResult.fSymbolicIDs, SymbolicID{inArgument, value});
    else
        L::AddOnce(ioResult.fUnknownIdentifiers, inArgument);
}

void GSourceStringAnalyzer::ResolveInSource(const GPathName& inFile, Result& ioResult)
{
    namespace L = GSourceStringAnalyzerLocal;
    GDict<GBuffer, uint32_t> keywords;
    for (int32_t i = 0; i < ioResult.fUnknownIdentifiers.GetCount(); ++i)
        keywords.Set(ioResult.fUnknownIdentifiers[i], static_cast<uint32_t>(i));
    const std::vector<L::Token> tokens = L::ReadTokens(inFile, keywords, fSeparators);

    // The identifier waiting for "=" and a number; -1 for none.
    int32_t identifier = -1;
    bool sawEquals = false;
    GTable<GBuffer> resolved;
    for (const L::Token& token : tokens) {
        if (L::IsWhiteSpace(token))
            continue;
        if (token.fKind >= 0) {
            identifier = token.fKind;
            sawEquals = false;
        } else if (identifier >= 0 && !sawEquals && L::IsSeparator(token, '=')) {
            sawEquals = true;
        } else if (identifier >= 0 && sawEquals && token.fKind == GInStreamTokenizer::cIntegerToken
                   && token.fValue >= 1) {
            const GBuffer& name = ioResult.fUnknownIdentifiers[identifier];
            L::AddOnce(ioResult.fSymbolicIDs, SymbolicID{name, static_cast<int32_t>(token.fValue)});
            resolved.AddUnique(name);
            identifier = -1;
        } else {
            identifier = -1;
        }
    }
    for (int32_t i = 0; i < resolved.GetCount(); ++i)
        ioResult.fUnknownIdentifiers.Remove(resolved[i]);
}

void GSourceStringAnalyzer::GenerateReport(const GPathName& inFile) const
{
    if (inFile.IsEmpty())
        return;
    GFileOutStream file(inFile, true);
    GText2BinStream writer(file, GUnicodeEncoding::GetInstance());
    const GTable<GString>& languages = GStringPool::GetAvailableLanguages();
    writer.Write("Source File\tString name in source\tType\tString number");
    for (int32_t i = 0; i < languages.GetCount(); ++i) {
        writer.Write("\t");
        writer.Write(languages[i]);
    }
    writer.WriteEOL();
    for (int32_t r = 0; r < fResults.GetCount(); ++r) {
        const Result& result = fResults[r];
        const GString leaf = result.fFile.GetLeaf();
        for (int32_t i = 0; i < result.fDirectIDs.GetCount(); ++i)
            WriteReportLine(writer, leaf, GBuffer(), "direct", result.fDirectIDs[i]);
        for (int32_t i = 0; i < result.fSymbolicIDs.GetCount(); ++i)
            WriteReportLine(writer, leaf, result.fSymbolicIDs[i].fName, "enum or const", result.fSymbolicIDs[i].fValue);
        for (int32_t i = 0; i < result.fFormulas.GetCount(); ++i)
            WriteReportLine(writer, leaf, result.fFormulas[i], "formula", 0);
        for (int32_t i = 0; i < result.fUnknownIdentifiers.GetCount(); ++i)
            WriteReportLine(writer, leaf, result.fUnknownIdentifiers[i], "unknown identifier", 0);
    }
    file.Flush();
}

void GSourceStringAnalyzer::WriteReportLine(GText2BinStream& ioWriter, const GString& inLeaf, const GBuffer& inName,
                                            const char* inType, int32_t inID) const
{
    const GTable<GString>& languages = GStringPool::GetAvailableLanguages();
    ioWriter.Write(inLeaf);
    ioWriter.Write("\t");
    ioWriter.Write(GString(inName, GPlatformEncoding::GetInstance()));
    ioWriter.Write("\t");
    ioWriter.Write(inType);
    ioWriter.Write("\t");
    if (inID > 0) {
        ioWriter.Write(GString(inID));
        GString text;
        for (int32_t i = 0; i < languages.GetCount(); ++i) {
            ioWriter.Write("\t");
            GStringPool::GetString(languages[i], inID, text);
            ioWriter.Write(text);
        }
        ioWriter.Write("\t");
    } else {
        for (int32_t i = 0; i <= languages.GetCount(); ++i)
            ioWriter.Write("\t");
    }
    ioWriter.WriteEOL();
}
