#include "platform/win32/PWin32SharedMemory.h"

#include <climits>
#include <cstring>

#include <windows.h>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/win32/PWin32KernelObjectException.h"
#include "platform/win32/PWin32KernelObjectSecurity.h"
#include "platform/win32/PWin32KernelObjectSupport.h"
#include "platform/win32/PWin32SystemException.h"

namespace PWin32SharedMemoryLocal {

// The header is a signed 32-bit little-endian integer, whatever the machine.
int32_t ReadHeader(const unsigned char* inView)
{
    const uint32_t value = static_cast<uint32_t>(inView[0]) | (static_cast<uint32_t>(inView[1]) << 8) |
        (static_cast<uint32_t>(inView[2]) << 16) | (static_cast<uint32_t>(inView[3]) << 24);
    return static_cast<int32_t>(value);
}

void WriteHeader(unsigned char* outView, int32_t inValue)
{
    const uint32_t value = static_cast<uint32_t>(inValue);
    outView[0] = static_cast<unsigned char>(value);
    outView[1] = static_cast<unsigned char>(value >> 8);
    outView[2] = static_cast<unsigned char>(value >> 16);
    outView[3] = static_cast<unsigned char>(value >> 24);
}

GBuffer FullName(const GBuffer& inPath, const GBuffer& inName)
{
    GBuffer name(inPath);
    name += inName;
    return name;
}

}  // namespace PWin32SharedMemoryLocal

bool PWin32SharedMemory::Exists(const GBuffer& inPath, const GBuffer& inName)
{
    const PWinHandle mapping(
        OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, PWin32SharedMemoryLocal::FullName(inPath, inName)));
    if (mapping.Get())
        return true;
    const DWORD error = GetLastError();
    if (PWin32SystemException::IsOutOfMemoryCode(error) || error == ERROR_EXCL_SEM_ALREADY_OWNED)
        throw PWin32KernelObjectException(error);
    return false;
}

PWin32SharedMemory::PWin32SharedMemory(const GBuffer& inPath, const GBuffer& inName, bool inCurrentUserOnly)
    : fView(nullptr), fViewSize(0)
{
    fMapping.Reset(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, PWin32SharedMemoryLocal::FullName(inPath, inName)));
    if (!fMapping.Get())
        ThrowSystemFailure();
    CheckOwnMapping(inCurrentUserOnly);
    MapView();
}

PWin32SharedMemory::PWin32SharedMemory(const GBuffer& inPath, const GBuffer& inName, int32_t inSize,
                                       bool& outCreated, bool inCurrentUserOnly)
    : fView(nullptr), fViewSize(0)
{
    if (inSize < 0 || inSize > INT32_MAX - cOverhead) {
        SetLastError(ERROR_INVALID_PARAMETER);
        ThrowSystemFailure();
    }
    const int32_t total = inSize + cOverhead;
    const GBuffer name = PWin32SharedMemoryLocal::FullName(inPath, inName);
    bool created = false;
    fMapping.Reset(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name));
    if (!fMapping.Get()) {
        PWin32KernelObjectSecurity security(inCurrentUserOnly);
        fMapping.Reset(CreateFileMappingA(INVALID_HANDLE_VALUE, security.Get(), PAGE_READWRITE, 0,
                                          static_cast<DWORD>(total), name));
        if (!fMapping.Get())
            ThrowSystemFailure();
        // Another process may have made it in the meantime.
        created = GetLastError() != ERROR_ALREADY_EXISTS;
    }
    CheckOwnMapping(inCurrentUserOnly);
    MapView();
    if (created) {
        PWin32SharedMemoryLocal::WriteHeader(fView, total);
    } else if (PWin32SharedMemoryLocal::ReadHeader(fView) != total || fViewSize < total) {
        // A header that matches a view too small for it is a false header:
        // the mapping has another size all the same.
        UnmapViewOfFile(fView);
        fMapping.Close();
        throw GSimpleException(GMessageIDs::cSharedMemoryOtherSize);
    }
    // The size made or verified; the view itself may reach to the end of
    // its last page.
    fViewSize = total;
    outCreated = created;
}

PWin32SharedMemory::~PWin32SharedMemory()
{
    if (fView && !UnmapViewOfFile(fView))
        PWin32KernelObjectSupport::RecordFailure(GetError());
    if (!fMapping.Close())
        PWin32KernelObjectSupport::RecordFailure(GetError());
}

int32_t PWin32SharedMemory::GetLength() const
{
    const int64_t length = static_cast<int64_t>(PWin32SharedMemoryLocal::ReadHeader(fView)) - cOverhead;
    return length < INT32_MIN ? INT32_MIN : static_cast<int32_t>(length);
}

bool PWin32SharedMemory::IsHeaderIntact() const
{
    const int32_t header = PWin32SharedMemoryLocal::ReadHeader(fView);
    return header >= cOverhead && header <= fViewSize;
}

void PWin32SharedMemory::Read(int32_t inOffset, unsigned char* outDestination, int32_t inCount) const
{
    if (!IsInView(inOffset, inCount))
        throw GSimpleException(GMessageIDs::cSharedMemoryReadError);
    if (inCount > 0)
        std::memcpy(outDestination, fView + cOverhead + inOffset, static_cast<size_t>(inCount));
}

void PWin32SharedMemory::Write(int32_t inOffset, const unsigned char* inSource, int32_t inCount)
{
    if (!IsInView(inOffset, inCount))
        throw GSimpleException(GMessageIDs::cSharedMemoryWriteError);
    if (inCount > 0)
        std::memcpy(fView + cOverhead + inOffset, inSource, static_cast<size_t>(inCount));
}

void PWin32SharedMemory::MapView()
{
    fView = static_cast<unsigned char*>(MapViewOfFile(fMapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!fView)
        ThrowSystemFailure();
    // The region runs from the view's start to its end in whole pages: all
    // of it can be reached.
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(fView, &region, sizeof region) == 0)
        ThrowSystemFailure();
    fViewSize = region.RegionSize > static_cast<SIZE_T>(INT32_MAX) ? INT32_MAX
                                                                  : static_cast<int32_t>(region.RegionSize);
    if (fViewSize < cOverhead) {
        SetLastError(ERROR_INVALID_DATA);
        ThrowSystemFailure();
    }
}

void PWin32SharedMemory::CheckOwnMapping(bool inCurrentUserOnly)
{
    // The name of a user's own mapping is open to whoever comes first: one
    // that another user made is no place for this user's data, nor a source
    // of it.
    if (!inCurrentUserOnly || PWin32KernelObjectSecurity::IsOwnedByCaller(fMapping.Get()))
        return;
    SetLastError(ERROR_ACCESS_DENIED);
    ThrowSystemFailure();
}

bool PWin32SharedMemory::IsInView(int32_t inOffset, int32_t inCount) const
{
    return inOffset >= 0 && inCount >= 0 && static_cast<int64_t>(inOffset) + inCount <= GetMappedLength();
}

GString PWin32SharedMemory::GetError()
{
    return PWin32KernelObjectSupport::GetLastErrorText();
}

void PWin32SharedMemory::ThrowSystemFailure()
{
    const PWin32KernelObjectException failure = PWin32KernelObjectException::FromLastError();
    if (fView)
        UnmapViewOfFile(fView);
    fMapping.Close();
    fView = nullptr;
    throw failure;
}
