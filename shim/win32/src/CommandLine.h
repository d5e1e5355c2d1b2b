// Windows command lines: splitting them into arguments and quoting
// arguments so that they split back unchanged.
#pragma once

#include <string>
#include <vector>

namespace Win32Shim {
namespace CommandLine {

// CommandLineToArgvW's rules: the first argument (the program) ends at the
// first blank, or is the text between a leading quote and the next one; the
// others follow the C runtime's rules (2n backslashes and a quote give n
// backslashes and open or close quoting, 2n + 1 give n backslashes and a
// literal quote, other backslashes are literal, a doubled quote inside quoting
// gives a literal quote and ends the quoting). A line that begins with a blank
// has an empty first argument. An empty line gives no arguments.
std::vector<std::u16string> Split(const std::u16string& inLine);

// An argument quoted so that Split gives it back: as it is when it holds no
// blank or quote, otherwise in quotes with backslashes doubled before a quote
// and at the end. The program (inFirst) cannot hold a quote: it is only
// surrounded by quotes when it holds a blank.
std::u16string Quote(const std::u16string& inArgument, bool inFirst = false);

// The arguments quoted and joined by single blanks.
std::u16string Join(const std::vector<std::u16string>& inArguments);

}  // namespace CommandLine
}  // namespace Win32Shim
