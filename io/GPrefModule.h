// GPrefModule: one store of preference values, text under group and key, held
// in memory as a dictionary of dictionaries, with a dirty flag, nested
// temporary phases whose changes can be rolled back, and a backing of its own
// that derived classes provide (ReadDict, WriteDict): a file, a file shared
// between processes under a lock file, or a saved copy in memory.
//
// Group and key names are ASCII text in GBuffers; values are GStrings.
//
// Temporary phases: StartUsingTempModule opens a phase (phases nest); when the
// outermost one opens, the groups and the dirty flag are saved. When the
// outermost phase ends, its changes are kept if any end of a phase in it asked
// to keep them; otherwise the saved groups and dirty flag come back. Values set
// with SetIgnoreTemp survive the roll-back.
//
// The virtual operations keep this order: destructor, Get, Set, Has,
// FlushPrefs, Refresh, StartUsingTempModule, IsDirty, SetDirty,
// EndUsingTempModule, SetIgnoreTemp, RemoveGroup, SetEncoding, GetGroupNames,
// GetGroupPreferences (dictionary), GetGroupPreferences (keys), Remove,
// UpdateWith, ReadDict, WriteDict.
//
// Destroying a module writes nothing (flushing is the owner's task). Not
// locked: a module is used from one thread at a time.
#pragma once

#include <cstdint>

#include "core/GAutoPtr.h"
#include "core/GBuffer.h"
#include "core/GDict.h"
#include "core/GEncoding.h"
#include "core/GSharedObject.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "io/GSettingsInterface.h"

class GInStream;
class GOutStream;

class GPrefModule : public GSettingsInterface {
public:
    typedef GDict<GBuffer, GString> GroupDict;
    typedef GDict<GBuffer, GroupDict> GroupsDict;

    // The initial size of every dictionary of a module.
    enum { cDictSize = 7 };

    // How a read from the bytes of a text takes a list that ends before its
    // end marker.
    enum ListEnd : int32_t {
        // The end of the text ends the list: a text cut between two groups
        // reads whole, one cut inside a group throws.
        cEndOfTextEnds,
        // A text cut short inside the list (GDictListReader::WasInputCut: no
        // part of the list follows the fault) does not throw either: it reads
        // as the groups before the cut. Such a text holds nothing more that a
        // write over it could lose.
        cCutIsRead,
        // Only a whole text reads: the list ends with its end marker. An
        // empty text, or one cut anywhere before that marker, throws.
        cEndMarkerRequired
    };

    // No groups, clean, no phase; takes a reference on the encoding (may be
    // null) in which the module's backing is written.
    explicit GPrefModule(GEncoding* inEncoding);
    ~GPrefModule() override;

    // The stored value, or GString::cEmptyString when the group or key is
    // missing (nothing is created). The reference is valid until the module
    // changes.
    const GString& Get(const GBuffer& inGroup, const GBuffer& inKey) const override;
    // Sets dirty; creates the group when missing; inserts or replaces.
    void Set(const GBuffer& inGroup, const GBuffer& inKey, const GString& inValue) override;
    bool Has(const GBuffer& inGroup, const GBuffer& inKey) const override;

    // Writes the groups to the backing (WriteDict).
    virtual void FlushPrefs();
    // Reads the groups from the backing again (ReadDict).
    virtual void Refresh();

    virtual void StartUsingTempModule();
    virtual bool IsDirty() const;
    virtual void SetDirty(bool inDirty);
    // Ends a phase; inKeep keeps the changes of the whole outermost phase.
    // An end without a start only counts the depth down.
    virtual void EndUsingTempModule(bool inKeep);
    // As Set; while a phase is open the value also goes into the saved groups
    // and the saved dirty flag is set, so the value survives a roll-back.
    virtual void SetIgnoreTemp(const GBuffer& inGroup, const GBuffer& inKey, const GString& inValue);
    // Sets dirty (also when the group is missing); removes the group.
    virtual void RemoveGroup(const GBuffer& inGroup);
    // The encoding of the next write (reference counted; may be null).
    virtual void SetEncoding(GEncoding* inEncoding);
    // Appends every group name, empty groups included, in dictionary order;
    // the table is not emptied first.
    virtual void GetGroupNames(GTable<GBuffer>& ioNames) const;
    // Empties the dictionary, then copies the group's entries into it.
    virtual void GetGroupPreferences(const GBuffer& inGroup, GroupDict& outValues) const;
    // Appends the group's keys (nothing when the group is missing).
    virtual void GetGroupPreferences(const GBuffer& inGroup, GTable<GBuffer>& ioKeys) const;
    // Sets dirty (also when nothing is removed); removes the key. The group
    // stays, possibly empty (an empty group is not written).
    virtual void Remove(const GBuffer& inGroup, const GBuffer& inKey);
    // Set (through this module's Set) of every group and key of the other.
    virtual void UpdateWith(const GPrefModule& inOther);

    // Writes the groups in the preference-list form in the encoding (null
    // throws GSimpleException 2450): the byte-order mark FF FE when it is the
    // Unicode encoding, "#BEGINPREFS", per group that holds entries an empty
    // line, the quoted group name and its dictionary block, then an empty line
    // and "#ENDPREFS"; every line ends with the platform line end.
    void GetPrefsDataToStream(GOutStream& ioStream, GEncoding* inEncoding) const;

    GEncoding* GetEncoding() const { return fEncoding.Get(); }

protected:
    // The backing: ReadDict replaces the groups by the backing's content and
    // clears the dirty flag; WriteDict writes a dirty module's groups and
    // clears the flag.
    virtual void ReadDict() = 0;
    virtual void WriteDict() = 0;

    // Empties outGroups and reads a preference list from the stream into it
    // (null encoding: found out from the text). An empty text gives no groups.
    // Text that does not parse whole throws GSimpleException
    // GMessageIDs::cMalformedData; the groups read before the fault stay in
    // outGroups. A backing that cannot be read whole must not be written over
    // afterwards: the unread part would be lost.
    static void ReadPrefsDataFromStream(GInStream& ioStream, GEncoding* inEncoding, GroupsDict& outGroups);
    // The same from the bytes of a text, read in place, taking its end as
    // inEnd says.
    static void ReadPrefsDataFromText(const GBuffer& inText, GEncoding* inEncoding, GroupsDict& outGroups,
                                      ListEnd inEnd = cEndOfTextEnds);

    GroupsDict& GetGroups() { return fGroups; }
    const GroupsDict& GetGroups() const { return fGroups; }

private:
    GPrefModule(const GPrefModule&) = delete;
    GPrefModule& operator=(const GPrefModule&) = delete;

    int32_t fTempDepth;               // open temporary phases
    bool fKeepTemp;                   // an end of a phase asked to keep the changes
    GAutoPtr<GroupsDict> fBackup;     // the groups when the outermost phase opened
    bool fDirty;
    bool fSavedDirty;                 // the dirty flag when the outermost phase opened
    GroupsDict fGroups;
    GSharedObject<GEncoding> fEncoding;
};
