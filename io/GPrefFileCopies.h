// GPrefFileCopies: the files that a write of a preference file
// (GPrefFileText::WriteText) makes beside it: their names, the hold that
// tells a file whose writer is at work from one that its writer's end left
// behind, and the record of the copies that stand for the file's text while
// a write goes into the file itself.
//
// Names: the file beside "<folder>/<name>" of a write is
// "_<process id>_<number>_<name>.tmp"; once it is the marked copy of a write
// into the file itself it ends in ".redo" instead. The process id keeps the
// names of two processes apart and nothing more: it says nothing of whether
// the writer still runs, as the id may belong to another process by now
// (after a restart the ids start over).
//
// Hold: a writer keeps its file open from the moment it is made until it is
// moved over the file or removed, with a byte far beyond any text locked.
// The system drops that lock with the handle, whenever and however the
// process ends. Whoever takes the lock after it (another process, or another
// handle of the same one) knows that nobody writes the file any more, and
// keeps it while it finishes, sets aside or removes the file.
//
// Record: before a copy takes its ".redo" name, an empty file of that name
// is made in a folder beside the file, named as the file with its extension
// followed by "redo" ("a.prefs" has "a.prefsredo"), and put on the disk
// with the folder's entries; it goes once the copy has gone. The file's readers find the marked copies there, in a folder
// that holds a name for each write under way or cut, instead of listing the
// file's own folder, which may hold thousands of other files.
#pragma once

#include <cstdint>
#include <vector>

#include "core/GSmartPtr.h"
#include "platform/GFileBase.h"
#include "platform/GPathName.h"

class GString;

namespace GPrefFileCopies {

// The endings: a write's file beside, a marked copy, and a marked copy that
// is no whole preference text, set aside (kept, never read nor put over the
// file).
extern const char* const cTemporaryExtension;
extern const char* const cRedoExtension;
extern const char* const cDamagedExtension;

// The template CreateUniqueFile takes for a file of process inProcess beside
// the file at inPath: "_<process>_XXXX_<name>.tmp".
GPathName TemporaryTemplate(const GPathName& inPath, int32_t inProcess);

// The path the file inCopy (a file beside, named with one of the endings)
// has with the ending inExtension instead.
GPathName WithEnding(const GPathName& inCopy, const char* inExtension);

// The process id in inName when it is the name of a file that a write of
// the file named inLeaf makes beside it, ending in inExtension (the names
// compared ignoring case); 0 for every other name.
int32_t WriterOf(const GString& inName, const GString& inLeaf, const char* inExtension);

// A file that a write of the file left beside it.
struct FileBeside {
    GPathName path;
    int32_t writer;  // the process id in its name
    bool redo;       // a marked copy
};

// The files beside the file at inPath, named as writes of it name them
// (".tmp" and ".redo"), found by listing its folder. The listing is complete
// and closed before the caller changes anything. A folder that cannot be
// listed has none.
std::vector<FileBeside> FilesBeside(const GPathName& inPath);

// The hold of a file beside, by its writer or by whoever finishes or removes
// what an ended writer left.
class Hold {
public:
    Hold() = default;
    // Release.
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // Makes a new file of a unique name from inTemplate
    // (GFileSystem::CreateUniqueFile; ioPath names each path tried, the
    // file's at the end) and holds it, open for reading and for writing
    // through to the disk, sharing reading (its readers read it) and
    // deletion (it is renamed and removed while held). Throws what fails; a
    // file made before the failure stays at ioPath for the caller to remove.
    void Make(const GPathName& inTemplate, GPathName& ioPath);
    // Takes the hold of the file at inPath that a writer made. False when
    // another handle holds it (its writer is at work, or another finishes
    // it), and when it cannot be opened or locked: a file that is gone, or
    // whose writer cannot be told ended, is left alone.
    bool TryTake(const GPathName& inPath);
    // The held file, to write or read through.
    const GSmartPtr<GFileBase<PWin32FileImp>>& GetFile() const { return fFile; }
    // Closes the file, which lets the hold go. Throws nothing.
    void Release();

private:
    // Locks the byte of the hold in the open file.
    void Lock();

    GSmartPtr<GFileBase<PWin32FileImp>> fFile;
};

// Records that inCopy, a marked copy of a write of the file at inPath, may
// exist: made before the copy takes its name, and on the disk (the record,
// its folder and the folder's entry beside the file are flushed) when this
// returns. Throws what fails.
void RecordMark(const GPathName& inPath, const GPathName& inCopy);
// Puts what the system holds of the file at inPath on the disk: its bytes
// and its length, also where another handle wrote or cut them. The file is
// opened for it sharing everything. Throws what fails.
void FlushToDisk(const GPathName& inPath);
// Drops the record of inCopy once it has gone. Throws nothing.
void ForgetMark(const GPathName& inPath, const GPathName& inCopy);
// The marked copies of writes of the file at inPath that are recorded; a
// copy may have gone since (or not have its name yet). None when nothing
// is recorded or the record cannot be read.
std::vector<GPathName> RecordedMarks(const GPathName& inPath);
// Drops the records of copies that have gone: neither the copy nor the file
// it was made from (".tmp") exists. The two are looked for in the order in
// which a file takes its names, so a record is never dropped for a copy
// that takes its name meanwhile. Throws nothing.
void ForgetGoneMarks(const GPathName& inPath);

}  // namespace GPrefFileCopies
