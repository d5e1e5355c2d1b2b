// GPrefFileModule: a preference module backed by a text file in the
// preference-list form ("#BEGINPREFS" ... "#ENDPREFS").
//
// The file is read when the module is made and at each Refresh; nothing
// watches it, so changes made by others are seen only after Refresh.
// FlushPrefs writes the whole file, replacing its content, only when the
// module is dirty; SaveAs moves the module to another path and always writes.
// A write puts the new text in a file beside the old one and then lets it
// take the old one's place (GPrefFileText::WriteText): a writer killed part
// way leaves the old file whole, and no reader sees a file half written.
// Where another program holds the file open sharing writing, the text is
// written into the file itself instead; such a write that the end of its
// process cut is finished from its whole copy beside the file by the next
// read (under the file's lock file of GPrefSharedFileModule, when it is
// free at once) or write, and read from that copy until then.
// The text is written in the module's encoding (UTF-16 begins with FF FE) and
// read in it too; a module without encoding finds the encoding of the file
// out from its byte-order mark.
//
// A file that cannot be read whole is never written over: after a read that
// stopped at malformed text with more of the list behind the fault
// (GSimpleException 40056 "Data is structured improperly", the groups before
// the fault kept in memory), writing throws the same error under the file's
// path until a Refresh reads the whole file or SaveAs names another path.
// Otherwise the next flush would drop every setting after the fault for
// good. A file cut short inside its list (a writer stopped part way) holds
// nothing after the cut: it reads as the groups before the cut, without an
// error, and the next write replaces it.
//
// A file whose read failed otherwise (memory ran out, another program held
// it, access was refused) is not known to the module, whose groups hold
// only what was set since: each write reads the file first and puts the
// module's values over what the file holds, so the groups and keys the
// module never saw stay as they were (as would a group or key removed
// meanwhile). A read that fails again fails the write, and the file stays.
// This goes on until a Refresh reads the file.
//
// The constructor swallows the framework exceptions of its first read
// (missing folder, unreadable file, relative path, malformed text);
// Refresh and FlushPrefs let them pass. A failed write leaves the module
// dirty, so a later flush tries again.
#pragma once

#include "io/GPrefModule.h"
#include "platform/GPathName.h"

class GEncoding;

class GPrefFileModule : public GPrefModule {
public:
    // Reads the file at the path (absolute) at once; a missing file gives an
    // empty, clean module. The encoding may be null (see above).
    GPrefFileModule(const GPathName& inPath, GEncoding* inEncoding);
    ~GPrefFileModule() override;

    const GPathName& GetPathName() const { return fPath; }
    // Whether the last read of the file (at the making or a Refresh) failed
    // other than in its text (see above): the module then holds what was set
    // since and what the file held at a write since, not what the file keeps
    // now. Cleared by the next Refresh that reads the file, or by SaveAs to
    // another path.
    bool HasReadFailed() const { return fReadFailed; }
    // The path becomes inPath, the module dirty, and the file is written
    // (creating its folder when missing).
    virtual void SaveAs(const GPathName& inPath);

protected:
    // Empties the module and reads the file when it exists. Throws 40068 for
    // a relative path, the file stream's errors and 40056 for malformed text
    // (not for a text cut short).
    void ReadDict() override;
    // When dirty: writes the groups to the file, replacing its content, and
    // clears the dirty flag.
    void WriteDict() override;

private:
    // Reads the file (when it exists) and makes the module's groups its
    // groups with the module's values put over them; throws what the read
    // throws, the module unchanged.
    void TakeUpTheFile();

    GPathName fPath;
    bool fReadIncomplete;  // the file was not read whole: it must not be written over
    bool fReadFailed;      // the last read failed before the text: the file is not known
    GPathName fKeptBeside;  // the new text a failed write into the file left beside it
};
