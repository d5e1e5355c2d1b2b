// GCommandArgs: the process's command-line arguments as a table of texts.
// The first element is the program as the command line names it. The table
// is cleaned when it is made (GCommandArgsImp::ProcessArgs): empty arguments
// are dropped, and an argument of more than two characters that begins with
// a double quote loses its first and its last character.
#pragma once

#include "core/GString.h"
#include "core/GTable.h"

class GCommandArgsImp;

class GCommandArgs {
public:
    // Ignores both arguments: the process's own command line is read from
    // the system in UTF-16 and split there. When the system cannot split it,
    // the table is empty.
    GCommandArgs(int inCount, const char** inArguments);
    // The inCount NUL-terminated UTF-16 texts, in order (a null text counts
    // as empty).
    GCommandArgs(int inCount, const unsigned short** inArguments);
    ~GCommandArgs();

    GCommandArgs(const GCommandArgs&) = delete;
    GCommandArgs& operator=(const GCommandArgs&) = delete;

    // The cleaned arguments.
    const GTable<GString>& Get() const;

    // The process's own arguments as the system splits its command line,
    // not cleaned: every argument as it was given, an empty one or one that
    // begins with a double quote included. For a program that must take a
    // text argument exactly (a name it registers).
    static void GetUncleaned(GTable<GString>& outArguments);

private:
    GCommandArgsImp* fImp;  // owned
};
