// GPrefSharedFileModule: a preference module on a file that several
// processes read and write. They coordinate through a lock file beside it
// (the file's extension followed by "lock": "a.prefs" has "a.prefslock", a
// file without extension the extension "lock"): a read holds the shared lock
// for the length of one read of the file, a write the exclusive lock for the
// length of one write, and both wait for the lock (GLockByFile, bounded).
// A write puts the new text in a file beside the shared one and lets it take
// the shared file's place, under the exclusive lock (GPrefFileText::WriteText):
// a writer killed part way leaves the old file whole; where another program
// holds the file open sharing writing, the text goes into the file itself,
// and such a write that the end of its process cut is finished from its
// whole copy beside the file by the next read or write (under the exclusive
// lock, which a read takes for it when free at once).
// The lock file itself is never replaced, so the lock holds across the
// replacement.
//
// A file that begins with a byte-order mark is read in the encoding the mark
// names (FF FE or FE FF UTF-16, EF BB BF UTF-8): another process may write
// the file in its own. A file without a mark is UTF-16 when its bytes say
// so (its first characters, ASCII, have a zero byte in every other place:
// the second of each pair little-endian, the first big-endian); otherwise
// it is 8-bit: in the module's own encoding where that is UTF-8 or a code
// page (they write no mark), so every module reads back what it wrote, and
// in the platform's 8-bit encoding for a UTF-16 module or one without an
// encoding (another program of the family may write the file in its code
// page). A write replaces what other processes wrote since this module
// last read the file with this module's groups: a process that wants the
// others' changes calls Refresh before changing and flushing.
//
// As with GPrefFileModule, a file that cannot be read whole (malformed text
// with more of the list behind the fault, GSimpleException 40056) is not
// written over: writing throws that error under the file's path until a
// Refresh reads the whole file. A file cut short inside its list reads as
// the groups before the cut, and the next write replaces it.
//
// A read-change-write that must not lose another process's write between the
// read and the write runs inside a GPrefSharedFileUpdate scope: it holds the
// exclusive lock for the whole sequence, re-reads the file at its start, and
// the module's reads and writes inside the scope use the held lock. Such a
// scope may wait less long for the lock than GLockByFile's longest wait.
//
// The constructor swallows the framework exceptions of its first read;
// Refresh and FlushPrefs let them pass, the lock released in every case.
// Writing into a folder that does not exist throws 40092 (the lock file
// cannot be made there): whoever opens the module makes the folder first.
#pragma once

#include "core/GAutoPtr.h"
#include "io/GLockByFile.h"
#include "io/GPrefModule.h"
#include "platform/GPathName.h"

class GEncoding;

class GPrefSharedFileModule : public GPrefModule {
public:
    // Reads the shared file at once; a missing file gives an empty, clean
    // module and touches no lock file.
    GPrefSharedFileModule(const GPathName& inPath, GEncoding* inEncoding);
    // An empty module that reads the file only when a GPrefSharedFileUpdate
    // scope opens (or at Refresh): it waits for no lock while it is made.
    enum NotReadYet { cNotReadYet };
    GPrefSharedFileModule(const GPathName& inPath, GEncoding* inEncoding, NotReadYet);
    ~GPrefSharedFileModule() override;

    const GPathName& GetPathName() const { return fPath; }

    // Whether the read when the module was made failed (the module then
    // started empty); Refresh reads again and lets the failure pass.
    bool HasFirstReadFailed() const { return fFirstReadFailed; }

    // Whether a GPrefSharedFileUpdate scope holds the file's exclusive lock.
    bool HoldsExclusiveLock() const { return fHeldLock.Get() != nullptr; }

protected:
    // Empties the module; when the file exists, reads it under the shared
    // lock.
    void ReadDict() override;
    // When dirty: writes the groups under the exclusive lock, replacing the
    // file's content, and clears the dirty flag.
    void WriteDict() override;

private:
    friend class GPrefSharedFileUpdate;

    // The lock file beside the shared file.
    void GetLockPathName(GPathName& outPath) const;
    // Reads the file's text: in the encoding its byte-order mark names, or
    // without a mark as told above.
    static void ReadText(const GBuffer& inText, GEncoding* inEncoding, GroupsDict& outGroups, ListEnd inEnd);

    GPathName fPath;
    bool fReadIncomplete;   // the file was not read whole: it must not be written over
    GPathName fKeptBeside;  // the new text a failed write into the file left beside it
    bool fFirstReadFailed;
    GAutoPtr<GLockByFile> fHeldLock;  // the exclusive lock of an open update scope
};

// Takes the module's exclusive lock (waiting as GLockByFile does, at most
// inMaxWaitMilliseconds when that is above 0) and re-reads the file under
// it; the lock is held until the scope ends, so a change made and flushed
// inside the scope is applied to the file's current content. Scopes do not
// nest. A wait that runs out (40092) and the read's errors pass out of the
// constructor, with the lock released.
class GPrefSharedFileUpdate {
public:
    explicit GPrefSharedFileUpdate(GPrefSharedFileModule& ioModule, int32_t inMaxWaitMilliseconds = 0);
    ~GPrefSharedFileUpdate();

    GPrefSharedFileUpdate(const GPrefSharedFileUpdate&) = delete;
    GPrefSharedFileUpdate& operator=(const GPrefSharedFileUpdate&) = delete;

private:
    GPrefSharedFileModule* fModule;
};
