// GPPRegistry: the registry of actors that the printer-processor application
// keeps in a preference file shared with the plug-in:
// special folder 35 / "Printer Processor" / "OrlavexPrinterProcessor.prefs",
// in UTF-16, under the lock file beside it.
//
// Group "PrinterProcessorRegistry" holds one key per actor (the hexadecimal
// text of a unique id) whose value is the actor's dictionary text with the
// keys "ActorName", "ApplicationPath", "ContextFilePath", "PDFSettings",
// "RelvoxName", "RelvoxIconPath", "IsVirtualPrinter", "IsPlugin" and
// "IsActive". Group "HTTPServerSettings" key "AllowedOriginRequest" holds a
// table text of allowed origins.
//
// An actor matches a name when its key's bytes equal the name's UTF-16 bytes,
// or its "ActorName" equals the name exactly; the first match in key order
// wins. Every change takes the file's exclusive lock, re-reads the file,
// applies the change and writes it before the lock is released, so a change
// the printer processor made since the registry was opened is kept.
//
// The cache functions derive a Relvox's cache number and cache id from the
// folders below special folder 53 / "Relvox" / "Cache"; they never throw.
//
// The file is read once, when the registry is opened. A read that fails is
// swallowed by default (the registry then reads empty); opened with
// cReadFailureThrown, the failure passes to the caller instead, so that a
// registry that cannot be read is never taken for one without the Relvox
// asked for, and the user is told why. Another program that keeps the file's
// lock through the whole wait for it (GLockByFile's) is told as the file in
// use (SharedFileSupport: 30060106 under the file's path), when the registry
// is opened with cReadFailureThrown and by every change.
//
// A registry object is used by one thread, for one operation or a short group.
#pragma once

#include <cstdint>

#include "core/GAutoPtr.h"
#include "core/GDict.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "plugin/printerlink/GPPActorInfo.h"

class GDateTime;
class GPathName;
class GPrefSharedFileModule;

class GPPRegistry {
public:
    // What an opening does with a registry file that is there but cannot be
    // read (a file query or the read itself failing).
    enum ReadFailure { cReadFailureSwallowed, cReadFailureThrown };

    // Opens the registry file; makes its folder when missing (the file
    // system's exceptions pass). A missing file reads empty; an unreadable
    // one reads empty too, or, with cReadFailureThrown, throws the failure of
    // its one read (a lock that stays busy after one wait as the file in
    // use).
    explicit GPPRegistry(ReadFailure inReadFailure = cReadFailureSwallowed);
    // Closes the file without writing.
    ~GPPRegistry();

    GPPRegistry(const GPPRegistry&) = delete;
    GPPRegistry& operator=(const GPPRegistry&) = delete;

    // The actors' names ("ActorName", or the key read as UTF-16 text); true
    // when the group has any key.
    bool GetActorNames(GTable<GString>& outNames);
    bool GetActorInfo(const GString& inName, GPPActorInfo& outInfo);
    // Every name GetActorNames gives that GetActorInfo finds, in that order,
    // with the values GetActorInfo gives for it, found in one pass over the
    // actors (a long list costs no more than reading it); the result as
    // GetActorNames returns it.
    bool GetActors(GTable<GString>& outNames, GTable<GPPActorInfo>& outInfos);
    // The first actor whose package path lies in the cache id's folder.
    bool GetActorInfoByCacheID(const GString& inCacheID, GString& outName, GPPActorInfo& outInfo);
    // Adds an actor under a new unique key and writes the file; always true.
    // A name CheckActorName refuses is refused before anything is written.
    bool AddActor(const GString& inName, const GPPActorInfo& inInfo);
    // Rewrites the first matching actor, keeping the keys it does not know.
    bool UpdateActor(const GString& inName, const GPPActorInfo& inInfo);
    bool RemoveActor(const GString& inName);
    void RemoveAllActors();

    void GetAllowedOrigins(GTable<GString>& outOrigins);
    void SetAllowedOrigins(const GTable<GString>& inOrigins);

    // Throws a GLngException for a name the registry cannot give back as it
    // was registered: an empty one (GPPIPCAccess::cActorNameEmpty; no
    // function of the plug-in takes it), or one holding a line break, CR or
    // LF (cActorNameLineBreak, naming it): the registry's text keeps a line
    // end only as a line end, which reads back as the platform's CR LF.
    static void CheckActorName(const GString& inName);

    // The file's modification time; unchanged when there is no file.
    static void GetModificationDateTime(GDateTime& outDate);
    static void GetPathName(GPathName& outPath);

    // The number of the cache folder holding the application path: the
    // leading integer of its first folder below the cache folder; 0 outside
    // or for an error but memory running out, which passes as
    // GMemoryException.
    static int32_t GetCacheNumber(const GPathName& inApplicationPath);
    // The first folder name below the cache's "Settings" folder; true with
    // an empty id for a path outside it, false for an empty path or an error
    // but memory running out, which passes as GMemoryException.
    static bool GetCacheID(const GPathName& inPath, GString& outCacheID);
    static bool GetCacheID(const GPPActorInfo& inInfo, GString& outCacheID);
    // Replaces every occurrence of the path's cache id by the new one.
    static bool ReplaceCacheID(const GString& inNewID, GPathName& ioPath);
    static bool ReplaceCacheID(const GString& inNewID, GPPActorInfo& ioInfo);

    // The cache folder: special folder 53 / "Relvox" / "Cache".
    static GPathName GetCacheFolder();

private:
    typedef GDict<GBuffer, GString> ActorDict;

    // The key of the first actor matching the name; false when none does.
    // With inByKeyAlone, an actor whose text is no dictionary still matches
    // by its key.
    bool FindActor(const GString& inName, GBuffer& outKey, ActorDict& outDict, bool inByKeyAlone = false);
    static void ReadInfo(const ActorDict& inDict, GPPActorInfo& outInfo);
    static void WriteInfo(const GString& inName, const GPPActorInfo& inInfo, ActorDict& ioDict);
    // The first component of the path below the folder, into outLeaf; false
    // when the path does not lie below it. Throws the path's errors.
    static bool GetFirstComponentBelow(const GPathName& inPath, const GPathName& inFolder, GString& outLeaf);
    void Write(const GBuffer& inKey, const ActorDict& inDict);

    GAutoPtr<GPrefSharedFileModule> fModule;
};
