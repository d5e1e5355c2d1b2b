#include "io/GPrefSharedFileModule.h"

#include <algorithm>
#include <string>


#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GExceptionLocation.h"
#include "core/GString.h"
#include "io/GLockByFile.h"
#include "io/GPrefFileText.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GFileSystemBase.h"
#include "platform/win32/PWin32SystemException.h"

GPrefSharedFileModule::GPrefSharedFileModule(const GPathName& inPath, GEncoding* inEncoding)
    : GPrefSharedFileModule(inPath, inEncoding, cNotReadYet)
{
    try {
        ReadDict();
    } catch (const GException&) {
        // A module that cannot read its file starts empty; Refresh tells why.
        fFirstReadFailed = true;
    }
}

GPrefSharedFileModule::GPrefSharedFileModule(const GPathName& inPath, GEncoding* inEncoding, NotReadYet)
    : GPrefModule(inEncoding), fPath(inPath), fReadIncomplete(false), fFirstReadFailed(false)
{
}

GPrefSharedFileModule::~GPrefSharedFileModule() = default;

void GPrefSharedFileModule::GetLockPathName(GPathName& outPath) const
{
    GPrefFileText::GetLockPathName(fPath, outPath);
}

void GPrefSharedFileModule::ReadDict()
{
    SetDirty(false);
    GetGroups().RemoveAll();
    fReadIncomplete = false;
    // A file whose query fails is not a missing one: read as empty, a write
    // would then put an empty file in its place.
    if (!GFileSystem::FileExists(fPath))
        return;
    GPathName lockPath;
    GetLockPathName(lockPath);
    GExceptionLocation location(fPath);
    GPrefFileText::FinishCutWrites(fPath, &ReadText, GetEncoding(), HoldsExclusiveLock());
    GAutoPtr<GLockByFile> lock;
    if (!HoldsExclusiveLock())
        lock.Reset(new GLockByFile(lockPath, GLockFile::cSharedLock, true));
    // A writer may have removed the file while this reader waited.
    if (!GFileSystem::FileExists(fPath))
        return;
    GPrefFileText::ReadFile(fPath, &ReadText, GetEncoding(), GetGroups(), fReadIncomplete);
}

namespace {

// Whether the text begins with a byte-order mark of UTF-16 (either order) or
// of UTF-8.
bool HasByteOrderMark(const GBuffer& inText)
{
    const int32_t length = inText.GetLength();
    const unsigned char* bytes = inText.GetRawData();
    if (length >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
        return true;
    return length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
}

// The bytes looked at to tell UTF-16 without a mark: the first characters of
// a preference list ("#BEGINPREFS", white space) are ASCII.
const int32_t cUTF16Probe = 32;

enum class ByteOrder { kNone, kLittleEndian, kBigEndian };

// The order of a text in UTF-16 without a mark, told by its bytes: its
// first characters are ASCII, so every other byte is zero (the second of
// each pair little-endian, the first big-endian) and the others are not.
// Text in an 8-bit encoding or in UTF-8 holds no zero byte.
ByteOrder UTF16OrderOf(const GBuffer& inText)
{
    const int32_t length = std::min(inText.GetLength(), cUTF16Probe) & ~1;
    if (length < 2)
        return ByteOrder::kNone;
    const unsigned char* bytes = inText.GetRawData();
    bool little = true;
    bool big = true;
    for (int32_t i = 0; i < length; i += 2) {
        little = little && bytes[i] != 0 && bytes[i] < 0x80 && bytes[i + 1] == 0;
        big = big && bytes[i] == 0 && bytes[i + 1] != 0 && bytes[i + 1] < 0x80;
    }
    return little ? ByteOrder::kLittleEndian : big ? ByteOrder::kBigEndian : ByteOrder::kNone;
}

}  // namespace

void GPrefSharedFileModule::ReadText(const GBuffer& inText, GEncoding* inEncoding, GroupsDict& outGroups, ListEnd inEnd)
{
    // A mark names the encoding another process wrote the file in.
    if (HasByteOrderMark(inText)) {
        ReadPrefsDataFromText(inText, nullptr, outGroups, inEnd);
        return;
    }
    // Without one, UTF-16 is told by its bytes and read in the order they
    // show, through the mark of that order.
    const ByteOrder order = UTF16OrderOf(inText);
    if (order != ByteOrder::kNone) {
        const unsigned char cLittleEndian[] = {0xFF, 0xFE};
        const unsigned char cBigEndian[] = {0xFE, 0xFF};
        GBuffer marked(order == ByteOrder::kLittleEndian ? cLittleEndian : cBigEndian, 2);
        marked += inText;
        ReadPrefsDataFromText(marked, nullptr, outGroups, inEnd);
        return;
    }
    // Otherwise the text is 8-bit: in the module's own encoding where that
    // writes no mark (UTF-8, a code page), so every module reads back what it
    // wrote; else (UTF-16, none) in the platform's 8-bit encoding, as another
    // program of the family may write it.
    GEncoding* encoding = inEncoding == GUnicodeEncoding::GetInstance() ? nullptr : inEncoding;
    ReadPrefsDataFromText(inText, encoding, outGroups, inEnd);
}

void GPrefSharedFileModule::WriteDict()
{
    if (!IsDirty())
        return;
    GExceptionLocation location(fPath);
    GPrefFileText::CheckWritable(fReadIncomplete);
    // The text is made before the lock is taken, so the lock is held only
    // for the write, and a text that cannot be made costs the file nothing.
    GBuffer text;
    GPrefFileText::MakeText(*this, GetEncoding(), text);
    GPathName lockPath;
    GetLockPathName(lockPath);
    GAutoPtr<GLockByFile> lock;
    if (!HoldsExclusiveLock())
        lock.Reset(new GLockByFile(lockPath, GLockFile::cExclusiveLock, true));
    GPrefFileText::WriteText(fPath, &ReadText, GetEncoding(), text, fKeptBeside);
    SetDirty(false);
}

GPrefSharedFileUpdate::GPrefSharedFileUpdate(GPrefSharedFileModule& ioModule, int32_t inMaxWaitMilliseconds)
    : fModule(&ioModule)
{
    GPathName lockPath;
    ioModule.GetLockPathName(lockPath);
    {
        GExceptionLocation location(ioModule.fPath);
        ioModule.fHeldLock.Reset(new GLockByFile(lockPath, GLockFile::cExclusiveLock, true, inMaxWaitMilliseconds));
    }
    try {
        ioModule.Refresh();
    } catch (...) {
        ioModule.fHeldLock.Reset();
        throw;
    }
}

GPrefSharedFileUpdate::~GPrefSharedFileUpdate()
{
    fModule->fHeldLock.Reset();
}
