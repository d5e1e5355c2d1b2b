// The trace file: "<module leaf>.tra" in the debug folder, or a numbered
// "<module leaf> (n).tra" beside it.
#include "core/GTrace.h"

#include "core/GException.h"
#include "core/GString.h"
#include "io/GFileOutStream.h"
#include "platform/GFileBase.h"
#include "platform/GPathName.h"
#include "platform/GFileSystemBase.h"
#include "platform/win32/PWin32FileImp.h"

namespace {
namespace GTraceFileLocal {

// Write, create the missing folders and open always, create or empty,
// write-through; others may read the file while the trace writes it.
const int32_t cTraceOpenMode = PWin32FileImp::cOpenWrite | PWin32FileImp::cOpenCreate |
                               PWin32FileImp::cOpenEmpty | PWin32FileImp::cOpenWriteThrough;

// Failed opens are retried under numbered names until the counter passes this.
const int32_t cMaxOpenAttempts = 10;

// A trace file at a path without root (no temporary folder) never exists.
bool Exists(const GPathName& inPath)
{
    return GFileSystem::TryFileExists(inPath);
}

GPathName NumberedPath(const GPathName& inPath, const GString& inLeaf, int32_t inNumber)
{
    GString leaf(inLeaf);
    leaf += GString(" (");
    leaf += GString(inNumber);
    leaf += GString(")");
    GPathName numbered(inPath);
    numbered.ReplaceLeafWithoutExtension(leaf);
    return numbered;
}

}  // namespace GTraceFileLocal
}  // namespace

GOutStream& GTrace::GetStream()
{
    namespace L = GTraceFileLocal;
    if (!fStream.IsNull())
        return *fStream;

    GPathName basePath;
    GetTraceFilePath("tra", basePath);
    const GString leaf = basePath.GetLeafWithoutExtension();
    int32_t number = 0;
    bool failed = false;
    for (;;) {
        GPathName path(basePath);
        if (L::Exists(path) && (fAlwaysUseNewFile || failed || GFileSystem::FileInUse(path))) {
            for (;;) {
                path = L::NumberedPath(basePath, leaf, number);
                if (!(L::Exists(path) && GFileSystem::FileInUse(path)))
                    break;
                ++number;
            }
        }
        try {
            GAutoPtr<GFileBase<PWin32FileImp>, GDeletePtr> file(new GFileBase<PWin32FileImp>(path, false));
            file->Open(L::cTraceOpenMode);
            ++number;
            fStream.Reset(new GFileOutStream(file), true);
            return *fStream;
        } catch (const GException&) {
            if (number > L::cMaxOpenAttempts)
                throw;
            failed = true;
            ++number;
        }
    }
}
