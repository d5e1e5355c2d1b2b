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

// Replaces the content of the file at inPath by the text.
void WriteText(const GPathName& inPath, const GBuffer& inText);

}  // namespace GPrefFileText
