// Closing an archive that the zip library wrote, with the end records every
// reader needs. The end-of-central-directory record counts entries in 16
// bits: from 65,535 entries on it holds 0xFFFF, and only the zip64 end
// record and its locator before it give the true count. The zip library we
// build on writes those two only when the central directory starts 4 GiB or
// more into the file, so an archive of many small entries ends with 0xFFFF
// and nothing else, and readers find 65,535 entries at most. The library
// offers no call that writes them, so after it closed the archive they are
// put in front of its end record here.
#pragma once

#include <QByteArray>

#include <minizip/zip.h>

namespace Orlavex {

// zipClose without a new comment, then ZipCompleteEndRecords of the same
// file. inWidePath: the path as zipOpen2_64 took it over
// fill_win32_filefunc64W (ZipHelper::toChar). ZIP_OK or the first error.
int ZipCloseArchive(zipFile inArchive, const QByteArray& inWidePath);

// When the end record of the archive at inWidePath says 0xFFFF entries and
// no zip64 end record comes before it, writes the zip64 end record (entries
// counted in the central directory itself, its size and offset) and the
// locator where the end record was, and the end record (comment and all)
// after them. An archive of fewer entries, or one that has its zip64
// records, stays as it is, and is only read (beside other readers).
// ZIP_OK; ZIP_BADZIPFILE when the end record or the central directory is
// not as the zip library writes them (nothing is changed then); ZIP_ERRNO
// when the file cannot be opened, read or written.
int ZipCompleteEndRecords(const QByteArray& inWidePath);

}  // namespace Orlavex
