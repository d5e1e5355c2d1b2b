#include "platform/win32/PWinForkOutStream.h"

#include "core/GBuffer.h"
#include "platform/win32/PWinForkImp.h"

PWinForkOutStream::PWinForkOutStream(const GPathName& inFile, const GString& inForkName)
    : fPath(inFile), fForkName(inForkName), fWritten(0), fHandle(nullptr)
{
}

PWinForkOutStream::~PWinForkOutStream()
{
    if (fHandle != nullptr && fHandle != INVALID_HANDLE_VALUE)
        CloseHandle(fHandle);
}

int32_t PWinForkOutStream::Write(const GBuffer& inData)
{
    if (fHandle == nullptr) {
        const std::u16string name = PWinForkImp::GetSystemName(fPath, fForkName);
        fHandle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
        if (fHandle == nullptr)  // never a handle value, but keep "tried" apart from "not yet"
            fHandle = INVALID_HANDLE_VALUE;
    }
    if (fHandle == INVALID_HANDLE_VALUE)
        return -1;
    DWORD written = 0;
    if (!WriteFile(fHandle, inData.GetPtr(), static_cast<DWORD>(inData.GetLength()), &written, nullptr))
        return -1;
    if (written == 0)
        return -1;
    fWritten += static_cast<int32_t>(written);
    return static_cast<int32_t>(written);
}
