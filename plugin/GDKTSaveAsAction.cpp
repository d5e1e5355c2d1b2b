#include "plugin/GDKTSaveAsAction.h"

#include <QObject>

#include "io/GPrefMemoryModule.h"
#include "platform/GFileBase.h"
#include "platform/GFileSystemBase.h"
#include "plugin/GDKTExportStrings.h"
#include "plugin/printerlink/RelvoxSupport.h"
#include "qtbridge/GQStringSupport.h"

// ---- GDKTSaveAsProperties ----------------------------------------------------------

GDKTSaveAsProperties::GDKTSaveAsProperties(const GString& inRelvoxName)
    : fRelvoxName(inRelvoxName),
      fSettingsModule(new GPrefMemoryModule),
      fSettings(new GPluginSettings(fSettingsModule.Get())),
      fPageRangeSet(0),
      fCacheNumber(0)
{
    LoadRelvoxPackage(fRelvoxName, fJobOptionsPath, *fSettingsModule, fCacheNumber);
}

GDKTSaveAsProperties::GDKTSaveAsProperties(const GDKTSaveAsProperties& inOther)
    : fRelvoxName(inOther.fRelvoxName),
      fJobOptionsPath(inOther.fJobOptionsPath),
      fSettingsModule(new GPrefMemoryModule),
      fPageRangeSet(inOther.fPageRangeSet),
      fPageRange(inOther.fPageRange),
      fCacheNumber(inOther.fCacheNumber)
{
    fSettingsModule->UpdateWith(*inOther.fSettingsModule);
    fSettings.Reset(new GPluginSettings(fSettingsModule.Get()));
}

GDKTSaveAsProperties::~GDKTSaveAsProperties()
{
    // A destructor cannot pass a failed flush (no memory) on; the module
    // goes with the request anyway.
    try {
        fSettingsModule->FlushPrefs();
    } catch (...) {
    }
}

void GDKTSaveAsProperties::SetPageRange(const GString& inRange)
{
    fPageRangeSet = 1;
    fPageRange = inRange;
}

// ---- GDKTSaveAsAction ----------------------------------------------------------------

GDKTSaveAsAction::GDKTSaveAsAction() : fWithdrawn(false)
{
    fMenuText = GQStringSupport::ToGString(QObject::tr("Export to Relvox..."), false);
    fTitle = GQStringSupport::ToGString(QObject::tr("Export to Relvox"), false);
    Subscribe(cExportSignal);
    Subscribe(cWithdrawSignal);
}

GDKTSaveAsAction::~GDKTSaveAsAction()
{
    UnSubscribe(cWithdrawSignal);
    UnSubscribe(cExportSignal);
}

void GDKTSaveAsAction::Receive(int32_t inSignalID, const GDKTSaveAsProperties& inRequest)
{
    if (!fActive)
        return;
    fRequest.Reset(new GDKTSaveAsProperties(inRequest));
    fRelvoxName = fRequest->GetRelvoxName();
    if (inSignalID == cWithdrawSignal) {
        fWithdrawn = true;
        return;
    }
    if (inSignalID != cExportSignal || fRelvoxName.IsEmpty())
        return;
    if (Execute()) {
        Notify(cExportDone);
    } else if (fWithdrawn) {
        fWithdrawn = false;
        Notify(cExportWithdrawn);
    } else {
        Notify(cExportFailed);
    }
}

bool GDKTSaveAsAction::Execute()
{
    fWithdrawn = false;
    if (!fActive)
        return false;
    if (fRelvoxName.IsEmpty())
        return true;
    // The folder is named after the Relvox made one safe folder name: the
    // name comes from the printer processor's registry.
    GPathName outputFolder;
    GetRelvoxOutputFolder(fRelvoxName, outputFolder);
    GPathName settingsFile;
    if (!CheckRelvoxPDFSettings(fRelvoxName, settingsFile)) {
        fErrorText = GDKTExportStrings::SubstituteName(GDKTExportStrings::cNoPDFSettings, fRelvoxName);
        return false;
    }
    // The request's own job options, taken out of the package when the
    // Relvox was chosen, are what the host loads: a request whose package
    // could not be read stops here, before the host is given no file.
    if (fRequest->GetJobOptionsPath().IsEmpty()) {
        GDKTExportStrings::FormatPluginError(GDKTExportStrings::cJobOptionsUnreadable, GString(), fErrorText);
        return false;
    }
    if (!ExportPDF(*fRequest, outputFolder))
        return false;
    if (fRequest->GetSettings().GetIncludeFilePackage()) {
        if (!fPDFPath.IsEmpty())
            outputFolder = fPDFPath.GetBranch();
        return Package(outputFolder);
    }
    return true;
}

void GDKTSaveAsAction::SetPDFPath(const GPathName& inPath)
{
    if (!(fPDFPath == inPath))
        fPDFPath = inPath;
}

void GDKTSaveAsAction::SetPackagePath(const GPathName& inPath)
{
    if (!(fPackagePath == inPath))
        fPackagePath = inPath;
}

// ---- Output paths --------------------------------------------------------------------------

namespace {

// Makes the file, or the folder, at the path for this export alone: false
// when something holds the name already. Made exclusively, so that two
// exports choosing at the same moment, in this process or in two hosts,
// never both take one path, whatever the host writes there later.
bool ReserveOutputPath(const GPathName& inPath, bool inFolder)
{
    return inFolder ? GFileSystem::CreateFolder(inPath) : GFileSystem::CreateFile(inPath);
}

void MakeOutputPath(const GPathName& inFolder, const GString& inLeaf, bool inFolderLeaf, GPathName& outPath)
{
    if (!GFileSystem::TryFolderExists(inFolder))
        GFileSystem::CreateFolder(inFolder);
    outPath = inFolder / GPathName(inLeaf);
    if (ReserveOutputPath(outPath, inFolderLeaf))
        return;
    // Taken (an earlier export, or one running now): the name goes into a
    // new numbered folder, which this export has made and so holds alone.
    GPathName unique;
    GFileSystem::CreateUniqueFolder(inFolder / GPathName("XXXXX"), unique);
    outPath = unique / GPathName(inLeaf);
    ReserveOutputPath(outPath, inFolderLeaf);
}

}  // namespace

void MakePDFPath(const GPathName& inFolder, const GString& inBaseName, GPathName& outPath)
{
    MakeOutputPath(inFolder, inBaseName + GString(".pdf"), false, outPath);
}

void MakePackagePath(const GPathName& inFolder, const GString& inName, GPathName& outPath)
{
    MakeOutputPath(inFolder, inName, true, outPath);
}

void GiveUpOutputPath(const GPathName& inPath, const GPathName& inFolder)
{
    // A folder goes only while nothing is in it: the removal is refused then.
    if (GFileSystem::TryFolderExists(inPath)) {
        GFileSystem::RemoveFolderOnly(inPath);
    } else {
        GFileBase<PWin32FileImp> file(inPath, false);
        file.Open(PWin32FileImp::cOpenRead);
        const bool empty = file.GetLength() == 0;
        file.Close();
        if (empty)
            GFileSystem::RemoveFile(inPath);
    }
    if (!(inPath.GetBranch() == inFolder))
        GFileSystem::RemoveFolderOnly(inPath.GetBranch());
}
