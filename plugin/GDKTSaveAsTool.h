// GDKTSaveAsTool: the go-between of the export dialog and an export action.
// The dialog builds the request through it (SetRelvoxName, SetPageRange,
// GetSettings) and sends it (SendProperties, signal 106). The tool observes
// the action: on success it hands the PDF, and then the package when one was
// asked for, to the printer processors as print jobs; on failure, or when
// no printer processor took a job, it shows an error box.
#pragma once

#include "core/GAutoPtr.h"
#include "core/GObserver.h"
#include "plugin/GDKTSaveAsAction.h"
#include "plugin/GDQPUDialogOptions.h"

class GDKTSaveAsTool : public GObserver {
public:
    GDKTSaveAsTool(GDKTSaveAsAction* inAction, GDQPUDialogOptions* inOptions);
    ~GDKTSaveAsTool() override;

    // A new request for the Relvox. The previous one goes first: when reading
    // the Relvox's package throws, the tool has no request.
    void SetRelvoxName(const GString& inRelvoxName);
    bool HasRequest() const { return fRequest.Get() != nullptr; }
    // Only with a request.
    void SetPageRange(const GString& inRange);
    GPluginSettings& GetSettings() { return fRequest->GetSettings(); }
    GDKTSaveAsProperties* GetRequest() { return fRequest.Get(); }
    GDQPUDialogOptions* GetOptions() { return fOptions; }
    // Sends the request on signal 106: the active action exports before
    // this returns. Nothing without a request.
    void SendProperties();

    void Update(GSubject* inSubject, int32_t inCode) override;

private:
    GAutoPtr<GDKTSaveAsProperties> fRequest;
    GDKTSaveAsAction* fAction;
    GDQPUDialogOptions* fOptions;
};

// The job text of the package folder: its cross-platform path, or, for a
// Relvox whose cache number is above 637639 or is 666, a "file" URL with the
// query "isinddpkg=true", fully encoded.
GString MakePackageJobText(const GPathName& inPackagePath, int32_t inCacheNumber);

// Hands the path as a print job for the request's Relvox to the printer
// processors; true when one took it. A package given as a "file" URL
// (MakePackageJobText) goes as inJobURL, which the job then names in place
// of the path. Throws what GPPJobSubmitter::SubmitToPrinterProcessors
// throws.
bool SendJobToPrinterProcessors(const GDKTSaveAsProperties& inRequest, const GPathName& inPath,
                                const GString& inJobURL = GString());
