// GQUIVariablePickerSource: what a caller of the variable picker supplies:
// the variables to offer, their present values, and how a variable text is
// taken apart into a name and options and put together again.
#pragma once

#include "core/GBuffer.h"
#include "core/GDict.h"
#include "core/GString.h"
#include "core/GTable.h"

class GQUIVariablePickerSource {
public:
    virtual ~GQUIVariablePickerSource() = default;

    // Appends the variable texts in display order; an empty text stands for
    // a separator line.
    virtual void GetVariables(GTable<GString>& outVariables) = 0;
    // Replaces a variable text by its present value.
    virtual void GetPresentValue(GString& ioVariable) = 0;
    virtual void ParseVariable(const GString& inVariable, GBuffer& outName, GDict<GBuffer, GString>& outOptions) = 0;
    virtual void ComposeVariable(const GBuffer& inName, const GDict<GBuffer, GString>& inOptions,
                                 GString& ioVariable) = 0;
};
