/*
 * Keeps the printer processor's actors, and the origins allowed to an HTTP server, as two groups
 * of one shared preferences file. An actor is a dictionary written as text under a key of its own;
 * lookups walk the group's keys, parse each text and match by key or by "ActorName". A change
 * first builds a Change, which locks and re-reads the file, then alters the module and flushes it
 * before the scope gives the lock up. The cache functions at the end work on paths alone and take
 * the first name below a cache folder as a Relvox's number or id.
 */
#include "plugin/printerlink/GPPRegistry.h"

#include <algorithm>

#include "core/GDateTime.h"
#include "core/GException.h"
#include "core/GUniqueID.h"
#include "io/GDictText.h"
#include "io/GLngException.h"
#include "io/GPrefSharedFileModule.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "plugin/printerlink/GPPIPCAccess.h"
#include "plugin/printerlink/SharedFileSupport.h"

namespace GPPRegistryLocal {

enum { cPrefsFolderID = 35, cApplicationFolderID = 53 };

// The group and key names below are the file's format: stored entries are found by these
// spellings, so a changed one leaves the values already written unread.
const char* const cRegistryGroup = "PrinterProcessorRegistry";
const char* const cServerGroup = "HTTPServerSettings";
const char* const cOriginsKey = "AllowedOriginRequest";

const char* const cActorName = "ActorName";
const char* const cApplicationPath = "ApplicationPath";
const char* const cContextFilePath = "ContextFilePath";
const char* const cPDFSettings = "PDFSettings";
const char* const cRelvoxName = "RelvoxName";
const char* const cRelvoxIconPath = "RelvoxIconPath";
const char* const cIsVirtualPrinter = "IsVirtualPrinter";
const char* const cIsPlugin = "IsPlugin";
const char* const cIsActive = "IsActive";

GString FlagText(bool inFlag)
{
    return GString(inFlag ? "true" : "false");
}

// The flag's value, or the default when the key is missing.
bool ReadFlag(const GDict<GBuffer, GString>& inDict, const char* inKey, bool inDefault)
{
    const GString* value = inDict.Find(GBuffer(inKey));
    // The default stands in only for a missing key. A key that is there with a text IsTrueText
    // does not accept gives false, even where the default is true.
    return value ? IsTrueText(*value) : inDefault;
}

GPathName ReadPath(const GDict<GBuffer, GString>& inDict, const char* inKey)
{
    GPathName path;
    if (const GString* value = inDict.Find(GBuffer(inKey)))
        path.SetCrossPlatformString(*value);
    return path;
}

// The form in which a key can itself be an actor's name; FindActor and GetActors compare keys with
// it.
GBuffer UnicodeBytes(const GString& inText)
{
    return inText.GetBuffer(GUnicodeEncoding::GetInstance());
}

// A change of the registry: the file's exclusive lock held, the file re-read
// under it, for the scope's life (GPrefSharedFileUpdate). A lock another
// program keeps through the wait is told as the file in use.
class Change {
public:
    explicit Change(GPrefSharedFileModule& ioModule)
    {
        // The update is made inside the callback so that a failed wait for the lock passes through
        // TellBusyLockAsInUse. It is kept in a member because the lock has to outlast the
        // callback.
        SharedFileSupport::TellBusyLockAsInUse(ioModule.GetPathName(),
                                               [&] { fUpdate.Reset(new GPrefSharedFileUpdate(ioModule)); });
    }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

private:
    GAutoPtr<GPrefSharedFileUpdate> fUpdate;
};

}  // namespace GPPRegistryLocal

GPPRegistry::GPPRegistry(ReadFailure inReadFailure)
{
    GPathName path;
    GetPathName(path);
    const GPathName folder = path.GetBranch();
    // The folder is made before the module is built, so that the preferences file has a place to
    // be written to.
    if (!GFileSystem::TryFolderExists(folder))
        GFileSystem::CreateFolder(folder);
    if (inReadFailure == cReadFailureSwallowed) {
        fModule.Reset(new GPrefSharedFileModule(path, GUnicodeEncoding::GetInstance()));
        return;
    }
    // One read, whose failure passes (a failed query included, rather than
    // passing for a missing file): a lock that stays busy ends the opening
    // at the end of its one wait.
    fModule.Reset(new GPrefSharedFileModule(path, GUnicodeEncoding::GetInstance(), GPrefSharedFileModule::cNotReadYet));
    SharedFileSupport::TellBusyLockAsInUse(path, [this] { fModule->Refresh(); });
}

GPPRegistry::~GPPRegistry() = default;

void GPPRegistry::GetPathName(GPathName& outPath)
{
    outPath = GFileSystem::GetSpecialPath(GPPRegistryLocal::cPrefsFolderID);
    outPath /= GPathName("Printer Processor");
    outPath /= GPathName("OrlavexPrinterProcessor.prefs");
}

GPathName GPPRegistry::GetCacheFolder()
{
    GPathName folder = GFileSystem::GetSpecialPath(GPPRegistryLocal::cApplicationFolderID);
    folder /= GPathName("Relvox");
    folder /= GPathName("Cache");
    return folder;
}

// Leaves outDate as it was when the file does not exist, so the caller should start it with a
// value that it can tell from a real date.
void GPPRegistry::GetModificationDateTime(GDateTime& outDate)
{
    GPathName path;
    GetPathName(path);
    if (GFileSystem::TryFileExists(path))
        GFileSystem::GetModificationDateTime(path, outDate);
}

// Takes the first entry, in key order, whose key is the name's UTF-16 bytes or whose "ActorName"
// is the name. A text that is no dictionary can match by its key only, and only with inByKeyAlone;
// RemoveActor asks for that, so that an unreadable entry can still be removed. When nothing
// matches, outKey and outDict stay as they were.
bool GPPRegistry::FindActor(const GString& inName, GBuffer& outKey, ActorDict& outDict, bool inByKeyAlone)
{
    using namespace GPPRegistryLocal;
    const GBuffer nameBytes = UnicodeBytes(inName);
    GTable<GBuffer> keys;
    fModule->GetGroupPreferences(GBuffer(cRegistryGroup), keys);
    for (int32_t i = 0; i < keys.GetCount(); ++i) {
        ActorDict dict;
        const bool isDict = dict.ReadFromString(fModule->Get(GBuffer(cRegistryGroup), keys[i]));
        bool matches = keys[i] == nameBytes;
        if (!matches && isDict) {
            const GString* actorName = dict.Find(GBuffer(cActorName));
            matches = actorName && *actorName == inName;
        }
        if (matches && (isDict || inByKeyAlone)) {
            outKey = keys[i];
            outDict = dict;
            return true;
        }
    }
    return false;
}

void GPPRegistry::ReadInfo(const ActorDict& inDict, GPPActorInfo& outInfo)
{
    using namespace GPPRegistryLocal;
    outInfo.fApplicationPath = ReadPath(inDict, cApplicationPath);
    outInfo.fContextFilePath = ReadPath(inDict, cContextFilePath);
    outInfo.fRelvoxIconPath = ReadPath(inDict, cRelvoxIconPath);
    inDict.Get(GBuffer(cPDFSettings), outInfo.fPDFSettings);
    inDict.Get(GBuffer(cRelvoxName), outInfo.fRelvoxName);
    outInfo.fIsVirtualPrinter = ReadFlag(inDict, cIsVirtualPrinter, false);
    outInfo.fIsPlugin = ReadFlag(inDict, cIsPlugin, false);
    // An entry without this key counts as active, whereas the two flags above are off when
    // missing.
    outInfo.fIsActive = ReadFlag(inDict, cIsActive, true);
}

// Sets its own nine keys and leaves the others in ioDict alone. UpdateActor relies on this: it
// passes the dictionary just read, so keys unknown to this code survive an update. Paths go out in
// the cross-platform form that ReadPath takes back.
void GPPRegistry::WriteInfo(const GString& inName, const GPPActorInfo& inInfo, ActorDict& ioDict)
{
    using namespace GPPRegistryLocal;
    ioDict.Set(GBuffer(cActorName), inName);
    ioDict.Set(GBuffer(cApplicationPath), inInfo.fApplicationPath.GetCrossPlatformString());
    ioDict.Set(GBuffer(cContextFilePath), inInfo.fContextFilePath.GetCrossPlatformString());
    ioDict.Set(GBuffer(cPDFSettings), inInfo.fPDFSettings);
    ioDict.Set(GBuffer(cRelvoxName), inInfo.fRelvoxName);
    ioDict.Set(GBuffer(cRelvoxIconPath), inInfo.fRelvoxIconPath.GetCrossPlatformString());
    ioDict.Set(GBuffer(cIsVirtualPrinter), FlagText(inInfo.fIsVirtualPrinter));
    ioDict.Set(GBuffer(cIsPlugin), FlagText(inInfo.fIsPlugin));
    ioDict.Set(GBuffer(cIsActive), FlagText(inInfo.fIsActive));
}

// The caller holds a Change. The flush has to fall under the same lock as the re-read, or what
// another process wrote in between could be lost.
void GPPRegistry::Write(const GBuffer& inKey, const ActorDict& inDict)
{
    GString text;
    inDict.WriteText(text);
    fModule->Set(GBuffer(GPPRegistryLocal::cRegistryGroup), inKey, text);
    fModule->FlushPrefs();
}

bool GPPRegistry::GetActorNames(GTable<GString>& outNames)
{
    using namespace GPPRegistryLocal;
    outNames.RemoveAll();
    GTable<GBuffer> keys;
    fModule->GetGroupPreferences(GBuffer(cRegistryGroup), keys);
    for (int32_t i = 0; i < keys.GetCount(); ++i) {
        ActorDict dict;
        if (!dict.ReadFromString(fModule->Get(GBuffer(cRegistryGroup), keys[i])))
            continue;
        // An entry without "ActorName" is named by its key, read as UTF-16 text.
        if (const GString* name = dict.Find(GBuffer(cActorName)))
            outNames.Append(*name);
        else
            outNames.Append(GString(keys[i], GUnicodeEncoding::GetInstance()));
    }
    // Tells whether the group has keys, not whether a name was found: with only unreadable entries
    // the answer is true and the table is empty.
    return !keys.IsEmpty();
}

bool GPPRegistry::GetActorInfo(const GString& inName, GPPActorInfo& outInfo)
{
    GBuffer key;
    ActorDict dict;
    if (!FindActor(inName, key, dict))
        return false;
    ReadInfo(dict, outInfo);
    return true;
}

// Gives each name the info that GetActorInfo would find for it, but parses every entry only once.
// The first loop indexes the entries by key and by name, the second resolves each name through
// both indexes. Two entries named "A" therefore give two rows, both with the info of the first.
bool GPPRegistry::GetActors(GTable<GString>& outNames, GTable<GPPActorInfo>& outInfos)
{
    using namespace GPPRegistryLocal;
    outNames.RemoveAll();
    outInfos.RemoveAll();
    GTable<GBuffer> keys;
    fModule->GetGroupPreferences(GBuffer(cRegistryGroup), keys);
    // Every actor's dictionary read once; a name matches the first actor
    // (in key order) whose key is the name's UTF-16 bytes or whose
    // "ActorName" is the name, as FindActor matches it.
    GTable<ActorDict> dicts;
    GTable<int32_t> actors;  // the keys whose text reads as a dictionary
    GDict<GBuffer, int32_t> firstByKey(keys.GetCount());
    GDict<GString, int32_t> firstByName(keys.GetCount());
    for (int32_t i = 0; i < keys.GetCount(); ++i) {
        ActorDict dict;
        if (!dict.ReadFromString(fModule->Get(GBuffer(cRegistryGroup), keys[i])))
            continue;
        // Counts the parsed entries only, and actors leads back to the key. If the second of three
        // keys is unreadable, dicts has indexes 0 and 1 while actors holds 0 and 2.
        const int32_t index = dicts.GetCount();
        dicts.Append(dict);
        actors.Append(i);
        if (!firstByKey.Find(keys[i]))
            firstByKey.Set(keys[i], index);
        if (const GString* name = dict.Find(GBuffer(cActorName))) {
            // A later entry of the same name must not replace the index, since lookups take the
            // first.
            if (!firstByName.Find(*name))
                firstByName.Set(*name, index);
        }
    }
    for (int32_t index = 0; index < dicts.GetCount(); ++index) {
        const GString* actorName = dicts[index].Find(GBuffer(cActorName));
        const GString name = actorName ? *actorName : GString(keys[actors[index]], GUnicodeEncoding::GetInstance());
        const int32_t* byKey = firstByKey.Find(UnicodeBytes(name));
        const int32_t* byName = firstByName.Find(name);
        if (!byKey && !byName)
            continue;  // a key that does not read back as UTF-16 text
        // FindActor stops at the first entry that matches either way, so the lower index wins: a
        // key match at 3 and a name match at 1 give entry 1.
        const int32_t match = byKey && byName ? std::min(*byKey, *byName) : (byKey ? *byKey : *byName);
        GPPActorInfo info;
        ReadInfo(dicts[match], info);
        outNames.Append(name);
        outInfos.Append(info);
    }
    return !keys.IsEmpty();
}

bool GPPRegistry::GetActorInfoByCacheID(const GString& inCacheID, GString& outName, GPPActorInfo& outInfo)
{
    using namespace GPPRegistryLocal;
    GTable<GBuffer> keys;
    fModule->GetGroupPreferences(GBuffer(cRegistryGroup), keys);
    for (int32_t i = 0; i < keys.GetCount(); ++i) {
        ActorDict dict;
        if (!dict.ReadFromString(fModule->Get(GBuffer(cRegistryGroup), keys[i])))
            continue;
        const GString* contextPath = dict.Find(GBuffer(cContextFilePath));
        if (!contextPath)
            continue;
        GString cacheID;
        // An entry whose path is empty or cannot be examined is passed over and the search goes
        // on; memory running out still ends it.
        if (!GetCacheID(GPathName(*contextPath), cacheID) || !(cacheID == inCacheID))
            continue;
        ReadInfo(dict, outInfo);
        dict.Get(GBuffer(cActorName), outName);
        return true;
    }
    return false;
}

// AddActor calls this before it takes the lock, so a refused name leaves the file untouched. A
// line break anywhere in the name is enough to refuse it.
void GPPRegistry::CheckActorName(const GString& inName)
{
    if (inName.IsEmpty())
        throw GLngException(GLngString(GPPIPCAccess::cActorNameEmpty));
    for (int32_t i = 0; i < inName.GetLength(); ++i) {
        if (inName[i] == '\r' || inName[i] == '\n')
            throw GLngException(GPPIPCAccess::cActorNameLineBreak, inName);
    }
}

// Does not look for an entry of the same name: a second call adds a second entry, and lookups then
// take the first in key order.
bool GPPRegistry::AddActor(const GString& inName, const GPPActorInfo& inInfo)
{
    CheckActorName(inName);
    ActorDict dict;
    WriteInfo(inName, inInfo, dict);
    GBuffer key;
    // The key is a fresh unique id rather than the name, so an actor added here is found through
    // its "ActorName".
    GUniqueID().GetHex(key);
    // Taken only once the text's dictionary and key are ready, which keeps the time other programs
    // wait for the file short.
    GPPRegistryLocal::Change change(*fModule);
    Write(key, dict);
    return true;
}

bool GPPRegistry::UpdateActor(const GString& inName, const GPPActorInfo& inInfo)
{
    // Must come before FindActor, so that the search and the merge work on the file as re-read
    // under the lock. When the actor is not found, the scope ends without a flush.
    GPPRegistryLocal::Change change(*fModule);
    GBuffer key;
    ActorDict dict;
    if (!FindActor(inName, key, dict))
        return false;
    WriteInfo(inName, inInfo, dict);
    Write(key, dict);
    return true;
}

// Removes one entry a call; where several carry the name, the first in key order goes and the next
// one answers to the name.
bool GPPRegistry::RemoveActor(const GString& inName)
{
    GPPRegistryLocal::Change change(*fModule);
    GBuffer key;
    ActorDict dict;
    if (!FindActor(inName, key, dict, true))
        return false;
    fModule->Remove(GBuffer(GPPRegistryLocal::cRegistryGroup), key);
    fModule->FlushPrefs();
    return true;
}

void GPPRegistry::RemoveAllActors()
{
    GPPRegistryLocal::Change change(*fModule);
    // Only the actors' group goes; the allowed origins are in another group and stay.
    fModule->RemoveGroup(GBuffer(GPPRegistryLocal::cRegistryGroup));
    fModule->FlushPrefs();
}

void GPPRegistry::GetAllowedOrigins(GTable<GString>& outOrigins)
{
    using namespace GPPRegistryLocal;
    outOrigins.ReadFromString(fModule->Get(GBuffer(cServerGroup), GBuffer(cOriginsKey)));
}

// Replaces the whole stored list: to add one origin, a caller reads the list, appends to it and
// passes it back.
void GPPRegistry::SetAllowedOrigins(const GTable<GString>& inOrigins)
{
    using namespace GPPRegistryLocal;
    GString text;
    inOrigins.WriteText(text);
    GPPRegistryLocal::Change change(*fModule);
    fModule->Set(GBuffer(cServerGroup), GBuffer(cOriginsKey), text);
    fModule->FlushPrefs();
}

// For the folder Cache and the path Cache/57/bin/tool the relative path is "57/bin/tool", the
// first slash is at 2 and outLeaf becomes "57". A path directly below the folder gives its whole
// relative name. The folder itself and paths outside it give false and leave outLeaf alone.
bool GPPRegistry::GetFirstComponentBelow(const GPathName& inPath, const GPathName& inFolder, GString& outLeaf)
{
    if (inPath == inFolder || !inPath.StartsWith(inFolder))
        return false;
    const GString relative = inPath.GetRelativePathFrom(inFolder).GetCrossPlatformString();
    const int32_t slash = relative.FindFirst('/');
    outLeaf = slash < 0 ? relative : relative.GetSubstring(0, slash);
    return true;
}

int32_t GPPRegistry::GetCacheNumber(const GPathName& inApplicationPath)
{
    // The "0" stays for an empty path, a path outside the cache folder and a framework failure
    // other than memory running out, so the caller cannot tell these apart.
    GString text("0");
    if (!inApplicationPath.IsEmpty()) {
        try {
            GString first;
            if (GetFirstComponentBelow(inApplicationPath, GetCacheFolder(), first))
                text = first;
        } catch (const GMemoryException&) {
            // Memory running out is no answer: taken for 0, a package of a
            // Relvox whose number asks for a link would go as a plain path.
            throw;
        } catch (const GException&) {
        }
    }
    return text.GetInt32();
}

// True means that the path could be examined, not that it has an id: a path outside the settings
// folder gives true with an empty id. False is for an empty path or a failed examination.
// ReplaceCacheID depends on this difference.
bool GPPRegistry::GetCacheID(const GPathName& inPath, GString& outCacheID)
{
    outCacheID.Clear();
    if (inPath.IsEmpty())
        return false;
    try {
        // Worked out at the first call that gets here and kept for the process. It stands inside
        // the try because finding the folder can fail; a failed initialisation is tried again at
        // the next call.
        static const GPathName sSettingsFolder = GetCacheFolder() / GPathName("Settings");
        GString first;
        if (GetFirstComponentBelow(inPath, sSettingsFolder, first))
            outCacheID = first;
        return true;
    } catch (const GMemoryException&) {
        // Memory running out is no answer: taken for "no cache id", a
        // Relvox's stored choices would be dropped as a gone one's.
        outCacheID.Clear();
        throw;
    } catch (const GException&) {
        return false;
    }
}

bool GPPRegistry::GetCacheID(const GPPActorInfo& inInfo, GString& outCacheID)
{
    return GetCacheID(inInfo.fContextFilePath, outCacheID);
}

bool GPPRegistry::ReplaceCacheID(const GString& inNewID, GPathName& ioPath)
{
    GString oldID;
    if (!GetCacheID(ioPath, oldID))
        return false;
    // Tested before the empty id below, so asking for the id the path already has succeeds without
    // a change, even when both are empty.
    if (oldID == inNewID)
        return true;
    if (oldID.IsEmpty())
        return false;  // nothing to replace: the path lies outside the settings folder
    GString text = ioPath.GetCrossPlatformString();
    if (!text.Replace(0, oldID, inNewID))
        return false;
    // Set only after the replacement succeeded, so every false answer leaves the caller's path as
    // it was.
    ioPath.SetCrossPlatformString(text);
    return true;
}

// Changes the info in memory only; UpdateActor has to store it.
bool GPPRegistry::ReplaceCacheID(const GString& inNewID, GPPActorInfo& ioInfo)
{
    return ReplaceCacheID(inNewID, ioInfo.fContextFilePath);
}
