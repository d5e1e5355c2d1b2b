// The process-wide counter of unique numbers.
#include "core/GUniqueNumber.h"

uint32_t GUniqueNumber::sInstanceCount = 0;
