#include "plugin/GDKTSmartPathName.h"

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GException.h"
#include "core/GTable.h"
#include "core/GTrace.h"
#include "io/GPlatformEncoding.h"
#include "io/GPrefFileModule.h"
#include "io/GPrefSharedFileModule.h"
#include "io/GPreferences.h"
#include "platform/GFileSystemBase.h"
#include "platform/GProcessInfo.h"
#include "platform/GUniqueNameClaim.h"
#include "plugin/GDKTPrefWriteRefusal.h"
#include "plugin/GDKTSmartPathPlaces.h"
#include "plugin/printerlink/RelvoxSupport.h"
#include "plugin/printerlink/SharedFileSupport.h"

#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace {

const int32_t cSmartFileDomain = -3;  // the plug-in's "DravikPlugins.pref"
const char* const cSmartFileGroup = "SmartFileList";
const char* const cMaxCount = "MaxCount";
const char* const cRecordPrefix = "FilePathName_";
const char* const cOwnerPrefix = "FileOwner_";

GBuffer RecordKey(int32_t inNumber)
{
    return GBuffer(cRecordPrefix) + GBuffer(inNumber);
}

// What follows the prefix in a key that starts with it.
GBuffer AfterPrefix(const GBuffer& inKey, const char* inPrefix)
{
    const int32_t prefix = static_cast<int32_t>(std::strlen(inPrefix));
    return inKey.GetSubBuffer(prefix, inKey.GetLength() - prefix);
}

// The record's number as its key writes it.
GBuffer NumberOf(const GBuffer& inRecordKey)
{
    return AfterPrefix(inRecordKey, cRecordPrefix);
}

// The key of the record's owner: "FileOwner_" and the record's number.
GBuffer OwnerKey(const GBuffer& inRecordKey)
{
    return GBuffer(cOwnerPrefix) + NumberOf(inRecordKey);
}

bool Has(const GBuffer& inKey)
{
    return GPreferences::Has(cSmartFileDomain, GBuffer(cSmartFileGroup), inKey);
}

void Remove(const GBuffer& inKey)
{
    GPreferences::Remove(cSmartFileDomain, GBuffer(cSmartFileGroup), inKey);
}

bool HasPrefix(const GBuffer& inKey, const char* inPrefix)
{
    const int32_t length = static_cast<int32_t>(std::strlen(inPrefix));
    return inKey.GetLength() >= length && std::memcmp(inKey.GetRawData(), inPrefix, length) == 0;
}

// The keys of the list.
GTable<GBuffer> ListKeys()
{
    GTable<GBuffer> keys;
    if (const GPrefModule* module = GPreferences::GetPrefModule(cSmartFileDomain))
        module->GetGroupPreferences(GBuffer(cSmartFileGroup), keys);
    return keys;
}

// Whether the list holds a record or an owner of one.
bool HoldsRecords()
{
    const GTable<GBuffer> keys = ListKeys();
    for (int32_t i = 0; i < keys.GetCount(); ++i) {
        if (HasPrefix(keys[i], cRecordPrefix) || HasPrefix(keys[i], cOwnerPrefix))
            return true;
    }
    return false;
}

// The numbers from 1 to inLast that the list holds a record or an owner of,
// in ascending order. What the list holds decides the work, not the count:
// a damaged count (up to the largest number) costs no more than a sound one.
std::set<int32_t> ListedNumbers(int32_t inLast)
{
    std::set<int32_t> numbers;
    const GTable<GBuffer> keys = ListKeys();
    for (int32_t i = 0; i < keys.GetCount(); ++i) {
        for (const char* prefix : {cRecordPrefix, cOwnerPrefix}) {
            if (!HasPrefix(keys[i], prefix))
                continue;
            const int32_t number = AfterPrefix(keys[i], prefix).GetInt32();
            // Only a key the list writes for the number ("FilePathName_7").
            if (number >= 1 && number <= inLast && keys[i] == GBuffer(prefix) + GBuffer(number))
                numbers.insert(number);
        }
    }
    return numbers;
}

// "MaxCount": the last number handed out; 0 when there is none.
int32_t Count()
{
    return GPreferences::Get(cSmartFileDomain, GBuffer(cSmartFileGroup), GBuffer(cMaxCount)).GetInt32();
}

int32_t CurrentProcess()
{
    return GProcessInfo::GetInstance()->GetCurrentProcessID();
}

// The process that recorded the entry; 0 when it is not known (a record an
// older plug-in made).
int32_t OwnerOf(const GBuffer& inRecordKey)
{
    const GBuffer key = OwnerKey(inRecordKey);
    return Has(key) ? GPreferences::Get(cSmartFileDomain, GBuffer(cSmartFileGroup), key).GetInt32() : 0;
}

// Whether another process that runs now recorded the entry: what it holds
// is its own until it ends. A process whose state cannot be told counts as
// running, so nothing it may hold is taken from it.
bool IsHeldByAnotherProcess(const GBuffer& inRecordKey)
{
    const int32_t owner = OwnerOf(inRecordKey);
    if (owner == 0 || owner == CurrentProcess())
        return false;
    try {
        return GProcessInfo::GetInstance()->IsProcessRunning(owner);
    } catch (const GException&) {
        return true;
    }
}

// Whether two groups hold the same keys with the same values.
bool IsSameGroup(const GPrefModule::GroupDict& inOne, const GPrefModule::GroupDict& inOther)
{
    if (inOne.GetCount() != inOther.GetCount())
        return false;
    GDictConstIterator<GBuffer, GString> entry(inOne);
    while (entry.Next()) {
        const GString* value = inOther.Find(entry.GetKey());
        if (!value || !(*value == entry.GetValue()))
            return false;
    }
    return true;
}

// Makes the list in the module the group given.
void ReplaceList(GPrefModule& ioModule, const GPrefModule::GroupDict& inList)
{
    const GBuffer group(cSmartFileGroup);
    ioModule.RemoveGroup(group);
    GDictConstIterator<GBuffer, GString> entry(inList);
    while (entry.Next())
        ioModule.Set(group, entry.GetKey(), entry.GetValue());
}

// One change of the list. Every host of the user records its temporary
// paths in the same preference file, so when the list lies in a file the
// change is made under the file's exclusive lock (the lock file of a shared
// preference file beside it) on the list as the file holds it now, and
// written before the lock is let go: no process loses another's record, and
// no two processes hand out one number. A list that lies in no file is
// changed as it is. The lock is waited for at most inMaxWaitMilliseconds
// (0: as long as any lock of the framework); a wait that runs out (another
// host or program keeps the lock) throws 30060106 under the file's path and
// changes nothing.
class ListChange {
public:
    explicit ListChange(int32_t inMaxWaitMilliseconds = 0)
    {
        fModule = dynamic_cast<GPrefFileModule*>(GPreferences::GetPrefModule(cSmartFileDomain));
        if (!fModule)
            return;
        const GBuffer group(cSmartFileGroup);
        // The file's folder, which the plug-in's start could not make (no
        // room), is made now; where it still cannot be, the change is made in
        // memory only, to be undone by Write, and the refusal is noted.
        if (!GDKTPrefWriteRefusal::MakeFolderOf(fModule->GetPathName())) {
            fModule->GetGroupPreferences(group, fListInFile);
            fRefused = true;
            return;
        }
        GPrefModule::GroupDict known;
        fModule->GetGroupPreferences(group, known);
        // Read once, under the exclusive lock.
        fFile.reset(new GPrefSharedFileModule(fModule->GetPathName(), fModule->GetEncoding(),
                                              GPrefSharedFileModule::cNotReadYet));
        try {
            SharedFileSupport::TellBusyLockAsInUse(
                fModule->GetPathName(), [&] { fLock.reset(new GPrefSharedFileUpdate(*fFile, inMaxWaitMilliseconds)); });
        } catch (const GException& exception) {
            // A lock file that the file's place refuses (write-protected,
            // full, not to be written by this user) is the file's refusal:
            // noted to be told once, and the change is undone at its write,
            // the list in memory staying as it is.
            if (!GDKTPrefWriteRefusal::Note(exception, fModule->GetPathName()))
                throw;
            fRefused = true;
            fListInFile = known;
            return;
        }
        fFile->GetGroupPreferences(group, fListInFile);
        if (!IsSameGroup(fListInFile, known)) {
            // What the file holds now counts; taking it over is nothing to
            // write back.
            const bool dirty = fModule->IsDirty();
            ReplaceList(*fModule, fListInFile);
            fModule->SetDirty(dirty);
        }
    }

    // Writes the preferences, the list with them; a module that holds no
    // change is not written. A write that the list's file refuses (read-only,
    // held open by another program that shares no writing, no room on its
    // disk or in its quota), or whose folder could not be made for one of
    // those reasons, stops nothing: the change of the list is undone, so the
    // list in memory stays the one in the file, the preferences' other
    // changes wait for a later write, the refusal is noted to be told
    // (GDKTPrefWriteRefusal), and the result is false. Every other failure
    // passes on.
    bool Write()
    {
        if (!fRefused) {
            try {
                GPreferences::FlushPrefs();
                GDKTPrefWriteRefusal::Clear();
                return true;
            } catch (const GException& exception) {
                if (!fModule || !GDKTPrefWriteRefusal::Note(exception, fModule->GetPathName()))
                    throw;
            }
        }
        ReplaceList(*fModule, fListInFile);
        return false;
    }

    // Whether the list's file refused the change (its folder could not be
    // made, or its lock file): nothing of it is written.
    bool IsRefused() const { return fRefused; }

private:
    GPrefFileModule* fModule = nullptr;  // the list's module when it lies in a file
    GPrefModule::GroupDict fListInFile;
    std::unique_ptr<GPrefSharedFileModule> fFile;
    std::unique_ptr<GPrefSharedFileUpdate> fLock;
    bool fRefused = false;  // the file's folder or lock file refused it: nothing is written
};

}  // namespace

bool RemoveSmartPath(const GPathName& inPath)
{
    if (inPath.IsEmpty())
        return true;
    const bool done = GFileSystem::TryFolderExists(inPath) ? GFileSystem::TryToRemoveFolder(inPath, -1, 10)
                                                            : GFileSystem::TryToRemoveFile(inPath);
    return done && !GFileSystem::TryFolderExists(inPath) && !GFileSystem::TryFileExists(inPath);
}

namespace {

// Records the path under the next free number, within a change of the list.
void AddRecord(const GPathName& inPath, GBuffer& outRecordKey)
{
    const GBuffer group(cSmartFileGroup);
    int32_t count = Count();
    // A count that no number can follow (a damaged list's) starts the
    // numbering again.
    if (count < 0 || count == std::numeric_limits<int32_t>::max())
        count = 0;
    // A number still in use is never handed out again, also when a writer
    // that did not know of it set the count back.
    int32_t number = count + 1;
    while (Has(RecordKey(number)) || Has(OwnerKey(RecordKey(number))))
        ++number;
    outRecordKey = RecordKey(number);
    GPreferences::Set(cSmartFileDomain, group, outRecordKey, inPath);
    GPreferences::Set(cSmartFileDomain, group, OwnerKey(outRecordKey), CurrentProcess());
    GPreferences::Set(cSmartFileDomain, group, GBuffer(cMaxCount), number);
}

bool IsOwnRecord(const GBuffer& inRecordKey)
{
    return !inRecordKey.IsEmpty() && Has(inRecordKey) && OwnerOf(inRecordKey) == CurrentProcess();
}

// Removes the record and its owner, in one write, when the record is this
// process's: another process may have taken its number after it was lost to
// a writer that did not know of it. With inGiveBackNumber (the record of a
// path that was never made), a number that is still the last one handed out
// is given back, so names that could not be made do not raise "MaxCount",
// however often that happens.
void RemoveOwnRecord(const GBuffer& inRecordKey, bool inGiveBackNumber)
{
    if (inRecordKey.IsEmpty())
        return;
    ListChange change;
    if (!IsOwnRecord(inRecordKey))
        return;
    Remove(inRecordKey);
    Remove(OwnerKey(inRecordKey));
    const GBuffer group(cSmartFileGroup);
    const GBuffer maxCount(cMaxCount);
    const int32_t number = NumberOf(inRecordKey).GetInt32();
    if (inGiveBackNumber) {
        if (Count() == number)
            GPreferences::Set(cSmartFileDomain, group, maxCount, number - 1);
    } else if (!HoldsRecords()) {
        // The last record of a path that was made gone, numbering starts
        // again at 1 (with this write: a clean-up that finds nothing to
        // remove writes nothing).
        GPreferences::Set(cSmartFileDomain, group, maxCount, 0);
    }
    change.Write();
}

}  // namespace

void RegisterSmartPath(const GPathName& inPath, GBuffer& outRecordKey)
{
    if (inPath.IsEmpty())
        return;
    ListChange change;
    AddRecord(inPath, outRecordKey);
    if (!change.Write())
        outRecordKey = GBuffer();  // the file refused the record: the path goes unrecorded
}

void UnregisterSmartPath(const GBuffer& inRecordKey)
{
    RemoveOwnRecord(inRecordKey, false);
}

namespace {

// The clean-up, within a change of the list: true when anything went (the
// list and its count are then changed in memory, to be written).
bool CleanUpListedPaths()
{
    const GBuffer group(cSmartFileGroup);
    if (!Has(GBuffer(cMaxCount)))
        return false;
    int32_t kept = 0;
    bool removed = false;
    for (const int32_t number : ListedNumbers(Count())) {
        const GBuffer key = RecordKey(number);
        if (!Has(key)) {
            // an owner left by a clean-up that did not know of owners
            Remove(OwnerKey(key));
            removed = true;
            continue;
        }
        // What a running host holds stays, and so does what could not be
        // removed: the next clean-up tries again. A record of a path outside
        // the places the plug-in makes its paths in goes, its path untouched.
        GPathName path;
        if (IsHeldByAnotherProcess(key)
            || (GetRemovableSmartPath(GPathName(GPreferences::Get(cSmartFileDomain, group, key)), path)
                && !RemoveSmartPath(path))) {
            kept = number;
            continue;
        }
        Remove(key);
        Remove(OwnerKey(key));
        removed = true;
    }
    // A list from which nothing went is left as it is, its count too, and
    // not written: the file may be one that cannot be written now (held open
    // by another program, read-only, on a full disk), and a start or end
    // with nothing to clean up touches no file.
    if (!removed)
        return false;
    // Numbering goes on after the records that stay.
    GPreferences::Set(cSmartFileDomain, group, GBuffer(cMaxCount), kept);
    return true;
}

}  // namespace

void CleanUpSmartFiles(int32_t inMaxWaitMilliseconds)
{
    ListChange change(inMaxWaitMilliseconds);
    // Without the list's lock, another host may be changing the list: its
    // paths are left to a clean-up that has the lock.
    if (!change.IsRefused() && CleanUpListedPaths())
        change.Write();
}

// ---- GDKTSmartPathName ----------------------------------------------------------

GDKTSmartPathName::GDKTSmartPathName(const GPathName& inPath) : fPath(inPath)
{
    try {
        RegisterSmartPath(fPath, fRecordKey);
    } catch (...) {
        // A temporary path that could not be recorded would outlive the
        // plug-in unseen: it goes at once, and the failure goes on.
        try {
            RemoveSmartPath(fPath);
        } catch (...) {
        }
        throw;
    }
}

GDKTSmartPathName::GDKTSmartPathName(const GPathName& inPath, NotMadeYet) : fPath(inPath)
{
    RegisterSmartPath(fPath, fRecordKey);
}

GDKTSmartPathName::~GDKTSmartPathName()
{
    try {
        // A path that could not be removed stays recorded, so that a later
        // clean-up removes it.
        if (RemoveSmartPath(fPath))
            UnregisterSmartPath(fRecordKey);
    } catch (...) {
        // A destructor lets nothing pass; the next clean-up takes the record.
    }
}

void GDKTSmartPathName::SetPath(const GPathName& inPath)
{
    RemoveSmartPath(fPath);
    fPath = inPath;
    if (fPath.IsEmpty())
        return;
    ListChange change;
    if (IsOwnRecord(fRecordKey)) {
        GPreferences::Set(cSmartFileDomain, GBuffer(cSmartFileGroup), fRecordKey, fPath);
    } else {
        fRecordKey = GBuffer();
        AddRecord(fPath, fRecordKey);
    }
    // A refused write leaves a record made now unmade; a record of the
    // earlier path stays this object's, to be removed with it.
    if (!change.Write() && !IsOwnRecord(fRecordKey))
        fRecordKey = GBuffer();
}

void GDKTSmartPathName::RemoveNow()
{
    RemoveSmartPath(fPath);
    fPath.Clear();
}

void GDKTSmartPathName::Forget()
{
    fPath.Clear();
    RemoveOwnRecord(fRecordKey, true);
    fRecordKey = GBuffer();
}

// ---- Extraction folders ----------------------------------------------------------

namespace {

std::vector<std::unique_ptr<GDKTSmartPathName>> sExtractionFolders;

// The package reader's claim: each extraction folder is held (recorded)
// before it is made; a name that could not be made is let go of, and what is
// there is left alone.
class ExtractionFolderClaim final : public GUniqueNameClaim {
public:
    void Claim(const GPathName& inFolder) override
    {
        std::unique_ptr<GDKTSmartPathName> folder(new GDKTSmartPathName(inFolder, GDKTSmartPathName::cNotMadeYet));
        sExtractionFolders.push_back(std::move(folder));
    }
    void Release(const GPathName& inFolder) override
    {
        for (auto folder = sExtractionFolders.rbegin(); folder != sExtractionFolders.rend(); ++folder) {
            if ((*folder)->GetPath() == inFolder) {
                (*folder)->Forget();
                sExtractionFolders.erase(std::next(folder).base());
                return;
            }
        }
    }
};

ExtractionFolderClaim sExtractionFolderClaim;

}  // namespace

void HoldExtractionFolder(const GPathName& inFolder)
{
    std::unique_ptr<GDKTSmartPathName> folder(new GDKTSmartPathName(inFolder));
    sExtractionFolders.push_back(std::move(folder));
}

void ReleaseExtractionFolders()
{
    std::vector<std::unique_ptr<GDKTSmartPathName>> folders;
    folders.swap(sExtractionFolders);
}

// ---- GDKTLayer ----------------------------------------------------------------------

int32_t GDKTLayer::sInitialized = 0;

namespace {

// The clean-up when the module starts: what it cannot do now (the list's
// file cannot be read or written, another host keeps the list's lock longer
// than the wait) the next start does, so no failure of it keeps the plug-in
// from starting, and nothing of it is told.
void CleanUpAtStart()
{
    try {
        CleanUpSmartFiles(GDKTLayer::cCleanUpMaxWaitMilliseconds);
    } catch (...) {
    }
}

// A line of the framework's diagnostic log, in the platform's code page; its
// own failure is dropped.
void Log(const GString& inText)
{
    try {
        GBuffer text;
        inText.GetBuffer(text, GPlatformEncoding::GetInstance());
        GTrace::Trace(GBuffer("Preferences"), G_CODE_LOCATION, text);
    } catch (...) {
    }
}

// The end of a run: the clean-up and the last write of the plug-in's
// preferences, in one change of the list (the lock waited for as at the
// start), so that the write takes the records and the count of other hosts
// as the file holds them then instead of this host's older view. A
// preference file that no write under the lock took (the lock stays busy,
// the file cannot be read or refuses the write) is left as it is: this
// host's changes not written yet are dropped, and logged, so that the
// framework's shut-down, which writes every changed module, does not write
// the file without its lock. The clean-up that could not run is left to the
// next start. Nothing of it is told, and nothing of it throws.
void CleanUpAndSaveAtEnd()
{
    try {
        ListChange change(GDKTLayer::cCleanUpMaxWaitMilliseconds);
        const bool removed = CleanUpListedPaths();
        const GPrefModule* module = GPreferences::GetPrefModule(cSmartFileDomain);
        if (removed || (module && module->IsDirty()))
            change.Write();
    } catch (const GException& failure) {
        Log(GString("The preferences are not written at the end of the run: ") + failure.GetFullDescription());
    } catch (...) {
    }
    GPrefFileModule* file = dynamic_cast<GPrefFileModule*>(GPreferences::GetPrefModule(cSmartFileDomain));
    if (file && file->IsDirty()) {
        Log(GString("Changes of the preferences not saved in ") + file->GetPathName().GetNativePathString()
            + GString(" are dropped: the file is not written without its lock."));
        file->SetDirty(false);
    }
}

}  // namespace

void GDKTLayer::Initialize()
{
    if (sInitialized++ > 0)
        return;
    GBasicFrameworkCoreLayer::Initialize();
    CleanUpAtStart();
    GDKTPrefWriteRefusal::Reset();  // the start tells nothing of the file
    SetRelvoxExtractionRecorder(&sExtractionFolderClaim);
}

void GDKTLayer::Finalize()
{
    if (sInitialized <= 0)
        return;
    if (--sInitialized > 0)
        return;
    SetRelvoxExtractionRecorder(nullptr);
    ReleaseExtractionFolders();
    CleanUpAndSaveAtEnd();
    GDKTPrefWriteRefusal::Reset();
    GBasicFrameworkCoreLayer::Finalize();
}
