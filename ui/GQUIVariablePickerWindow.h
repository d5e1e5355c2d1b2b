// GQUIVariablePickerWindow: the modal "Use Variable" dialog. The user picks
// a text variable from the caller's source, adjusts the options of the page
// variables (page number offset and digits, page count digits, page box)
// and inserts it at the cursor of a text field.
#pragma once

#include "core/GString.h"
#include "core/GTable.h"
#include "ui/GQUIWindow.h"

class GQUIVariablePickerSource;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTextEdit;

class GQUIVariablePickerWindow : public GQUIWindow {
    Q_OBJECT
public:
    static const char* const cPageNumberVariable;  // "%Page Number%"
    static const char* const cPageCountVariable;   // "%Page Count%"
    static const char* const cPageBoxVariable;     // "%Page Box Dimensions%"
    static const char* const cOffsetKey;           // "offset"
    static const char* const cPaddingKey;          // "padding"
    static const char* const cPageBoxKey;          // "box"

    GQUIVariablePickerWindow(GQUIVariablePickerSource* inSource, QTextEdit* inTargetTextEdit,
                             QLineEdit* inTargetLineEdit, bool inPageVariablesAllowed);
    ~GQUIVariablePickerWindow() override;

    // The variable text last inserted; empty when none was.
    const GString& GetInsertedText() const { return fInsertedText; }
    // The texts behind the list rows, row for row.
    const GTable<GString>& GetVariables() const { return fVariables; }

private Q_SLOTS:
    void DoSaveAndCloseDialog();
    void ListOfVarsSelectionChanged(int inIndex);
    void ListOfVarsDoubleClicked(QListWidgetItem* inItem);
    void PageNumberOffsetEditorTextChanged(QString inText);
    void PaddingDigitsEditorTextChanged(QString inText);
    void PageBoxPopupSelectionChanged(int inIndex);

private:
    QWidget* MakeOptionRow(int32_t inLabelID, QWidget* inControl);
    void StoreOptions(int inRow);
    void ShowPresentValue();
    void Insert(int inRow);
    GString CurrentVariable() const;

    GString fInsertedText;
    QTextEdit* fTargetTextEdit;
    QLineEdit* fTargetLineEdit;
    QListWidget* fVariableList;
    QLineEdit* fOffsetEntry;
    QLabel* fSettingsLabel;
    QLineEdit* fDigitsEntry;
    GTable<GString> fVariables;
    QLineEdit* fPresentValue;
    QComboBox* fPageBox;
    QWidget* fOffsetRow;
    QWidget* fDigitsRow;
    QWidget* fPageBoxRow;
    GQUIVariablePickerSource* fSource;
};

namespace GQUISupport {
// Runs the picker for the target; true when a variable was inserted.
bool PickVariable(GQUIVariablePickerSource* inSource, QTextEdit* inTarget, bool inPageVariablesAllowed);
bool PickVariable(GQUIVariablePickerSource* inSource, QLineEdit* inTarget, bool inPageVariablesAllowed);
}  // namespace GQUISupport
