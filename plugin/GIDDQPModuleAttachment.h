// The plug-in's attachment to the process: it asks for its own module, which
// finishes the initialisation of its library, records its own file for the
// SDK's resource access and hands its module to the framework, so the
// plug-in's folders are found below its library's own folder
// (GFileSystem::GetDllPath). The library attaches as it loads
// (DravikPluginModule.cpp) and again at the host's first call (GetPlugIn),
// where what could not be done at the load (no memory) is done; a plug-in
// that still cannot attach is not handed out: the host reports a failed
// load, and its next load tries again. Nothing leaves the attachment as an
// exception: the loader could not unwind it, nor the host.
#pragma once

namespace GIDDQPModuleAttachment {

// Attaches the module that holds this code; its file is recorded once.
// False when memory ran out for it or the module's initialisation could not
// be finished (to be tried again); a module whose file cannot be had for
// another reason stays without a recorded file, as it did before. Never
// throws.
bool Attach() noexcept;

}  // namespace GIDDQPModuleAttachment
