/*
 * Probes the heap by taking a block and returning it at once, so success reserves nothing for
 * later.
 */
#include "ui/GQUIRoom.h"

#include <new>

#include "core/GException.h"

void GQUIRoom::Ensure(uint32_t inBytes)
{
    try {
        // Through a volatile pointer, so that the block is really taken.
        void* volatile block = ::operator new[](inBytes);
        ::operator delete[](block);
    } catch (const GMemoryException&) {
        // Caught first, so the framework's own exception passes on unchanged rather than being
        // replaced below.
        throw;
    } catch (const std::bad_alloc&) {
        throw GMemoryException();
    }
}

bool GQUIRoom::Has(uint32_t inBytes) noexcept
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Ensure(inBytes);
            return true;
        } catch (...) {
        }
    }
    return false;
}
