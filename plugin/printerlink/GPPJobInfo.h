// GPPJobInfo: a print job for the printer processor (who sends it, which file
// or folder, which Relvox receives it) and its text form, the payload of
// message 145: a "#BEGINDICT" block of the six keys in the dictionary's slot
// order, the job path in native form. GPPJobSubmitter posts a job to every
// listening printer-processor process of the calling user.
#pragma once

#include <cstdint>

#include "core/GString.h"
#include "platform/GPathName.h"

class GPPJobInfo {
public:
    GPPJobInfo(const GString& inUserName, const GPathName& inJobPath, const GString& inPrinterName,
               const GString& inPortName, int32_t inCopyCount, const GString& inPrinterID);
    // Reads a job from its text; a text that is no dictionary leaves every
    // field empty, a missing "CopyCount" gives 0.
    explicit GPPJobInfo(const GString& inText);

    // The job text (not yet encoded).
    void WriteText(GString& outText) const;
    // User, path, Relvox and port set, and at least one copy.
    bool IsValid() const;

    GString fUserName;
    GPathName fJobPath;
    GString fPrinterName;
    GString fPortName;
    int32_t fCopyCount;
    GString fPrinterID;
    // A job that names a URL rather than a path ("file:" URL of a package):
    // written as "JobPath" unchanged, since a path conversion would mangle it.
    GString fJobURL;
};

class GPPJobSubmitter {
public:
    enum { cJobMessage = 145, cNotifyMessage = 146 };
    // The job is not copied: it must outlive the submitter.
    explicit GPPJobSubmitter(const GPPJobInfo& inJob) : fJob(inJob) {}
    // True when at least one printer-processor process took the job within
    // the send budget. The first failure ends the walk; when no process took
    // the job and a peer kept the link locked past its limit, or a table or
    // queue is of another version or another user's, or a printer processor
    // kept its queue locked so long that whether it took the job is not known
    // (the job may have reached it), GSimpleException with the link's
    // message (GPPIPCAccess) tells the user so; a table, queue or
    // lock that this computer cannot make (no memory left, a write-protected
    // medium) passes as the system's failure, with its text; memory running
    // out in this process passes as GMemoryException (2451). Nothing else is
    // thrown.
    bool SubmitToPrinterProcessors();

private:
    const GPPJobInfo& fJob;
};

// Posts message 146 (no data) to the printer-processor processes; true when
// one took it. Throws as SubmitToPrinterProcessors does.
bool NotifyPrinterProcessors(bool inIncludeOwnProcess);
