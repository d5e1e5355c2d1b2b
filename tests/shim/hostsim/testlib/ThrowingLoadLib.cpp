// A plug-in library whose static initialisation throws, as one does whose
// first allocation fails while it loads: the host is to tell a breach and
// go on without it, never to end inside the loader.
#include <new>

namespace {

struct ThrowsAtLoad {
    ThrowsAtLoad() { throw std::bad_alloc(); }
} sThrowsAtLoad;

}  // namespace
