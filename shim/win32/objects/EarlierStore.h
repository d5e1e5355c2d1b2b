// The object store of earlier versions of the layer ("kernel/objects"),
// where each named object was a file and each holder a lock on it. A root
// whose programs now use the object service must not meet a program of such
// a version that still holds objects there: the two would keep one name as
// two objects. So the service does not start while any file of that store
// is held, and the store goes once nobody holds it; the service's own lock
// ("kernel/objects.lock", which such a program takes for every named
// object) then keeps those programs from making objects beside the
// service's, and they are told.
#pragma once

#include <string>

namespace Win32Shim {
namespace ObjectService {

enum class EarlierStore {
    None,      // no such store
    Free,      // a store that no process holds
    Held,      // a process holds a file of it
    Unlooked   // a folder or file of it that the caller may not look into
};

// Looks at the store in the kernel folder open as inKernel, every entry
// opened without following a link; outWhat names the file or folder met
// where it is Held or Unlooked (a path below the kernel folder).
EarlierStore LookAtEarlierStore(int inKernel, std::string& outWhat);

// Removes the store, as far as the caller may, without following a link.
void RemoveEarlierStore(int inKernel);

}  // namespace ObjectService
}  // namespace Win32Shim
