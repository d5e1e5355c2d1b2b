// GDQPUSaveAsKalveredPDFDialog: the plug-in's export dialog. The user picks
// the PDF setting (one per listed Relvox), the pages, the page adjustments
// (in the collapsible "Options" pane) and whether a file package goes with
// the PDF. OK writes the choices into the save-as tool's export request and
// sends it: the export runs before the OK slot returns. Holding Alt turns OK
// into "Remove", which takes the selected Relvox off the plug-in's list.
// The last selected setting and, per Relvox cache id, the package choice are
// kept in the plug-in's preferences (domain -3). While their file could not
// be read, the first setting (for want of the saved one) and a package's
// default are shown but not stored: the saved choices stay in the file
// until the user makes others.
//
// The list is read from the printer processor's registry once per filling
// (at opening, and after a removal), with each Relvox's name and cache id,
// and sorted as people read (the locale's collation, case and accents
// folded); a name too long for the dialog is shown shortened, whole in its
// tip. When the registry cannot be read, the user is told why, and the
// package choices of the Relvoxes are kept.
//
// The dialog is as large as its contents; on a screen too small for it,
// it takes the screen's available area and everything above the buttons
// scrolls, the Alt hint beside the buttons breaking into lines.
//
// Keys reach the dialog from whichever control has the focus and leave the
// focus there. Remove lasts only while Alt is held: leaving the window ends
// it, and OK looks at the Alt key itself when it is pressed. OK is refused
// while a page adjustment shows an amount it does not take: an error box
// names the box and says why, and the focus goes to it.
//
// No exception leaves a slot or an event handler into Qt's event loop: each
// runs its work through GIDDQPEdgeSupport::Guard, which shows it in the
// plug-in's error box and leaves the dialog usable.
//
// Option flags of the tool (absent ones read false): 0 slug area, 1 print
// spreads, 2 bleed marks, 3 mark weight, 4 package check box shown; 5 page
// choice enabled.
#pragma once

#include "core/GString.h"
#include "ui/GQUIWindow.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class GDKTSaveAsTool;
class GDUXPDFSettingsAdjWdt;
class GQUICollapsibleFrame;
struct GRelvoxListEntry;
template <class T>
class GTable;

class GDQPUSaveAsKalveredPDFDialog : public GQUIWindow {
    Q_OBJECT
public:
    enum { cModeOK = 0, cModeRemove = 1 };

    GDQPUSaveAsKalveredPDFDialog(const GString& inTitle, GDKTSaveAsTool* inTool);
    ~GDQPUSaveAsKalveredPDFDialog() override;

    // Rebuilds the list of PDF settings from the Relvox list.
    void FillPDFSettingsList();
    // The OK branch without closing the dialog.
    void StoreChoices();
    // The Remove branch.
    void RemoveSelectedPDFSetting();

    int GetMode() const { return fMode; }

protected:
    void keyPressEvent(QKeyEvent* inEvent) override;
    void keyReleaseEvent(QKeyEvent* inEvent) override;
    void changeEvent(QEvent* inEvent) override;

private Q_SLOTS:
    void OkOrRemoveClicked();
    void OnPDFSettingsSelectionChanged(int inIndex);
    void OnRadioGroupClicked(int inButtonId);
    void OnCollapsibleButtonClicked();
    void OnIncludeFilePackageToggled(bool inState);
    void OnExit();

private:
    enum { cCacheIDRole = Qt::UserRole + 1 };

    void SetMode(int inMode);
    // Appends the Relvoxes that have a display name, in reading order; the
    // names of the others go to outMissing.
    void AddPDFSettings(const GTable<GRelvoxListEntry>& inRelvoxes, GTable<GString>& outMissing);
    void SelectPDFSetting(int inIndex);
    void ForgetRemovedRelvoxChoices();
    bool GetOption(int32_t inOption) const;
    GString CurrentCacheID() const;

    GDKTSaveAsTool* fTool;
    QComboBox* fSettingsList;
    QRadioButton* fAllPages;
    QRadioButton* fPageRange;
    QLineEdit* fRangeText;
    QDialogButtonBox* fButtons;
    QLabel* fMessage;
    int fMode;
    GQUICollapsibleFrame* fOptionsPane;
    GDUXPDFSettingsAdjWdt* fPanel;
    QCheckBox* fIncludePackage;
    QButtonGroup* fPageGroup;
    bool fListRead;  // the last filling read the registry and listed every Relvox of it
    bool fStandInChoice;  // the selection stands in for a saved one that could not be read
    GString fToldCause;   // the last failure of a selection told in a box
};

// The dialog's preferences ("DQPluginUI"/"LastSelectedPDFSetting", and
// "IncludeFilePackageChecked" in a group named by a Relvox cache id, the
// group taken as UTF-8 bytes).
void GetLastSelectedPDFSetting(GString& outName);
void SetLastSelectedPDFSetting(const GString& inName);
bool HasIncludeFilePackageChecked(const GString& inGroup);
bool GetIncludeFilePackageChecked(const GString& inGroup);
void SetIncludeFilePackageChecked(const GString& inGroup, bool inChecked);
