#include "plugin/GDQPUSaveAsKalveredPDFDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegExpValidator>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <vector>

#include "core/GTable.h"
#include "core/GUserMessage.h"
#include "io/GPrefFileModule.h"
#include "io/GPreferences.h"
#include "io/GUTF8Encoding.h"
#include "plugin/GDKTSaveAsTool.h"
#include "plugin/GDQPUDialogOptions.h"
#include "plugin/GDUXPDFSettingsAdjWdt.h"
#include "plugin/GPluginSettings.h"
#include "plugin/host/GIDDQPEdgeSupport.h"
#include "plugin/printerlink/RelvoxSupport.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUICollapsibleFrame.h"
#include "ui/GQUILayer.h"
#include "ui/GQUIScrollingBody.h"
#include "ui/GQUIWrappingLabel.h"

namespace {

const int32_t cDialogPrefDomain = -3;
const char* const cUIGroup = "DQPluginUI";
const char* const cLastSelectedKey = "LastSelectedPDFSetting";
const char* const cPackageCheckedKey = "IncludeFilePackageChecked";
const char* const cPageListPattern = "^(\\d+(-\\d+)?)(,\\d+(-\\d+)?)*$";
// The widest a PDF-settings name is shown in the list, in average
// characters: a longer one is shortened in its middle (whole in its tip), so
// that the dialog, whose size follows its contents, stays within the screen.
const int cShownNameLength = 45;

// Whether the preferences tell the choices the user saved: not while the
// read of their file has failed (the module then holds only what was set
// since; the file's values are kept at its writes).
bool AreSavedChoicesKnown()
{
    const GPrefFileModule* file = dynamic_cast<const GPrefFileModule*>(GPreferences::GetPrefModule(cDialogPrefDomain));
    return file == nullptr || !file->HasReadFailed();
}

GBuffer GroupOf(const GString& inGroup)
{
    return inGroup.GetBuffer(GUTF8Encoding::GetInstance());
}

QSpacerItem* MakeDialogSpacer(int inWidth, int inHeight)
{
    return new QSpacerItem(inWidth, inHeight, QSizePolicy::Minimum, QSizePolicy::Minimum);
}

}  // namespace

// ---- Preferences ----------------------------------------------------------------

void GetLastSelectedPDFSetting(GString& outName)
{
    outName = GPreferences::Get(cDialogPrefDomain, GBuffer(cUIGroup), GBuffer(cLastSelectedKey));
}

void SetLastSelectedPDFSetting(const GString& inName)
{
    GPreferences::Set(cDialogPrefDomain, GBuffer(cUIGroup), GBuffer(cLastSelectedKey), inName);
}

bool HasIncludeFilePackageChecked(const GString& inGroup)
{
    return GPreferences::Has(cDialogPrefDomain, GroupOf(inGroup), GBuffer(cPackageCheckedKey));
}

bool GetIncludeFilePackageChecked(const GString& inGroup)
{
    return GPreferences::Get(cDialogPrefDomain, GroupOf(inGroup), GBuffer(cPackageCheckedKey)) == GString("true");
}

void SetIncludeFilePackageChecked(const GString& inGroup, bool inChecked)
{
    GPreferences::Set(cDialogPrefDomain, GroupOf(inGroup), GBuffer(cPackageCheckedKey), inChecked);
}

// ---- The dialog -----------------------------------------------------------------

GDQPUSaveAsKalveredPDFDialog::GDQPUSaveAsKalveredPDFDialog(const GString& inTitle, GDKTSaveAsTool* inTool)
    : GQUIWindow(inTitle, true, GQUILayer::GetDefaultParent()),
      fTool(inTool),
      fMode(cModeOK),
      fListRead(false),
      fStandInChoice(false)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);

    QGridLayout* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("PDF Settings:"), this), 0, 0);
    fSettingsList = new QComboBox(this);
    fSettingsList->setObjectName("mPDFSettings");
    grid->addWidget(fSettingsList, 0, 1, 1, 2);
    grid->addItem(MakeDialogSpacer(0, 10), 1, 0);
    grid->addWidget(new QLabel(tr("Pages:"), this), 2, 0);
    fAllPages = new QRadioButton(tr("All"), this);
    fAllPages->setObjectName("mAllPages");
    grid->addWidget(fAllPages, 2, 1);
    fPageRange = new QRadioButton(tr("Range:"), this);
    fPageRange->setObjectName("mPageRange");
    grid->addWidget(fPageRange, 3, 1);
    fRangeText = new QLineEdit(this);
    fRangeText->setObjectName("mRangeText");
    fRangeText->setPlaceholderText(tr("e.g. 1-5,8,11-13"));
    fRangeText->setValidator(
        new QRegExpValidator(QRegExp(QString::fromLatin1(cPageListPattern), Qt::CaseSensitive), fRangeText));
    grid->addWidget(fRangeText, 3, 2);
    grid->addItem(MakeDialogSpacer(0, 10), 4, 0);
    fIncludePackage = new QCheckBox(tr("Include File Package"), this);
    fIncludePackage->setObjectName("mIncludeFilePackage");
    fIncludePackage->setToolTip(tr("Check this option to deliver an InDesign file Package."));
    fIncludePackage->setVisible(GetOption(kShowFilePackage));
    grid->addWidget(fIncludePackage, 5, 0, 1, 4);

    fPageGroup = new QButtonGroup(this);
    fPageGroup->setExclusive(true);
    fPageGroup->addButton(fAllPages, 0);
    fPageGroup->addButton(fPageRange, 1);

    // The page adjustments, with the parts the export cannot use hidden.
    fPanel = new GDUXPDFSettingsAdjWdt;
    fPanel->setObjectName("mPageAdjustments");
    fPanel->SetSlugAreaVisible(GetOption(kShowSlugArea));
    fPanel->SetPrintSpreadsVisible(GetOption(kShowPrintSpreads));
    fPanel->SetBleedMarkVisible(GetOption(kShowBleedMarks));
    fPanel->SetMarkWeightVisible(GetOption(kShowMarkWeight));
    QWidget* panelHolder = new QWidget;
    QVBoxLayout* panelLayout = new QVBoxLayout(panelHolder);
    panelLayout->setContentsMargins(15, 0, 0, 0);
    panelLayout->addWidget(fPanel);

    fOptionsPane = new GQUICollapsibleFrame(this, tr("Options"), tr("Options"), true, 0);
    fOptionsPane->setObjectName("mOptionsPane");
    fOptionsPane->SetContentWidget(panelHolder);
    QFrame* line = new QFrame;
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    fOptionsPane->SetHeaderWidget(line);
    fOptionsPane->SetExpanded(false);
    fOptionsPane->SetDisplayFlags(GQUICollapsibleFrame::cHeaderAlwaysShown);
    if (fOptionsPane->layout())
        fOptionsPane->layout()->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(fOptionsPane, 6, 0, 1, 4);

    fMessage = new QLabel(this);
    fMessage->setObjectName("mMessage");
    fMessage->setAlignment(Qt::AlignHCenter);
    fButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    fButtons->setObjectName("mButtons");
    fButtons->button(QDialogButtonBox::Ok)->setObjectName("mOK");

    // Everything above the buttons scrolls where the screen is too small
    // for the dialog; the buttons and the Alt hint stay in view, the hint's
    // lines breaking where the dialog is narrower than they are.
    QVBoxLayout* main = new QVBoxLayout(this);
    QWidget* body = new QWidget(this);
    QVBoxLayout* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(main->spacing());
    bodyLayout->addLayout(grid);
    bodyLayout->addWidget(fMessage);
    main->addWidget(MakeScrollingBody(body));
    QHBoxLayout* buttonRow = new QHBoxLayout;
    GQUIWrappingLabel* altHint =
        new GQUIWrappingLabel(tr("Hold down the \"Alt\" key to remove a Relvox from the list."), this);
    altHint->setObjectName("mAltHint");
    buttonRow->addWidget(altHint, 0, Qt::AlignVCenter);
    buttonRow->addItem(MakeDialogSpacer(20, 0));
    buttonRow->addWidget(fButtons);
    buttonRow->addStretch();
    main->addLayout(buttonRow);
    main->addStretch();
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    FillPDFSettingsList();

    connect(fPageGroup, &QButtonGroup::idClicked, this,
            &GDQPUSaveAsKalveredPDFDialog::OnRadioGroupClicked);
    connect(fButtons, &QDialogButtonBox::accepted, this, &GDQPUSaveAsKalveredPDFDialog::OkOrRemoveClicked);
    connect(fButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(fSettingsList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GDQPUSaveAsKalveredPDFDialog::OnPDFSettingsSelectionChanged);
    connect(fIncludePackage, &QCheckBox::toggled, this, &GDQPUSaveAsKalveredPDFDialog::OnIncludeFilePackageToggled);
    connect(this, &QDialog::accepted, this, &GDQPUSaveAsKalveredPDFDialog::OnExit);
    connect(this, &QDialog::rejected, this, &GDQPUSaveAsKalveredPDFDialog::OnExit);

    fAllPages->setChecked(true);
    fRangeText->setEnabled(false);
    if (!GetOption(kEnablePageRange)) {
        fAllPages->setEnabled(false);
        fPageRange->setEnabled(false);
        fRangeText->setEnabled(false);
    }
}

GDQPUSaveAsKalveredPDFDialog::~GDQPUSaveAsKalveredPDFDialog() = default;

bool GDQPUSaveAsKalveredPDFDialog::GetOption(int32_t inOption) const
{
    return fTool && fTool->GetOptions() && fTool->GetOptions()->Get(inOption);
}

GString GDQPUSaveAsKalveredPDFDialog::CurrentCacheID() const
{
    const int index = fSettingsList->currentIndex();
    if (index < 0)
        return GString();
    return GQStringSupport::ToGString(fSettingsList->itemData(index, cCacheIDRole).toString(), false);
}

void GDQPUSaveAsKalveredPDFDialog::SetMode(int inMode)
{
    fMode = inMode;
    fButtons->button(QDialogButtonBox::Ok)->setText(inMode == cModeRemove ? tr("Remove") : tr("OK"));
}

void GDQPUSaveAsKalveredPDFDialog::AddPDFSettings(const GTable<GRelvoxListEntry>& inRelvoxes,
                                                  GTable<GString>& outMissing)
{
    std::vector<int32_t> order;
    std::vector<QString> displayNames(static_cast<size_t>(inRelvoxes.GetCount()));
    for (int32_t index = 0; index < inRelvoxes.GetCount(); ++index) {
        if (!inRelvoxes[index].fHasDisplayName) {
            outMissing.Append(inRelvoxes[index].fName);
            continue;
        }
        displayNames[size_t(index)] = GQStringSupport::ToQString(inRelvoxes[index].fDisplayName);
        order.push_back(index);
    }
    QCollator collator;  // the user's locale
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(order.begin(), order.end(), [&](int32_t inFirst, int32_t inSecond) {
        return collator.compare(displayNames[size_t(inFirst)], displayNames[size_t(inSecond)]) < 0;
    });
    const QFontMetrics metrics = fSettingsList->fontMetrics();
    const int width = metrics.averageCharWidth() * cShownNameLength;
    for (int32_t index : order) {
        const GRelvoxListEntry& relvox = inRelvoxes[index];
        const QString& name = displayNames[size_t(index)];
        // The Relvox's name unit for unit: a name the registry gives with a
        // line end is found again under it.
        fSettingsList->addItem(metrics.elidedText(name, Qt::ElideMiddle, width),
                               GQStringSupport::ToQStringUnits(relvox.fName));
        const int item = fSettingsList->count() - 1;
        fSettingsList->setItemData(item, name, Qt::ToolTipRole);
        if (relvox.fHasCacheID)
            fSettingsList->setItemData(item, GQStringSupport::ToQString(relvox.fCacheID), cCacheIDRole);
    }
}

void GDQPUSaveAsKalveredPDFDialog::FillPDFSettingsList()
{
    GTable<GString> missing;
    {
        QSignalBlocker blocker(fSettingsList);
        fListRead = false;
        fSettingsList->clear();
        GTable<GRelvoxListEntry> relvoxes;
        bool read = false;
        try {
            ListRelvoxEntries(relvoxes);
            read = true;
        } catch (...) {
            const GString reason = GIDDQPEdgeSupport::DescribeException();
            if (!reason.IsEmpty())
                GUserMessage::GetInstance().ShowErrorMessage(
                    GQStringSupport::ToGString(tr("Export as Kalvered PDF Error"), false),
                    GQStringSupport::ToGString(tr("Unable to read the list of Relvoxes: "), false) + reason);
        }
        AddPDFSettings(relvoxes, missing);
        // Only a list read and shown whole speaks for the Relvoxes there are.
        fListRead = read;
        if (missing.GetCount() > 0) {
            QStringList missingNames = GQStringSupport::ToQStringList(missing);
            const QString text = tr("PDF settings are missing for ") + missingNames.join(", ") +
                                 tr(". Launch the Relvox manually and try again.");
            GUserMessage::GetInstance().ShowErrorMessage(
                GQStringSupport::ToGString(tr("Export as Kalvered PDF Error"), false),
                GQStringSupport::ToGString(text, false));
        }
    }
    QPushButton* ok = fButtons ? fButtons->button(QDialogButtonBox::Ok) : nullptr;
    bool standIn = false;
    if (fSettingsList->count() > 0) {
        GString last;
        GetLastSelectedPDFSetting(last);
        const int found = fSettingsList->findData(GQStringSupport::ToQStringUnits(last), Qt::UserRole,
                                                  Qt::MatchExactly | Qt::MatchCaseSensitive);
        // The first item where no saved choice is found; where the saved
        // choice could not be read, it stands in for it without replacing it.
        standIn = found < 0 && !AreSavedChoicesKnown();
        QSignalBlocker blocker(fSettingsList);
        fSettingsList->setCurrentIndex(found >= 0 ? found : 0);
        fMessage->clear();
        if (ok)
            ok->setEnabled(true);
    } else {
        fMessage->setText(tr("No PDF Settings found"));
        if (ok)
            ok->setEnabled(false);
    }
    fStandInChoice = standIn;
    OnPDFSettingsSelectionChanged(fSettingsList->currentIndex());
    fStandInChoice = false;
}

// A Relvox whose package cannot be read (or is refused) is shown to the user
// and left without a request: OK stays off until another one is chosen. A
// cause the dialog has told already (a temporary folder on a full or
// write-protected disk, which every package meets) is not told again.
void GDQPUSaveAsKalveredPDFDialog::OnPDFSettingsSelectionChanged(int inIndex)
{
    bool failed = false;
    GIDDQPEdgeSupport::Guard([this, inIndex, &failed] {
        try {
            SelectPDFSetting(inIndex);
        } catch (...) {
            failed = true;
            const GString cause = GIDDQPEdgeSupport::DescribeException();
            if (cause.IsEmpty() || !(cause == fToldCause)) {
                fToldCause = cause;
                throw;
            }
        }
    });
    if (!failed)
        return;
    QSignalBlocker blocker(fIncludePackage);
    fOptionsPane->hide();
    fIncludePackage->hide();
    if (QPushButton* ok = fButtons ? fButtons->button(QDialogButtonBox::Ok) : nullptr)
        ok->setEnabled(false);
}

void GDQPUSaveAsKalveredPDFDialog::SelectPDFSetting(int inIndex)
{
    QSignalBlocker blocker(fIncludePackage);
    // The whole name of a shortened one.
    fSettingsList->setToolTip(inIndex >= 0 ? fSettingsList->itemData(inIndex, Qt::ToolTipRole).toString() : QString());
    if (fSettingsList->currentIndex() < 0) {
        fOptionsPane->hide();
        // A list that could not be read says nothing of the user's choice:
        // it stays for the next export.
        if (fListRead)
            SetLastSelectedPDFSetting(GString());
        fIncludePackage->hide();
        fIncludePackage->setChecked(false);
        return;
    }
    const GString name = GQStringSupport::FromQStringUnits(fSettingsList->itemData(inIndex).toString());
    if (!fStandInChoice)
        SetLastSelectedPDFSetting(name);
    fTool->SetRelvoxName(name);
    if (QPushButton* ok = fButtons ? fButtons->button(QDialogButtonBox::Ok) : nullptr)
        ok->setEnabled(true);
    GPluginSettings& settings = fTool->GetSettings();
    const bool userSettings = settings.GetUserSettings();
    if (userSettings) {
        fOptionsPane->show();
        fPanel->ReadSettings(settings);
    } else {
        fOptionsPane->hide();
    }
    if (GetOption(kShowFilePackage)) {
        if (userSettings) {
            fIncludePackage->show();
            const GString group = CurrentCacheID();
            if (HasIncludeFilePackageChecked(group)) {
                fIncludePackage->setChecked(GetIncludeFilePackageChecked(group));
            } else {
                const bool include = settings.GetIncludeFilePackage();
                fIncludePackage->setChecked(include);
                // A stored choice that could not be read is not replaced
                // by the default.
                if (AreSavedChoicesKnown())
                    SetIncludeFilePackageChecked(group, include);
            }
        } else {
            fIncludePackage->hide();
            fIncludePackage->setChecked(settings.GetIncludeFilePackage());
        }
    }
}

void GDQPUSaveAsKalveredPDFDialog::OnRadioGroupClicked(int inButtonId)
{
    GIDDQPEdgeSupport::Guard([this, inButtonId] { fRangeText->setEnabled(inButtonId == 1); });
}

void GDQPUSaveAsKalveredPDFDialog::OnCollapsibleButtonClicked()
{
    GIDDQPEdgeSupport::Guard([this] { updateGeometry(); });
}

void GDQPUSaveAsKalveredPDFDialog::OnIncludeFilePackageToggled(bool inState)
{
    GIDDQPEdgeSupport::Guard([this, inState] { SetIncludeFilePackageChecked(CurrentCacheID(), inState); });
}

void GDQPUSaveAsKalveredPDFDialog::keyPressEvent(QKeyEvent* inEvent)
{
    // Keys the focused control passes on arrive here; the focus stays with
    // that control.
    GIDDQPEdgeSupport::Guard([this, inEvent] {
        if (inEvent->key() == Qt::Key_Alt)
            SetMode(cModeRemove);
        QDialog::keyPressEvent(inEvent);
    });
}

void GDQPUSaveAsKalveredPDFDialog::keyReleaseEvent(QKeyEvent* inEvent)
{
    GIDDQPEdgeSupport::Guard([this, inEvent] {
        if (inEvent->key() == Qt::Key_Alt)
            SetMode(cModeOK);
        QWidget::keyReleaseEvent(inEvent);
    });
}

// Alt let go while another window has the keyboard is never heard here:
// leaving the window ends Remove.
void GDQPUSaveAsKalveredPDFDialog::changeEvent(QEvent* inEvent)
{
    GIDDQPEdgeSupport::Guard([this, inEvent] {
        if (inEvent->type() == QEvent::ActivationChange && !isActiveWindow() && fMode != cModeOK)
            SetMode(cModeOK);
        GQUIWindow::changeEvent(inEvent);
    });
}

// The export runs inside: what it throws is shown after the dialog has
// closed, and the host goes on.
void GDQPUSaveAsKalveredPDFDialog::OkOrRemoveClicked()
{
    GIDDQPEdgeSupport::Guard([this] {
        // Remove only while Alt is held now, whatever the dialog last heard.
        const int mode = (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) ? cModeRemove : cModeOK;
        if (mode != fMode)
            SetMode(mode);
        if (fMode == cModeOK) {
            // An amount the panel does not take is not replaced by its old
            // value: the user is told which box and why, and finds the text
            // in its box to mend.
            GString refusal;
            if (QWidget* refused = fOptionsPane->isHidden() ? nullptr : fPanel->FindRefusedAmount(refusal)) {
                if (!fOptionsPane->IsExpanded())
                    fOptionsPane->SetExpanded(true);
                GUserMessage::GetInstance().ShowErrorMessage(
                    GQStringSupport::ToGString(tr("Export as Kalvered PDF error"), false), refusal);
                refused->setFocus(Qt::OtherFocusReason);
                return;
            }
            accept();
            StoreChoices();
        } else if (fMode == cModeRemove) {
            RemoveSelectedPDFSetting();
        }
    });
}

void GDQPUSaveAsKalveredPDFDialog::StoreChoices()
{
    if (!fTool->HasRequest())
        return;
    if (fPageRange->isChecked())
        fTool->SetPageRange(GQStringSupport::ToGString(fRangeText->text(), false));
    GPluginSettings& settings = fTool->GetSettings();
    if (settings.GetUserSettings())
        fPanel->WriteSettings(settings);
    settings.SetIncludeFilePackage(fIncludePackage->isChecked());
    fTool->SendProperties();
}

void GDQPUSaveAsKalveredPDFDialog::RemoveSelectedPDFSetting()
{
    const int index = fSettingsList->currentIndex();
    if (index < 0)
        return;
    if (RemoveRelvox(GQStringSupport::FromQStringUnits(fSettingsList->itemData(index).toString())))
        FillPDFSettingsList();
    else
        GUserMessage::GetInstance().ShowErrorMessage(
            GQStringSupport::ToGString(tr("Export as Kalvered PDF error"), false),
            GQStringSupport::ToGString(tr("Unable to remove selected PDF setting."), false));
}

void GDQPUSaveAsKalveredPDFDialog::OnExit()
{
    GIDDQPEdgeSupport::Guard([this] { ForgetRemovedRelvoxChoices(); });
}

// The Relvoxes listed are those of the last filling; a list that could not
// be read, or not be shown whole, says nothing of Relvoxes that have gone.
void GDQPUSaveAsKalveredPDFDialog::ForgetRemovedRelvoxChoices()
{
    if (!fListRead)
        return;
    std::set<QByteArray> cacheIDs;
    for (int index = 0; index < fSettingsList->count(); ++index) {
        const QVariant cacheID = fSettingsList->itemData(index, cCacheIDRole);
        if (cacheID.isValid())
            cacheIDs.insert(
                GQStringSupport::ToQByteArray(GroupOf(GQStringSupport::ToGString(cacheID.toString(), false))));
    }
    GTable<GBuffer> groups;
    GPreferences::GetGroupNames(cDialogPrefDomain, groups);
    for (int32_t index = 0; index < groups.GetCount(); ++index) {
        if (GPreferences::Has(cDialogPrefDomain, groups[index], GBuffer(cPackageCheckedKey)) &&
            cacheIDs.count(GQStringSupport::ToQByteArray(groups[index])) == 0)
            GPreferences::Remove(cDialogPrefDomain, groups[index]);
    }
}
