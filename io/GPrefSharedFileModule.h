// GPrefSharedFileModule: a preference module on a file that several
// processes read and write. They coordinate through a lock file beside it
// (the file's extension followed by "lock": "a.prefs" has "a.prefslock", a
// file without extension the extension "lock"): a read holds the shared lock
// for the length of one read of the file, a write the exclusive lock for the
// length of one write, and both wait for the lock (GLockByFile, bounded).
//
// A read decides the file's encoding from its first bytes (FF FE or FE FF
// UTF-16, EF BB BF UTF-8, else the platform's 8-bit encoding); the module's
// encoding is used for writing (UTF-16 begins with FF FE). A write replaces
// what other processes wrote since this module last read the file with this
// module's groups: a process that wants the others' changes calls Refresh
// before changing and flushing.
//
// As with GPrefFileModule, a file that cannot be read whole (malformed text,
// GSimpleException 40056) is not written over: writing throws that error
// under the file's path until a Refresh reads the whole file.
//
// The constructor swallows the framework exceptions of its first read;
// Refresh and FlushPrefs let them pass, the lock released in every case.
// Writing into a folder that does not exist throws 40092 (the lock file
// cannot be made there): whoever opens the module makes the folder first.
#pragma once

#include "io/GPrefModule.h"
#include "platform/GPathName.h"

class GEncoding;

class GPrefSharedFileModule : public GPrefModule {
public:
    // Reads the shared file at once; a missing file gives an empty, clean
    // module and touches no lock file.
    GPrefSharedFileModule(const GPathName& inPath, GEncoding* inEncoding);
    ~GPrefSharedFileModule() override;

    const GPathName& GetPathName() const { return fPath; }

protected:
    // Empties the module; when the file exists, reads it under the shared
    // lock.
    void ReadDict() override;
    // When dirty: writes the groups under the exclusive lock, replacing the
    // file's content, and clears the dirty flag.
    void WriteDict() override;

private:
    // The lock file beside the shared file.
    void GetLockPathName(GPathName& outPath) const;

    GPathName fPath;
    bool fReadIncomplete;  // the file was not read whole: it must not be written over
};
