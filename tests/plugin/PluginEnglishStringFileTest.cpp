// The plug-in's English string file, the model of every translation of it,
// against the English defaults the plug-in's code registers. The defaults
// are read from the code itself: every compiled-in table of rows
// {id, "text"} (GStringPoolDataStruct) in the plug-in's sources, wherever it
// is and whenever it is registered, so a message added anywhere in the
// plug-in is checked without a list kept here; a table registered in a form
// this test does not read fails it rather than going unchecked. The user-interface library's
// tables are read too, for the ids both register.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/GBasicFrameworkCoreLayer.h"
#include "io/GStringFileReaderBase.h"
#include "io/GWinAnsiEncoding.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace PluginEnglishStringFileTestLocal {

namespace fs = std::filesystem;

const char* const cShippedFile = "plugin/Resources/Strings/DQPenUS.LNG";
// The folders whose tables the file must hold, and those only read for the
// ids they share with them.
const char* const cPluginFolders[] = {"plugin"};
const char* const cSharedFolders[] = {"ui"};

std::string ReadBytes(const fs::path& inFile)
{
    std::ifstream stream(inFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// A text with line ends as LF alone: a table's "\n" and a string file's
// "\n" both become the platform's line end when they are registered.
std::string WithLineFeeds(std::string inText)
{
    for (size_t at = inText.find("\r\n"); at != std::string::npos; at = inText.find("\r\n", at))
        inText.erase(at, 1);
    return inText;
}

// A text as an entry of the string file writes it.
std::string AsEntry(int32_t inID, const std::string& inText)
{
    std::string quoted;
    for (char c : inText) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return "String " + std::to_string(inID) + ", \"" + quoted + "\"";
}

// The source with its comments blanked; literals are kept as they are.
std::string WithoutComments(std::string ioSource)
{
    for (size_t i = 0; i < ioSource.size(); ++i) {
        const char c = ioSource[i];
        if (c == '"' || c == '\'') {
            for (++i; i < ioSource.size() && ioSource[i] != c; ++i) {
                if (ioSource[i] == '\\')
                    ++i;
            }
        } else if (ioSource.compare(i, 2, "//") == 0) {
            for (; i < ioSource.size() && ioSource[i] != '\n'; ++i)
                ioSource[i] = ' ';
        } else if (ioSource.compare(i, 2, "/*") == 0) {
            const size_t end = std::min(ioSource.find("*/", i + 2), ioSource.size() - 2) + 2;
            for (; i < end; ++i) {
                if (ioSource[i] != '\n')
                    ioSource[i] = ' ';
            }
            --i;
        }
    }
    return ioSource;
}

// One English default: its text as the table's bytes give it (WinAnsi),
// where its row is, and whether a table of the plug-in registers it.
struct Default {
    std::string fText;  // UTF-8
    std::string fWhere;
    bool fPlugin;
};

// The named ids of a source: "cName = number" of its enumerations and
// constants, by name.
using NamedIDs = std::map<std::string, std::set<int64_t>>;

// The compiled-in tables of the sources below the folders: their rows by
// id, and what could not be read.
class SourceTables {
public:
    SourceTables(const std::vector<fs::path>& inPluginFolders, const std::vector<fs::path>& inSharedFolders)
    {
        struct Source {
            fs::path fPath;
            std::string fText;
            bool fPlugin;
            NamedIDs fNamed;
        };
        std::vector<Source> sources;
        for (const auto* folders : {&inPluginFolders, &inSharedFolders}) {
            for (const fs::path& folder : *folders) {
                for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                    const std::string extension = entry.path().extension().string();
                    if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                        continue;
                    Source source{entry.path(), WithoutComments(ReadBytes(entry.path())),
                                  folders == &inPluginFolders, {}};
                    ReadNamedIDs(source.fText, source.fNamed);
                    ReadNamedIDs(source.fText, fNamed);
                    sources.push_back(std::move(source));
                }
            }
        }
        const std::regex table(R"(\bGStringPoolDataStruct\s+(\w+)\s*(\[[^\]]*\])?\s*=\s*\{)");
        std::set<std::string> read;
        for (const Source& source : sources) {
            if (source.fText.find("GStringPoolDataStruct") == std::string::npos)
                continue;
            for (std::sregex_iterator it(source.fText.begin(), source.fText.end(), table), end; it != end; ++it) {
                const std::string where = source.fPath.filename().string() + " " + (*it)[1].str();
                read.insert((*it)[1].str());
                ReadRows(source.fText, size_t(it->position() + it->length()), where, source.fNamed, source.fPlugin);
            }
        }
        // Every table the sources register is one read above: a table
        // written in a form the pattern does not find would leave its texts
        // unchecked, and the file could lack them unseen.
        const std::regex registration(R"(\bAddStringPoolData\s*\(([^;]*)\))");
        for (const Source& source : sources) {
            if (source.fText.find("AddStringPoolData") == std::string::npos)
                continue;
            for (std::sregex_iterator it(source.fText.begin(), source.fText.end(), registration), end; it != end;
                 ++it) {
                const std::string name = RegisteredTable((*it)[1].str());
                if (read.count(name) == 0)
                    fProblems.push_back(source.fPath.filename().string() + ": the table registered as \"" +
                                        (name.empty() ? Trimmed((*it)[1].str()) : name) +
                                        "\" is not one this test reads");
            }
        }
    }

    const std::map<int32_t, Default>& Defaults() const { return fDefaults; }
    const std::vector<std::string>& Problems() const { return fProblems; }

private:
    static bool IsWord(char inChar) { return std::isalnum(static_cast<unsigned char>(inChar)) || inChar == '_'; }

    // A name of a constant: "c" and a capital letter.
    static bool IsConstantName(const std::string& inName)
    {
        return inName.size() >= 2 && inName[0] == 'c' && std::isupper(static_cast<unsigned char>(inName[1])) &&
               std::all_of(inName.begin(), inName.end(), IsWord);
    }

    static bool IsNumber(const std::string& inText)
    {
        const size_t digits = !inText.empty() && inText[0] == '-' ? 1 : 0;
        return inText.size() > digits && std::all_of(inText.begin() + digits, inText.end(), [](char c) {
                   return std::isdigit(static_cast<unsigned char>(c));
               });
    }

    static std::string Trimmed(const std::string& inText)
    {
        const size_t first = inText.find_first_not_of(" \t\r\n");
        return first == std::string::npos ? std::string()
                                          : inText.substr(first, inText.find_last_not_of(" \t\r\n") + 1 - first);
    }

    // The name of the table in the arguments of a registration (language,
    // encoding, table, count, ...), without its qualifiers; empty when the
    // third argument is no name.
    static std::string RegisteredTable(const std::string& inArguments)
    {
        std::vector<std::string> arguments;
        int depth = 0;
        std::string current;
        for (char c : inArguments) {
            depth += c == '(' ? 1 : c == ')' ? -1 : 0;
            if (c == ',' && depth == 0) {
                arguments.push_back(Trimmed(current));
                current.clear();
            } else {
                current += c;
            }
        }
        arguments.push_back(Trimmed(current));
        if (arguments.size() < 3)
            return std::string();
        const std::string& table = arguments[2];
        const size_t qualifier = table.rfind("::");
        const std::string name = qualifier == std::string::npos ? table : table.substr(qualifier + 2);
        return !name.empty() && std::all_of(name.begin(), name.end(), IsWord) ? name : std::string();
    }

    // Adds the values of the constants: "cName = number" where ",", ";" or
    // "}" follows, and the enumerators that count on from one of them.
    static void ReadNamedIDs(const std::string& inSource, NamedIDs& ioNamed)
    {
        for (size_t equals = inSource.find('='); equals != std::string::npos;
             equals = inSource.find('=', equals + 1)) {
            const size_t nameEnd = equals == 0 ? std::string::npos : inSource.find_last_not_of(" \t\r\n", equals - 1);
            if (nameEnd == std::string::npos || !IsWord(inSource[nameEnd]))
                continue;
            size_t nameStart = nameEnd;
            while (nameStart > 0 && IsWord(inSource[nameStart - 1]))
                --nameStart;
            const size_t valueEnd = inSource.find_first_of(",;}", equals + 1);
            const std::string name = inSource.substr(nameStart, nameEnd + 1 - nameStart);
            const std::string value = Trimmed(inSource.substr(equals + 1, valueEnd - equals - 1));
            if (IsConstantName(name) && IsNumber(value))
                ioNamed[name].insert(std::stoll(value));
        }
        for (size_t word = inSource.find("enum"); word != std::string::npos; word = inSource.find("enum", word + 1)) {
            if ((word > 0 && IsWord(inSource[word - 1])) || IsWord(inSource[word + 4]))
                continue;
            const size_t open = inSource.find_first_of("{;", word);
            const size_t close = open == std::string::npos ? open : inSource.find('}', open);
            if (close == std::string::npos || inSource[open] != '{')
                continue;
            std::stringstream items(inSource.substr(open + 1, close - open - 1));
            bool known = false;
            int64_t value = 0;
            for (std::string item; std::getline(items, item, ',');) {
                const size_t equals = item.find('=');
                const std::string name = Trimmed(item.substr(0, equals));
                const std::string given = equals == std::string::npos ? std::string() : Trimmed(item.substr(equals + 1));
                known = equals == std::string::npos ? known : IsNumber(given);
                value = equals == std::string::npos ? value + 1 : known ? std::stoll(given) : 0;
                if (known && IsConstantName(name))
                    ioNamed[name].insert(value);
            }
        }
    }

    // The rows from just after the table's opening brace to its closing one.
    void ReadRows(const std::string& inSource, size_t inAt, const std::string& inWhere, const NamedIDs& inNamed,
                  bool inPlugin)
    {
        int64_t id = -1;  // the id before the first row
        for (size_t at = inAt;;) {
            at = inSource.find_first_not_of(" \t\r\n,", at);
            if (at == std::string::npos || inSource[at] == '}')
                return;
            const size_t comma = inSource.find(',', at);
            if (inSource[at] != '{' || comma == std::string::npos) {
                fProblems.push_back(inWhere + ": a row that is not {id, \"text\"}");
                return;
            }
            const std::string idText = Trimmed(inSource.substr(at + 1, comma - at - 1));
            std::string text;
            at = comma + 1;
            for (;;) {
                at = inSource.find_first_not_of(" \t\r\n", at);
                if (at == std::string::npos || inSource[at] != '"')
                    break;
                if (!ReadLiteral(inSource, at, text)) {
                    fProblems.push_back(inWhere + ": an escape this test does not read in the text of " + idText);
                    return;
                }
            }
            if (at == std::string::npos || inSource[at] != '}') {
                fProblems.push_back(inWhere + ": the text of " + idText + " is not made of literals alone");
                return;
            }
            ++at;
            if (!ResolveID(idText, inNamed, id)) {
                fProblems.push_back(inWhere + ": the id " + idText + " is not a number or a name of one value");
                return;
            }
            Add(static_cast<int32_t>(id), text, inWhere, inPlugin);
        }
    }

    // Appends the literal at ioAt (its opening quote) to the text, moving
    // past its closing quote.
    static bool ReadLiteral(const std::string& inSource, size_t& ioAt, std::string& ioText)
    {
        for (++ioAt; ioAt < inSource.size() && inSource[ioAt] != '"'; ++ioAt) {
            if (inSource[ioAt] != '\\') {
                ioText += inSource[ioAt];
                continue;
            }
            switch (++ioAt < inSource.size() ? inSource[ioAt] : '\0') {
            case 'n':
                ioText += '\n';
                break;
            case 't':
                ioText += '\t';
                break;
            case '"':
            case '\\':
            case '\'':
                ioText += inSource[ioAt];
                break;
            default:
                return false;
            }
        }
        ++ioAt;
        return true;
    }

    // A row's id: -1 counts on from the row before; a number; a name,
    // qualified or not, of one value in the table's own source, else in all
    // the sources.
    bool ResolveID(const std::string& inText, const NamedIDs& inOwnNamed, int64_t& ioID) const
    {
        if (inText == "-1") {
            ++ioID;
            return true;
        }
        if (IsNumber(inText)) {
            ioID = std::stol(inText);
            return true;
        }
        const size_t qualifier = inText.rfind("::");
        const std::string name = qualifier == std::string::npos ? inText : inText.substr(qualifier + 2);
        auto named = inOwnNamed.find(name);
        if (named == inOwnNamed.end())
            named = fNamed.find(name);
        if (named == fNamed.end() || named->second.size() != 1)
            return false;
        ioID = *named->second.begin();
        return true;
    }

    void Add(int32_t inID, const std::string& inBytes, const std::string& inWhere, bool inPlugin)
    {
        const std::string text = GTestSupport::Utf8Of(
            GString(GBuffer(reinterpret_cast<const unsigned char*>(inBytes.data()), int32_t(inBytes.size())),
                    GWinAnsiEncoding::GetInstance()));
        const auto added = fDefaults.emplace(inID, Default{text, inWhere, inPlugin});
        Default& known = added.first->second;
        if (added.second)
            return;
        if (known.fText != text)
            fProblems.push_back("id " + std::to_string(inID) + " has two texts: \"" + known.fText + "\" (" +
                                known.fWhere + ") and \"" + text + "\" (" + inWhere + ")");
        if (inPlugin && !known.fPlugin) {
            known.fWhere = inWhere;
            known.fPlugin = true;
        }
    }

    NamedIDs fNamed;
    std::map<int32_t, Default> fDefaults;
    std::vector<std::string> fProblems;
};

// Every entry of a string file, as the plug-in's string pools read it.
class EntryCollector : public GStringFileReaderBase {
public:
    using GStringFileReaderBase::GStringFileReaderBase;

    std::map<int32_t, std::string> fTexts;  // UTF-8
    std::set<std::string> fLanguages;
    std::vector<int32_t> fRepeated;

protected:
    void HeaderParsed() override { fLanguages.insert(GTestSupport::Utf8Of(GetLanguageID())); }
    void AddString(int32_t inID, const GString& inText) override
    {
        if (!fTexts.emplace(inID, GTestSupport::Utf8Of(inText)).second)
            fRepeated.push_back(inID);
    }
};

// The shipped file holds every text the plug-in registers, each exactly as
// the code registers it, and nothing else: a message added to the code
// without its entry fails here with the line to add.
TEST(PluginEnglishStringFile, HoldsEveryTextThePlugInRegistersAsItsCodeDoes)
{
    GBasicFrameworkCoreLayer core;
    const fs::path root(G_SOURCE_DIR);
    std::vector<fs::path> pluginFolders, sharedFolders;
    for (const char* folder : cPluginFolders)
        pluginFolders.push_back(root / folder);
    for (const char* folder : cSharedFolders)
        sharedFolders.push_back(root / folder);
    const SourceTables tables(pluginFolders, sharedFolders);
    std::string problems;
    for (const std::string& problem : tables.Problems())
        problems += problem + "\n";
    EXPECT_TRUE(problems.empty()) << problems;

    const std::string copy = GTestSupport::TestFolder() + "/DQPenUS.LNG";
    GTestSupport::WriteContent(copy, ReadBytes(root / cShippedFile));
    EntryCollector file(GTestSupport::PathOf(copy));
    file.ParseStringFile();
    EXPECT_EQ(std::set<std::string>{"enUS"}, file.fLanguages);
    EXPECT_TRUE(file.fRepeated.empty()) << "the id " << file.fRepeated.front() << " is in the file twice";

    std::string missing, differing, extra;
    size_t registered = 0;
    for (const auto& entry : tables.Defaults()) {
        const Default& english = entry.second;
        if (!english.fPlugin)
            continue;
        ++registered;
        const auto shipped = file.fTexts.find(entry.first);
        if (shipped == file.fTexts.end())
            missing += AsEntry(entry.first, english.fText) + "    (" + english.fWhere + ")\n";
        else if (WithLineFeeds(shipped->second) != english.fText)
            differing += AsEntry(entry.first, english.fText) + "    (" + english.fWhere + "), not " +
                         AsEntry(entry.first, WithLineFeeds(shipped->second)) + "\n";
    }
    EXPECT_NE(0u, registered);
    for (const auto& entry : file.fTexts) {
        const auto english = tables.Defaults().find(entry.first);
        if (english == tables.Defaults().end() || !english->second.fPlugin)
            extra += AsEntry(entry.first, WithLineFeeds(entry.second)) + "\n";
    }
    EXPECT_TRUE(missing.empty()) << cShippedFile << " lacks these entries:\n" << missing;
    EXPECT_TRUE(differing.empty()) << cShippedFile << " has other texts for these entries:\n" << differing;
    EXPECT_TRUE(extra.empty()) << cShippedFile << " has entries the plug-in does not register:\n" << extra;
}

}  // namespace PluginEnglishStringFileTestLocal
}  // namespace
