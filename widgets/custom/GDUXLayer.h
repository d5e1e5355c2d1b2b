// GDUXLayer: the custom widget set's reference-counted start-up pair, which
// brings the user-interface layer up with the first Initialize and down with
// the Finalize that brings the count back to 0. Called on the thread that
// owns the Qt application only.
#pragma once

#include <QString>
#include <cstdint>

class GDUXLayer {
public:
    // Always true.
    static bool Initialize();
    // The start count after the call, never negative.
    static int32_t Finalize();
};

namespace GDUXConstants {
// Suppression key of the group list dialog's name-taken message.
extern const QString cNameAlreadyTakenId;
// Line separator of the message box's clipboard text.
extern const QString cLineFeed;
}  // namespace GDUXConstants
