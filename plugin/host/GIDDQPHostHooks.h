// The host hooks the plug-in gives the user-interface library: every modal
// window of the library runs between a modal-opened and a modal-closed
// notification to the host, and its default parent is the host's main window.
//
// Each opened notification gives a token that the matching close hands back.
// Modal windows nest, so the tokens are kept on a stack: a close hands back
// the most recent token, and a second window opened before the first closed
// cannot lose the first one's token (which would leave the host modal).
//
// The window is an untyped handle (an HWND is a pointer) so that includers
// need no Windows header.
#pragma once

#include <cstdint>

class GIDDQPHostHooks {
public:
    // Asks the host for a token (modal-dialog utility, operation 6) and keeps it.
    static void ModalOpened(uintptr_t inWindow);
    // Hands the most recent token back (operation 7); a token of 0 (the host
    // gave none) is not handed back.
    static void ModalClosed(uintptr_t inWindow);
    // The host's main window: the first top-level window of this process
    // (EnumWindows), or null when there is none; the framework's
    // out-of-memory failure when the windows cannot be listed for want of
    // memory.
    static void* GetHostWindow();

    // Tokens handed out and not handed back yet.
    static int32_t GetOpenCount();
};
