/*
 * Holds the live groups and flags changes to them, while the derived class moves them to and from
 * a backing through WriteDict and ReadDict. A temporary phase works on the live groups directly
 * and keeps a full copy in fBackup, which a roll-back assigns over them. The text form is written
 * by walking the groups and read back through one template that serves both streams and buffers,
 * so both follow the same rules for how a list may end.
 */
#include "io/GPrefModule.h"

#include "core/GASCIIEncoding.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GStringSupport.h"
#include "io/GDictListReader.h"
#include "io/GDictText.h"
#include "io/GInStream.h"
#include "io/GOutStream.h"
#include "io/GText2BinStream.h"

GPrefModule::GPrefModule(GEncoding* inEncoding)
    : fTempDepth(0),
      fKeepTemp(false),
      fBackup(),
      fDirty(false),
      fSavedDirty(false),
      fGroups(cDictSize),
      fEncoding(inEncoding)
{
}

GPrefModule::~GPrefModule() = default;

const GString& GPrefModule::Get(const GBuffer& inGroup, const GBuffer& inKey) const
{
    const GroupDict* group = fGroups.Find(inGroup);
    if (group == nullptr)
        return GString::cEmptyString;
    const GString* value = group->Find(inKey);
    return value != nullptr ? *value : GString::cEmptyString;
}

void GPrefModule::Set(const GBuffer& inGroup, const GBuffer& inKey, const GString& inValue)
{
    fDirty = true;
    GroupDict* group = fGroups.Find(inGroup);
    if (group == nullptr) {
        fGroups.Set(inGroup, GroupDict(cDictSize));
        // The GroupDict passed above was a temporary, so a second look-up is needed to reach the
        // stored one.
        group = fGroups.Find(inGroup);
    }
    group->Set(inKey, inValue);
}

bool GPrefModule::Has(const GBuffer& inGroup, const GBuffer& inKey) const
{
    const GroupDict* group = fGroups.Find(inGroup);
    return group != nullptr && group->Find(inKey) != nullptr;
}

void GPrefModule::FlushPrefs()
{
    // Called for a clean module too: the test of the dirty flag belongs to WriteDict.
    WriteDict();
}

void GPrefModule::Refresh()
{
    // Only the live groups are read again. An open phase keeps its fBackup, so a later roll-back
    // returns to the groups from before the phase, not to those read here.
    ReadDict();
}

void GPrefModule::StartUsingTempModule()
{
    if (fTempDepth == 0) {
        fBackup.Reset(new GroupsDict(fGroups));
        fSavedDirty = fDirty;
        fKeepTemp = false;
    }
    ++fTempDepth;
}

bool GPrefModule::IsDirty() const
{
    return fDirty;
}

void GPrefModule::SetDirty(bool inDirty)
{
    fDirty = inDirty;
}

void GPrefModule::EndUsingTempModule(bool inKeep)
{
    // The depth before the decrement decides: with two phases open the first end sees 2 and leaves
    // the groups alone, the second sees 1 and settles them.
    const int32_t depth = fTempDepth--;
    if (depth <= 0)
        return;
    // Once true, this stays true until the next outermost start: an inner end with true followed
    // by the outer end with false still keeps the changes.
    fKeepTemp = fKeepTemp || inKeep;
    if (depth != 1)
        return;
    if (!fKeepTemp && !fBackup.IsNull()) {
        fGroups = *fBackup;
        fDirty = fSavedDirty;
    }
    fBackup.Reset();
}

void GPrefModule::SetIgnoreTemp(const GBuffer& inGroup, const GBuffer& inKey, const GString& inValue)
{
    Set(inGroup, inKey, inValue);
    // The value must go into both copies. If a clean module sets one here and then rolls back,
    // fBackup brings the value along and fSavedDirty leaves the module dirty, so the next flush
    // still writes it.
    if (fTempDepth > 0 && !fBackup.IsNull()) {
        GroupDict* group = fBackup->Find(inGroup);
        if (group == nullptr) {
            fBackup->Set(inGroup, GroupDict(cDictSize));
            group = fBackup->Find(inGroup);
        }
        group->Set(inKey, inValue);
        fSavedDirty = true;
    }
}

void GPrefModule::RemoveGroup(const GBuffer& inGroup)
{
    fDirty = true;
    fGroups.Remove(inGroup);
}

void GPrefModule::SetEncoding(GEncoding* inEncoding)
{
    // The dirty flag is left alone, so changing the encoding does not by itself mark the groups
    // for writing.
    fEncoding = inEncoding;
}

void GPrefModule::GetGroupNames(GTable<GBuffer>& ioNames) const
{
    GDictConstIterator<GBuffer, GroupDict> it(fGroups);
    while (it.Next())
        ioNames.Append(it.GetKey());
}

void GPrefModule::GetGroupPreferences(const GBuffer& inGroup, GroupDict& outValues) const
{
    outValues.RemoveAll();
    const GroupDict* group = fGroups.Find(inGroup);
    if (group != nullptr)
        outValues = *group;
}

void GPrefModule::GetGroupPreferences(const GBuffer& inGroup, GTable<GBuffer>& ioKeys) const
{
    const GroupDict* group = fGroups.Find(inGroup);
    if (group == nullptr)
        return;
    GDictConstIterator<GBuffer, GString> it(*group);
    while (it.Next())
        ioKeys.Append(it.GetKey());
}

void GPrefModule::Remove(const GBuffer& inGroup, const GBuffer& inKey)
{
    fDirty = true;
    GroupDict* group = fGroups.Find(inGroup);
    if (group != nullptr)
        group->Remove(inKey);
}

void GPrefModule::UpdateWith(const GPrefModule& inOther)
{
    // Walk a copy: Set may be overridden, and the other module may be this one.
    const GroupsDict groups(inOther.fGroups);
    GDictConstIterator<GBuffer, GroupDict> group(groups);
    while (group.Next()) {
        GDictConstIterator<GBuffer, GString> entry(group.GetValue());
        // Values of the other module win over those already here, and keys it lacks stay. A group
        // without entries never reaches Set, so it is not created.
        while (entry.Next())
            Set(group.GetKey(), entry.GetKey(), entry.GetValue());
    }
}

void GPrefModule::GetPrefsDataToStream(GOutStream& ioStream, GEncoding* inEncoding) const
{
    GText2BinStream writer(ioStream, inEncoding);
    writer.Write(GDictTextSupport::cBeginPrefsMarker);
    writer.WriteEOL();
    GDictConstIterator<GBuffer, GroupDict> it(fGroups);
    while (it.Next()) {
        // A group emptied by Remove is therefore gone once the text is read back.
        if (it.GetValue().IsEmpty())
            continue;
        writer.WriteEOL();
        writer.WriteQuotedString(GString(it.GetKey(), GASCIIEncoding::GetInstance()));
        writer.WriteEOL();
        it.GetValue().WriteText(writer);
    }
    writer.WriteEOL();
    writer.Write(GDictTextSupport::cEndPrefsMarker);
    writer.WriteEOL();
}

namespace {

// Reads a preference list from the source (a stream or a whole text) into the
// groups; malformed text throws, and so does a text whose end inEnd does not
// take (GPrefModule::ListEnd).
template <class Source>
void ReadPrefsData(Source& inSource, GEncoding* inEncoding, GPrefModule::GroupsDict& outGroups,
                   GPrefModule::ListEnd inEnd)
{
    GDictBufferReader<GBuffer, GString> reader(outGroups, GString(GDictTextSupport::cBeginPrefsMarker),
                                               GString(GDictTextSupport::cEndPrefsMarker));
    const bool read = reader.Read(inSource, inEncoding);
    // A true result alone is not enough here, since a list ended by the end of the text also reads
    // as true; the marker itself must have been seen. Empty input is not excused in this branch,
    // as it is in the other.
    if (inEnd == GPrefModule::cEndMarkerRequired) {
        if (read && reader.WasEndMarkerRead())
            return;
    } else if (read || reader.WasInputEmpty() || (inEnd == GPrefModule::cCutIsRead && reader.WasInputCut())) {
        return;
    }
    // By now outGroups may already hold the groups read before the fault; a caller that wants none
    // of them has to empty it.
    throw GSimpleException(GMessageIDs::cMalformedData);
}

}  // namespace

void GPrefModule::ReadPrefsDataFromStream(GInStream& ioStream, GEncoding* inEncoding, GroupsDict& outGroups)
{
    ReadPrefsData(ioStream, inEncoding, outGroups, cEndOfTextEnds);
}

void GPrefModule::ReadPrefsDataFromText(const GBuffer& inText, GEncoding* inEncoding, GroupsDict& outGroups,
                                        ListEnd inEnd)
{
    ReadPrefsData(inText, inEncoding, outGroups, inEnd);
}
