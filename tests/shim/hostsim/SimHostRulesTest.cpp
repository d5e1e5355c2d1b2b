// The simulator's host objects are strict: each call lands in the log, and
// what breaks the host's rules is a breach the tests of the plug-in see.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "shim/host/HostIDs.h"
#include "shim/hostsim/SimHost.h"
#include "tests/shim/hostsim/SimHostTestSupport.h"
#include "tests/support/FileTestSupport.h"

namespace {

// Matches on part of a breach's text, so a test can quote just the telling words. A breach logged
// earlier on the same host matches too, which is why tests that share a host between calls need
// texts that tell the calls apart.
bool HasBreach(SimHost& inHost, const std::string& inText)
{
    for (const std::string& breach : inHost.GetLog().Breaches())
        if (breach.find(inText) != std::string::npos)
            return true;
    return false;
}

}  // namespace

TEST(SimHostRules, UnknownInterfaceIdsAndUnbalancedReleasesAreBreaches)
{
    SimHost host;
    ISession* session = host.GetExecutionContextSession();
    // An id the host does not know gives null and also a breach. The breach text carries the id,
    // so 424242 here cannot be mistaken for the 77 passed to QueryUtils below.
    EXPECT_EQ(nullptr, session->QueryInterface(424242));
    EXPECT_TRUE(HasBreach(host, "unknown interface id 424242"));
    EXPECT_EQ(nullptr, host.QueryUtils(77));
    EXPECT_TRUE(HasBreach(host, "QueryUtils with the unknown interface id 77"));

    // A known interface the object lacks is a plain null.
    const size_t breaches = host.GetLog().Breaches().size();
    // The count is compared instead of a text being searched for, because the log already holds
    // the two breaches above and has to stay exactly as long.
    EXPECT_EQ(nullptr, session->QueryInterface(IID_IDOCUMENT));
    EXPECT_EQ(breaches, host.GetLog().Breaches().size());

    // The query adds the caller's reference to the host's own, hence the count of 2. The first
    // Release takes it back to 1, which for an object the host itself holds is balanced, so the
    // list is empty again. The second Release has no reference of the caller's left to give back.
    IPMUnknown* books = session->QueryInterface(IID_IBOOKMANAGER);
    ASSERT_NE(nullptr, books);
    EXPECT_EQ((std::vector<std::string>{"BookManager: 2"}), host.UnbalancedObjects());
    books->Release();
    EXPECT_TRUE(host.UnbalancedObjects().empty());
    books->Release();  // the host's own reference
    EXPECT_TRUE(HasBreach(host, "BookManager: Release without a reference of the caller's"));
}

TEST(SimHostRules, WrongArgumentsAreBreaches)
{
    SimHost host;
    host.GetActionManager().IsKnownAction(nullptr);
    EXPECT_TRUE(HasBreach(host, "IsKnownAction: null action pointer"));
    // The action id is the wrong argument here: 99 has not been made known to the action manager
    // yet. The same id is reused below once it is known.
    host.GetMenuManager().AddMenuItem(99, PMString("Main:&File"), 1.0, kFalse, kFalse);
    EXPECT_TRUE(HasBreach(host, "AddMenuItem: action 99 is unknown"));
    // From here on 99 is a known action, which leaves the context name as what is wrong with the
    // shortcut call.
    host.GetActionManager().AddKnownAction(99);
    const int16_t key = 'E';
    host.GetShortcutManager().AddShortcut(99, PMString("OtherContext"), &key, 6);
    EXPECT_TRUE(HasBreach(host, "unknown shortcut context \"OtherContext\""));
    host.GetModalDialogUtils().ModalDialogClosed(5);
    EXPECT_TRUE(HasBreach(host, "ModalDialogClosed: token 5 is not open"));
    // The last four values, 0, 1, 0, 1, are the ones the host accepts (see "action values" in the
    // table further down), so the implementation id 1 is what gets reported.
    host.GetActionManager().AddAction(1, 100, PMString(""), PMString("Area"), 0, 1, 0, 1);
    EXPECT_TRUE(HasBreach(host, "AddAction: 1 is no registered implementation"));
}

TEST(SimHostRules, AStreamLeftOpenIsUnbalanced)
{
    SimHost host;
    const char bytes[] = "abc";
    IPMStream* stream = host.CreatePointerReadStream(bytes, 3);
    ASSERT_NE(nullptr, stream);
    // A stream has no reference of the host's own, so the caller's single one already counts as
    // unbalanced, unlike the book manager, which is listed at 2.
    EXPECT_EQ((std::vector<std::string>{"PointerStream: 1"}), host.UnbalancedObjects());
    uint8_t buffer[8];
    // Asking for 8 bytes of a 3-byte stream is no error: the call returns the 3 it moved, and the
    // next one returns 0. The end is told by the count and by AtEnd.
    EXPECT_EQ(3, stream->XferByte(buffer, 8));
    EXPECT_EQ(0, stream->XferByte(buffer, 8));
    EXPECT_TRUE(stream->AtEnd());
    stream->Release();
    EXPECT_TRUE(host.UnbalancedObjects().empty());
}

TEST(SimHostRules, AlertsAreAnsweredAtOnceAndLogged)
{
    SimHost host;
    // With a single button, 1 is the default and the cancel button alike, and the alert returns 1
    // without waiting for anybody. The two empty button texts still appear in the trace as "".
    EXPECT_EQ(1, host.ModalAlert(PMString("About"), PMString("OK"), kNullString, kNullString, 1, 1));
    ASSERT_EQ(1u, host.GetAlerts().size());
    EXPECT_EQ("About", host.GetAlerts()[0].Text);
    EXPECT_EQ((std::vector<std::string>{"ModalAlert(\"About\", \"OK\", \"\", \"\", 1, 1)"}),
              host.GetLog().Trace({"ModalAlert"}));
    EXPECT_TRUE(host.GetLog().Breaches().empty());
}

TEST(SimHostRules, ShortcutTextsParseIntoKeyAndModifiers)
{
    SimHost host;
    // The expected key is in upper case whatever the text has: "Ctrl+b" gives 'B'. A text without
    // a modifier is valid, while an unknown modifier ("Hyper+E") or a missing key ("Alt+") is
    // refused.
    const struct {
        const char* Text;
        bool Parsed;
        int16_t Key;
        int32_t Modifiers;
    } cases[] = {
        {"Alt+Shift+E", true, 'E', SimShortcutUtils::kAlt | SimShortcutUtils::kShift},
        {"Ctrl+b", true, 'B', SimShortcutUtils::kControl},
        {"F", true, 'F', 0},
        {"Hyper+E", false, 0, 0},
        {"Alt+", false, 0, 0},
    };
    for (const auto& c : cases) {
        // The outputs start at 0 for each case, so the refused texts, which expect 0 and 0, also
        // show that a failed parse leaves no half-read key or modifier behind.
        int16_t key = 0;
        int32_t modifiers = 0;
        int16_t flag = 0;
        IShortcutUtils* utils = static_cast<IShortcutUtils*>(host.QueryUtils(IID_ISHORTCUTUTILS));
        EXPECT_EQ(c.Parsed, utils->ParseShortcutString(PMString(c.Text), &key, &modifiers, &flag) != kFalse) << c.Text;
        utils->Release();
        EXPECT_EQ(c.Key, key) << c.Text;
        EXPECT_EQ(c.Modifiers, modifiers) << c.Text;
    }
}

namespace {

const char* const cJobOptions = "C:\\Rules.joboptions";

// Preferences with the job options of a Relvox package loaded.
class LoadedPrefs : public SimPDFExportPrefs {
public:
    // Loading counts as operation 157, so an object of this class has met the rule that job
    // options come first, and a case can go straight to the setter it is about. One more
    // LoadJobOptions on it is the breach "operation 157 set twice".
    explicit LoadedPrefs(SimHost& inHost) : SimPDFExportPrefs(inHost)
    {
        // The file has to exist before the load below. It is written anew for each object, so no
        // case depends on an earlier one having run.
        SimWriteFile(PMString(cJobOptions), "<< /Name (Rules) /PDFVersion 1.6 >>\r\n");
        LoadJobOptions(IDFile(PMString(cJobOptions)));
    }
};

// The bleed and weight setters take pointers, so the values need names. 9 lies within the 0 to 432
// points allowed for a bleed and -1 below it; 0.25 is one of the three weights the host has and
// 0.3 is not.
const double cNine = 9, cThird = 0.3, cMinusOne = -1, cQuarter = 0.25;

// The settings' own bleed instead of the document's: 9 on every side.
void SetOwnNineBleed(SimPDFExportPrefs& ioPrefs)
{
    // The document's bleed has to be turned off before the first value, and the values go top,
    // inside, outside, bottom. In operation numbers that is 141, 91, 93, 97, 95: the host's order
    // does not follow the numbers, so do not sort these calls.
    ioPrefs.SetUseDocumentBleed(kFalse);
    ioPrefs.SetBleedTop(&cNine);
    ioPrefs.SetBleedInside(&cNine);
    ioPrefs.SetBleedOutside(&cNine);
    ioPrefs.SetBleedBottom(&cNine);
}

const char* const cOnePage = "document \"A.indd\"\n  page 100 100\nfront \"A.indd\"\n";

// A document package made and run, for the calls after the run.
IPackageData* RunPackage(SimHost& ioHost)
{
    // The documents must be set before FindDocument can give the package its target. The package
    // has already run when it is returned, so a later SetOption(6) comes too late, while
    // SetOption(7) must still be reported as no package option.
    ioHost.SetDocuments(SimDocumentSet::Parse(cOnePage));
    IPackageData* package = static_cast<IPackageData*>(
        ioHost.CreateObject(ioHost.GetObjectModelInstance(), kDocumentPackageBoss, IID_IPACKAGEDATA));
    package->SetTarget(ioHost.FindDocument("A.indd"));
    package->SetPackageFolder(IDFile(PMString("C:\\A Folder")));
    package->Run();
    return package;
}

// Document A.indd opened with the UI flags given.
UIDRef OpenA(SimHost& ioHost, int32_t inUIFlags)
{
    // The UI flags are the one value that varies; the other four stay 0. OpenA(h, 1) is therefore
    // reported as "flags 1, 0, 0, 0, 0", and OpenA(h, 0) serves cases that need a document opened
    // by the rules.
    ioHost.SetDocuments(SimDocumentSet::Parse(cOnePage));
    IOpenDocumentUtils* open = static_cast<IOpenDocumentUtils*>(ioHost.QueryUtils(IID_IOPENDOCUMENTUTILS));
    UIDRef document;
    open->OpenDocument(&document, ioHost.FindDocument("A.indd")->GetFile(), inUIFlags, 0, 0, 0, 0);
    open->Release();
    return document;
}

// Call receives a fresh host and makes the wrong call on it. Breach is a part of the text expected
// in the log, not the whole line.
struct Rule {
    const char* Name;
    std::function<void(SimHost&)> Call;
    const char* Breach;
};

}  // namespace

// Each rule of the host: the wrong call is made and the breach is seen.
TEST(SimHostRules, EachWrongHostCallIsABreach)
{
    // The texts name the setters by operation number: 157 job options, 141 document's bleed, 91,
    // 93, 97 and 95 bleed top, inside, outside and bottom, 143 slug, 5 spreads, 30 crop marks, 32
    // colour bars, 34 offset, 88 weight. The full sequence in the host's order stands in the next
    // test. A call may log further breaches; the case asks just for the one quoted.
    const Rule cRules[] = {
        // The PDF export preferences: job options first, the host's order, each once.
        {"a mark before the job options", [](SimHost& h) { SimPDFExportPrefs p(h); p.SetCropMarks(kTrue); },
         "operation 30 before the job options were loaded"},
        {"job options twice", [](SimHost& h) { LoadedPrefs p(h); p.LoadJobOptions(IDFile(PMString(cJobOptions))); },
         "operation 157 set twice"},
        {"a mark after the weight",
         [](SimHost& h) { LoadedPrefs p(h); p.SetMarkWeight(&cQuarter); p.SetCropMarks(kTrue); },
         "operation 30 after operation 88"},
        {"spreads after the crop marks",
         [](SimHost& h) { LoadedPrefs p(h); p.SetCropMarks(kTrue); p.SetPrintSpreads(kTrue); },
         "operation 5 after operation 30"},
        {"the same mark twice", [](SimHost& h) { LoadedPrefs p(h); p.SetColorBars(kTrue); p.SetColorBars(kTrue); },
         "operation 32 set twice"},
        {"bleed values out of order",
         [](SimHost& h) {
             // Outside (97) is set before inside (93), so the breach is logged at the inside
             // value, the call that comes too late, and not at the one that came too early.
             LoadedPrefs p(h);
             p.SetUseDocumentBleed(kFalse);
             p.SetBleedTop(&cNine);
             p.SetBleedOutside(&cNine);
             p.SetBleedInside(&cNine);
         },
         "operation 93 after operation 97"},
        {"a bleed value without the document's bleed off", [](SimHost& h) { LoadedPrefs p(h); p.SetBleedTop(&cNine); },
         "operation 91 without the document's bleed turned off"},
        {"a bleed value with the document's bleed",
         [](SimHost& h) { LoadedPrefs p(h); p.SetUseDocumentBleed(kTrue); p.SetBleedTop(&cNine); },
         "operation 91 without the document's bleed turned off"},
        {"a bleed value left out",
         [](SimHost& h) {
             // The bottom value (95) is the one left out. The gap shows when the slug (143), which
             // comes after the bleed values, is set: hence a breach naming both operations.
             LoadedPrefs p(h);
             p.SetUseDocumentBleed(kFalse);
             p.SetBleedTop(&cNine);
             p.SetBleedInside(&cNine);
             p.SetBleedOutside(&cNine);
             p.SetIncludeSlug(kTrue);
         },
         "operation 143 before the bleed value of operation 95"},
        {"a null bleed", [](SimHost& h) { LoadedPrefs p(h); p.SetUseDocumentBleed(kFalse); p.SetBleedTop(nullptr); },
         "operation 91 with a null pointer"},
        {"a negative bleed",
         [](SimHost& h) { LoadedPrefs p(h); p.SetUseDocumentBleed(kFalse); p.SetBleedTop(&cMinusOne); },
         "operation 91 with -1, not 0 to 432 points"},
        {"a null weight", [](SimHost& h) { LoadedPrefs p(h); p.SetMarkWeight(nullptr); },
         "operation 88 with a null pointer"},
        {"a weight the host lacks", [](SimHost& h) { LoadedPrefs p(h); p.SetMarkWeight(&cThird); },
         "weight 0.3, not 0.125, 0.25 or 0.5"},
        {"an offset of 0", [](SimHost& h) { LoadedPrefs p(h); p.SetMarkOffset(0); }, "operation 34 with an offset of 0"},
        {"a mark turned off", [](SimHost& h) { LoadedPrefs p(h); p.SetCropMarks(kFalse); },
         "operation 30 turned off what the job options set"},
        {"job options of another format",
         [](SimHost& h) {
             // The name ends as job options should but the content does not begin like them. The
             // load has to return the failure code as well as log the breach.
             SimWriteFile(PMString("C:\\Other.joboptions"), "%PDF-1.4\n");
             SimPDFExportPrefs p(h);
             EXPECT_EQ(kFailure, p.LoadJobOptions(IDFile(PMString("C:\\Other.joboptions"))));
         },
         "\"C:\\Other.joboptions\" is no readable job-options file"},
        {"a file that is no job-options file",
         [](SimHost& h) {
             // The reverse of the case above: the content begins like job options, and the file's
             // extension is what the host refuses.
             SimWriteFile(PMString("C:\\Options.txt"), "<< /Name (x) >>");
             SimPDFExportPrefs p(h);
             p.LoadJobOptions(IDFile(PMString("C:\\Options.txt")));
         },
         "\"C:\\Options.txt\" is no readable job-options file"},
        {"missing job options",
         [](SimHost& h) { SimPDFExportPrefs p(h); p.LoadJobOptions(IDFile(PMString("C:\\None.joboptions"))); },
         "\"C:\\None.joboptions\" is no readable job-options file"},
        {"an export without the mark weight",
         [](SimHost& h) {
             // These preferences belong to the command, so LoadedPrefs cannot stand in for them
             // and the file is written and loaded by hand. Loading is all that is done, which
             // leaves the mark weight, operation 88, missing when the command is processed.
             ICommand* command = h.CreateCommand(kPDFExportCmdBoss);
             IPDFExportPrefs* prefs = static_cast<IPDFExportPrefs*>(command->QueryInterface(IID_IPDFEXPORTPREFS));
             SimWriteFile(PMString(cJobOptions), "<< >>");
             prefs->LoadJobOptions(IDFile(PMString(cJobOptions)));
             h.ProcessCommand(command);
             prefs->Release();
             command->Release();
         },
         "PDFExportCommand: processed without the mark weight (operation 88)"},
        {"preferences processed without job options",
         [](SimHost& h) {
             ICommand* command = h.CreateCommand(kPDFExportPrefsCmdBoss);
             h.ProcessCommand(command);
             command->Release();
         },
         "PDFPrefsCommand: processed without job options loaded"},
        // Pages, documents, packages.
        {"page range flags",
         [](SimHost& h) {
             h.SetDocuments(SimDocumentSet::Parse(cOnePage));
             // The list is over the host's database, as it should be, so the flags value 1 is the
             // one thing wrong. The next case turns this round: flags 0 and a list without a
             // database.
             UIDList pages(&h.GetDataBaseObject());
             h.FindDocument("A.indd")->fPageList->ParsePageRange(PMString("1"), &pages, 1);
         },
         "ParsePageRange: flags 1, not 0"},
        {"a page list of no database",
         [](SimHost& h) {
             h.SetDocuments(SimDocumentSet::Parse(cOnePage));
             UIDList pages;
             h.FindDocument("A.indd")->fPageList->ParsePageRange(PMString("1"), &pages, 0);
         },
         "ParsePageRange: a list over another database"},
        {"open flags", [](SimHost& h) { OpenA(h, 1); }, "OpenDocument: flags 1, 0, 0, 0, 0, not all 0"},
        {"close flags",
         [](SimHost& h) {
             // Opened with flags 0, so that the opening keeps the rules and the breach comes from
             // Close, where kFalse stands in the place of the first of the two expected 1s.
             const UIDRef document = OpenA(h, 0);
             IDocFileHandler* handler = h.QueryDocFileHandler();
             handler->Close(document, 0, kFalse, kTrue);
             handler->Release();
         },
         "Close: flags 0, 0, 1, not 0, 1, 1"},
        {"report values",
         [](SimHost& h) {
             IPackageData* package = RunPackage(h);
             IPackageReport* report = static_cast<IPackageReport*>(
                 h.CreateObject(h.GetObjectModelInstance(), kPackageReportBoss, IID_IPACKAGEREPORT));
             report->WriteReport(package, 1, 0);
             report->Release();
             package->Release();
         },
         "WriteReport: reserved values 1, 0, not 0, 0"},
        {"no package option", [](SimHost& h) { RunPackage(h)->SetOption(7, kTrue); },
         "SetOption: operation 7 is no package option"},
        {"an option after the run", [](SimHost& h) { RunPackage(h)->SetOption(6, kTrue); },
         "SetOption: option 6 after the package ran"},
        {"an option twice",
         [](SimHost& h) {
             // This package is made here and not by RunPackage, because after a run the option
             // would be refused for being late. The two values differ, kFalse and then kTrue:
             // setting an option again is the breach, whatever the value.
             IPackageData* package = static_cast<IPackageData*>(
                 h.CreateObject(h.GetObjectModelInstance(), kDocumentPackageBoss, IID_IPACKAGEDATA));
             package->SetOption(12, kFalse);
             package->SetOption(12, kTrue);
         },
         "SetOption: option 12 set twice"},
        {"book export flags", [](SimHost& h) { SimBookExportData d(h); d.SetUIFlags(0); },
         "SetUIFlags: 0, not the book export's 255"},
        {"book export style",
         [](SimHost& h) { SimBookExportData d(h); const int32_t style = 1; d.SetExportStyle(&style); },
         "SetExportStyle: 1, not the PDF style 9640"},
        {"book output flag", [](SimHost& h) { SimBookExportData d(h); d.SetOutputFile(IDFile(PMString("C:\\B.pdf")), kFalse); },
         "SetOutputFile: the flag 0 does not say whether the file has a name"},
        // Actions, menus, alerts.
        {"action values",
         [](SimHost& h) { h.GetActionManager().AddAction(1, 100, PMString(""), PMString("Area"), 1, 1, 0, 1); },
         "AddAction: action 100 with kind, editable, attributes, enabled 1, 1, 0, 1, not 0, 1, 0, 1"},
        {"action without a shortcut area",
         [](SimHost& h) { h.GetActionManager().AddAction(1, 100, PMString(""), PMString(""), 0, 1, 0, 1); },
         "AddAction: action 100 without a shortcut area"},
        {"a dynamic menu item",
         [](SimHost& h) {
             // Made known first, or the breach would be about an unknown action, as in
             // WrongArgumentsAreBreaches. The position 1301.0 is valid too, which leaves the
             // dynamic flag.
             h.GetActionManager().AddKnownAction(99);
             h.GetMenuManager().AddMenuItem(99, PMString("Main:&File"), 1301.0, kTrue, kFalse);
         },
         "AddMenuItem: action 99 as a dynamic item or separator"},
        {"a menu position of 0",
         [](SimHost& h) {
             h.GetActionManager().AddKnownAction(99);
             h.GetMenuManager().AddMenuItem(99, PMString("Main:&File"), 0, kFalse, kFalse);
         },
         "AddMenuItem: action 99 at position 0"},
        {"a default button without text",
         [](SimHost& h) { h.ModalAlert(PMString("About"), PMString("OK"), kNullString, kNullString, 2, 1); },
         "ModalAlert: default button 2 of 1"},
        {"no cancel button",
         [](SimHost& h) { h.ModalAlert(PMString("About"), PMString("OK"), kNullString, kNullString, 1, 0); },
         "ModalAlert: cancel button 0 of 1"},
        {"a third button without a second",
         [](SimHost& h) { h.ModalAlert(PMString("About"), PMString("OK"), kNullString, PMString("No"), 1, 1); },
         "ModalAlert: a third button without a second"},
        {"a modal token open at unload",
         [](SimHost& h) {
             // A failed ASSERT returns from this lambda and not from the test. The loop then goes
             // on to look for the breach, which is missing, and reports the case a second time.
             ASSERT_TRUE(h.Load(G_PLUGIN_LIBRARY_PATH)) << h.GetError();
             h.GetModalDialogUtils().ModalDialogOpened();
             h.Unload();
         },
         "Unload: the host is still modal"},
    };
    for (const Rule& rule : cRules) {
        SCOPED_TRACE(rule.Name);
        // A new host for each rule keeps one case's breaches from satisfying the next, since
        // several cases expect the same text.
        SimHost host;
        rule.Call(host);
        EXPECT_TRUE(HasBreach(host, rule.Breach)) << host.GetLog().Describe();
    }
}

// The calls as the host wants them: no breach, and the preferences keep
// what was set for the PDF.
TEST(SimHostRules, ThePreferencesInTheHostsOrderAreKept)
{
    SimHost host;
    {
        // The inner block destroys the preferences before the log is checked at the end, so
        // whatever their destructor might log is covered as well.
        LoadedPrefs prefs(host);
        SetOwnNineBleed(prefs);
        prefs.SetIncludeSlug(kTrue);
        prefs.SetPrintSpreads(kTrue);
        prefs.SetCropMarks(kTrue);
        prefs.SetBleedMarks(kTrue);
        prefs.SetRegistrationMarks(kTrue);
        prefs.SetColorBars(kTrue);
        prefs.SetPageInformation(kTrue);
        prefs.SetMarkOffset(6);
        const double weight = 0.5;
        prefs.SetMarkWeight(&weight);
        prefs.CheckComplete("test");
        // The record keeps both order and value: "157" stands alone, the switches are logged as 0
        // or 1, and 141 is 0 because the document's bleed is turned off.
        EXPECT_EQ((std::vector<std::string>{"157", "141=0", "91=9", "93=9", "97=9", "95=9", "143=1", "5=1", "30=1",
                                            "29=1", "31=1", "32=1", "33=1", "34=6", "88=0.5"}),
                  prefs.fOps);
        const SimPDFSettings& set = prefs.fSettings;
        EXPECT_TRUE(set.Slug && set.Spreads && set.CropMarks && set.BleedMarks && set.RegistrationMarks &&
                    set.ColorBars && set.PageInformation && !set.UseDocumentBleed);
        EXPECT_EQ(6, set.MarkOffset);
        EXPECT_EQ(0.5, set.MarkWeight);
        // The array's sides are not in the order of the setters. All four were set to 9, so this
        // check does not depend on which side has index 3.
        EXPECT_EQ(9, set.Bleed[3]);
    }
    // GoogleTest evaluates the streamed message just when the check fails, so front() is not
    // called on an empty list.
    EXPECT_TRUE(host.GetLog().Breaches().empty()) << host.GetLog().Breaches().front();
}

// Job options the plug-in took out into the user's temporary folder may be
// gone by the time it names them (another program emptied the folder):
// loading them fails as for any file the host cannot read, and no rule was
// broken. A missing file anywhere else, or one of another kind, is a path
// the plug-in never made: a breach.
TEST(SimHostRules, OnlyJobOptionsGoneFromTheTemporaryFolderFailWithoutABreach)
{
    WCHAR buffer[MAX_PATH + 1];
    // The returned length leaves out the terminating null, and 0 means the call failed. The path
    // ends in a backslash, which is why the names below are appended without one.
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    ASSERT_GT(length, 0u);
    const std::u16string temporary(buffer, length);
    // This file exists in the temporary folder but holds another format. It shows that being in
    // that folder does not excuse a file: the exemption is for job options that are gone.
    SimWriteFile(PMString(temporary + u"Other.joboptions"), "%PDF-1.4\n");
    // The second path begins with the temporary folder's own text and then steps out of it with
    // "..", so comparing the beginning of the path is not enough to tell what lies inside.
    const struct {
        const char* Name;
        std::u16string Path;
        bool Breach;
    } cCases[] = {
        {"gone from the temporary folder", temporary + u"K3X9Q\\PrinterFiles\\Gone.joboptions", false},
        {"beside the temporary folder", temporary + u"..\\Gone.joboptions", true},
        {"not job options", temporary + u"K3X9Q\\Gone.txt", true},
        {"another kind of file", temporary + u"Other.joboptions", true},
    };
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.Name);
        SimHost host;
        {
            SimPDFExportPrefs prefs(host);
            // The load fails in all four cases; what differs is whether the host also calls it a
            // breach.
            EXPECT_EQ(kFailure, prefs.LoadJobOptions(IDFile(PMString(test.Path))));
        }
        EXPECT_EQ(test.Breach, HasBreach(host, "is no readable job-options file")) << host.GetLog().Describe();
    }
}

// The host's book export opens every document it exports: one whose file
// does not open, wherever it stands in the book, or that is no document
// once opened, fails the export, and no PDF is written.
TEST(SimHostRules, ABookExportFailsWhenOneOfItsDocumentsCannotBeOpened)
{
    const struct {
        const char* Name;
        const char* Flagged;
        const char* Flag;
        ErrCode Result;
    } cCases[] = {
        {"every document opens", "", "", kSuccess},
        {"the first cannot be opened", "A.indd", "open-fails", kFailure},
        {"the middle one cannot be opened", "B.indd", "open-fails", kFailure},
        {"the last cannot be opened", "C.indd", "open-fails", kFailure},
        {"one is no document", "B.indd", "invalid", kFailure},
    };
    // The same place is needed in two forms: the backslash path is what the export command gets,
    // and the Linux path is what the file checks below use.
    const std::string folder = GTestSupport::TestFolder();
    std::string windows = folder;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    const PMString pdf((windows + "\\Book.pdf").c_str());
    const std::string linuxPdf = GTestSupport::LinuxOf(folder + "/Book.pdf");
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.Name);
        std::string documents;
        // The flag line goes under the one document whose name matches. In the first case the
        // flagged name is empty and matches none of the three, so all of them open.
        for (const std::string name : {"A.indd", "B.indd", "C.indd"})
            documents += "document \"" + name + "\"\n  page 100 100\n" +
                         (name == test.Flagged ? std::string("  ") + test.Flag + "\n" : std::string());
        documents += "book \"Book.indb\"\n  content \"A.indd\"\n  content \"B.indd\"\n  content \"C.indd\"\n"
                     "active-book \"Book.indb\"\n";
        // The first case writes a PDF at this path. Left in place, it would make the failing cases
        // after it look as if they had written one.
        std::filesystem::remove(linuxPdf);
        SimHost host;
        host.SetDocuments(SimDocumentSet::Parse(documents));
        EXPECT_EQ(test.Result, SimHostTestSupport::ExportBook(host, "Book.indb", pdf));
        EXPECT_EQ(test.Result == kSuccess, std::filesystem::exists(linuxPdf));
        // A document that does not open is a failure of the export and not a wrong call, so the
        // log stays free of breaches in the failing cases too.
        EXPECT_TRUE(host.GetLog().Breaches().empty()) << host.GetLog().Describe();
    }
}
