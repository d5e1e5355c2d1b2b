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

// The comment of the archive at inWidePath (the path as ZipCloseArchive
// takes it): empty when it has none, or no end record, or cannot be read.
// Read before adding to an archive: the zip library forgets the comment of
// an archive with zip64 end records when it opens it to add to it.
QByteArray ZipArchiveComment(const QByteArray& inWidePath);

// zipClose with inComment (none when empty: the library then writes the
// comment it read itself), then ZipCompleteEndRecords of the same file.
// inWidePath: the path as zipOpen2_64 took it over
// fill_win32_filefunc64W (ZipHelper::toChar), whose close ends the file
// where the records the library wrote end: an append that adds nothing
// writes the same directory with a shorter tail over an archive that had
// zip64 records, and what was left of them past the new end record is cut
// off before the end records are completed. ZIP_OK or the first error.
int ZipCloseArchive(zipFile inArchive, const QByteArray& inWidePath, const QByteArray& inComment);

// When the end record of the archive at inWidePath says 0xFFFF entries and
// its zip64 records do not stand before it (a locator right before it that
// points at a zip64 end record of the same central directory), writes the
// zip64 end record (entries counted in the central directory itself, its
// size and offset) and the locator where the end record was, and the end
// record (comment and all) after them. An archive of fewer entries, or one that has its zip64
// records, stays as it is, and is only read (beside other readers).
// ZIP_OK; ZIP_BADZIPFILE when the end record or the central directory is
// not as the zip library writes them (nothing is changed then); ZIP_ERRNO
// when the file cannot be opened, read or written.
int ZipCompleteEndRecords(const QByteArray& inWidePath);

}  // namespace Orlavex
