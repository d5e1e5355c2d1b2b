#include "platform/win32/PWinForkOutStream.h"

#include "core/GBuffer.h"
#include "platform/win32/PWinForkImp.h"

PWinForkOutStream::PWinForkOutStream(const GPathName& inFile, const GString& inForkName)
    : fPath(inFile), fForkName(inForkName), fWritten(0), fHandle(nullptr)
{
}

PWinForkOutStream::~PWinForkOutStream() = default;

int32_t PWinForkOutStream::Write(const GBuffer& inData)
{
    if (fHandle.Get() == nullptr) {
        const std::u16string name = PWinForkImp::GetSystemName(fPath, fForkName);
        fHandle.Reset(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
        if (fHandle.Get() == nullptr)  // never a handle value, but keep "tried" apart from "not yet"
            fHandle.Reset(INVALID_HANDLE_VALUE);
    }
    if (fHandle.Get() == INVALID_HANDLE_VALUE)
        return -1;
    DWORD written = 0;
    if (!WriteFile(fHandle.Get(), inData.GetPtr(), static_cast<DWORD>(inData.GetLength()), &written, nullptr))
        return -1;
    if (written == 0)
        return -1;
    fWritten += static_cast<int32_t>(written);
    return static_cast<int32_t>(written);
}
