/*
 * Builds and runs the page-adjustment controls: printer's marks, mark weight and offset, bleed,
 * slug area and spreads. ReadSettings fills the controls from a GPluginSettings and WriteSettings
 * puts their state back into one; between the two, the slots keep dependent controls in step and
 * report changes through DataChanged. Bleed governs whether its amount and the document option can
 * be used, and the "all marks" box and the single marks update each other, with signal blockers
 * stopping the echo. fLoading marks a read in progress, during which nothing is written and
 * DataChanged stays silent. Ask FindRefusedAmount before writing, since WriteSettings takes the
 * amount boxes' values and not their texts.
 */
#include "plugin/GDUXPDFSettingsAdjWdt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <utility>

#include "plugin/GDUXAmountSpinBox.h"
#include "plugin/GPluginSettings.h"
#include "plugin/host/GIDDQPEdgeSupport.h"
#include "qtbridge/GQStringSupport.h"

namespace GDUXPanelLocal {

// The narrowest the amount boxes are; each is as wide as its widest text
// needs beyond that, in its font (the unit spin box's size hint).
const int cAmountWidth = 80;

// A control's name as its label shows it, without the colon that ends the
// label ("Offset:" is the offset).
GString ShownName(QString inLabel)
{
    // The pattern is tied to the end of the label, so a colon inside it stays. It takes spaces
    // along with colons, and the full-width colon of East Asian translations: "Offset :" gives
    // "Offset".
    inLabel.remove(QRegularExpression(QStringLiteral("[\\s:\\x{FF1A}]+$")));
    return GQStringSupport::ToGString(inLabel, false);
}

// The caller passes the spacer to a layout's addItem, which takes ownership of it. The Minimum
// policy keeps the gap from shrinking below inWidth.
QSpacerItem* MakeSpacer(int inWidth)
{
    return new QSpacerItem(inWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
}

// Sets a value and puts it back when the scope ends, also on an exception.
class GBoolRestorer {
public:
    // The old value is read before the new one is assigned.
    GBoolRestorer(bool& ioValue, bool inNew) : fValue(ioValue), fOld(ioValue) { fValue = inNew; }
    ~GBoolRestorer() { fValue = fOld; }

private:
    // Held by reference, so the bool must outlive the restorer.
    bool& fValue;
    // Restoring the value found, and not simply false, keeps nested restorers on the same bool
    // correct.
    bool fOld;
};

}  // namespace GDUXPanelLocal

using namespace GDUXPanelLocal;

// fLoading starts false, so WriteSettings works even if no settings were ever read.
GDUXPDFSettingsAdjWdt::GDUXPDFSettingsAdjWdt(QWidget* inParent) : QWidget(inParent), fLoading(false)
{
    BuildUI();
}

// Nothing to delete by hand: the controls are children of the panel and the layouts belong to it,
// so Qt deletes them along with it.
GDUXPDFSettingsAdjWdt::~GDUXPDFSettingsAdjWdt() = default;

// Makes the controls, then lays them out, and connects the signals last, so that filling the
// weight list does not already send DataChanged.
void GDUXPDFSettingsAdjWdt::BuildUI()
{
    const QString marksTip = tr("Select marks to be included in the final PDF.");
    const QString weightTip = tr("Enter the line weight amount for crop and bleed mark lines.");
    const QString offsetTip = tr("Marks are offset from the page by this value.");

    // Made row by row: the focus chain follows the order of making.
    fAllMarks = new QCheckBox(tr("All Printer's Marks"), this);
    fAllMarks->setObjectName("mAllMarks");
    fCrop = new QCheckBox(tr("Crop"), this);
    fCrop->setObjectName("mCrop");
    fBleedMarks = new QCheckBox(tr("Bleed"), this);
    fBleedMarks->setObjectName("mBleedMarks");
    fRegistration = new QCheckBox(tr("Registration"), this);
    fRegistration->setObjectName("mRegistration");
    fColorBars = new QCheckBox(tr("Color Bars"), this);
    fColorBars->setObjectName("mColorBars");
    fPageInfo = new QCheckBox(tr("Page Information"), this);
    fPageInfo->setObjectName("mPageInfo");
    for (QCheckBox* box : {fAllMarks, fColorBars, fPageInfo, fCrop, fBleedMarks, fRegistration})
        box->setToolTip(marksTip);
    fWeightLabel = new QLabel(tr("Weight:"), this);
    fWeightLabel->setObjectName("mWeightLabel");
    fWeightLabel->setToolTip(weightTip);
    fWeight = new QComboBox(this);
    fWeight->setObjectName("mWeight");
    fWeight->setToolTip(weightTip);
    // The number beside each text is what the settings store. ReadSettings looks an entry up by it
    // and WriteSettings returns it, so the texts can be translated or the entries reordered
    // without changing stored choices.
    fWeight->addItem(tr("0.125 pt"), 0);
    fWeight->addItem(tr("0.25 pt"), 1);
    fWeight->addItem(tr("0.50 pt"), 2);
    fOffsetLabel = new QLabel(tr("Offset:"), this);
    fOffsetLabel->setToolTip(offsetTip);
    fOffset = new GDUXAmountSpinBox(this);
    fOffset->setObjectName("mOffset");
    fOffset->setMinimumWidth(cAmountWidth);
    fOffset->setToolTip(offsetTip);
    fBleed = new QCheckBox(tr("Bleed:"), this);
    fBleed->setObjectName("mBleed");
    fBleed->setToolTip(tr("Check this option and enter the bleed amount."));
    fBleedAmount = new GDUXAmountSpinBox(this);
    fBleedAmount->setObjectName("mBleedAmount");
    fBleedAmount->setMinimumWidth(cAmountWidth);
    fDocumentBleed = new QCheckBox(tr("Use Document Bleed Settings"), this);
    fDocumentBleed->setObjectName("mUseDocumentBleed");
    fDocumentBleed->setToolTip(tr("Check this option to use the bleed amounts defined within the original document"));
    fSlugArea = new QCheckBox(tr("Include Slug Area (For Bleed)"), this);
    fSlugArea->setObjectName("mSlugArea");
    fSlugArea->setToolTip(tr("Check this option to include a slug area in the bleed."));
    fSpreads = new QCheckBox(tr("Print Spreads"), this);
    fSpreads->setObjectName("mPrintSpreads");
    fSpreads->setToolTip(tr("Check this to print spreads from an InDesign document."));

    QVBoxLayout* main = new QVBoxLayout(this);
    main->setSpacing(5);
    main->setContentsMargins(0, 0, 0, 0);

    // The marks block.
    QVBoxLayout* marks = new QVBoxLayout;
    marks->addWidget(fAllMarks);
    QHBoxLayout* marksRow = new QHBoxLayout;
    QVBoxLayout* items = new QVBoxLayout;
    QHBoxLayout* firstItems = new QHBoxLayout;
    firstItems->addItem(MakeSpacer(30));
    firstItems->addWidget(fCrop);
    firstItems->addWidget(fBleedMarks);
    firstItems->addWidget(fRegistration);
    firstItems->addStretch();
    QHBoxLayout* secondItems = new QHBoxLayout;
    secondItems->addItem(MakeSpacer(30));
    secondItems->addWidget(fColorBars);
    secondItems->addItem(MakeSpacer(10));
    secondItems->addWidget(fPageInfo);
    secondItems->addStretch();
    items->addLayout(firstItems);
    items->addLayout(secondItems);
    marksRow->addLayout(items);
    marksRow->addItem(MakeSpacer(40));
    QGridLayout* grid = new QGridLayout;
    grid->addWidget(fWeightLabel, 0, 0, Qt::AlignRight);
    grid->addWidget(fWeight, 0, 1);
    grid->addWidget(fOffsetLabel, 1, 0, Qt::AlignRight);
    grid->addWidget(fOffset, 1, 1);
    QWidget* filler = new QWidget(this);
    filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Given no row or column, the filler goes to the grid's next free cell, at the start of a
    // third row below weight and offset.
    grid->addWidget(filler);
    marksRow->addLayout(grid);
    marksRow->addStretch();
    marks->addLayout(marksRow);
    main->addLayout(marks);

    QHBoxLayout* bleedRow = new QHBoxLayout;
    bleedRow->addWidget(fBleed);
    bleedRow->addWidget(fBleedAmount);
    bleedRow->addStretch();
    main->addLayout(bleedRow);
    QHBoxLayout* documentRow = new QHBoxLayout;
    documentRow->addItem(MakeSpacer(30));
    documentRow->addWidget(fDocumentBleed);
    documentRow->addStretch();
    main->addLayout(documentRow);
    main->addWidget(fSlugArea);
    main->addWidget(fSpreads);
    main->addStretch();

    connect(fBleed, &QCheckBox::stateChanged, this, &GDUXPDFSettingsAdjWdt::OnBleedValueChecked);
    connect(fDocumentBleed, &QCheckBox::stateChanged, this, &GDUXPDFSettingsAdjWdt::OnUseDocSettingsChecked);
    connect(fAllMarks, &QCheckBox::stateChanged, this, &GDUXPDFSettingsAdjWdt::OnPrinterMarksChecked);
    for (QCheckBox* box : {fColorBars, fPageInfo, fCrop, fBleedMarks, fRegistration})
        connect(box, &QCheckBox::stateChanged, this, &GDUXPDFSettingsAdjWdt::OnPrinterMarkItemChecked);
    // Controls that nothing else depends on pass their change straight on as DataChanged; the ones
    // above go through slots that first adjust other controls.
    connect(fBleedAmount, &GQUIUnitSpinBox::ValueChanged, this, &GDUXPDFSettingsAdjWdt::DataChanged);
    connect(fOffset, &GQUIUnitSpinBox::ValueChanged, this, &GDUXPDFSettingsAdjWdt::DataChanged);
    connect(fWeight, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GDUXPDFSettingsAdjWdt::DataChanged);
    connect(fSlugArea, &QCheckBox::stateChanged, this, &GDUXPDFSettingsAdjWdt::DataChanged);
    connect(fSpreads, &QCheckBox::stateChanged, this, &GDUXPDFSettingsAdjWdt::DataChanged);

    // No signal has fired yet, so the first enabling is set here: Bleed starts unchecked, which
    // disables both the document box and the amount.
    ApplyEnabling();
    fAllMarks->setTristate(false);
    const bool all = fAllMarks->isChecked();
    for (QCheckBox* box : {fColorBars, fPageInfo, fCrop, fBleedMarks, fRegistration}) {
        QSignalBlocker blocker(box);
        box->setChecked(all);
    }
}

// The document box needs Bleed checked; the amount needs Bleed checked and the document box
// unchecked. With both checked, the document box is enabled and the amount is not.
void GDUXPDFSettingsAdjWdt::ApplyEnabling()
{
    const bool bleed = fBleed->checkState() == Qt::Checked;
    fDocumentBleed->setEnabled(bleed);
    fBleedAmount->setEnabled(bleed && !fDocumentBleed->isChecked());
}

// Applies the rule of ApplyEnabling with the state the signal brings. The document box keeps its
// check while disabled, so checking Bleed again brings back the earlier choice, with the amount
// still disabled if the document's bleed was in use.
void GDUXPDFSettingsAdjWdt::OnBleedValueChecked(int inState)
{
    GIDDQPEdgeSupport::Guard([&] {
        fDocumentBleed->setEnabled(inState == Qt::Checked);
        fBleedAmount->setEnabled(inState == Qt::Checked && !fDocumentBleed->isChecked());
        emit DataChanged();
    });
}

void GDUXPDFSettingsAdjWdt::OnUseDocSettingsChecked(int inState)
{
    GIDDQPEdgeSupport::Guard([&] {
        fBleedAmount->setEnabled(fBleed->isChecked() && inState != Qt::Checked);
        emit DataChanged();
    });
}

// Gives the marks the state of the "all marks" box. The marks' signals are blocked so that one
// click sends one DataChanged, not a further one for each mark that changes.
void GDUXPDFSettingsAdjWdt::OnPrinterMarksChecked(int inState)
{
    GIDDQPEdgeSupport::Guard([&] {
        const bool checked = inState == Qt::Checked;
        for (QCheckBox* box : {fColorBars, fPageInfo, fCrop, fRegistration}) {
            QSignalBlocker blocker(box);
            box->setChecked(checked);
        }
        // A hidden Bleed mark keeps its state, as the user could not see it change.
        if (!fBleedMarks->isHidden()) {
            QSignalBlocker blocker(fBleedMarks);
            fBleedMarks->setChecked(checked);
        }
        // A click on the partly checked box moves it on to checked. Turning the third state off
        // afterwards makes the next clicks alternate between checked and unchecked.
        fAllMarks->setTristate(false);
        emit DataChanged();
    });
}

// The Bleed mark counts unless it is itself hidden. isHidden, unlike isVisible, does not depend on
// the parents, so a closed pane around the panel does not change the answer.
bool GDUXPDFSettingsAdjWdt::AllMarksChecked() const
{
    return fColorBars->isChecked() && fPageInfo->isChecked() && fCrop->isChecked() && fRegistration->isChecked() &&
           (fBleedMarks->isHidden() || fBleedMarks->isChecked());
}

// Not the opposite of AllMarksChecked: with just some of the marks checked both return false, and
// that is the partly checked case.
bool GDUXPDFSettingsAdjWdt::NoMarkChecked() const
{
    return !fColorBars->isChecked() && !fPageInfo->isChecked() && !fCrop->isChecked() &&
           !fRegistration->isChecked() && (fBleedMarks->isHidden() || !fBleedMarks->isChecked());
}

// Derives the "all marks" box from the single marks. With nothing checked, checking Crop makes it
// partly checked; unchecking Crop again leaves no mark, so it becomes unchecked.
void GDUXPDFSettingsAdjWdt::OnPrinterMarkItemChecked(int inState)
{
    GIDDQPEdgeSupport::Guard([&] {
        {
            // Without the blocker, setting the partial state would run OnPrinterMarksChecked,
            // which treats whatever is not fully checked as unchecked and would clear the marks,
            // the one just checked included.
            QSignalBlocker blocker(fAllMarks);
            const bool all = fAllMarks->checkState() == Qt::Checked;
            // The mark now disagrees with the "all marks" box, so the partial state is assumed
            // first; the tests below replace it when the marks turn out to be all or none.
            if ((inState == Qt::Checked && !all) || (inState != Qt::Checked && all)) {
                fAllMarks->setTristate(true);
                fAllMarks->setCheckState(Qt::PartiallyChecked);
            }
            if (AllMarksChecked()) {
                fAllMarks->setCheckState(Qt::Checked);
                fAllMarks->setTristate(false);
            } else if (NoMarkChecked()) {
                fAllMarks->setCheckState(Qt::Unchecked);
                fAllMarks->setTristate(false);
            }
        }
        emit DataChanged();
    });
}

// Loads the settings into the controls without sending DataChanged. The controls' own signals stay
// on, so the slots still run and the order of the calls below matters.
void GDUXPDFSettingsAdjWdt::ReadSettings(const GPluginSettings& inSettings)
{
    GBoolRestorer loading(fLoading, true);
    // Blocks what the panel emits, not what its children emit.
    QSignalBlocker ownSignals(this);

    switch (inSettings.GetBleedChoice()) {
    case 1:
        fBleed->setChecked(true);
        fDocumentBleed->setChecked(false);
        break;
    case 2:
        fBleed->setChecked(true);
        fDocumentBleed->setChecked(true);
        break;
    default:
        // The document box is left as it was: with Bleed off, WriteSettings stores 0 whatever it
        // shows.
        fBleed->setChecked(false);
        break;
    }
    ApplyEnabling();
    // One box stands for the four sides. The top amount is shown, and WriteSettings gives the
    // shown amount to top, bottom, inside and outside.
    fBleedAmount->forceValue(inSettings.GetBleedTopValue());
    fSlugArea->setChecked(inSettings.GetBleedSlugArea());
    fSpreads->setChecked(inSettings.GetPrintSpreads());
    // Must come before the single marks: a change here runs OnPrinterMarksChecked, which
    // overwrites them. With printer's marks on and just Crop stored, the marks are first all
    // checked, then the lines below uncheck the others.
    fAllMarks->setChecked(inSettings.GetPrinterMarks());
    fCrop->setChecked(inSettings.GetTrim());
    fBleedMarks->setChecked(inSettings.GetBleedMarks());
    fRegistration->setChecked(inSettings.GetPrinterRegistration());
    fColorBars->setChecked(inSettings.GetColorBars());
    fPageInfo->setChecked(inSettings.GetPageInfo());
    // For a weight that is not in the list findData returns -1, which leaves no entry selected.
    fWeight->setCurrentIndex(fWeight->findData(inSettings.GetMarkWeight()));
    fOffset->forceValue(inSettings.GetMarkOffset());

    // All marks follows the marks themselves.
    OnPrinterMarkItemChecked(fColorBars->checkState());
    // Called directly because a mark that already had its stored state sent no signal.
    OnPrinterMarkItemChecked(fPageInfo->checkState());
    OnPrinterMarkItemChecked(fCrop->checkState());
    if (!fBleedMarks->isHidden())
        OnPrinterMarkItemChecked(fBleedMarks->checkState());
    OnPrinterMarkItemChecked(fRegistration->checkState());
    ApplyEnabling();
}

// Does nothing during ReadSettings, when the controls hold a mixture of old and new settings.
void GDUXPDFSettingsAdjWdt::WriteSettings(GPluginSettings& ioSettings) const
{
    if (fLoading)
        return;
    // 0 is no bleed, 1 the amount entered here, 2 the document's own bleed; ReadSettings decodes
    // the same numbers.
    ioSettings.SetBleedChoice(!fBleed->isChecked() ? 0 : (fDocumentBleed->isChecked() ? 2 : 1));
    const double amount = fBleedAmount->value();
    ioSettings.SetBleedTopValue(amount);
    ioSettings.SetBleedBottomValue(amount);
    ioSettings.SetBleedInsideValue(amount);
    ioSettings.SetBleedOutsideValue(amount);
    ioSettings.SetBleedSlugArea(fSlugArea->isChecked());
    ioSettings.SetPrintSpreads(fSpreads->isChecked());
    // isChecked is also true for a partly checked box, so this is stored as true as soon as some
    // of the marks are checked.
    ioSettings.SetPrinterMarks(fAllMarks->isChecked());
    ioSettings.SetTrim(fCrop->isChecked());
    ioSettings.SetColorBars(fColorBars->isChecked());
    ioSettings.SetPageInfo(fPageInfo->isChecked());
    ioSettings.SetBleedMarks(fBleedMarks->isChecked());
    ioSettings.SetPrinterRegistration(fRegistration->isChecked());
    // With no entry selected 0 is stored, the number of the 0.125 pt entry.
    ioSettings.SetMarkWeight(fWeight->currentIndex() < 0 ? 0 : fWeight->currentData().toInt());
    ioSettings.SetMarkOffset(fOffset->value());
}

// Hiding changes no check: WriteSettings and HasAdjustments go on using the state of a hidden box.
// The same holds for the spreads box.
void GDUXPDFSettingsAdjWdt::SetSlugAreaVisible(bool inVisible)
{
    fSlugArea->setVisible(inVisible);
}

void GDUXPDFSettingsAdjWdt::SetPrintSpreadsVisible(bool inVisible)
{
    fSpreads->setVisible(inVisible);
}

// Also decides whether the Bleed mark counts towards "all marks". That box is not recomputed here,
// but at the next ReadSettings or change of a mark.
void GDUXPDFSettingsAdjWdt::SetBleedMarkVisible(bool inVisible)
{
    fBleedMarks->setVisible(inVisible);
}

void GDUXPDFSettingsAdjWdt::SetMarkWeightVisible(bool inVisible)
{
    fWeightLabel->setVisible(inVisible);
    fWeight->setVisible(inVisible);
}

// Returns the first enabled amount box whose text is refused, offset before bleed, with the
// message for the user in outMessage. Returns null and leaves outMessage untouched when there is
// none. The panel keeps ownership of the box.
QWidget* GDUXPDFSettingsAdjWdt::FindRefusedAmount(GString& outMessage) const
{
    const std::pair<GDUXAmountSpinBox*, QString> boxes[] = {{fOffset, fOffsetLabel->text()},
                                                            {fBleedAmount, fBleed->text()}};
    for (const auto& box : boxes) {
        // A disabled box is passed over: an unusable bleed amount must not hold up the user while
        // Bleed is off or the document's bleed is used.
        if (box.first->isEnabled() && box.first->HasRefusedText()) {
            outMessage = box.first->DescribeRefusal(ShownName(box.second));
            return box.first;
        }
    }
    return nullptr;
}

// Tells whether the controls differ from the neutral state: nothing checked, offset 0 and weight
// 0.25 pt, whose number is 1. A partly checked "all marks" box counts as checked, so a single Crop
// is enough, and so is a weight list with no entry selected. The bleed amount counts through the
// Bleed box alone.
bool GDUXPDFSettingsAdjWdt::HasAdjustments() const
{
    return fBleed->isChecked() || fSlugArea->isChecked() || fSpreads->isChecked() || fAllMarks->isChecked() ||
           fOffset->value() > 0 || fWeight->currentData().toInt() != 1 || fWeight->currentIndex() < 0;
}
