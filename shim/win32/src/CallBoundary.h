// The boundary of the layer's C functions: a Windows function returns its
// failure value with the last error set and never throws, so no exception
// of the layer's C++ work passes it. A failed allocation (std::bad_alloc,
// or what a program's new-handler throws in its place, derived from it)
// fails the call with ERROR_NOT_ENOUGH_MEMORY, as Windows fails a call that
// finds no memory; any other exception with ERROR_GEN_FAILURE. The
// work undoes what it made before its exception leaves it (its scope
// objects), so the failed call leaves nothing behind.
#pragma once

#include <new>
#include <utility>

#include "shim/winerror.h"

namespace Win32Shim {

template <class Result, class Work>
Result WithoutExceptions(Result inFailure, Work&& inWork) noexcept
{
    try {
        return std::forward<Work>(inWork)();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } catch (...) {
        SetLastError(ERROR_GEN_FAILURE);
    }
    return inFailure;
}

// The same boundary for a function that returns its Windows error instead
// of setting the last error (the registry's): the error of the exception is
// its result.
template <class Work>
LONG ErrorWithoutExceptions(Work&& inWork) noexcept
{
    try {
        return std::forward<Work>(inWork)();
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return ERROR_GEN_FAILURE;
    }
}

}  // namespace Win32Shim
