// GQUIRoom: room in the address space for the Qt work of a window.
//
// Qt's widgets do not survive an allocation that fails inside them: what
// they could not make (a label's text document, a style's data, a window's
// backing store) they use all the same, and the process ends in a crash
// instead of an exception its caller could tell. So the library builds and
// runs a window, and shows a message box, only where the process can take
// that much more memory: a block of that size is taken from the heap and
// given back at once. When it cannot be had, the heap's new-handler runs as
// for any failed allocation (the framework's gives its reserve back, which
// then serves the box that tells the failure), and the failure is the
// framework's out-of-memory exception (2451), thrown before Qt is asked
// for anything.
#pragma once

#include <cstdint>

class GQUIRoom {
public:
    enum : uint32_t {
        // A dialog built, laid out and shown (its backing store at up to
        // twice the scale): the export dialog takes about 4 MiB at 96 dpi.
        cWindow = 8u << 20,
        // A message box.
        cMessageBox = 2u << 20,
    };

    // Throws GMemoryException when the process cannot take inBytes more.
    static void Ensure(uint32_t inBytes);
    // Whether it can; a first try that finds no room is made once more,
    // since the new-handler has given back what it could by then (the
    // framework's reserve). Never throws.
    static bool Has(uint32_t inBytes) noexcept;
};
