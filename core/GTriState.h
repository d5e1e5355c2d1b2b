// GTriState: a three-valued answer (no, undecided, yes), as a remembered
// answer to a question that may be asked again: 0 no, 1 ask, 2 yes.
#pragma once

#include <cstdint>

enum GTriState : int32_t {
    cTriStateFalse = 0,
    cTriStateUndefined = 1,
    cTriStateTrue = 2,
};
