// Free functions on text shared by the framework's buffers and strings.
#pragma once

namespace GStringSupport {

// White space: backspace, tab, line feed, vertical tab, carriage return and
// space (8, 9, 10, 11, 13, 32). Form feed and NUL are not white space.
bool IsWhiteSpace(unsigned char inByte);
bool IsWhiteSpace(unsigned short inUnit);

}  // namespace GStringSupport
