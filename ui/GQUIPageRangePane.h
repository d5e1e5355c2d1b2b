// GQUIPageRangePane: the pages an operation works on, chosen in a compact
// pane: a combo box of the offered range selections (current page, user
// selection, pages, complete document); for pages and the complete document
// a combo box of odd, even or all pages; for pages either a count of pages
// from the current page or a typed list of intervals. The value is the
// pane's own GQUIScope; the widgets follow it in UpdateWidgets.
#pragma once

#include <QWidget>

#include "core/GTable.h"
#include "ui/GQUIScope.h"

class GQUIIntSpinBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class GQUIPageRangePane : public QWidget {
    Q_OBJECT
public:
    // Ids of the library's string table.
    enum : int32_t {
        cCurrentPageText = 11010030,       // "Current page"
        cUserSelectionText = 11010031,     // "User selection"
        cPagesText = 11010032,             // "Pages"
        cCompleteDocumentText = 11010033,  // "Complete document"
        cFromCurrentText = 11010034,       // "pages from current page"
        cRangeExampleText = 11010035,      // "(eg: 1-10,15,20-)"
        cOddPagesText = 11010036,          // "Odd pages only"
        cEvenPagesText = 11010037,         // "Even pages only"
        cAllPagesText = 11010038,          // "All pages"
        cRangeToolTipText = 11010039       // how to write the intervals
    };

    explicit GQUIPageRangePane(QWidget* inParent = nullptr);
    ~GQUIPageRangePane() override;

    // The pane's own record; writing into it does not update the widgets.
    GQUIScope& GetScope() { return fScope; }
    void SetScope(const GQUIScope& inScope);
    // The range selections offered: a bit set of 1, 2, 4 and 8.
    void SetRangeOptions(int32_t inOptions);
    int32_t GetRangeOptions() const { return fRangeOptions; }

    QComboBox* GetRangeComboBox() const { return fRangeComboBox; }
    QComboBox* GetApplyComboBox() const { return fApplyComboBox; }
    QRadioButton* GetFromCurrentButton() const { return fFromCurrentButton; }
    QRadioButton* GetRangeButton() const { return fRangeButton; }
    GQUIIntSpinBox* GetCountEntry() const { return fCountEntry; }
    QLabel* GetFromCurrentLabel() const { return fFromCurrentLabel; }
    QLineEdit* GetRangeTextEntry() const { return fRangeTextEntry; }
    QLabel* GetRangeExampleLabel() const { return fRangeExampleLabel; }

Q_SIGNALS:
    // The range selection, the apply selection or the range option changed.
    void SelectionChanged();
    // The count or the range text changed.
    void PageRangeModified();

private Q_SLOTS:
    void FromCurrentOptionClicked(bool inChecked);
    void RangeOptionClicked(bool inChecked);
    void RangeSelectionChanged(int inIndex);
    void ApplySelectionChanged(int inIndex);
    void FromCurrentTextChanged(int inValue);
    void RangeTextChanged(QString inText);

private:
    // The offered selections in the order user selection, current page,
    // pages, complete document.
    void FillRangeSelection();
    // Brings the widgets in line with the scope. A widget set here may run
    // its own slot, which finds the value it already has; the update itself
    // does not run again inside.
    void UpdateWidgets();

    GTable<int32_t> fRangeValues;
    GTable<int32_t> fApplyValues;
    QComboBox* fRangeComboBox;
    QComboBox* fApplyComboBox;
    QRadioButton* fFromCurrentButton;
    QRadioButton* fRangeButton;
    GQUIIntSpinBox* fCountEntry;
    QLabel* fFromCurrentLabel;
    QLineEdit* fRangeTextEntry;
    QLabel* fRangeExampleLabel;
    GQUIScope fScope;
    int32_t fRangeOptions;
    bool fUpdating;
};
