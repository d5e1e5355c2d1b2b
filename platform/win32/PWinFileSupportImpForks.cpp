// PWinFileSupportImp::CreateForks: the forks of a file are its data streams,
// listed by the native file-information query (FileStreamInformation).
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/GAutoPtr.h"
#include "core/GString.h"
#include "io/GPlatformEncoding.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32PathNameText.h"
#include "platform/win32/PWinFileSupportImp.h"
#include "platform/win32/PWinHandle.h"

namespace {
namespace PWinFileSupportForksLocal {

typedef NTSTATUS(NTAPI* QueryInformationFileProc)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);

const ULONG cFirstBufferSize = 64;
// The buffer doubles while the records do not fit; a listing that does not
// fit this many bytes is given up (no file has that many streams).
const ULONG cLargestBufferSize = 0x4000000;

// The fixed part of a record: next-record offset (4 bytes), name length in
// bytes (4), stream size (8), allocation size (8); the UTF-16 name follows.
const size_t cRecordHeaderSize = 24;

uint32_t ReadUInt32(const unsigned char* inBytes)
{
    uint32_t value;
    std::memcpy(&value, inBytes, sizeof(value));
    return value;
}

void AppendFork(const GPathName& inFile, const GString& inForkName, GTable<GForkBase<PWinForkImp>*>& ioForks)
{
    GAutoPtr<GForkBase<PWinForkImp>> fork(new GForkBase<PWinForkImp>(inFile));
    fork->SetForkName(inForkName);
    ioForks.Append(fork.Get());
    fork.Release();
}

// The name of the unnamed stream, the main data, as the system reports it.
GString MainDataName()
{
    if (GPlatformEncoding* encoding = GPlatformEncoding::GetInstance())
        return GString("::$DATA", encoding);
    return GString("::$DATA");
}

}  // namespace PWinFileSupportForksLocal
}  // namespace

void PWinFileSupportImp::CreateForks(const GPathName& inFile, GTable<GForkBase<PWinForkImp>*>& outForks)
{
    using namespace PWinFileSupportForksLocal;
    AppendFork(inFile, GString(), outForks);

    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (ntdll == nullptr)
        return;
    const QueryInformationFileProc query = reinterpret_cast<QueryInformationFileProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "NtQueryInformationFile")));
    if (query == nullptr)
        return;

    // Backup semantics: folders open too, and may carry streams.
    const std::u16string api = PWin32PathNameText::GetUnits(inFile.GetWin32APIPathString());
    const PWinHandle handle(CreateFileW(api.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.IsValid())
        return;
    const HANDLE file = handle.Get();

    ULONG size = cFirstBufferSize;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]);
    IO_STATUS_BLOCK status{};
    NTSTATUS result = query(file, &status, buffer.get(), size, FileStreamInformation);
    while (result == STATUS_BUFFER_OVERFLOW || result == STATUS_INFO_LENGTH_MISMATCH) {
        if (size >= cLargestBufferSize)
            return;
        buffer.reset();
        size *= 2;
        buffer.reset(new unsigned char[size]);
        status = IO_STATUS_BLOCK{};
        result = query(file, &status, buffer.get(), size, FileStreamInformation);
    }
    if (result != STATUS_SUCCESS || status.Information == 0)
        return;

    // Walk the records; one that does not lie wholly within the bytes
    // returned ends the walk.
    const size_t length = status.Information < size ? status.Information : size;
    const GString mainData = MainDataName();
    size_t offset = 0;
    for (;;) {
        if (offset + cRecordHeaderSize > length)
            break;
        const unsigned char* record = buffer.get() + offset;
        const uint32_t next = ReadUInt32(record);
        const uint32_t nameBytes = ReadUInt32(record + 4);
        if (nameBytes % 2 != 0 || nameBytes > length - offset - cRecordHeaderSize)
            break;
        // The units exactly as listed (not composed), so that the name opens
        // the same stream again.
        const GString name(record + cRecordHeaderSize, static_cast<int32_t>(nameBytes),
                           GUnicodeEncoding::GetInstance(), false);
        if (!(name == mainData))
            AppendFork(inFile, name, outForks);
        if (next == 0)
            break;
        offset += next;
    }
}
