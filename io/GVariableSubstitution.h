// GVariableSubstitution: a substitutor of preference strings. Before a value
// of a kind it handles is stored, ToVariables replaces machine-dependent parts
// (folder paths) by placeholders such as "%SystemGlobalTemp%"; after reading,
// FromVariables puts them back. The preference registry (GPreferences) owns
// the substitutors added to it and runs them over path values.
//
// The virtual operations keep this order: ToVariables, FromVariables,
// WillProcessStringTypes, destructor.
#pragma once

#include <cstdint>

class GString;

class GVariableSubstitution {
public:
    // The kinds of preference strings, as bits.
    enum StringType : int32_t {
        cPathStringType = 1  // a path value (GPathName cross-platform text)
    };

    virtual void ToVariables(GString& ioText) const = 0;
    virtual void FromVariables(GString& ioText) const = 0;
    // Whether strings of the kind are handled.
    virtual bool WillProcessStringTypes(StringType inType) const = 0;
    virtual ~GVariableSubstitution() = default;

protected:
    GVariableSubstitution() = default;
};
