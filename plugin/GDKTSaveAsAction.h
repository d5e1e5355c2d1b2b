// The export request and the export action.
//
// GDKTSaveAsProperties is the request the export dialog fills: the chosen
// Relvox, its PDF-settings file, its project preferences (with the page
// adjustments written into them), the page range and the cache number.
//
// GDKTSaveAsAction receives requests on signal 106 (export) and 107
// (withdraw). Only an active action acts. An export runs inside the send:
// the PDF first, then, when the request's settings ask for it, the package
// in the folder that holds the PDF; observers are told 11 (done), 12
// (failed, GetErrorText says why) or 13 (failed after a withdrawal). The
// host operations ExportPDF and Package come from the document and book
// actions.
#pragma once

#include <cstdint>

#include "core/GAutoPtr.h"
#include "core/GReceiver.h"
#include "core/GString.h"
#include "core/GSubject.h"
#include "platform/GPathName.h"
#include "plugin/GPluginSettings.h"

class GPrefMemoryModule;

class GDKTSaveAsProperties {
public:
    // Reads the Relvox's package (the job options, the project preferences
    // and the cache number; 0 when the Relvox is not found). When no job
    // options could be taken out the path stays empty, and an export of the
    // request stops with the "Unable to read job options" error.
    explicit GDKTSaveAsProperties(const GString& inRelvoxName);
    // A deep copy: the settings module is merged into a new one.
    GDKTSaveAsProperties(const GDKTSaveAsProperties& inOther);
    GDKTSaveAsProperties& operator=(const GDKTSaveAsProperties&) = delete;
    // Flushes the settings module; never throws.
    ~GDKTSaveAsProperties();

    const GString& GetRelvoxName() const { return fRelvoxName; }
    const GPathName& GetJobOptionsPath() const { return fJobOptionsPath; }
    GPluginSettings& GetSettings() { return *fSettings; }
    const GPluginSettings& GetSettings() const { return *fSettings; }
    bool IsPageRangeSet() const { return fPageRangeSet != 0; }
    const GString& GetPageRange() const { return fPageRange; }
    void SetPageRange(const GString& inRange);
    int32_t GetCacheNumber() const { return fCacheNumber; }

private:
    GString fRelvoxName;
    GPathName fJobOptionsPath;
    GAutoPtr<GPrefMemoryModule> fSettingsModule;
    GAutoPtr<GPluginSettings> fSettings;
    int32_t fPageRangeSet;
    GString fPageRange;
    int32_t fCacheNumber;
};

class GDKTAbstractAction {
public:
    GDKTAbstractAction() : fActive(true) {}
    virtual ~GDKTAbstractAction() = default;
    virtual GString GetErrorText() const = 0;
    virtual bool Execute() = 0;

    bool IsActive() const { return fActive; }
    void SetActive(bool inActive) { fActive = inActive; }
    const GString& GetMenuText() const { return fMenuText; }
    const GString& GetTitle() const { return fTitle; }

protected:
    bool fActive;
    GString fMenuText;
    GString fTitle;
};

class GDKTSaveAsAction : public GDKTAbstractAction, public GReceiver<GDKTSaveAsProperties>, public GSubject {
public:
    enum { cExportSignal = 106, cWithdrawSignal = 107 };
    enum { cExportDone = 11, cExportFailed = 12, cExportWithdrawn = 13 };

    GDKTSaveAsAction();
    ~GDKTSaveAsAction() override;

    GString GetErrorText() const override { return fErrorText; }
    bool Execute() override;

    void SetPDFPath(const GPathName& inPath);
    void SetPackagePath(const GPathName& inPath);
    const GPathName& GetPDFPath() const { return fPDFPath; }
    const GPathName& GetPackagePath() const { return fPackagePath; }
    void SetWithdrawn(bool inWithdrawn) { fWithdrawn = inWithdrawn; }
    // The copy of the last request received; null before the first.
    const GDKTSaveAsProperties* GetRequest() const { return fRequest.Get(); }

protected:
    virtual bool ExportPDF(GDKTSaveAsProperties& ioRequest, const GPathName& inOutputFolder) = 0;
    virtual bool Package(const GPathName& inOutputFolder) = 0;
    void SetErrorText(const GString& inText) { fErrorText = inText; }

private:
    void Receive(int32_t inSignalID, const GDKTSaveAsProperties& inRequest) override;

    GString fErrorText;
    bool fWithdrawn;
    GString fRelvoxName;
    GPathName fPDFPath;
    GPathName fPackagePath;
    GAutoPtr<GDKTSaveAsProperties> fRequest;
};

// <folder>/<base name>.pdf, or the same name in a new numbered sub-folder
// ("XXXXX" made digits) when that name is taken: nothing is overwritten. The
// path is reserved as it is chosen (the file made, empty, for the host to
// write), so no other export, in this process or another, gets it too. The
// folder is created when missing.
void MakePDFPath(const GPathName& inFolder, const GString& inBaseName, GPathName& outPath);
// The same for a folder <folder>/<name>, made as it is chosen.
void MakePackagePath(const GPathName& inFolder, const GString& inName, GPathName& outPath);
// Gives back a path that MakePDFPath or MakePackagePath reserved in the
// folder for an export that failed before the host wrote it: the file or
// folder goes when it is still empty, and so does the numbered folder made
// for it; whatever the host wrote there stays. Runs from scope guards.
void GiveUpOutputPath(const GPathName& inPath, const GPathName& inFolder);
