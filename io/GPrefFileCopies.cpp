#include "io/GPrefFileCopies.h"

#include <windows.h>

#include <cstdint>
#include <string>

#include "core/GException.h"
#include "core/GExceptionLocation.h"
#include "core/GString.h"
#include "platform/GFileSystemBase.h"
#include "platform/GFileSystemIterator.h"
#include "platform/win32/PWin32PathNameText.h"
#include "platform/win32/PWin32SystemException.h"

namespace GPrefFileCopies {

const char* const cTemporaryExtension = ".tmp";
const char* const cRedoExtension = ".redo";
const char* const cDamagedExtension = ".damaged";

namespace {

// The number keeps two writes of one process apart; it comes after the
// process id, so no 'X' of the file's own name is taken for it.
const int32_t cNumberDigits = 4;

// The byte whose lock is the hold: far beyond the end of any preference
// text, so that no read or write of the text meets it.
const int64_t cHoldOffset = INT64_C(0x4000000000000000);

// The extension of the record's folder after the file's own.
const char* const cRecordExtension = "redo";

bool IsDigit(unsigned short inUnit)
{
    return inUnit >= '0' && inUnit <= '9';
}

// The folder that records the marked copies of the file at inPath.
GPathName RecordFolder(const GPathName& inPath)
{
    GString extension = inPath.GetExtension();
    extension += GString(cRecordExtension);
    GPathName folder = inPath;
    folder.ReplaceExtension(extension);
    return folder;
}

GPathName RecordOf(const GPathName& inPath, const GPathName& inCopy)
{
    return RecordFolder(inPath) / GPathName(inCopy.GetLeaf());
}

// Opens the file or folder at inPath for writing, sharing everything, with
// the flags (FILE_FLAG_BACKUP_SEMANTICS for a folder) and the disposition
// given, flushes what the system holds of it to the disk and closes it.
// Throws what fails, in the context of the path.
void OpenAndFlush(const GPathName& inPath, DWORD inDisposition, DWORD inFlags)
{
    GExceptionLocation location(inPath);
    const std::u16string api = PWin32PathNameText::GetUnits(inPath.GetWin32APIPathString());
    const HANDLE handle = CreateFileW(api.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, inDisposition, inFlags, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw PWin32SystemException(static_cast<int32_t>(GetLastError()));
    const DWORD error = FlushFileBuffers(handle) ? ERROR_SUCCESS : GetLastError();
    CloseHandle(handle);
    if (error != ERROR_SUCCESS)
        throw PWin32SystemException(static_cast<int32_t>(error));
}

}  // namespace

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

GPathName WithEnding(const GPathName& inCopy, const char* inExtension)
{
    GString leaf = inCopy.GetLeaf();
    leaf = leaf.GetSubstring(0, leaf.GetLength() - 1 - inCopy.GetExtension().GetLength());
    leaf += GString(inExtension);
    return inCopy.GetBranch() / GPathName(leaf);
}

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

std::vector<FileBeside> FilesBeside(const GPathName& inPath)
{
    std::vector<FileBeside> files;
    try {
        const GString leaf = inPath.GetLeaf();
        for (GFileSystemIterator entry(inPath.GetBranch(), 1, 0); entry != GFileSystemIterator::cEnd; ++entry) {
            const GString name = entry->GetLeaf();
            const int32_t redoWriter = WriterOf(name, leaf, cRedoExtension);
            const int32_t writer = redoWriter != 0 ? redoWriter : WriterOf(name, leaf, cTemporaryExtension);
            if (writer != 0)
                files.push_back(FileBeside{*entry, writer, redoWriter != 0});
        }
    } catch (const GException&) {
        files.clear();
    }
    return files;
}

Hold::~Hold()
{
    Release();
}

void Hold::Make(const GPathName& inTemplate, GPathName& ioPath)
{
    Release();
    GFileSystem::CreateUniqueFile(inTemplate, ioPath, nullptr, false);
    GSmartPtr<GFileBase<PWin32FileImp>> file(new GFileBase<PWin32FileImp>(ioPath, false));
    file->Open(PWin32FileImp::cOpenRead | PWin32FileImp::cOpenWrite | PWin32FileImp::cOpenWriteThrough |
               PWin32FileImp::cOpenShareDelete);
    fFile = file;
    try {
        Lock();
    } catch (...) {
        Release();
        throw;
    }
}

bool Hold::TryTake(const GPathName& inPath)
{
    Release();
    try {
        // Shares everything: the hold alone tells, and a reader or the
        // writer itself must not be kept from the file by the test.
        fFile = GSmartPtr<GFileBase<PWin32FileImp>>(new GFileBase<PWin32FileImp>(inPath, false));
        fFile->Open(PWin32FileImp::cOpenRead | PWin32FileImp::cOpenShareRead | PWin32FileImp::cOpenShareWrite |
                    PWin32FileImp::cOpenShareDelete);
        Lock();
    } catch (const GException&) {
        Release();
        return false;
    }
    return true;
}

void Hold::Release()
{
    if (fFile.Get() == nullptr)
        return;
    try {
        fFile->Close();
    } catch (const GException&) {
        // The handle is let go of either way.
    }
    fFile = GSmartPtr<GFileBase<PWin32FileImp>>();
}

void Hold::Lock()
{
    fFile->SetRegionLocked(cHoldOffset, 1, true);
}

void FlushToDisk(const GPathName& inPath)
{
    OpenAndFlush(inPath, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
}

void RecordMark(const GPathName& inPath, const GPathName& inCopy)
{
    // Made with its folder when missing, and on the disk before the copy
    // takes the name it records: the record itself, then its entry in the
    // folder, then the folder's entry beside the file, which this write or
    // another may have made without flushing it yet. A power cut after the
    // mark then never leaves a marked copy that readers cannot find.
    const GPathName folder = RecordFolder(inPath);
    if (!GFileSystem::FolderExists(folder))
        GFileSystem::CreateFolder(folder);
    const GPathName record = RecordOf(inPath, inCopy);
    const bool recorded = GFileSystem::FileExists(record);
    try {
        OpenAndFlush(record, OPEN_ALWAYS, FILE_FLAG_WRITE_THROUGH);
        OpenAndFlush(folder, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
        OpenAndFlush(inPath.GetBranch(), OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    } catch (...) {
        // A record made here goes again: the copy does not take its mark.
        if (!recorded)
            ForgetMark(inPath, inCopy);
        throw;
    }
}

void ForgetMark(const GPathName& inPath, const GPathName& inCopy)
{
    try {
        GFileSystem::TryToRemoveFile(RecordOf(inPath, inCopy));
    } catch (const GException&) {
    }
}

std::vector<GPathName> RecordedMarks(const GPathName& inPath)
{
    std::vector<GPathName> copies;
    try {
        const GString leaf = inPath.GetLeaf();
        const GPathName branch = inPath.GetBranch();
        for (GFileSystemIterator entry(RecordFolder(inPath), 1, 0); entry != GFileSystemIterator::cEnd; ++entry) {
            const GString name = entry->GetLeaf();
            // Only names of this file's copies: nothing else is ever read.
            if (WriterOf(name, leaf, cRedoExtension) != 0)
                copies.push_back(branch / GPathName(name));
        }
    } catch (const GException&) {
        copies.clear();
    }
    return copies;
}

void ForgetGoneMarks(const GPathName& inPath)
{
    for (const GPathName& copy : RecordedMarks(inPath)) {
        try {
            if (!GFileSystem::FileExists(WithEnding(copy, cTemporaryExtension)) && !GFileSystem::FileExists(copy))
                ForgetMark(inPath, copy);
        } catch (const GException&) {
            // What cannot be looked at keeps its record.
        }
    }
}

}  // namespace GPrefFileCopies
