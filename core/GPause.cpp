#include "core/GPause.h"

#include <atomic>

namespace {

std::atomic<GPause::Handler> sHandler(nullptr);

}  // namespace

bool GPause::TakenOver(int32_t inMilliseconds)
{
    const Handler handler = sHandler.load();
    if (!handler)
        return false;
    handler(inMilliseconds);
    return true;
}

GPause::Handler GPause::SetHandler(Handler inHandler)
{
    return sHandler.exchange(inHandler);
}
