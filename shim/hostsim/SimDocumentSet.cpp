/*
 * Reads a line-based description of documents and books into a document set. Each line is one
 * statement, taken apart by a small reader that consumes the text from the left and throws with
 * the line number on the first error. A document or book statement opens a block, and the detail
 * statements after it apply to the latest one opened. Names of documents are checked once the
 * whole text is read, so a book may list a document described further down.
 */
#include "shim/hostsim/SimDocumentSet.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Rest is the part of the line not yet consumed; each reading method removes what it returns, so
// the order of calls is the order of the words on the line.
struct LineReader {
    std::string Rest;
    int Number;

    [[noreturn]] void Fail(const std::string& inWhat) const
    {
        throw std::runtime_error("line " + std::to_string(Number) + ": " + inWhat);
    }
    void SkipBlanks()
    {
        // The carriage return counts as a blank, so lines ending in CR LF parse like those ending
        // in LF.
        const size_t start = Rest.find_first_not_of(" \t\r");
        Rest = start == std::string::npos ? std::string() : Rest.substr(start);
    }
    std::string Word()
    {
        SkipBlanks();
        const size_t end = Rest.find_first_of(" \t\r");
        // At the end of the line, end is npos and the whole rest is taken. On an empty rest the
        // word is empty, and it is left to the caller to reject it.
        std::string word = Rest.substr(0, end);
        Rest = end == std::string::npos ? std::string() : Rest.substr(end);
        return word;
    }
    // There is no escape character: the name runs to the next double quote and so cannot contain
    // one, while blanks and '#' inside it are kept.
    std::string Quoted()
    {
        SkipBlanks();
        if (Rest.empty() || Rest[0] != '"')
            Fail("a name in double quotes is expected");
        const size_t end = Rest.find('"', 1);
        if (end == std::string::npos)
            Fail("the name's closing quote is missing");
        std::string name = Rest.substr(1, end - 1);
        Rest = Rest.substr(end + 1);
        if (name.empty())
            Fail("an empty name");
        return name;
    }
    // A number of the document format: written with a point whatever the
    // locale of the process (the simulator runs under the user's locale,
    // which QApplication installs), so it is read without the locale.
    double Number_()
    {
        const std::string word = Word();
        // from_chars accepts no leading plus, so it is stepped over: "+12.5" is read from the 1. A
        // lone "+" is left in place and fails as a number.
        const size_t start = word.size() > 1 && word[0] == '+' ? 1 : 0;
        double value = 0;
        const std::from_chars_result read = std::from_chars(word.data() + start, word.data() + word.size(), value);
        // The whole word must be consumed, so "12pt" fails at the p. Writing !(value > 0) rejects
        // NaN along with zero and negative numbers, which value <= 0 would let through.
        if (word.empty() || read.ec != std::errc() || read.ptr != word.data() + word.size() || !(value > 0))
            Fail("a positive number is expected, not \"" + word + "\"");
        return value;
    }
    void End()
    {
        SkipBlanks();
        if (!Rest.empty())
            Fail("unexpected text \"" + Rest + "\"");
    }
};

}  // namespace

SimDocumentSet SimDocumentSet::Parse(const std::string& inText)
{
    SimDocumentSet set;
    std::istringstream lines(inText);
    std::string line;
    int number = 0;
    // Tells which block detail statements belong to. Because it is set only after an element was
    // added, back() on the matching list is valid below.
    enum { kNone, kDocument, kBook } current = kNone;
    std::vector<std::pair<std::string, int>> references;  // names that must exist, with their lines
    while (std::getline(lines, line)) {
        // The number is raised for every line, including blank ones and comments, so messages
        // match the line numbers an editor shows.
        LineReader reader{line, ++number};
        reader.SkipBlanks();
        if (reader.Rest.empty() || reader.Rest[0] == '#')
            continue;
        const std::string statement = reader.Word();
        if (statement == "document") {
            set.Documents.emplace_back();
            set.Documents.back().Name = reader.Quoted();
            current = kDocument;
        } else if (statement == "book") {
            set.Books.emplace_back();
            set.Books.back().Name = reader.Quoted();
            current = kBook;
        } else if (statement == "saved" || statement == "page" || statement == "bleed" || statement == "missing-font"
                   || statement == "save-fails" || statement == "open-fails" || statement == "invalid") {
            if (current != kDocument)
                reader.Fail("\"" + statement + "\" outside a document");
            SimDocumentSpec& document = set.Documents.back();
            if (statement == "saved") {
                const std::string value = reader.Word();
                if (value != "yes" && value != "no")
                    reader.Fail("\"saved\" takes yes or no");
                // A repeated statement overwrites the earlier value, whereas pages, missing fonts
                // and contents accumulate.
                document.Saved = value == "yes";
            } else if (statement == "page") {
                // The width is read in a statement of its own because the evaluation order of two
                // reads in one argument list is unspecified, and width and height could be
                // swapped.
                const double width = reader.Number_();
                document.Pages.emplace_back(width, reader.Number_());
            } else if (statement == "bleed") {
                document.Bleed = reader.Number_();
            } else if (statement == "save-fails") {
                document.SaveFails = true;
            } else if (statement == "open-fails") {
                document.OpenFails = true;
            } else if (statement == "invalid") {
                document.Invalid = true;
            } else {
                document.MissingFonts.push_back(reader.Quoted());
            }
        } else if (statement == "content" || statement == "output" || statement == "save-needed") {
            if (current != kBook)
                reader.Fail("\"" + statement + "\" outside a book");
            SimBookSpec& book = set.Books.back();
            if (statement == "save-needed") {
                book.SaveNeeded = true;
            } else if (statement == "content") {
                book.Contents.push_back(reader.Quoted());
                // The line number is kept with the name, so the check after the loop can still
                // point at the line that used it.
                references.emplace_back(book.Contents.back(), number);
            } else {
                book.Output.push_back(reader.Quoted());
                // Unlike document references, this is checked at once: a content line must precede
                // the output line that names it.
                if (std::find(book.Contents.begin(), book.Contents.end(), book.Output.back()) == book.Contents.end())
                    reader.Fail("\"" + book.Output.back() + "\" is no content of the book before this line");
            }
        } else if (statement == "front") {
            set.Front = reader.Quoted();
            references.emplace_back(set.Front, number);
        } else if (statement == "active-book") {
            set.ActiveBook = reader.Quoted();
            bool found = false;
            for (const SimBookSpec& book : set.Books)
                found = found || book.Name == set.ActiveBook;
            if (!found)
                reader.Fail("no book \"" + set.ActiveBook + "\" before this line");
        } else {
            reader.Fail("unknown statement \"" + statement + "\"");
        }
        // Runs after every statement, so surplus words are errors, as in "invalid yes".
        reader.End();
    }
    // Covers content and front names only; output names were already matched against contents,
    // which are checked here.
    for (const auto& reference : references) {
        bool found = false;
        for (const SimDocumentSpec& document : set.Documents)
            found = found || document.Name == reference.first;
        if (!found)
            throw std::runtime_error("line " + std::to_string(reference.second) + ": no document \"" +
                                     reference.first + "\"");
    }
    return set;
}

SimDocumentSet SimDocumentSet::ReadFile(const std::string& inLinuxPath)
{
    std::ifstream file(inLinuxPath, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read \"" + inLinuxPath + "\"");
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str());
}
