#include "platform/GIPCBlockVersion.h"

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/win32/PSystem.h"

namespace GIPCBlockVersionLocal {

int32_t ReadVersion(GSharedMemory& ioBlock)
{
    GSharedMemoryLocker lock(ioBlock);
    int32_t version = 0;
    ioBlock.SetCursor(0);
    ioBlock.ReadLong(version);
    return version;
}

}  // namespace GIPCBlockVersionLocal

void GIPCBlockVersion::AwaitMaker(GSharedMemory& ioBlock, int32_t inVersion)
{
    int32_t version = GIPCBlockVersionLocal::ReadVersion(ioBlock);
    for (int32_t waited = 0; version == 0 && waited < cMakerWait; waited += cMakerPoll) {
        PSystem::MilliSleep(cMakerPoll);
        version = GIPCBlockVersionLocal::ReadVersion(ioBlock);
    }
    if (version != inVersion)
        throw GSimpleException(GMessageIDs::cUnknownIPCVersion);
}

void GIPCBlockVersion::Check(GSharedMemory& ioBlock, int32_t inVersion)
{
    if (GIPCBlockVersionLocal::ReadVersion(ioBlock) != inVersion)
        throw GSimpleException(GMessageIDs::cUnknownIPCVersion);
}
