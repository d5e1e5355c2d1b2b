// Diagnostics: the calling thread's stack as text.
#pragma once

#include "core/GString.h"

namespace GDebugSupport {

// "=== begin stack dump ===\n", one line per frame, innermost first, then
// "=== end stack dump ===\n". A line is the frame's address in upper-case
// hexadecimal, ": ", the module ("<path>! ", or "<unknown module>") and the
// symbol ("<name>" or "<name> + <n> bytes", or "<unknown symbol>"). Dumps of
// several threads are made one after the other.
GString GetStackDump();

}  // namespace GDebugSupport
