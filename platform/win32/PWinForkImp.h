// PWinForkImp: the Windows description of one fork of a file.
//
// A file is a set of forks: the main data (the unnamed stream) and any number
// of named forks, which on Windows are the file's named data streams. A fork
// is known by its stream name exactly as the file system reports it: a colon,
// the stream's own name, a colon and the stream type (":rsrc:$DATA"); the
// main data has the empty name. The stream's system name is the file's API
// path followed directly by the fork name, so the empty name opens the file
// itself.
//
// A plain value (copyable, no virtual operations). It does not know its file:
// GForkBase<PWinForkImp> pairs it with the file's path and passes that path
// to CreateInStream and CreateOutStream.
//
// Parameter form: a fork is described in a dictionary by the single key
// "ForkName" whose value is the fork name.
#pragma once

#include <string>

#include "core/GDict.h"
#include "core/GString.h"

class GInStream;
class GOutStream;
class GPathName;

class PWinForkImp {
public:
    // The key of the fork name in the parameter form.
    static const char* const cForkNameKey;  // "ForkName"

    // The main data: empty fork name.
    PWinForkImp();
    PWinForkImp(const PWinForkImp& inOther);
    PWinForkImp& operator=(const PWinForkImp& inOther);
    ~PWinForkImp();

    void SetForkName(const GString& inForkName);
    const GString& GetForkName() const;

    // The fork names are the same text (compared exactly, case counts).
    bool operator==(const PWinForkImp& inOther) const;
    bool operator!=(const PWinForkImp& inOther) const { return !(*this == inOther); }

    // A new input stream on this fork of the file, owned by the caller. It
    // opens the fork with its first operation; a fork that cannot be opened
    // makes its reads give -1.
    GInStream* CreateInStream(const GPathName& inFile) const;
    // A new output stream on this fork of the file, owned by the caller. Its
    // first write creates the fork or replaces its content.
    GOutStream* CreateOutStream(const GPathName& inFile) const;

    // Sets "ForkName" to the fork name (other entries stay).
    void GetParams(GDict<GString, GString>& outParams) const;
    // Takes the fork name from "ForkName"; without that key nothing changes.
    void SetParams(const GDict<GString, GString>& inParams);

    // The NUL-terminated system name of a fork of a file, as the streams open
    // it: the file's API path followed directly by the fork name.
    static std::u16string GetSystemName(const GPathName& inFile, const GString& inForkName);

private:
    GString fForkName;  // ":name:$DATA", empty for the main data
};
