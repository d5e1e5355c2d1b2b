// The plug-in's user-interface module. GDQPULayer starts the user-interface
// library, the inner layer and the plug-in's own message boxes;
// GDQPLayer (the inner layer) starts the framework core, the printer-
// processor link, the export-action module, the translations and the
// plug-in's English message texts (30060000-30060024). Both are counted:
// only the first Initialize starts and the matching last Finalize stops,
// in reverse order.
#pragma once

#include <cstdint>

#include "core/GUserMessage.h"

namespace GDQPULayer {
void Initialize();
void Finalize();
int32_t GetStartCount();
}  // namespace GDQPULayer

namespace GDQPLayer {
void Initialize();
void Finalize();
int32_t GetStartCount();
}  // namespace GDQPLayer

// The plug-in's message service: plain Qt message boxes over the host's
// window (the library's default parent). A warning gives 0 for OK and 1
// for Cancel or a closed box; the other operations are the framework's.
class GDQPUUserMessage : public GUserMessage {
public:
    void ShowInfoMessage(const GString& inTitle, const GString& inMessage) const override;
    void ShowErrorMessage(const GString& inTitle, const GString& inMessage) const override;
    Result ShowWarningMessage(const GString& inTitle, const GString& inMessage) const override;
};
