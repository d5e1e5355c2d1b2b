/*
 * Edits a page range held in fScope, the one record all widgets follow. A user's change runs a
 * slot, which writes its part into fScope, calls UpdateWidgets to bring the other widgets in line
 * and then emits a signal. UpdateWidgets sets widgets whose slots call it again; fUpdating ends
 * that second call at once, though the inner slot still emits. The tables fRangeValues and
 * fApplyValues translate combo box indexes into scope values, so each must keep the order of its
 * combo box's items.
 */
#include "ui/GQUIPageRangePane.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include "io/GStringPool.h"
#include "qtbridge/GBQCSignalBlocker.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUIEdgeSupport.h"
#include "ui/GQUINumericSpinBoxes.h"
#include "ui/GQUISupport.h"

namespace {

const int cPageRangePaneIndent = 15;

// A row of the widgets followed by a stretch.
QHBoxLayout* MakePageRangeRow(std::initializer_list<QWidget*> inWidgets)
{
    auto* row = new QHBoxLayout;
    for (QWidget* widget : inWidgets)
        row->addWidget(widget);
    // The stretch takes the spare width, so the widgets stay together at the left.
    row->addStretch(1);
    return row;
}

}  // namespace

GQUIPageRangePane::GQUIPageRangePane(QWidget* inParent)
    : QWidget(inParent),
      fRangeComboBox(new QComboBox(this)),
      fApplyComboBox(new QComboBox(this)),
      fFromCurrentButton(new QRadioButton),
      fRangeButton(new QRadioButton),
      fCountEntry(new GQUIIntSpinBox),
      fFromCurrentLabel(new QLabel(GQStringSupport::StringIDToQString(cFromCurrentText))),
      fRangeTextEntry(new QLineEdit),
      fRangeExampleLabel(new QLabel(GQStringSupport::StringIDToQString(cRangeExampleText))),
      fScope(GQUIScope::cCompleteDocument, GQUIScope::cAllPages, GQUIScope::cFromCurrentOption, GString(), 2),
      fRangeOptions(GQUIScope::cCurrentPage | GQUIScope::cPages | GQUIScope::cCompleteDocument),
      fUpdating(false)
{
    const QString toolTip = GQStringSupport::StringIDToQString(cRangeToolTipText);
    fRangeExampleLabel->setToolTip(toolTip);
    fRangeTextEntry->setToolTip(toolTip);

    const int32_t applyTexts[] = {cOddPagesText, cEvenPagesText, cAllPagesText};
    // The constant serves as index into applyTexts, so odd, even and all pages must be 0, 1 and 2.
    // A new choice needs its text at the matching place.
    for (int32_t apply = GQUIScope::cOddPages; apply <= GQUIScope::cAllPages; ++apply) {
        fApplyValues.Append(apply);
        fApplyComboBox->addItem(GQStringSupport::StringIDToQString(applyTexts[apply]), QVariant());
    }

    auto* choices = new QVBoxLayout;
    choices->setContentsMargins(0, 0, 0, 0);
    choices->addLayout(MakePageRangeRow({fApplyComboBox}));
    choices->addLayout(MakePageRangeRow({fFromCurrentButton, fCountEntry, fFromCurrentLabel}));
    choices->addLayout(MakePageRangeRow({fRangeButton, fRangeTextEntry, fRangeExampleLabel}));
    auto* indented = new QHBoxLayout;
    indented->addSpacing(cPageRangePaneIndent);
    indented->addLayout(choices);
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(MakePageRangeRow({fRangeComboBox}));
    layout->addLayout(indented);
    // Makes the pane the parent of the widgets created without one. The two radio buttons thus
    // become siblings, which Qt keeps exclusive; UpdateWidgets relies on this when it checks one
    // and leaves the other alone.
    setLayout(layout);

    // Filling and updating come before the connections, so the initial state runs no slot and
    // emits nothing. The fill comes first because UpdateWidgets looks up the selection in
    // fRangeValues.
    FillRangeSelection();
    UpdateWidgets();

    connect(fRangeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GQUIPageRangePane::RangeSelectionChanged);
    connect(fApplyComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GQUIPageRangePane::ApplySelectionChanged);
    connect(fFromCurrentButton, &QRadioButton::toggled, this, &GQUIPageRangePane::FromCurrentOptionClicked);
    connect(fRangeButton, &QRadioButton::toggled, this, &GQUIPageRangePane::RangeOptionClicked);
    connect(fCountEntry, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &GQUIPageRangePane::FromCurrentTextChanged);
    connect(fRangeTextEntry, &QLineEdit::textChanged, this,
            GQUIEdgeSupport::Guarded(this, &GQUIPageRangePane::RangeTextChanged));
}

GQUIPageRangePane::~GQUIPageRangePane() = default;

// The whole scope is stored before any widget changes, so a slot run by the update finds its new
// value there already. Widgets that do change let the pane emit its signals, as a user's change
// would.
void GQUIPageRangePane::SetScope(const GQUIScope& inScope)
{
    fScope = inScope;
    UpdateWidgets();
}

void GQUIPageRangePane::SetRangeOptions(int32_t inOptions)
{
    fRangeOptions = inOptions;
    FillRangeSelection();
    UpdateWidgets();
}

void GQUIPageRangePane::FillRangeSelection()
{
    static const struct {
        int32_t Selection;
        int32_t Text;
    } cOffered[] = {{GQUIScope::cUserSelection, cUserSelectionText},
                    {GQUIScope::cCurrentPage, cCurrentPageText},
                    {GQUIScope::cPages, cPagesText},
                    {GQUIScope::cCompleteDocument, cCompleteDocumentText}};
    fRangeValues.RemoveAll();
    // Clearing the combo box and adding its first item both change the current index. Unblocked,
    // RangeSelectionChanged would then overwrite the scope's selection with the first one offered.
    // The callers run UpdateWidgets afterwards to select the right item.
    GBQCSignalBlocker blocker(fRangeComboBox);
    fRangeComboBox->clear();
    for (const auto& offered : cOffered) {
        if ((fRangeOptions & offered.Selection) == 0)
            continue;
        // With current page, pages and complete document offered, the table holds these at 0, 1
        // and 2; the user selection is skipped and takes no index.
        fRangeValues.Append(offered.Selection);
        fRangeComboBox->addItem(GQStringSupport::ToQString(GStringPool::GetString(offered.Text)));
    }
}

void GQUIPageRangePane::UpdateWidgets()
{
    if (fUpdating)
        return;
    // Restores the flag on leaving the method, whichever way that happens.
    QScopedValueRollback<bool> updating(fUpdating, true);

    const int32_t selection = fScope.GetRangeSelection();
    const int rangeIndex = fRangeValues.Find(selection);
    // A selection that is not among the offered ones leaves the combo box as it is; the scope
    // keeps its value.
    if (rangeIndex >= 0 && fRangeComboBox->currentIndex() != rangeIndex)
        fRangeComboBox->setCurrentIndex(rangeIndex);

    const bool enabled = isEnabled();
    const bool pages = selection == GQUIScope::cPages;
    // In a disabled pane the values still follow the scope, but the enabled states of the widgets
    // are not touched.
    if (enabled) {
        fApplyComboBox->setEnabled(pages || selection == GQUIScope::cCompleteDocument);
        // Enables both entries for pages; the block further down then disables the one whose radio
        // button is not chosen, so it has to come after this loop.
        for (QWidget* widget : std::initializer_list<QWidget*>{fFromCurrentButton, fRangeButton, fCountEntry,
                                                               fFromCurrentLabel, fRangeTextEntry,
                                                               fRangeExampleLabel})
            widget->setEnabled(pages);
    }

    fApplyComboBox->setCurrentIndex(fApplyValues.Find(fScope.GetApplySelection()));

    if (pages) {
        const bool rangeText = fScope.GetRangeOption() == GQUIScope::cRangeTextOption;
        if (rangeText || fScope.GetRangeOption() == GQUIScope::cFromCurrentOption) {
            QRadioButton* chosen = rangeText ? fRangeButton : fFromCurrentButton;
            if (!chosen->isChecked())
                chosen->setChecked(true);
            if (enabled) {
                fCountEntry->setEnabled(!rangeText);
                fRangeTextEntry->setEnabled(rangeText);
            }
        }
    }

    // Count and text are set for every selection, also while their widgets are disabled, so they
    // are in place when the user turns to pages.
    fCountEntry->setValue(fScope.GetFromCurrentCount());
    // This also runs while the user types, by way of RangeTextChanged. QLineEdit::setText would
    // move the cursor to the end, so equal text must not be set again.
    GQUISupport::SetTextIfDifferent(fRangeTextEntry, fScope.GetRangeText());
}

void GQUIPageRangePane::FromCurrentOptionClicked(bool inChecked)
{
    // A switch toggles both radio buttons. Only the one that becomes checked counts, so one click
    // gives one SelectionChanged.
    if (!inChecked)
        return;
    fScope.SetRangeOption(GQUIScope::cFromCurrentOption);
    UpdateWidgets();
    emit SelectionChanged();
}

void GQUIPageRangePane::RangeOptionClicked(bool inChecked)
{
    if (!inChecked)
        return;
    fScope.SetRangeOption(GQUIScope::cRangeTextOption);
    UpdateWidgets();
    emit SelectionChanged();
}

void GQUIPageRangePane::RangeSelectionChanged(int inIndex)
{
    // Qt reports -1 when a combo box has no current item; that must not be used as an index into
    // the table.
    if (inIndex < 0 || inIndex >= fRangeValues.GetCount())
        return;
    fScope.SetRangeSelection(fRangeValues[inIndex]);
    UpdateWidgets();
    emit SelectionChanged();
}

void GQUIPageRangePane::ApplySelectionChanged(int inIndex)
{
    if (inIndex < 0 || inIndex >= fApplyValues.GetCount())
        return;
    // During UpdateWidgets this writes back the value the index was found from, so the scope does
    // not change.
    fScope.SetApplySelection(fApplyValues[inIndex]);
    UpdateWidgets();
    emit SelectionChanged();
}

// A spin box tracks the keyboard by default, so this runs during typing: 12 typed over a 2 arrives
// as 1 and then as 12.
void GQUIPageRangePane::FromCurrentTextChanged(int inValue)
{
    fScope.SetFromCurrentCount(inValue);
    UpdateWidgets();
    emit PageRangeModified();
}

void GQUIPageRangePane::RangeTextChanged(QString inText)
{
    // The intervals are not checked here. Listeners also hear of unfinished text, such as 1- on
    // the way to 1-10.
    fScope.SetRangeText(GQStringSupport::ToGString(inText, true));
    UpdateWidgets();
    emit PageRangeModified();
}
