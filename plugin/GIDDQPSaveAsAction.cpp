/*
 * Exports the front document to PDF and packages it, and supplies the helpers that the book export
 * shares. ExportPDF gathers preferences, output file and pages as interfaces of one command, then
 * processes that command once everything is in place. Output paths are reserved before the host
 * writes and given back by a scope guard unless the step succeeds. Failures pass an error id to
 * Fail, which stores the text and returns false, so a method can stop in a single statement.
 */
#include "plugin/GIDDQPSaveAsAction.h"

#include <algorithm>

#include "core/GTable.h"
#include "core/ScopeGuard.h"
#include "plugin/GDKTExportStrings.h"
#include "plugin/host/GIDDQPHostSupport.h"
#include "plugin/printerlink/RelvoxSupport.h"
#include "shim/host/HostIDs.h"
#include "shim/host/HostServices.h"

using namespace GDKTExportStrings;

namespace {

// The document's name without its extension, as a safe file name.
GString DocumentBaseName(IDocument* inDocument)
{
    PMString name;
    inDocument->GetName(&name);
    return HostNameToOutputName(name);
}

// The result is used as a borrowed pointer; neither caller releases it.
IDocument* FrontDocument()
{
    InterfacePtr<ILayoutUIUtils> utils(static_cast<ILayoutUIUtils*>(UtilsBoss::QueryUtils(IID_ILAYOUTUIUTILS)));
    return utils ? utils->GetFrontDocument() : nullptr;
}

// The pages to export: the range of the request, or every page.
bool CollectPages(const GDKTSaveAsProperties& inRequest, IDocument* inDocument, UIDList& outPages)
{
    InterfacePtr<IPageList> pages(inDocument, IID_IPAGELIST);
    if (!pages)
        return false;
    if (inRequest.IsPageRangeSet()) {
        PMString range;
        GStringToPMString(inRequest.GetPageRange(), range);
        // A range can parse and still select no page, which is why ExportPDF tests the length of
        // the list as well.
        return pages->ParsePageRange(range, &outPages, 0) == kSuccess;
    }
    const int32_t count = pages->GetPageCount();
    for (int32_t i = 0; i < count; ++i) {
        UID page = kInvalidUID;
        pages->GetNthPageUID(&page, i);
        outPages.Append(page);
    }
    // A document without pages counts as a failure, like a missing page list.
    return count > 0;
}

}  // namespace

GPathName HostNameToPath(const PMString& inName)
{
    GString name;
    PMStringToGString(inName, name);
    return GPathName(name);
}

// "Report.v2.indd" becomes "Report.v2", since only the last extension goes. ".notes" stays whole
// because its full stop opens the name, and in "a.b/c" the full stop belongs to the folder, so
// nothing is cut there either. Folder parts still present at the end are left to GetSafeFileName.
GString HostNameToOutputName(const PMString& inName)
{
    GString name;
    PMStringToGString(inName, name);
    // The extension is what follows the last full stop of the last component.
    int32_t component = 0;
    // Adding 1 steps past the separator, so component ends as the start of the last part, or 0 for
    // a plain name.
    for (unsigned short separator : {'/', '\\', ':'})
        component = std::max(component, name.FindLast(separator) + 1);
    const int32_t dot = name.FindLast('.');
    if (dot > component)
        name = name.GetSubstring(0, dot);
    return GetSafeFileName(name);
}

bool GIDDQPSaveAsAction::Fail(int32_t inErrorID, const GString& inDetail)
{
    GString text;
    FormatPluginError(inErrorID, inDetail, text);
    SetErrorText(text);
    return false;
}

bool GIDDQPSaveAsAction::ExportPDF(GDKTSaveAsProperties& ioRequest, const GPathName& inOutputFolder)
{
    InterfacePtr<ICommand> command(CmdUtils::CreateCommand(kPDFExportCmdBoss));
    if (!command)
        return Fail(cExportCommandNotFound);
    // The preferences are an interface of the export command itself, so no separate preferences
    // command is needed as it is for a book.
    InterfacePtr<IPDFExportPrefs> prefs(command.get(), IID_IPDFEXPORTPREFS);
    if (!prefs)
        return Fail(cNoExportPrefs);
    int32_t error = 0;
    if (!ApplyPDFExportSettings(ioRequest, prefs.get(), error))
        return Fail(error);
    InterfacePtr<IOutputFile> outputFile(command.get(), IID_IOUTPUTFILE);
    if (!outputFile)
        return Fail(cNoSystemFileData);
    IDocument* document = FrontDocument();
    if (!document)
        return Fail(cNoCurrentDocument);
    // Saving comes before the name is read for the PDF, so the output is named after the document
    // as saved.
    if (!document->IsSaved()) {
        InterfacePtr<IDocumentUtils> utils(static_cast<IDocumentUtils*>(UtilsBoss::QueryUtils(IID_IDOCUMENTUTILS)));
        if (!utils || utils->SaveDocument(document) != kSuccess)
            return Fail(cSaveFailed);
    }
    GPathName pdfPath;
    MakePDFPath(inOutputFolder, DocumentBaseName(document), pdfPath);
    // Given back when the export fails before the host has written it.
    ScopeGuard reservation = MakeGuard(&GiveUpOutputPath, pdfPath, inOutputFolder);
    IDFile file;
    GPathNameToIDFile(file, pdfPath);
    outputFile->SetOutputFile(file);

    UIDList pages(GetDataBase(document));
    if (!CollectPages(ioRequest, document, pages) || pages.Length() == 0)
        return Fail(cNoPages);
    // The command has always had its output pages; a host without them is
    // reported as a command that cannot run rather than used unchecked.
    InterfacePtr<IOutputPages> outputPages(command.get(), IID_IOUTPUTPAGES);
    if (!outputPages)
        return Fail(cExportCommandFailed);
    // The spreads flag is read back from the preferences rather than the request, so spreads
    // turned on by the job options count too. This relies on ApplyPDFExportSettings having run.
    outputPages->SetOutputPages(pages, prefs->GetSpreads() == 1 ? kTrue : kFalse);
    PMString documentName;
    document->GetName(&documentName);
    outputPages->SetDocumentName(documentName);

    GString fontList;
    // Returning here also gives back the path reserved above. The error id already tells one
    // missing font from several.
    if (CheckDocumentFonts(document, error, fontList) > 0)
        return Fail(error, fontList);
    if (CmdUtils::ProcessCommand(command.get()) != kSuccess)
        return Fail(cExportCommandFailed);
    reservation.Dismiss();
    SetPDFPath(pdfPath);
    return true;
}

bool GIDDQPSaveAsAction::Package(const GPathName& inOutputFolder)
{
    InterfacePtr<IPackageData> package(static_cast<IPackageData*>(
        CreateObject(GetObjectModelInstance(), kDocumentPackageBoss, IID_IPACKAGEDATA)));
    if (!package)
        return Fail(cPackageCommandNotFound);
    IDocument* document = FrontDocument();
    if (!document)
        return Fail(cNoCurrentDocument);
    // A failed run ends here, before any report is created.
    if (const int32_t error = RunPackage(package.get(), document, DocumentBaseName(document), inOutputFolder))
        return Fail(error);
    // The package path stays stored when the report fails.
    InterfacePtr<IPackageReport> report(static_cast<IPackageReport*>(
        CreateObject(GetObjectModelInstance(), kPackageReportBoss, IID_IPACKAGEREPORT)));
    if (!report)
        return Fail(cPackageReportNotFound);
    // The report signals success with 1, unlike the commands, which are compared with kSuccess.
    if (report->WriteReport(package.get(), 0, 0) != 1)
        return Fail(cPackageReportFailed);
    return true;
}

int32_t GIDDQPSaveAsAction::RunPackage(IPackageData* inPackage, IPMUnknown* inTarget, const GString& inBaseName,
                                       const GPathName& inOutputFolder)
{
    inPackage->SetTarget(inTarget);
    GPathName packagePath;
    // A document "Annual.indd" has the base name "Annual" and so asks for the folder "Annual
    // Folder".
    MakePackagePath(inOutputFolder, inBaseName + GString(" Folder"), packagePath);
    ScopeGuard reservation = MakeGuard(&GiveUpOutputPath, packagePath, inOutputFolder);
    IDFile folder;
    GPathNameToIDFile(folder, packagePath);
    inPackage->SetPackageFolder(folder);
    // The pairs are sent in the order written, with 20 ahead of 16 and 18, so the list should not
    // be sorted.
    const struct {
        int32_t fOperation;
        bool16 fOn;
    } cOptions[] = {{6, kTrue}, {8, kTrue}, {10, kTrue}, {12, kFalse}, {14, kFalse}, {20, kFalse}, {16, kTrue}, {18, kFalse}};
    for (const auto& option : cOptions)
        inPackage->SetOption(option.fOperation, option.fOn);
    if (inPackage->Run() != kSuccess)
        return cPackageCommandFailed;
    // From here the folder holds the package and must outlive this call, so the guard is disarmed
    // before the path is stored.
    reservation.Dismiss();
    SetPackagePath(packagePath);
    return 0;
}

bool ApplyPDFExportSettings(const GDKTSaveAsProperties& inRequest, IPDFExportPrefs* inPrefs, int32_t& outErrorID)
{
    outErrorID = 0;
    if (!inPrefs) {
        outErrorID = cNoExportPrefs;
        return false;
    }
    IDFile jobOptions;
    GPathNameToIDFile(jobOptions, inRequest.GetJobOptionsPath());
    // The job options are loaded first as the base; the setters below then override single values.
    // Loading them later could undo those adjustments.
    if (inPrefs->LoadJobOptions(jobOptions) != kSuccess) {
        outErrorID = cJobOptionsUnreadable;
        return false;
    }
    const GPluginSettings& settings = inRequest.GetSettings();
    // Choice 0 falls to the default and leaves the bleed as the job options set it. Choice 1
    // switches the document's bleed off and gives four explicit values; choice 2 uses the
    // document's own bleed.
    switch (settings.GetBleedChoice()) {
    case 1: {
        inPrefs->SetUseDocumentBleed(kFalse);
        const double top = settings.GetBleedTopValue(), inside = settings.GetBleedInsideValue();
        const double outside = settings.GetBleedOutsideValue(), bottom = settings.GetBleedBottomValue();
        inPrefs->SetBleedTop(&top);
        inPrefs->SetBleedInside(&inside);
        inPrefs->SetBleedOutside(&outside);
        inPrefs->SetBleedBottom(&bottom);
        break;
    }
    case 2:
        inPrefs->SetUseDocumentBleed(kTrue);
        break;
    default:
        break;
    }
    // The page adjustments only add: a false setting keeps what the job
    // options gave.
    if (settings.GetBleedSlugArea())
        inPrefs->SetIncludeSlug(kTrue);
    if (settings.GetPrintSpreads())
        inPrefs->SetPrintSpreads(kTrue);
    if (settings.GetTrim())
        inPrefs->SetCropMarks(kTrue);
    if (settings.GetBleedMarks())
        inPrefs->SetBleedMarks(kTrue);
    if (settings.GetPrinterRegistration())
        inPrefs->SetRegistrationMarks(kTrue);
    if (settings.GetColorBars())
        inPrefs->SetColorBars(kTrue);
    if (settings.GetPageInfo())
        inPrefs->SetPageInformation(kTrue);
    // An offset of 0 or less is treated as not set and keeps the one from the job options.
    if (settings.GetMarkOffset() > 0)
        inPrefs->SetMarkOffset(settings.GetMarkOffset());
    static const double cWeights[] = {0.125, 0.25, 0.5};
    const int32_t weight = settings.GetMarkWeight();
    // Unlike the adjustments above, the weight is written on every successful call. Index 2 gives
    // 0.5, and an index outside 0 to 2, such as 7, falls back to 1 and gives 0.25.
    inPrefs->SetMarkWeight(&cWeights[weight >= 0 && weight <= 2 ? weight : 1]);
    return true;
}

void FormatNumberedList(const GTable<PMString>& inTexts, GString& outText)
{
    outText = GString("\n");
    for (int32_t i = 0; i < inTexts.GetCount(); ++i) {
        GString line("    %1. ");
        // The number is filled in before the text is appended, so a "%1" inside a font name is not
        // taken for the placeholder. Texts "A" and "B" give "\n    1. A\n    2. B\n"; an empty
        // list gives just "\n".
        line.SubstituteParams(GString(i + 1));
        GString text;
        PMStringToGString(inTexts[i], text);
        outText += line;
        outText += text;
        outText += GString("\n");
    }
}

int32_t CheckDocumentFonts(IDocument* inDocument, int32_t& outErrorID, GString& outText)
{
    outText = GString();
    outErrorID = 0;
    InterfacePtr<IUsedFontList> fonts(inDocument, IID_IUSEDFONTLIST);
    if (!fonts) {
        // Here 0 means that the fonts could not be checked, not that none is missing; only
        // outErrorID tells the two apart.
        outErrorID = cFontsUnknown;
        return 0;
    }
    // The list must be built before the count and the names are read from it.
    fonts->BuildFontList();
    const int32_t count = fonts->GetMissingFontCount();
    if (count > 0) {
        outErrorID = count == 1 ? cFontMissing : cFontsMissing;
        GTable<PMString> names;
        for (int32_t i = 0; i < count; ++i)
            names.Append(fonts->GetMissingFontName(i));
        FormatNumberedList(names, outText);
    }
    return count;
}
