// Takes the system's pauses over while it lives (GPause): each pause is
// recorded with its length and lets no time pass, so a test asserts "twenty
// pauses of 1,000 ms" in no time. onPause runs at each pause on the pausing
// thread (a test lets go of a file there).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/GPause.h"

namespace GTestSupport {

class PauseRecorder {
public:
    PauseRecorder() : fPrevious(GPause::SetHandler(&PauseRecorder::Take)), fOuter(sCurrent) { sCurrent = this; }
    ~PauseRecorder()
    {
        GPause::SetHandler(fPrevious);
        sCurrent = fOuter;
    }
    PauseRecorder(const PauseRecorder&) = delete;
    PauseRecorder& operator=(const PauseRecorder&) = delete;

    // The pauses so far, in milliseconds, in the order they were asked for.
    std::vector<int32_t> Pauses() const
    {
        std::lock_guard<std::mutex> lock(fLock);
        return fPauses;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(fLock);
        fPauses.clear();
    }

    std::function<void(int32_t)> onPause;

private:
    static void Take(int32_t inMilliseconds)
    {
        PauseRecorder* recorder = sCurrent;
        {
            std::lock_guard<std::mutex> lock(recorder->fLock);
            recorder->fPauses.push_back(inMilliseconds);
        }
        if (recorder->onPause)
            recorder->onPause(inMilliseconds);
        // A poll that waits for another thread still lets it run.
        std::this_thread::yield();
    }

    static inline PauseRecorder* sCurrent = nullptr;
    GPause::Handler fPrevious;
    PauseRecorder* fOuter;
    mutable std::mutex fLock;
    std::vector<int32_t> fPauses;
};

}  // namespace GTestSupport
