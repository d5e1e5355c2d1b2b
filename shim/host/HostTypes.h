// Value types of the host SDK subset: the host's integer spellings, result
// codes and the numeric identifiers of interfaces, classes and actions.
#pragma once

#include <cstdint>

typedef int16_t bool16;
const bool16 kTrue = 1;
const bool16 kFalse = 0;

// A host result: 0 is success, anything else a failure.
typedef int32_t ErrCode;
const ErrCode kSuccess = 0;
const ErrCode kFailure = 1;

typedef uint32_t PMIID;             // interface id
typedef uint32_t ClassID;           // class (boss) id
typedef uint32_t ActionID;          // action id
typedef uint32_t ImplementationID;  // implementation id
typedef uint32_t PluginID;          // a plug-in's id prefix

// A position on the screen, as the host's perform and update calls pass it.
struct SysPoint {
    int32_t x = 0;
    int32_t y = 0;
};
