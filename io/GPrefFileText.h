// GPrefFileText: the steps the file-backed preference modules share when they
// read their file and write it: what differs between them (locking, which
// encoding reads the file) stays with each module.
#pragma once

#include "io/GPrefModule.h"

class GBuffer;
class GEncoding;
class GPathName;

namespace GPrefFileText {

// How a module reads a preference list from the file's bytes into its groups
// (GPrefModule::ReadPrefsDataFromText), taking the text's end as inEnd says.
typedef void (*ReadFunction)(const GBuffer& inText, GEncoding* inEncoding, GPrefModule::GroupsDict& outGroups,
                             GPrefModule::ListEnd inEnd);

// Reads the file at inPath with inRead in inEncoding into ioGroups. While a
// write into the file itself may have cut the file part way (see WriteText:
// its copy beside holds the new text whole, under way or left by a writer
// that ended), the copy's text is read instead of the file's bytes when it
// reads whole; the copies are found through their record, without listing
// the file's folder. A file cut short inside its list (a writer stopped part
// way, a full disk) reads as the groups before the cut, without an error:
// nothing follows the cut, so the next write may replace the file. On a
// failure the exception passes on: after malformed text with more of the
// list behind the fault (GMessageIDs::cMalformedData) the groups read before
// the fault stay and outIncomplete becomes true, after any other failure
// ioGroups is emptied.
void ReadFile(const GPathName& inPath, ReadFunction inRead, GEncoding* inEncoding, GPrefModule::GroupsDict& ioGroups,
              bool& outIncomplete);

// The lock file of the file at inPath, beside it: the file's extension
// followed by "lock" ("a.prefs" has "a.prefslock", a file without extension
// the extension "lock").
void GetLockPathName(const GPathName& inPath, GPathName& outLockPath);

// Finishes each write into the file at inPath itself that the end of its
// process cut (see WriteText), found through the record of marked copies:
// the whole new text its copy beside holds goes over the file, and the copy
// goes; a copy that does not read whole with inRead (empty, or cut itself)
// is set aside and the file left as it is. Copies whose writers are at work
// stay. This runs under the file's exclusive lock: the caller holds it
// (inLockHeld), or it is taken here when it is free at once; when it is not
// (another process or this one holds it, its file cannot be made), nothing
// is finished now and the file's readers read the copy meanwhile. A copy
// that cannot be put over the file stays for the next opener. Throws
// nothing.
void FinishCutWrites(const GPathName& inPath, ReadFunction inRead, GEncoding* inEncoding, bool inLockHeld);

// Throws GMessageIDs::cMalformedData when the file was not read whole and
// more of its list lies behind the fault: writing it over would lose the
// groups that could not be read.
void CheckWritable(bool inReadIncomplete);

// Makes the module's whole text in memory, in the encoding, before any file
// is opened: a text that cannot be made must not cost the file its content.
void MakeText(const GPrefModule& inModule, GEncoding* inEncoding, GBuffer& outText);

// Replaces the file at inPath by one holding the text: the text is written
// to a new file in the same folder, "_<process id>_<number>_<name>.tmp"
// (GPrefFileCopies), and that file then takes the path in one step. The
// writer holds its file beside from its making until it has taken the path
// or gone, and the hold, which the system drops when the process ends, is
// what tells a writer at work: a writer that dies part way leaves the old
// file whole, and its file beside it, which the next writer of the path
// removes once nobody holds it and the process of its id no longer runs
// (files of writers at work and every other file stay); a reader of the
// path finds the old text or the new one, never a part. The file at the
// path is a new one afterwards.
//
// Another program may hold the file open without sharing its deletion,
// which refuses that step. When it shares writing (an editor, a backup or
// sync tool that opens files as the C runtime's fopen does), the text is
// written into the file itself instead: over the old bytes, the file's end
// set only once the new text is whole, so the file never holds less than
// its old text; a write that fails there (a disk that ran full) puts the
// old text back before the failure passes on. When it does not share
// writing, the step is tried again after a pause, up to about a second.
//
// A write into the file itself may be cut part way by the end of its process
// (a kill, a power cut), leaving the new text's first bytes before the old
// text's rest, which may read as a whole list. So the file beside, whole and
// on the disk, first takes the name "_<process id>_<number>_<name>.redo",
// recorded beforehand, and loses it only once the file holds a whole text
// again. While it has it, the file's readers read the copy instead of the
// file, and once its writer no longer holds it, the next writer of the path
// or reader of it that gets the file's lock (FinishCutWrites) puts the
// copy's text over the file and removes the copy, when the copy reads whole
// with inRead in inEncoding; a copy that does not is set aside, the file
// left as it is. Before it writes, a write finishes the cut writes of ended
// writers; once its text is in the file, it removes their copies that could
// not be finished.
//
// On failure the old file stays and the file beside is removed, but after a
// failed write into the file itself: then the file beside, which holds the
// whole new text, is kept in ioKeptBeside (replacing and removing an older
// one kept there) until a later write of the file goes through, which
// removes it. It keeps the name ".redo" only when the old text could not be
// put back either. A failure of the system is told under inPath, never under the
// file beside.
void WriteText(const GPathName& inPath, ReadFunction inRead, GEncoding* inEncoding, const GBuffer& inText,
               GPathName& ioKeptBeside);

}  // namespace GPrefFileText
