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
#include "platform/GFileBase.h"
#include "platform/GFileSystemBase.h"
#include "platform/GFileSystemIterator.h"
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
    file->Open(PWin32FileImp::cOpenRead | PWin32FileImp::cOpenShareRead | PWin32FileImp::cOpenShareWrite
               | (inShareDeletion ? PWin32FileImp::cOpenShareDelete : 0));
    ReadAll(file, outText);
}

// Where a new text is written before it takes the file's place: beside the
// file, named after the writing process and the file: "_", the process id,
// "_", a number of cNumberDigits digits, "_", the file's name and ".tmp".
// The number keeps two writes of one process apart; it comes after the
// process id, so no 'X' of the file's own name is taken for it.
const int32_t cNumberDigits = 4;
const char* const cTemporaryExtension = ".tmp";

// The file beside of a write into the file itself takes this ending in place
// of ".tmp" once it holds the new text whole on the disk, before the file
// itself is written, and keeps it until the file holds a whole text again.
// While a copy has it, the file may be cut part way through that write: the
// copy is the file's text. Whoever opens the file after the copy's writer
// ended puts the copy's text over the file and then removes the copy.
const char* const cRedoExtension = ".redo";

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

GPathName TemporaryTemplate(const GPathName& inPath, int32_t inProcess)
{
    GString process;
    process.Set(inProcess);
    GString leaf("_");
    leaf += process;
    leaf += GString("_");
    for (int32_t digit = 0; digit < cNumberDigits; ++digit)
        leaf += static_cast<unsigned short>('X');
    leaf += GString("_");
    leaf += inPath.GetLeaf();
    leaf += GString(cTemporaryExtension);
    return inPath.GetBranch() / GPathName(leaf);
}

// The path inCopy (a file beside, named with one of the two endings) gets
// with the ending inExtension instead.
GPathName WithEnding(const GPathName& inCopy, const char* inExtension)
{
    GString leaf = inCopy.GetLeaf();
    leaf = leaf.GetSubstring(0, leaf.GetLength() - 1 - inCopy.GetExtension().GetLength());
    leaf += GString(inExtension);
    return inCopy.GetBranch() / GPathName(leaf);
}

bool IsDigit(unsigned short inUnit)
{
    return inUnit >= '0' && inUnit <= '9';
}

// The process that wrote inName, when inName is the name of a file that
// WriteText makes beside the file named inLeaf, ending in inExtension (the
// names compared ignoring case); 0 for every other name.
int32_t WriterOf(const GString& inName, const GString& inLeaf, const char* inExtension)
{
    const int32_t length = inName.GetLength();
    if (length < 2 || inName[0] != '_' || inName[1] == '0')
        return 0;
    int64_t process = 0;
    int32_t position = 1;
    for (; position < length && IsDigit(inName[position]); ++position) {
        process = process * 10 + (inName[position] - '0');
        if (process > INT32_MAX)
            return 0;
    }
    if (position == 1 || position >= length || inName[position] != '_')
        return 0;
    const int32_t numberStart = position + 1;
    for (position = numberStart; position < numberStart + cNumberDigits; ++position) {
        if (position >= length || !IsDigit(inName[position]))
            return 0;
    }
    if (position >= length || inName[position] != '_')
        return 0;
    GString rest = inName.GetSubstring(position + 1);
    GString expected = inLeaf;
    expected += GString(inExtension);
    rest.ToLower();
    expected.ToLower();
    return rest == expected ? static_cast<int32_t>(process) : 0;
}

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

// A file that a writer of the file left beside it.
struct FileBeside {
    GPathName path;
    int32_t writer;
    bool redo;  // the whole text of a write into the file itself
};

// The files that writers of inPath other than inSelf (0: every writer) made
// beside it, named as WriteText names them for this file. The listing is
// complete and closed before the caller changes anything. A folder that
// cannot be listed has none.
std::vector<FileBeside> FilesBeside(const GPathName& inPath, int32_t inSelf)
{
    std::vector<FileBeside> files;
    try {
        const GString leaf = inPath.GetLeaf();
        for (GFileSystemIterator entry(inPath.GetBranch(), 1, 0); entry != GFileSystemIterator::cEnd; ++entry) {
            const GString name = entry->GetLeaf();
            const int32_t redoWriter = WriterOf(name, leaf, cRedoExtension);
            const int32_t writer = redoWriter != 0 ? redoWriter : WriterOf(name, leaf, cTemporaryExtension);
            if (writer != 0 && writer != inSelf)
                files.push_back(FileBeside{*entry, writer, redoWriter != 0});
        }
    } catch (const GException&) {
        files.clear();
    }
    return files;
}

// Removes the files that writers of inPath left beside it and that nobody
// will move any more: a writer killed between making its file and moving it
// over the old one. Only files named as WriteText names them for this file
// go, and only those of a writer that no longer runs; this process's own
// and those of other running writers stay. With inRedo the copies of writes
// into the file itself go (the file holds a newer whole text), without it
// the other files. What cannot be listed or removed stays too: the write does
// not depend on it.
void RemoveFilesOfEndedWriters(const GPathName& inPath, GProcessInfo& ioProcesses, int32_t inSelf, bool inRedo)
{
    for (const FileBeside& file : FilesBeside(inPath, inSelf)) {
        if (file.redo == inRedo && !IsRunning(ioProcesses, file.writer))
            GFileSystem::TryToRemoveFile(file.path);
    }
}

// Makes the open file hold exactly the text: written over what it holds
// from its start, and its end set only once the text is whole.
void WriteOver(GFileBase<PWin32FileImp>& ioFile, const GBuffer& inText)
{
    ioFile.SetPosition(0);
    ioFile.Write(inText);
    ioFile.SetLength(inText.GetLength());
}

// Writes the text into the file itself, for a file that another program
// holds open sharing writing; ioCopy is the file beside that holds the same
// text whole. Before the file is written the copy takes the ending
// cRedoExtension (ioCopy follows it), so a write cut by the end of the
// process is finished from it by the next one that opens the file. The text
// is written over the old bytes and the file's end set only once it is
// whole. A write that fails (a disk that ran full part way) puts the old
// text back, in the place on the disk that the file held already, and the
// copy its ".tmp" ending, before the failure passes on; a copy that had its
// ending already (the write finishes an ended writer's) keeps it. ioBegun is
// set once the file may have changed. False, with the file untouched, when a
// holder that does not share writing keeps it from being opened so; every
// other failure (a read-only file, a failure while writing) passes on.
bool TryWriteInPlace(const GPathName& inPath, GPathName& ioCopy, const GBuffer& inText, bool& ioBegun)
{
    GSmartPtr<GFileBase<PWin32FileImp>> file(new GFileBase<PWin32FileImp>(inPath, false));
    try {
        file->Open(PWin32FileImp::cOpenRead | PWin32FileImp::cOpenWrite | PWin32FileImp::cOpenShareRead
                   | PWin32FileImp::cOpenShareWrite | PWin32FileImp::cOpenWriteThrough);
    } catch (const PWin32SystemException& exception) {
        if (exception.GetSystemErrorCode() == ERROR_SHARING_VIOLATION)
            return false;
        throw;
    }
    const GPathName copy = ioCopy;
    const bool finishing = WriterOf(copy.GetLeaf(), inPath.GetLeaf(), cRedoExtension) != 0;
    if (!finishing) {
        const GPathName marked = WithEnding(copy, cRedoExtension);
        GFileSystem::MoveFileOver(copy, marked);
        ioCopy = marked;
    }
    GBuffer old;
    ReadAll(file, old);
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
// the file, ioCopy follows the copy's name); otherwise a refusal because of
// a holder is tried again after a pause, a few times.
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
                GFileSystem::TryToRemoveFile(ioCopy);
                return;
            }
            if (error != ERROR_SHARING_VIOLATION || attempt >= cMoveAttempts)
                throw;
        }
        PSystem::MilliSleep(cMovePauseMilliseconds);
    }
}

// The copies of writes into the file itself of inPath that ended before the
// file held their text whole, this process's own left out.
std::vector<FileBeside> CutWrites(const GPathName& inPath, GProcessInfo& ioProcesses, int32_t inSelf)
{
    std::vector<FileBeside> cut;
    for (const FileBeside& file : FilesBeside(inPath, inSelf)) {
        if (file.redo && !IsRunning(ioProcesses, file.writer))
            cut.push_back(file);
    }
    return cut;
}

// Finishes the cut writes: each copy's text goes over the file as a write of
// its own (moved over it, or written into it where a holder shares
// writing), and the copy goes with it. A copy that cannot be put over the
// file stays: the file's readers read it instead, and the next opener tries
// again.
void FinishWrites(const GPathName& inPath, GProcessInfo& ioProcesses, int32_t inSelf)
{
    for (const FileBeside& file : CutWrites(inPath, ioProcesses, inSelf)) {
        try {
            GBuffer text;
            ReadWhole(file.path, text, true);
            GPathName copy = file.path;
            bool inPlace = false;
            MoveOver(copy, inPath, text, inPlace);
        } catch (const GException&) {
        }
    }
}

// The file's text: its bytes, or, while a copy beside it holds the text of
// a write into the file itself that may have cut it (under way in a running
// process or cut by the end of its process), the copy's. A copy that went
// while it was looked for leaves the file whole: the file is read again.
void ReadText(const GPathName& inPath, GBuffer& outText)
{
    ReadWhole(inPath, outText);
    for (const FileBeside& file : FilesBeside(inPath, 0)) {
        if (!file.redo)
            continue;
        GBuffer copy;
        try {
            ReadWhole(file.path, copy, true);
        } catch (const GException&) {
            GBuffer again;
            ReadWhole(inPath, again);
            outText.Swap(again);
            return;
        }
        outText.Swap(copy);
        return;
    }
}

}  // namespace

void ReadFile(const GPathName& inPath, ReadFunction inRead, GEncoding* inEncoding, GPrefModule::GroupsDict& ioGroups,
              bool& outIncomplete)
{
    try {
        GBuffer text;
        ReadText(inPath, text);
        // A text cut short holds nothing beyond what was read: it counts as
        // read whole, so the next write replaces it.
        inRead(text, inEncoding, ioGroups, true);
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

void FinishCutWrites(const GPathName& inPath, bool inLockHeld)
{
    ProcessService processes;
    const int32_t self = processes.Get().GetCurrentProcessID();
    if (CutWrites(inPath, processes.Get(), self).empty())
        return;
    if (inLockHeld) {
        FinishWrites(inPath, processes.Get(), self);
        return;
    }
    // Not waited for: the lock's holder may be this process, and the reads
    // read the copies meanwhile.
    try {
        GPathName lockPath;
        GetLockPathName(inPath, lockPath);
        GLockByFile lock(lockPath, GLockFile::cExclusiveLock, false);
        if (lock.HasLock())
            FinishWrites(inPath, processes.Get(), self);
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

void WriteText(const GPathName& inPath, const GBuffer& inText, GPathName& ioKeptBeside)
{
    ProcessService processes;
    const int32_t self = processes.Get().GetCurrentProcessID();
    // What ended writers left: the writes into the file itself that their
    // end cut are finished first, as the file's text until then, and their
    // other files go.
    FinishWrites(inPath, processes.Get(), self);
    RemoveFilesOfEndedWriters(inPath, processes.Get(), self, false);
    // The file beside is removed after every failure, also one while it is
    // made (CreateUniqueFile names each path it tries in temporary before it
    // makes the file there, and ends the search at a failure that is not a
    // taken name), but for one of the write into the file itself: then it
    // holds the one whole copy of the new text and stays. Every name tried
    // carries this process's id, so no other writer's file is taken.
    GPathName temporary;
    bool inPlace = false;
    try {
        GFileSystem::CreateUniqueFile(TemporaryTemplate(inPath, self), temporary, nullptr, false);
        GFileBase<PWin32FileImp> file(temporary, false);
        // Written through: the text is on the disk before it replaces the file.
        file.Open(PWin32FileImp::cOpenWrite | PWin32FileImp::cOpenWriteThrough);
        file.Write(inText);
        file.Close();
        MoveOver(temporary, inPath, inText, inPlace);
    } catch (...) {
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
    RemoveFilesOfEndedWriters(inPath, processes.Get(), self, true);
    if (!ioKeptBeside.IsEmpty()) {
        GFileSystem::TryToRemoveFile(ioKeptBeside);
        ioKeptBeside.Clear();
    }
}

}  // namespace GPrefFileText
