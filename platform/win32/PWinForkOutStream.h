// PWinForkOutStream: writes one fork (data stream) of a file.
//
// The first write creates the fork (the file's API path followed by the fork
// name) or replaces its content, and keeps it open without sharing until the
// stream goes; writing a named fork creates it beside the file's main data
// and leaves that data alone. The stream never raises an exception: a write
// that fails, or finds the fork impossible to create, gives -1. A fork that
// could not be created is not tried again.
//
// Skip, Reset and Flush are the base class's: nothing moves, nothing is
// held back.
#pragma once

#include <cstdint>

#include <windows.h>

#include "core/GString.h"
#include "io/GOutStream.h"
#include "platform/GPathName.h"
#include "platform/win32/PWinHandle.h"

class PWinForkOutStream : public GOutStream {
public:
    // Nothing is created before the first write.
    PWinForkOutStream(const GPathName& inFile, const GString& inForkName);
    // Closes the fork when it was created.
    ~PWinForkOutStream() override;

    // Writes the whole buffer at the end of what this stream wrote and
    // returns the count written; -1 when nothing could be written (an empty
    // buffer included).
    int32_t Write(const GBuffer& inData) override;

    // The bytes written so far.
    int32_t GetWrittenCount() const { return fWritten; }

private:
    GPathName fPath;
    GString fForkName;
    int32_t fWritten;
    PWinHandle fHandle;  // null until the first write; INVALID_HANDLE_VALUE when the creation failed
};
