#include "plugin/GDKTSaveAsTool.h"

#include <QUrl>
#include <QUrlQuery>

#include "core/GException.h"
#include "core/GSignal.h"
#include "core/GUserMessage.h"
#include "plugin/host/GIDDQPPluginSupport.h"
#include "plugin/GDKTExportStrings.h"
#include "plugin/printerlink/GPPIPCAccess.h"
#include "plugin/printerlink/GPPJobInfo.h"
#include "qtbridge/GQStringSupport.h"

namespace {

const int32_t cPlainPathCacheLimit = 637639;
const int32_t cURLCacheNumber = 666;
const int32_t cJobPort = 10987;

const GString& GetJobPortName()
{
    static const GString sPort(cJobPort);
    return sPort;
}

void ShowExportError(const GString& inText)
{
    GUserMessage::GetInstance().ShowErrorMessage(GDKTExportStrings::GetText(GDKTExportStrings::cExportErrorTitle),
                                                 inText);
}

// Hands the job over; false, with the error shown, when no printer
// processor took it. A failure of the printer link that the user must hear
// of is shown with its own text. The package's job comes after the PDF's was
// taken (inAfterPDF): its box says that the PDF reached the printer
// processor, before why the package did not, or that whether it did is not
// known when its queue stayed locked with the job in it (the printer
// processor may still take it).
bool HandOverJob(const GDKTSaveAsProperties& inRequest, const GPathName& inPath, const GString& inJobURL,
                 bool inAfterPDF)
{
    GString cause;
    bool fateUnknown = false;
    try {
        if (SendJobToPrinterProcessors(inRequest, inPath, inJobURL))
            return true;
        cause = GDKTExportStrings::GetText(GDKTExportStrings::cLaunchFailed);
    } catch (const GException& inFailure) {
        cause = inFailure.GetDescription();
        fateUnknown = inFailure.GetExceptionID() == GPPIPCAccess::cJobFateUnknown;
    }
    if (!inAfterPDF) {
        ShowExportError(cause);
        return false;
    }
    GString text = GDKTExportStrings::GetText(fateUnknown ? GDKTExportStrings::cPackageFateUnknown
                                                          : GDKTExportStrings::cPackageNotSent);
    text += GString("\n");
    text += cause;
    ShowExportError(text);
    return false;
}

}  // namespace

GDKTSaveAsTool::GDKTSaveAsTool(GDKTSaveAsAction* inAction, GDQPUDialogOptions* inOptions)
    : fAction(inAction), fOptions(inOptions)
{
    fAction->Attach(this, 0);
}

GDKTSaveAsTool::~GDKTSaveAsTool()
{
    fAction->Detach(this);
}

void GDKTSaveAsTool::SetRelvoxName(const GString& inRelvoxName)
{
    fRequest.Reset();
    fRequest.Reset(new GDKTSaveAsProperties(inRelvoxName));
}

void GDKTSaveAsTool::SetPageRange(const GString& inRange)
{
    if (fRequest.Get())
        fRequest->SetPageRange(inRange);
}

void GDKTSaveAsTool::SendProperties()
{
    if (!fRequest.Get())
        return;
    GSignal<GDKTSaveAsProperties>::GetOrCreate(GDKTSaveAsAction::cExportSignal)->Send(*fRequest);
}

void GDKTSaveAsTool::Update(GSubject* inSubject, int32_t inCode)
{
    if (inSubject != static_cast<GSubject*>(fAction))
        return;
    if (inCode == GDKTSaveAsAction::cExportDone) {
        if (!HandOverJob(*fRequest, fAction->GetPDFPath(), GString(), false))
            return;
        if (fRequest->GetSettings().GetIncludeFilePackage()) {
            const GString text = MakePackageJobText(fAction->GetPackagePath(), fRequest->GetCacheNumber());
            const bool isURL = !(text == fAction->GetPackagePath().GetCrossPlatformString());
            HandOverJob(*fRequest, fAction->GetPackagePath(), isURL ? text : GString(), true);
        }
    } else if (inCode == GDKTSaveAsAction::cExportFailed) {
        ShowExportError(fAction->GetErrorText());
    }
}

GString MakePackageJobText(const GPathName& inPackagePath, int32_t inCacheNumber)
{
    const GString& text = inPackagePath.GetCrossPlatformString();
    if (inCacheNumber <= cPlainPathCacheLimit && inCacheNumber != cURLCacheNumber)
        return text;
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    url.setPath(GQStringSupport::ToQString(text), QUrl::DecodedMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("isinddpkg"), QStringLiteral("true"));
    url.setQuery(query);
    return GQStringSupport::ToGString(QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded)), false);
}

bool SendJobToPrinterProcessors(const GDKTSaveAsProperties& inRequest, const GPathName& inPath,
                                const GString& inJobURL)
{
    GString logonName;
    GetUserLogonName(logonName);
    GPPJobInfo job(logonName, inPath, inRequest.GetRelvoxName(), GetJobPortName(), 1, GString());
    job.fJobURL = inJobURL;
    GPPJobSubmitter submitter(job);
    return submitter.SubmitToPrinterProcessors();
}
