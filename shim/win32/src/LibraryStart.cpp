// The unfinished steps of the libraries' starts (shim/Win32ShimStart.h), in a
// list of a fixed size that is constant-initialised: noting a step takes no
// memory and needs no order among the libraries' static objects.
#include "shim/Win32ShimStart.h"

#include <atomic>
#include <mutex>

namespace Win32Shim {

namespace {

const int cPlaces = 8;

std::atomic<StartStep> sUnfinished[cPlaces] = {};
std::mutex sFinishing;  // one finish at a time, so a step never runs twice at once

}  // namespace

bool NoteUnfinishedStart(StartStep inStep) noexcept
{
    for (std::atomic<StartStep>& place : sUnfinished) {
        StartStep empty = nullptr;
        if (place.load() == inStep || place.compare_exchange_strong(empty, inStep))
            return true;
    }
    return false;
}

bool FinishStart() noexcept
{
    try {
        std::lock_guard<std::mutex> finishing(sFinishing);
        bool finished = true;
        for (std::atomic<StartStep>& place : sUnfinished) {
            const StartStep step = place.load();
            if (step == nullptr)
                continue;
            if (step())
                place.store(nullptr);
            else
                finished = false;
        }
        return finished;
    } catch (...) {
        return false;  // the lock could not be taken
    }
}

}  // namespace Win32Shim
