// GFileSupportBase<Imp>: file support functions over the platform's half Imp
// (GFileSupportBase<PWinFileSupportImp>, also called GFileSupport): the
// comparison of two files byte by byte and the kind of content a file holds.
// Imp's own members (the forks of a file) are reached through this class as
// well. Static members only; nothing is kept between calls.
#pragma once

#include "io/GTypeEnums.h"
#include "platform/win32/PWinFileSupportImp.h"

class GPathName;

template <class Imp>
class GFileSupportBase : public Imp {
public:
    GFileSupportBase() = delete;

    // Whether both files have the same length and the same bytes. A missing
    // file is equal to nothing, and any GSimpleException on the way (a file
    // that cannot be read) gives false; other exceptions pass through. Reads
    // at most 4,096 bytes at a time from each file; both files are closed on
    // every way out.
    static bool AreEqual(const GPathName& inFirst, const GPathName& inSecond);
    // Whether the content of the existing file is of the kind; false when
    // the path is not an existing file (a relative path raises 40068).
    static bool FileIsOfType(const GPathName& inPath, GTypeEnums::Types inType);
    // The kind of the existing file's content; 0 when the path is not an
    // existing file (a relative path raises 40068).
    static GTypeEnums::Types GetFileType(const GPathName& inPath);
};

// The file support of this platform.
typedef GFileSupportBase<PWinFileSupportImp> GFileSupport;
