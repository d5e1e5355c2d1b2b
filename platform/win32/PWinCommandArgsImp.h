// PWinCommandArgsImp: the argument table made from the process's command
// line (GetCommandLineW split by CommandLineToArgvW) or from given UTF-16
// texts, cleaned as GCommandArgsImp::ProcessArgs describes. The texts are
// taken unit for unit, never recomposed.
#pragma once

#include "platform/GCommandArgsImp.h"

class PWinCommandArgsImp : public GCommandArgsImp {
public:
    // Ignores both arguments and reads the process's own command line.
    PWinCommandArgsImp(int inCount, const char** inArguments);
    // The inCount texts, in order.
    PWinCommandArgsImp(int inCount, const unsigned short** inArguments);

    // The process's own command line split into outArguments (emptied
    // first), not cleaned; empty when the system cannot split it.
    static void ReadCommandLine(GTable<GString>& outArguments);
};
