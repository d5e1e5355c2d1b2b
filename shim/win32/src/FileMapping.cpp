// Paging-file memory mappings, named or not, shared between processes: the
// memory of the object (KernelObjects.h), which never changes its size. A
// view is an mmap of part of that memory; it holds the object, so a mapping
// lives on while a view of it exists, as on Windows.
#include <errno.h>
#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "CallBoundary.h"
#include "CallFaults.h"
#include "HandleTable.h"
#include "KernelObjects.h"
#include "ObjectProtocol.h"
#include "shim/winerror.h"
#include "shim/winipc.h"

namespace Win32Shim {

// File-local: the layer's sources are compiled together.
namespace FileMappingLocal {

const uint64_t cViewAlignment = 65536;  // Windows' allocation granularity

// One handle to a mapping: the shared object, plus the rights this handle was given. Several
// handles may name the same object with different rights, so the rights live here and not in the
// object, and MapView checks those of the handle it was passed.
class MappingHandle : public KernelObject {
public:
    MappingHandle(std::shared_ptr<KernelObjects::SharedObject> inObject, DWORD inAccess)
        : fObject(std::move(inObject)), fAccess(inAccess)
    {
    }

    const std::shared_ptr<KernelObjects::SharedObject>& Object() const { return fObject; }
    DWORD Access() const { return fAccess; }

    // Hands out the object and this handle's rights together, so that code holding only a
    // KernelObject can reach both without knowing this class.
    std::shared_ptr<KernelObjects::SharedObject> GetSharedObject(DWORD& outAccess) const override
    {
        outAccess = fAccess;
        return fObject;
    }

private:
    std::shared_ptr<KernelObjects::SharedObject> fObject;
    const DWORD fAccess;
};

// What is remembered of one mapped view. Object is a counted reference that keeps the memory alive
// after the last handle is closed. Length is the very value given to mmap, and munmap must get it
// again. Protection is a Windows PAGE_ value, not a PROT_ mask.
struct View {
    std::shared_ptr<KernelObjects::SharedObject> Object;
    size_t Length;
    DWORD Protection;
};

// The views of this process, keyed by base address. The map has to be an ordered one, as FindView
// looks for the nearest base below an address. Lock guards every access to ByBase.
struct Views {
    std::mutex Lock;
    std::map<uintptr_t, View> ByBase;
};

Views& TheViews()
{
    static Views* views = new Views;  // never destroyed: views may be unmapped during exit
    return *views;
}

// The PAGE_ values are alternatives and not bits to combine, hence the comparisons for equality.
bool IsExecutableProtection(DWORD inProtection)
{
    return inProtection == PAGE_EXECUTE_READ || inProtection == PAGE_EXECUTE_READWRITE ||
           inProtection == PAGE_EXECUTE_WRITECOPY;
}

// Splits the protection argument into its page protection (low byte) and its SEC_ attributes (the
// rest). PAGE_READWRITE | SEC_RESERVE, 0x04000004, gives page 0x04 and outCommit false. The two
// results are written only on success.
DWORD CheckProtection(DWORD inProtection, DWORD& outPageProtection, bool& outCommit)
{
    const DWORD page = inProtection & 0xFF;
    const DWORD attributes = inProtection & ~0xFFu;
    switch (page) {
    case PAGE_READONLY:
    case PAGE_READWRITE:
    case PAGE_WRITECOPY:
    case PAGE_EXECUTE_READ:
    case PAGE_EXECUTE_READWRITE:
    case PAGE_EXECUTE_WRITECOPY:
        break;
    default:
        return ERROR_INVALID_PARAMETER;
    }
    // The caching and large-page attributes are accepted but change nothing in the results. An
    // attribute outside this list, such as SEC_IMAGE, is refused, and so are commit and reserve
    // together.
    const DWORD known = SEC_COMMIT | SEC_RESERVE | SEC_NOCACHE | SEC_WRITECOMBINE | SEC_LARGE_PAGES;
    if ((attributes & ~known) != 0 || ((attributes & SEC_COMMIT) && (attributes & SEC_RESERVE)))
        return ERROR_INVALID_PARAMETER;
    outPageProtection = page;
    // Commit is the default: a caller who names neither SEC_COMMIT nor SEC_RESERVE gets committed
    // memory.
    outCommit = (attributes & SEC_RESERVE) == 0;
    return ERROR_SUCCESS;
}

HANDLE CreateMapping(HANDLE inFile, LPSECURITY_ATTRIBUTES inAttributes, DWORD inProtection, DWORD inSizeHigh,
                     DWORD inSizeLow, const std::u16string& inName)
{
    using namespace KernelObjects;
    if (inFile != INVALID_HANDLE_VALUE) {
        // Mappings of files are not part of this layer.
        SetLastError(FindHandle(inFile) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    CreateRequest request;
    request.ObjectKind = Kind::Mapping;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 0 make 4294967296 bytes.
    request.DataSize = (static_cast<uint64_t>(inSizeHigh) << 32) | inSizeLow;
    // Each later check runs only while error is still ERROR_SUCCESS, so the caller is told of the
    // first thing that was wrong.
    DWORD error = CheckProtection(inProtection, request.Protection, request.Commit);
    if (error == ERROR_SUCCESS && request.DataSize == 0)
        error = ERROR_INVALID_PARAMETER;  // a paging-file mapping needs a size
    if (error == ERROR_SUCCESS)
        error = ForEveryUserFromSecurity(inAttributes, Kind::Mapping, request.ForEveryUser);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return nullptr;
    }
    // The creator's handle carries all rights, even for a PAGE_READONLY mapping. What keeps such a
    // mapping from being written is the test of the page protection in MapView, not the handle.
    return CreateHandle(inName, request, [](std::shared_ptr<SharedObject> inObject) {
        return std::make_shared<MappingHandle>(std::move(inObject), SECTION_ALL_ACCESS);
    });
}

HANDLE OpenMapping(DWORD inAccess, const std::u16string& inName)
{
    using namespace KernelObjects;
    // Tells OpenHandle whether the object is wanted for writing. The handle itself keeps inAccess
    // just as the caller gave it.
    const bool write = (inAccess & (SECTION_MAP_WRITE | GENERIC_WRITE | GENERIC_ALL)) != 0;
    return OpenHandle(inName, Kind::Mapping, write, [inAccess](std::shared_ptr<SharedObject> inObject) {
        return std::make_shared<MappingHandle>(std::move(inObject), inAccess);
    });
}

LPVOID MapView(HANDLE inMapping, DWORD inAccess, uint64_t inOffset, SIZE_T inLength)
{
    Views& views = TheViews();  // made at the first view, before anything is mapped
    auto mapping = FindHandleOf<MappingHandle>(inMapping);
    if (!mapping) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Compared as a whole and not tested as a bit: FILE_MAP_COPY is 0x1, a bit that
    // FILE_MAP_ALL_ACCESS (0xF001F) also holds, so a bit test would turn full access into a
    // private copy. FILE_MAP_EXECUTE (0x20) is masked out first, so 0x21 is an executable copy
    // view.
    const bool copy = inAccess == FILE_MAP_COPY || (inAccess & ~FILE_MAP_EXECUTE) == FILE_MAP_COPY;
    const bool write = !copy && (inAccess & SECTION_MAP_WRITE) != 0;
    // Writing and copying both imply reading. Asking for execution alone leaves this false and
    // ends in ERROR_INVALID_PARAMETER.
    const bool read = copy || write || (inAccess & SECTION_MAP_READ) != 0;
    // Only FILE_MAP_EXECUTE asks for an executable view: the SECTION_MAP_EXECUTE
    // right that FILE_MAP_ALL_ACCESS holds does not (such a view of a
    // PAGE_READWRITE mapping is read/write on Windows), so a view is never
    // refused by a disk mounted noexec unless execution was asked for.
    const bool execute = (inAccess & FILE_MAP_EXECUTE) != 0;
    if (!read) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The handle must carry the rights, and the mapping's pages must allow
    // writing, or running code, as the view asks.
    const DWORD rights = mapping->Access();
    const DWORD protection = mapping->Object()->GetProtection();
    // A shared writable view needs three consents: the handle's right, the page protection and a
    // writable object. A copy view needs only a handle that may read or write, since its changes
    // stay private, so it also works on a PAGE_READONLY mapping.
    if ((write && !(rights & SECTION_MAP_WRITE)) || !(rights & (SECTION_MAP_READ | SECTION_MAP_WRITE)) ||
        (write && (!ObjectService::IsWritableProtection(protection) || !mapping->Object()->IsWritable())) ||
        (execute && (!(rights & SECTION_MAP_EXECUTE) || !IsExecutableProtection(protection)))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Stricter than mmap, which asks only for a multiple of the page size: with 4096-byte pages,
    // offset 4096 would suit Linux but is refused here, as on Windows.
    if (inOffset % cViewAlignment != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    const uint64_t size = mapping->Object()->GetDataSize();
    // The offset is tested first so that size - inOffset cannot wrap, and the length is compared
    // with what is left because inOffset + inLength could overflow. With size 100000 and offset
    // 65536, a length of 34464 passes and 34465 is refused.
    if (inOffset >= size || (inLength != 0 && inLength > size - inOffset)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Length 0 asks for everything from the offset to the end, 34464 bytes in the same example.
    const size_t length = inLength != 0 ? inLength : static_cast<size_t>(size - inOffset);
    // A copy view is writable too, but MAP_PRIVATE below gives it its own page at the first write,
    // so the other views never see the change.
    const int pageProtection = PROT_READ | (write || copy ? PROT_WRITE : 0) | (execute ? PROT_EXEC : 0);
    const int descriptor = mapping->Object()->GetFileDescriptor();
    const uint64_t fileOffset = inOffset;
    void* base = mmap(nullptr, length, pageProtection, copy ? MAP_PRIVATE : MAP_SHARED, descriptor,
                      static_cast<off_t>(fileOffset));
    if (base == MAP_FAILED) {
        // Told as what refused it: a disk mounted noexec refuses an
        // executable view (EPERM), which is no lack of memory.
        SetLastError(KernelObjects::ErrorFromErrno(errno));
        return nullptr;
    }
    const DWORD viewProtection = copy ? PAGE_WRITECOPY : write ? PAGE_READWRITE : PAGE_READONLY;
    try {
        std::lock_guard<std::mutex> guard(views.Lock);
        // Storing the object here takes the reference that lets the caller close the mapping
        // handle while the view stays usable.
        views.ByBase[reinterpret_cast<uintptr_t>(base)] = View{mapping->Object(), length, viewProtection};
    } catch (...) {
        // No room for the view's entry: the view goes again.
        munmap(base, length);
        throw;
    }
    return base;
}

}  // namespace FileMappingLocal

// Finds the view that contains an address, which need not be its base. The results are untouched
// when it returns false, and they describe the view only for as long as nobody unmaps it.
bool KernelObjects::FindView(const void* inAddress, void*& outBase, size_t& outLength, DWORD& outProtection)
{
    FileMappingLocal::Views& views = FileMappingLocal::TheViews();
    std::lock_guard<std::mutex> guard(views.Lock);
    const uintptr_t address = reinterpret_cast<uintptr_t>(inAddress);
    // upper_bound gives the first view that starts beyond the address, so the one before it is the
    // only candidate. For a view at 0x10000 of length 0x3000, address 0x12000 lies inside and
    // 0x13000 is already past the end.
    auto next = views.ByBase.upper_bound(address);
    if (next == views.ByBase.begin())
        return false;
    auto view = std::prev(next);
    if (address >= view->first + view->second.Length)
        return false;
    outBase = reinterpret_cast<void*>(view->first);
    outLength = view->second.Length;
    outProtection = view->second.Protection;
    return true;
}

}  // namespace Win32Shim

HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                                 DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName)
{
    WIN32SHIM_FAULT_POINT("CreateFileMappingW", nullptr);
    return Win32Shim::WithoutExceptions<HANDLE>(nullptr, [&] {
        return Win32Shim::FileMappingLocal::CreateMapping(hFile, lpFileMappingAttributes, flProtect, dwMaximumSizeHigh,
                                                          dwMaximumSizeLow,
                                                          lpName ? std::u16string(lpName) : std::u16string());
    });
}

// Only the name differs from the wide form: once converted, it takes the same path, so both forms
// reach the same named objects.
HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                                 DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR lpName)
{
    WIN32SHIM_FAULT_POINT("CreateFileMappingA", nullptr);
    return Win32Shim::WithoutExceptions<HANDLE>(nullptr, [&] {
        return Win32Shim::FileMappingLocal::CreateMapping(hFile, lpFileMappingAttributes, flProtect, dwMaximumSizeHigh,
                                                          dwMaximumSizeLow,
                                                          Win32Shim::KernelObjects::WideFromAnsi(lpName));
    });
}

// The unnamed BOOL, Windows' wish for an inheritable handle, is ignored.
HANDLE WINAPI OpenFileMappingW(DWORD dwDesiredAccess, BOOL, LPCWSTR lpName)
{
    WIN32SHIM_FAULT_POINT("OpenFileMappingW", nullptr);
    return Win32Shim::WithoutExceptions<HANDLE>(nullptr, [&] {
        return Win32Shim::FileMappingLocal::OpenMapping(dwDesiredAccess,
                                                        lpName ? std::u16string(lpName) : std::u16string());
    });
}

HANDLE WINAPI OpenFileMappingA(DWORD dwDesiredAccess, BOOL, LPCSTR lpName)
{
    WIN32SHIM_FAULT_POINT("OpenFileMappingA", nullptr);
    return Win32Shim::WithoutExceptions<HANDLE>(nullptr, [&] {
        return Win32Shim::FileMappingLocal::OpenMapping(dwDesiredAccess,
                                                        Win32Shim::KernelObjects::WideFromAnsi(lpName));
    });
}

LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                            DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap)
{
    WIN32SHIM_FAULT_POINT("MapViewOfFile", nullptr);
    return Win32Shim::WithoutExceptions<LPVOID>(nullptr, [&] {
        return Win32Shim::FileMappingLocal::MapView(hFileMappingObject, dwDesiredAccess,
                                                    (static_cast<uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow,
                                                    dwNumberOfBytesToMap);
    });
}

// Takes only the exact base that MapViewOfFile returned. An address inside the view fails with
// ERROR_INVALID_ADDRESS, although FindView would accept it.
BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress)
{
    WIN32SHIM_FAULT_POINT("UnmapViewOfFile", FALSE);
    Win32Shim::FileMappingLocal::Views& views = Win32Shim::FileMappingLocal::TheViews();
    std::shared_ptr<Win32Shim::KernelObjects::SharedObject> object;  // released outside the lock
    {
        std::lock_guard<std::mutex> guard(views.Lock);
        auto view = views.ByBase.find(reinterpret_cast<uintptr_t>(lpBaseAddress));
        if (view == views.ByBase.end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        // Unmapping and erasing happen under one lock. Otherwise another thread's mmap could
        // receive the freed address and record its view under the same key, and the erase would
        // then remove that new entry.
        munmap(const_cast<void*>(lpBaseAddress), view->second.Length);
        object = std::move(view->second.Object);
        views.ByBase.erase(view);
    }
    return TRUE;
}

// Checks only that the address lies in some view, its base or any byte within. The byte count is
// not compared with the view's length.
BOOL WINAPI FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush)
{
    WIN32SHIM_FAULT_POINT("FlushViewOfFile", FALSE);
    void* base = nullptr;
    size_t length = 0;
    DWORD protection = 0;
    if (!Win32Shim::KernelObjects::FindView(lpBaseAddress, base, length, protection)) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    // Paging-file memory has no file to write to: the data is where every
    // view sees it already.
    (void)dwNumberOfBytesToFlush;
    return TRUE;
}
