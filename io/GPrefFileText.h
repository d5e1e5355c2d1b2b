// GPrefFileText: the steps the file-backed preference modules share when they
// read their file and write it: what differs between them (locking, which
// encoding reads the file) stays with each module.
#pragma once

#include "io/GPrefModule.h"

class GBuffer;
class GEncoding;
class GPathName;

namespace GPrefFileText {

// How a module reads a preference list from the file's bytes into its groups.
typedef void (*ReadFunction)(const GBuffer& inText, GEncoding* inEncoding, GPrefModule::GroupsDict& outGroups);

// Reads the file at inPath with inRead in inEncoding into ioGroups. On a
// failure the exception passes on: after malformed text
// (GMessageIDs::cMalformedData) the groups read before the fault stay
// and outIncomplete becomes true, after any other failure ioGroups is
// emptied.
void ReadFile(const GPathName& inPath, ReadFunction inRead, GEncoding* inEncoding, GPrefModule::GroupsDict& ioGroups,
              bool& outIncomplete);

// Throws GMessageIDs::cMalformedData when the file was not read whole:
// writing it over would lose what could not be read.
void CheckWritable(bool inReadIncomplete);

// Makes the module's whole text in memory, in the encoding, before any file
// is opened: a text that cannot be made must not cost the file its content.
void MakeText(const GPrefModule& inModule, GEncoding* inEncoding, GBuffer& outText);

// Replaces the file at inPath by one holding the text: the text is written
// to a new file in the same folder, "_<process id>_<number>_<name>.tmp", and
// that file then takes the path in one step. While another handle holds the
// file (a reader that does not share its deletion) that step is tried again
// after a pause, up to about a second. A writer that dies part way leaves the
// old file whole (and its file beside it, which the next writer of the path
// removes once the dead writer's process no longer runs; files of running
// writers and every other file stay); a reader of the path finds the old
// text or the new one, never a part. The file at the path is a new one
// afterwards: nothing may hold it open across the write. On failure the new
// file is removed and the old one stays.
void WriteText(const GPathName& inPath, const GBuffer& inText);

}  // namespace GPrefFileText
