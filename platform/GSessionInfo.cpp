#include "platform/GSessionInfo.h"

#include <memory>

#include "platform/win32/PWinSessionInfo.h"

GSessionInfo::~GSessionInfo() = default;

GSessionInfo* GSessionInfo::GetInstance()
{
    // Owned until the library's static destruction.
    static const std::unique_ptr<GSessionInfo> sInstance(new PWinSessionInfo);
    return sInstance.get();
}
