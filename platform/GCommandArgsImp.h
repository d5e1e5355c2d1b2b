// GCommandArgsImp: the argument table behind GCommandArgs. The platform's
// implementation fills it in its constructors and then cleans it.
#pragma once

#include "core/GString.h"
#include "core/GTable.h"

class GCommandArgsImp {
public:
    virtual ~GCommandArgsImp();

    const GTable<GString>& Get() const { return fArgs; }

protected:
    GCommandArgsImp();

    // Cleans the table, from the last argument to the first: an empty
    // argument is removed; an argument of more than two characters whose
    // first character is a double quote loses its first and its last
    // character (whatever that is). Shorter arguments stay as they are.
    void ProcessArgs();

    GTable<GString> fArgs;
};
