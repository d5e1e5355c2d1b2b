#include "io/GPrefFileText.h"

#include <windows.h>

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GSmartPtr.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "io/GFileInStream.h"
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
// write that follows goes into it in place.
void ReadWhole(const GPathName& inPath, GBuffer& outText)
{
    GSmartPtr<GFileBase<PWin32FileImp>> file(new GFileBase<PWin32FileImp>(inPath, false));
    file->Open(PWin32FileImp::cOpenRead | PWin32FileImp::cOpenShareRead | PWin32FileImp::cOpenShareWrite);
    ReadAll(file, outText);
}

// Where a new text is written before it takes the file's place: beside the
// file, named after the writing process and the file: "_", the process id,
// "_", a number of cNumberDigits digits, "_", the file's name and ".tmp".
// The number keeps two writes of one process apart; it comes after the
// process id, so no 'X' of the file's own name is taken for it.
const int32_t cNumberDigits = 4;
const char* const cTemporaryExtension = ".tmp";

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

bool IsDigit(unsigned short inUnit)
{
    return inUnit >= '0' && inUnit <= '9';
}

// The process that wrote inName, when inName is the name of a file that
// WriteText makes beside the file named inLeaf (the names compared ignoring
// case); 0 for every other name.
int32_t WriterOf(const GString& inName, const GString& inLeaf)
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
    expected += GString(cTemporaryExtension);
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

// Removes the files that writers of inPath left beside it and that nobody
// will move any more: a writer killed between making its file and moving it
// over the old one. Only files named as WriteText names them for this file
// go, and only those of a writer that no longer runs; this process's own
// and those of other running writers stay. What cannot be listed or removed
// stays too: the write does not depend on it.
void RemoveFilesOfEndedWriters(const GPathName& inPath, GProcessInfo& ioProcesses, int32_t inSelf)
{
    try {
        const GString leaf = inPath.GetLeaf();
        GTable<GPathName> files;
        GTable<int32_t> writers;
        // The listing is complete and closed before anything is removed.
        for (GFileSystemIterator entry(inPath.GetBranch(), 1, 0); entry != GFileSystemIterator::cEnd; ++entry) {
            const int32_t writer = WriterOf(entry->GetLeaf(), leaf);
            if (writer != 0 && writer != inSelf) {
                files.Append(*entry);
                writers.Append(writer);
            }
        }
        for (int32_t i = 0; i < files.GetCount(); ++i) {
            if (!IsRunning(ioProcesses, writers[i]))
                GFileSystem::TryToRemoveFile(files[i]);
        }
    } catch (const GException&) {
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
// holds open sharing writing. The file never holds less than its old text:
// the text is written over the old bytes and the file's end set only once
// it is whole, and a write that fails (a disk that ran full part way) puts
// the old text back, in the place on the disk that the file held already,
// before the failure passes on. ioBegun is set once the file may have
// changed. False, with the file untouched, when a holder that does not
// share writing keeps it from being opened so; every other failure (a
// read-only file, a failure while writing) passes on.
bool TryWriteInPlace(const GPathName& inPath, const GBuffer& inText, bool& ioBegun)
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
    GBuffer old;
    ReadAll(file, old);
    ioBegun = true;
    try {
        WriteOver(*file, inText);
    } catch (...) {
        try {
            WriteOver(*file, old);
        } catch (...) {
            // The write's own failure is the one told.
        }
        throw;
    }
    file->Close();
    return true;
}

// Moves the new text over the file. A move refused because another handle
// holds the file writes the text into the file where that handle shares
// writing (ioInPlace is set once that write may have changed the file);
// otherwise a refusal because of a holder is tried again after a pause, a
// few times.
void MoveOver(const GPathName& inTemporary, const GPathName& inPath, const GBuffer& inText, bool& ioInPlace)
{
    for (int32_t attempt = 1;; ++attempt) {
        try {
            GFileSystem::MoveFileOver(inTemporary, inPath);
            return;
        } catch (const PWin32SystemException& exception) {
            const uint32_t error = exception.GetSystemErrorCode();
            if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
                throw;
            if (TryWriteInPlace(inPath, inText, ioInPlace)) {
                GFileSystem::TryToRemoveFile(inTemporary);
                return;
            }
            if (error != ERROR_SHARING_VIOLATION || attempt >= cMoveAttempts)
                throw;
        }
        PSystem::MilliSleep(cMovePauseMilliseconds);
    }
}

}  // namespace

void ReadFile(const GPathName& inPath, ReadFunction inRead, GEncoding* inEncoding, GPrefModule::GroupsDict& ioGroups,
              bool& outIncomplete)
{
    try {
        GBuffer text;
        ReadWhole(inPath, text);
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
    RemoveFilesOfEndedWriters(inPath, processes.Get(), self);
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
    // The file holds a whole text that is newer than any kept beside it.
    if (!ioKeptBeside.IsEmpty()) {
        GFileSystem::TryToRemoveFile(ioKeptBeside);
        ioKeptBeside.Clear();
    }
}

}  // namespace GPrefFileText
