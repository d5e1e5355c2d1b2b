// Regular expressions on framework buffers and strings: a thin layer over
// Boost.Regex. Patterns use Boost's default Perl syntax; texts are narrow byte
// strings, so GString text is matched as UTF-8.
//
// Every call compiles its pattern anew and shares nothing, so calls may run on
// several threads at once. An invalid pattern makes Boost.Regex throw
// boost::regex_error (a std::runtime_error); so does a match that exceeds the
// engine's complexity limits. These functions let those errors pass.
//
// Captures: element 0 is the whole match, elements 1 .. n the marked
// sub-expressions in the order of their opening parentheses; a sub-expression
// that took no part in the match gives an empty element.
#pragma once

class GBuffer;
class GString;
template <class T>
class GTable;

namespace GRegExpSupport {

// Text and pattern are each read up to their first zero byte (as C strings).
// With inIgnoreCase the pattern is compiled case-insensitive (ASCII letters).
// Whether the whole text matches the pattern.
bool Match(const GBuffer& inText, const GBuffer& inPattern, bool inIgnoreCase = false);
// Whether the pattern matches somewhere in the text.
bool Search(const GBuffer& inText, const GBuffer& inPattern, bool inIgnoreCase = false);
// Every non-empty match replaced by the format (Boost's default format
// syntax: "$&", "$1", ...), the text between matches copied. Text, pattern and
// format are each read up to their first zero byte.
GBuffer Replace(const GBuffer& inText, const GBuffer& inPattern, const GBuffer& inFormat);

// The text in UTF-8 against the zero-terminated pattern (a null pattern is
// the empty one). The table is emptied; on a match the captures are appended
// as UTF-8 strings and true is returned. Match needs the whole text to match,
// Search takes the first match in the text.
bool Match(const GString& inText, const char* inPattern, GTable<GString>& outCaptures);
bool Search(const GString& inText, const char* inPattern, GTable<GString>& outCaptures);
// The text's bytes (its full length, zero bytes included) searched for the
// first match; the captures are appended as byte buffers.
bool Search(const GBuffer& inText, const char* inPattern, GTable<GBuffer>& outCaptures);

}  // namespace GRegExpSupport
