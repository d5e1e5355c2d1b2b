#include "platform/win32/PWinForkInStream.h"

#include <algorithm>

#include "core/GBuffer.h"
#include "platform/win32/PWinFileReadRoom.h"
#include "platform/win32/PWinForkImp.h"

PWinForkInStream::PWinForkInStream(const GPathName& inFile, const GString& inForkName)
    : fPath(inFile), fForkName(inForkName), fPosition(0), fHandle(nullptr)
{
}

PWinForkInStream::~PWinForkInStream() = default;

bool PWinForkInStream::EnsureOpen() const
{
    if (fHandle.Get() == nullptr) {
        const std::u16string name = PWinForkImp::GetSystemName(fPath, fForkName);
        fHandle.Reset(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, nullptr));
        if (fHandle.Get() == nullptr)  // never a handle value, but keep "tried" apart from "not yet"
            fHandle.Reset(INVALID_HANDLE_VALUE);
    }
    return fHandle.Get() != INVALID_HANDLE_VALUE;
}

GInStream* PWinForkInStream::CreateClone() const
{
    PWinForkInStream* clone = new PWinForkInStream(fPath, fForkName);
    if (fPosition > 0)
        clone->Skip(fPosition);
    return clone;
}

int32_t PWinForkInStream::Read(GBuffer& outBuffer, int32_t inMaxCount)
{
    outBuffer.Clear();
    if (!EnsureOpen() || inMaxCount <= 0)
        return -1;
    // Room for what the fork holds from the position, not for the whole
    // count; a fork whose size cannot be read cannot be read either.
    int32_t room = 0;
    if (!PWinFileReadRoom::Get(fHandle.Get(), inMaxCount, room))
        return -1;
    outBuffer.SetLength(room);
    DWORD read = 0;
    if (!ReadFile(fHandle.Get(), outBuffer.GetWritePtr(), static_cast<DWORD>(room), &read, nullptr)) {
        outBuffer.Clear();
        return -1;
    }
    outBuffer.SetLength(static_cast<int32_t>(read));
    if (read == 0)
        return -1;
    fPosition += static_cast<int32_t>(read);
    return static_cast<int32_t>(read);
}

int64_t PWinForkInStream::Skip(int64_t inCount)
{
    if (!EnsureOpen())
        return -1;
    if (inCount <= 0)
        return 0;
    // The pointer moves by 32-bit steps: a count beyond them moves as far as
    // one step can, and never beyond the end of the fork.
    const int64_t left = static_cast<int64_t>(GetLength()) - fPosition;
    const int64_t step = std::max<int64_t>(0, std::min<int64_t>({inCount, left, INT32_MAX}));
    SetLastError(NO_ERROR);
    const DWORD pointer = SetFilePointer(fHandle.Get(), static_cast<LONG>(step), nullptr, FILE_CURRENT);
    if (pointer == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        return -1;
    const int32_t old = fPosition;
    fPosition = static_cast<int32_t>(pointer);
    return static_cast<int64_t>(fPosition) - old;
}

void PWinForkInStream::Reset()
{
    if (!EnsureOpen())
        return;
    SetFilePointer(fHandle.Get(), 0, nullptr, FILE_BEGIN);
    fPosition = 0;
}

int32_t PWinForkInStream::GetLength() const
{
    if (!EnsureOpen())
        return 0;
    return static_cast<int32_t>(GetFileSize(fHandle.Get(), nullptr));
}
