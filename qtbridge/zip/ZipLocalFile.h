// A local file that the zip layer reads or writes beside the zip library: an
// entry's source, an extracted file. Opened through the Windows file API
// with the wide-character path (a long-path prefix "\\?\" is taken off, as
// for the archive itself); closed by the destructor.
#pragma once

#include <QString>

#include <cstdint>

#include "platform/win32/PWinHandle.h"

namespace Orlavex {

// The path without a long-path prefix: "\\?\C:\a" gives "C:\a" and
// "\\?\UNC\server\share" gives "\\server\share".
QString ZipPathWithoutLongPrefix(const QString& inPath);

class ZipLocalFile {
public:
    // cRead: an existing file, others may read it too ("rb"); cWrite: created
    // or emptied ("wb"); cUpdate: an existing file, read and written alone.
    enum Mode { cRead, cWrite, cUpdate };

    ZipLocalFile(const QString& inPath, Mode inMode);
    ~ZipLocalFile();
    ZipLocalFile(const ZipLocalFile&) = delete;
    ZipLocalFile& operator=(const ZipLocalFile&) = delete;

    bool IsOpen() const { return fFile.IsValid(); }
    // Bytes read (0 at the end), or -1 on an error.
    int Read(char* outBuffer, unsigned inSize);
    // True when every byte was written.
    bool Write(const char* inData, unsigned inSize);
    // Sets the creation and last-write times to a DOS date and time (date in
    // the high 16 bits) taken as local time; the last-access time stays.
    bool SetDosDate(uint32_t inDosDate);
    void Close();

private:
    PWinHandle fFile;
};

}  // namespace Orlavex
