// The plug-in library's attachment to the process as it loads
// (GIDDQPModuleAttachment.h). A failure there is not thrown through the
// loader: the host's first call tries again.
#include "plugin/GIDDQPModuleAttachment.h"

namespace {

struct ModuleAttachment {
    ModuleAttachment() noexcept { GIDDQPModuleAttachment::Attach(); }
};

const ModuleAttachment sAttachment;

}  // namespace
