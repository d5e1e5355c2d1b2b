// The protected steps of ZipHelper, opened for tests.
#pragma once

#include "qtbridge/zip/ZipHelper.h"

// Re-exports protected members of ZipHelper through using-declarations, which are public here
// because a struct's members are by default, so a test can call ZipHelperAccess::getDirSize(path)
// directly.
struct ZipHelperAccess : ZipHelper {
    using ZipHelper::createExtraField;
    using ZipHelper::decodeEntryName;
    using ZipHelper::decodeZipName;
    using ZipHelper::encodeZipName;
    using ZipHelper::getDirSize;
    using ZipHelper::externalAttributesFromPermissions;
    using ZipHelper::getExternalFileAttributes;
    using ZipHelper::isEntryPathSafe;
    using ZipHelper::parseExtraField;
    using ZipHelper::permissionsFromExternalAttributes;
    using ZipHelper::toChar;
};
