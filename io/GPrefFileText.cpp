#include "io/GPrefFileText.h"

#include <windows.h>

#include <cstdint>
#include <vector>

#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GSmartPtr.h"
#include "core/GString.h"
#include "io/GFileInStream.h"
#include "io/GLockByFile.h"
#include "io/GMemoryOutStream.h"
#include "io/GPrefFileCopies.h"
#include "platform/GFileBase.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "platform/GProcessInfo.h"
#include "platform/win32/PSystem.h"
#include "platform/win32/PWin32SystemException.h"
#include "platform/win32/PWinProcessInfo.h"

namespace GPrefFileText {

namespace {

// The pieces a file is read in after the length it had when opened.
const int32_t cPieceSize = 65536;

// The bytes of the open file in as few reads as its length allows: every
// read of a file is a call into the system, and the text is then parsed in
// place.
void ReadAll(const GSmartPtr<GFileBase<PWin32FileImp>>& inFile, GBuffer& outText)
{
    GFileInStream stream(inFile);
    const int64_t length = stream.GetLength();
    int32_t count = length > 0 && length < INT32_MAX - 1 ? static_cast<int32_t>(length) + 1 : cPieceSize;
    GBuffer piece;
    while (stream.Read(piece, count) > 0) {
        if (outText.IsEmpty())
            outText.Swap(piece);
        else
            outText += piece;
        count = cPieceSize;
    }
}

// The file's bytes. The file is opened sharing writing as well as reading:
// another program may hold it open for writing while it shares both (as
// the C runtime's fopen opens files), and the file is still read, as the
// write that follows goes into it in place. With inShareDeletion its writer
// may remove or rename it meanwhile (a copy beside the file, which no read
// may keep from going once the file holds its text).
void ReadWhole(const GPathName& inPath, GBuffer& outText, bool inShareDeletion = false)
{
    GSmartPtr<GFileBase<PWin32FileImp>> file(new GFileBase<PWin32FileImp>(inPath, false));
    file->Open(PWin32FileImp::cOpenRead | PWin32FileImp::cOpenShareRead | PWin32FileImp::cOpenShareWrite |
               (inShareDeletion ? PWin32FileImp::cOpenShareDelete : 0));
    ReadAll(file, outText);
}

// A move refused because another handle holds the file (a reader that does
// not share its deletion) is tried again this often, this long apart.
const int32_t cMoveAttempts = 10;
const int32_t cMovePauseMilliseconds = 100;

// The process service: the one the platform installed, or the Windows one
// for a program that writes preferences before the platform's start-up.
class ProcessService {
public:
    ProcessService() : fInstalled(GProcessInfo::GetInstance()) {}
    GProcessInfo& Get() { return fInstalled != nullptr ? *fInstalled : fOwn; }

private:
    GProcessInfo* fInstalled;
    PWinProcessInfo fOwn;
};

// Whether the process runs; a process whose state cannot be told counts as
// running, so that nothing it may still write is taken from it.
bool IsRunning(GProcessInfo& ioProcesses, int32_t inProcess)
{
    try {
        return ioProcesses.IsProcessRunning(inProcess);
    } catch (const GException&) {
        return true;
    }
}

// Makes the open file hold exactly the text: written over what it holds
// from its start, and its end set only once the text is whole. The writes go
// through to the disk; the new end is flushed after them, so a power cut
// after the write leaves no old bytes after the text's end.
void WriteOver(GFileBase<PWin32FileImp>& ioFile, const GBuffer& inText)
{
    ioFile.SetPosition(0);
    ioFile.Write(inText);
    ioFile.SetLength(inText.GetLength());
    GPrefFileCopies::FlushToDisk(ioFile.GetPathName());
}

// Whether the copy's text reads whole with inRead: a preference list that
// ends with its end marker. A copy that does not (empty, or cut while it was
// written: its writer ended before the text was on the disk) is no text to
// read or to put over the file.
bool IsWhole(const GBuffer& inText, ReadFunction inRead, GEncoding* inEncoding)
{
    GPrefModule::GroupsDict groups(GPrefModule::cDictSize);
    try {
        inRead(inText, inEncoding, groups, GPrefModule::cEndMarkerRequired);
    } catch (const GException&) {
        return false;
    }
    return true;
}

// Writes the text into the file itself, for a file that another program
// holds open sharing writing; ioCopy is the file beside that holds the same
// text whole. Before the file is written the copy takes the ending
// cRedoExtension (ioCopy follows it), recorded first, so a write cut by the
// end of the process is read from it by the file's readers and finished
// from it by the next one that opens the file. The text is written over the
// old bytes and the file's end set only once it is whole. A write that
// fails (a disk that ran full part way) puts the old text back, in the place
// on the disk that the file held already, and the copy its ".tmp" ending,
// before the failure passes on; a copy that had its ending already (the
// write finishes an ended writer's) keeps it. ioBegun is set once the file
// may have changed. False, with the file untouched, when a holder that does
// not share writing keeps it from being opened so; every other failure (a
// read-only file, a record that cannot be made, a failure while writing)
// passes on, and one before the file is written leaves the copy unmarked
// and unrecorded.
bool TryWriteInPlace(const GPathName& inPath, GPathName& ioCopy, const GBuffer& inText, bool& ioBegun)
{
    GSmartPtr<GFileBase<PWin32FileImp>> file(new GFileBase<PWin32FileImp>(inPath, false));
    try {
        file->Open(PWin32FileImp::cOpenRead | PWin32FileImp::cOpenWrite | PWin32FileImp::cOpenShareRead |
                   PWin32FileImp::cOpenShareWrite | PWin32FileImp::cOpenWriteThrough);
    } catch (const PWin32SystemException& exception) {
        if (exception.GetSystemErrorCode() == ERROR_SHARING_VIOLATION)
            return false;
        throw;
    }
    const GPathName copy = ioCopy;
    const bool finishing =
        GPrefFileCopies::WriterOf(copy.GetLeaf(), inPath.GetLeaf(), GPrefFileCopies::cRedoExtension) != 0;
    const GPathName marked = finishing ? copy : GPrefFileCopies::WithEnding(copy, GPrefFileCopies::cRedoExtension);
    // Read before the copy is marked: a failure here has nothing to undo.
    GBuffer old;
    ReadAll(file, old);
    // Also for an ended writer's copy, which an earlier version of the
    // write may have left unrecorded: this write may be cut as well.
    GPrefFileCopies::RecordMark(inPath, marked);
    if (!finishing) {
        try {
            GFileSystem::MoveFileOver(copy, marked);
        } catch (...) {
            // The copy keeps its ".tmp" name: its record would send every
            // reader of the file after a copy that does not exist.
            GPrefFileCopies::ForgetMark(inPath, marked);
            throw;
        }
        ioCopy = marked;
    }
    ioBegun = true;
    try {
        WriteOver(*file, inText);
    } catch (...) {
        if (!finishing) {
            try {
                WriteOver(*file, old);
                // The file holds its old text whole again.
                GFileSystem::MoveFileOver(ioCopy, copy);
                ioCopy = copy;
                GPrefFileCopies::ForgetMark(inPath, marked);
            } catch (...) {
                // The write's own failure is the one told; a file that could
                // not be given its old text back keeps the copy's mark.
            }
        }
        throw;
    }
    file->Close();
    return true;
}

// Moves the new text in ioCopy over the file. A move refused because
// another handle holds the file writes the text into the file where that
// handle shares writing (ioInPlace is set once that write may have changed
// the file, ioCopy follows the copy's name), and the copy and its record
// go once the file holds the text; otherwise a refusal because of a holder
// is tried again after a pause, a few times.
void MoveOver(GPathName& ioCopy, const GPathName& inPath, const GBuffer& inText, bool& ioInPlace)
{
    for (int32_t attempt = 1;; ++attempt) {
        try {
            GFileSystem::MoveFileOver(ioCopy, inPath);
            return;
        } catch (const PWin32SystemException& exception) {
            const uint32_t error = exception.GetSystemErrorCode();
            if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
                throw;
            if (TryWriteInPlace(inPath, ioCopy, inText, ioInPlace)) {
                if (GFileSystem::TryToRemoveFile(ioCopy))
                    GPrefFileCopies::ForgetMark(inPath, ioCopy);
                return;
            }
            if (error != ERROR_SHARING_VIOLATION || attempt >= cMoveAttempts)
                throw;
        }
        PSystem::MilliSleep(cMovePauseMilliseconds);
    }
}

// Finishes the cut writes whose marked copies are inCopies: each copy whose
// writer has ended (its hold is free, and is kept here until the copy has
// gone) goes over the file as a write of its own (moved over it, or written
// into it where a holder shares writing) when it holds a whole text, and is
// set aside otherwise, the file left as it is; its record goes with it. The
// copies of writers at work stay, as does a copy that cannot be put over the
// file: the file's readers read it meanwhile, and the next opener tries
// again.
void FinishWrites(const GPathName& inPath, ReadFunction inRead, GEncoding* inEncoding,
                  const std::vector<GPathName>& inCopies)
{
    for (const GPathName& copy : inCopies) {
        GPrefFileCopies::Hold hold;
        if (!hold.TryTake(copy))
            continue;
        try {
            GBuffer text;
            ReadAll(hold.GetFile(), text);
            if (IsWhole(text, inRead, inEncoding)) {
                GPathName moved = copy;
                bool inPlace = false;
                MoveOver(moved, inPath, text, inPlace);
            } else {
                GFileSystem::MoveFileOver(copy, GPrefFileCopies::WithEnding(copy, GPrefFileCopies::cDamagedExtension));
            }
            GPrefFileCopies::ForgetMark(inPath, copy);
        } catch (const GException&) {
        }
    }
}

// The marked copies among the files beside.
std::vector<GPathName> MarkedCopies(const std::vector<GPrefFileCopies::FileBeside>& inFiles)
{
    std::vector<GPathName> copies;
    for (const GPrefFileCopies::FileBeside& file : inFiles) {
        if (file.redo)
            copies.push_back(file.path);
    }
    return copies;
}

// Removes the files beside the file that writers killed between making them
// and moving them over the file left, and that nobody will move any more:
// those whose writer neither holds them nor runs. The process id only
// covers the moment between a file's making and its hold; a file whose id
// now belongs to another process stays, as does what cannot be removed: the
// write does not depend on it.
void RemoveTemporariesOfEndedWriters(const std::vector<GPrefFileCopies::FileBeside>& inFiles, GProcessInfo& ioProcesses)
{
    for (const GPrefFileCopies::FileBeside& file : inFiles) {
        if (file.redo || IsRunning(ioProcesses, file.writer))
            continue;
        GPrefFileCopies::Hold hold;
        if (hold.TryTake(file.path))
            GFileSystem::TryToRemoveFile(file.path);
    }
}

// Removes the marked copies of cut writes that could not be finished, once
// the file holds a newer whole text: those whose writer has ended, with
// their records; the copies of writers at work stay.
void RemoveCopiesOfEndedWriters(const GPathName& inPath, const std::vector<GPathName>& inCopies)
{
    for (const GPathName& copy : inCopies) {
        GPrefFileCopies::Hold hold;
        if (hold.TryTake(copy) && GFileSystem::TryToRemoveFile(copy))
            GPrefFileCopies::ForgetMark(inPath, copy);
    }
}

// While a marked copy is recorded for the file, the write into the file
// itself whose text it holds (under way, or cut by the end of its process)
// may have cut the file: the first copy that reads whole with inRead is read
// into outGroups instead of the file's bytes (true), whoever its writer is:
// a running writer's is the text the file is getting, an ended one's the
// text the next opener puts over it. A copy that does not read whole is
// passed over (the file's bytes are read). A copy that went while it was
// looked for may have gone over the file, which ioText then reads again.
bool ReadMarkedCopy(const GPathName& inPath, ReadFunction inRead, GEncoding* inEncoding,
                    GPrefModule::GroupsDict& outGroups, GBuffer& ioText)
{
    bool gone = false;
    for (const GPathName& copyPath : GPrefFileCopies::RecordedMarks(inPath)) {
        GBuffer copy;
        try {
            ReadWhole(copyPath, copy, true);
        } catch (const GException&) {
            gone = true;
            continue;
        }
        try {
            inRead(copy, inEncoding, outGroups, GPrefModule::cEndMarkerRequired);
            return true;
        } catch (const GException&) {
            outGroups.RemoveAll();
        }
    }
    if (gone) {
        GBuffer again;
        ReadWhole(inPath, again);
        ioText.Swap(again);
    }
    return false;
}

}  // namespace

void ReadFile(const GPathName& inPath, ReadFunction inRead, GEncoding* inEncoding, GPrefModule::GroupsDict& ioGroups,
              bool& outIncomplete)
{
    try {
        GBuffer text;
        ReadWhole(inPath, text);
        if (ReadMarkedCopy(inPath, inRead, inEncoding, ioGroups, text))
            return;
        // A text cut short holds nothing beyond what was read: it counts as
        // read whole, so the next write replaces it.
        inRead(text, inEncoding, ioGroups, GPrefModule::cCutIsRead);
    } catch (const GException& exception) {
        if (exception.GetExceptionID() == GMessageIDs::cMalformedData)
            outIncomplete = true;  // the groups before the fault stay readable
        else
            ioGroups.RemoveAll();
        throw;
    }
}

void GetLockPathName(const GPathName& inPath, GPathName& outLockPath)
{
    GString extension = inPath.GetExtension();
    extension += GString("lock");
    outLockPath = inPath;
    outLockPath.ReplaceExtension(extension);
}

void FinishCutWrites(const GPathName& inPath, ReadFunction inRead, GEncoding* inEncoding, bool inLockHeld)
{
    const std::vector<GPathName> copies = GPrefFileCopies::RecordedMarks(inPath);
    if (copies.empty())
        return;
    if (inLockHeld) {
        FinishWrites(inPath, inRead, inEncoding, copies);
        return;
    }
    // Not waited for: the lock's holder may be this process, and the reads
    // read the copies meanwhile.
    try {
        GPathName lockPath;
        GetLockPathName(inPath, lockPath);
        GLockByFile lock(lockPath, GLockFile::cExclusiveLock, false);
        if (lock.HasLock())
            FinishWrites(inPath, inRead, inEncoding, copies);
    } catch (const GException&) {
        // A lock file that cannot be made (a read-only folder) leaves the
        // copies to be read.
    }
}

void CheckWritable(bool inReadIncomplete)
{
    if (inReadIncomplete)
        throw GSimpleException(GMessageIDs::cMalformedData);
}

void MakeText(const GPrefModule& inModule, GEncoding* inEncoding, GBuffer& outText)
{
    GMemoryOutStream memory(outText);
    inModule.GetPrefsDataToStream(memory, inEncoding);
}

void WriteText(const GPathName& inPath, ReadFunction inRead, GEncoding* inEncoding, const GBuffer& inText,
               GPathName& ioKeptBeside)
{
    ProcessService processes;
    // What ended writers left, found by listing the folder (which also finds
    // the copies of an earlier version of the write, left unrecorded): the
    // writes into the file itself that their end cut are finished first, as
    // the file's text until then, and their other files go.
    const std::vector<GPrefFileCopies::FileBeside> beside = GPrefFileCopies::FilesBeside(inPath);
    const std::vector<GPathName> marked = MarkedCopies(beside);
    FinishWrites(inPath, inRead, inEncoding, marked);
    RemoveTemporariesOfEndedWriters(beside, processes.Get());
    // The file beside is removed after every failure, also one while it is
    // made (CreateUniqueFile names each path it tries in temporary before it
    // makes the file there, and ends the search at a failure that is not a
    // taken name), but for one of the write into the file itself: then it
    // holds the one whole copy of the new text and stays. Every name tried
    // carries this process's id, so no other writer's file is taken. It is
    // held from its making until it has taken the file's place or gone.
    GPrefFileCopies::Hold hold;
    GPathName temporary;
    bool inPlace = false;
    try {
        hold.Make(GPrefFileCopies::TemporaryTemplate(inPath, processes.Get().GetCurrentProcessID()), temporary);
        // Written through: the text is on the disk before it replaces the file.
        hold.GetFile()->Write(inText);
        MoveOver(temporary, inPath, inText, inPlace);
        hold.Release();
    } catch (...) {
        hold.Release();
        if (inPlace) {
            // The newer text replaces an older one kept.
            if (!ioKeptBeside.IsEmpty() && ioKeptBeside != temporary)
                GFileSystem::TryToRemoveFile(ioKeptBeside);
            ioKeptBeside = temporary;
        } else if (!temporary.IsEmpty()) {
            GFileSystem::TryToRemoveFile(temporary);
        }
        // A failure of the system is told under the file's own path,
        // whatever file of the write (the one beside it) met it.
        PWin32SystemException::RethrowUnder(inPath);
    }
    // The file holds a whole text that is newer than any kept beside it, and
    // than the copy of a cut write that could not be finished.
    RemoveCopiesOfEndedWriters(inPath, marked);
    GPrefFileCopies::ForgetGoneMarks(inPath);
    if (!ioKeptBeside.IsEmpty()) {
        GFileSystem::TryToRemoveFile(ioKeptBeside);
        ioKeptBeside.Clear();
    }
}

}  // namespace GPrefFileText
