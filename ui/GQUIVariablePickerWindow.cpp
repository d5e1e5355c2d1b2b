/*
 * Lets the user pick one variable text, change its options with a live preview, and insert it into
 * a text field. fVariables is the working copy behind the list, row for row: selecting a row
 * parses its text through the source into the entries, and an edit composes the entries back into
 * that row and refreshes the preview. Inserting stores the options once more, puts the row's text
 * into the target and closes the dialog. The visible option rows decide what is stored, so storing
 * has to come before closing.
 */
#include "ui/GQUIVariablePickerWindow.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/GBuffer.h"
#include "core/GDict.h"
#include "io/GStringPool.h"
#include "qtbridge/GBQCSignalBlocker.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GQUIEdgeSupport.h"
#include "ui/GQUINumericSpinBoxes.h"
#include "ui/GQUIVariablePickerSource.h"

// Compared with the name that the source's ParseVariable gives out, so both sides must spell it
// alike, percent signs included.
const char* const GQUIVariablePickerWindow::cPageNumberVariable = "%Page Number%";
const char* const GQUIVariablePickerWindow::cPageCountVariable = "%Page Count%";
const char* const GQUIVariablePickerWindow::cPageBoxVariable = "%Page Box Dimensions%";
const char* const GQUIVariablePickerWindow::cOffsetKey = "offset";
const char* const GQUIVariablePickerWindow::cPaddingKey = "padding";
const char* const GQUIVariablePickerWindow::cPageBoxKey = "box";

namespace {

enum : int32_t {
    cPageBoxLabelString = 11010040,
    cMediaBoxString = 11010041,
    cSelectVariableString = 11010103,
    cSettingsString = 11010104,
    cDigitsString = 11010114,
    cOffsetString = 11010115,
    cTitleString = 11010116,
    cInsertString = 11010117,
    cPresentValueString = 11010119,
};
const int cEntryWidth = 50;
const int cListMinimumHeight = 200;
// Same order as the five strings from cMediaBoxString on. These words, not the shown labels, go
// into the variable's option.
const char* const cPageBoxValues[] = {"Media", "Crop", "Trim", "Bleed", "Art"};

// The entry's number as option text when it is a valid integer other than 0.
void StoreNumber(QLineEdit* inEntry, const char* inKey, GDict<GBuffer, GString>& ioOptions)
{
    bool ok = false;
    const int number = inEntry->text().toInt(&ok, 10);
    // 0 is what a missing option is shown as, so it is left out: "12" is stored as 12, while "0"
    // and an empty entry store nothing.
    if (ok && number != 0)
        ioOptions.Set(GBuffer(inKey), GString(static_cast<int32_t>(number)));
}

// Counterpart of StoreNumber: a missing option reads as "0", which StoreNumber leaves out again,
// so showing and storing a variable without number options adds none.
QString OptionNumberText(const GDict<GBuffer, GString>& inOptions, const char* inKey)
{
    const GString* value = inOptions.Find(GBuffer(inKey));
    return QString::number(value != nullptr ? value->GetInt32() : 0);
}

}  // namespace

// The source must not be null, as it is asked for its variables at once. It is kept as a plain
// pointer and not deleted here, so it has to outlive the window. Either target may be null; Insert
// skips it.
GQUIVariablePickerWindow::GQUIVariablePickerWindow(GQUIVariablePickerSource* inSource, QTextEdit* inTargetTextEdit,
                                                   QLineEdit* inTargetLineEdit, bool inPageVariablesAllowed)
    : GQUIWindow(GStringPool::GetString(cTitleString), true),
      fTargetTextEdit(inTargetTextEdit),
      fTargetLineEdit(inTargetLineEdit),
      fVariableList(new QListWidget),
      fOffsetEntry(new QLineEdit),
      fSettingsLabel(new QLabel(GQStringSupport::StringIDToQString(cSettingsString))),
      fDigitsEntry(new QLineEdit),
      fPresentValue(new QLineEdit),
      fPageBox(new QComboBox),
      fOffsetRow(nullptr),
      fDigitsRow(nullptr),
      fPageBoxRow(nullptr),
      fSource(inSource)
{
    fVariableList->setSelectionMode(QAbstractItemView::SingleSelection);
    fSource->GetVariables(fVariables);
    // Taken out before the list is filled, so that list rows and fVariables keep the same indexes.
    // The page count stays on offer.
    if (!inPageVariablesAllowed) {
        fVariables.Remove(GString(cPageNumberVariable));
        fVariables.Remove(GString(cPageBoxVariable));
    }
    for (int32_t i = 0; i < fVariables.GetCount(); ++i) {
        if (fVariables[i].IsEmpty()) {
            auto* item = new QListWidgetItem(fVariableList);
            // A separator takes up a row like any variable, which keeps the indexes matching, but
            // the user cannot select it.
            item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
            auto* line = new QFrame;
            line->setFrameStyle(QFrame::HLine | QFrame::Raised);
            fVariableList->setItemWidget(item, line);
        } else {
            new QListWidgetItem(GQStringSupport::ToQString(fVariables[i]), fVariableList);
        }
    }
    fVariableList->setMinimumHeight(cListMinimumHeight);
    fPresentValue->setEnabled(false);

    fOffsetEntry->setValidator(new GQUIIntValidator(fOffsetEntry));
    fOffsetEntry->setFixedWidth(cEntryWidth);
    fDigitsEntry->setValidator(new GQUIIntValidator(fDigitsEntry));
    fDigitsEntry->setFixedWidth(cEntryWidth);
    // The label IDs run on from cMediaBoxString: i = 2 gives 11010043 beside "Trim". The word is
    // kept as the item's data, where findData() and currentData() look for it.
    for (int i = 0; i < 5; ++i)
        fPageBox->addItem(GQStringSupport::StringIDToQString(cMediaBoxString + i),
                          QString::fromLatin1(cPageBoxValues[i]));
    fOffsetRow = MakeOptionRow(cOffsetString, fOffsetEntry);
    fDigitsRow = MakeOptionRow(cDigitsString, fDigitsEntry);
    fPageBoxRow = MakeOptionRow(cPageBoxLabelString, fPageBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal);
    buttons->button(QDialogButtonBox::Ok)->setText(GQStringSupport::StringIDToQString(cInsertString));

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(GQStringSupport::StringIDToQString(cSelectVariableString)));
    column->addWidget(fVariableList, 1);
    auto* settingsRow = new QHBoxLayout;
    settingsRow->addWidget(fSettingsLabel, 1);
    column->addLayout(settingsRow);
    column->addWidget(fOffsetRow);
    column->addWidget(fDigitsRow);
    column->addWidget(fPageBoxRow);
    column->addWidget(new QLabel(GQStringSupport::StringIDToQString(cPresentValueString)));
    column->addWidget(fPresentValue);
    auto* layout = new QVBoxLayout;
    layout->addLayout(column, 1);
    layout->addWidget(buttons);
    setLayout(layout);

    connect(buttons, &QDialogButtonBox::accepted, this,
            GQUIEdgeSupport::Guarded(this, &GQUIVariablePickerWindow::DoSaveAndCloseDialog));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(fVariableList, &QListWidget::currentRowChanged, this,
            GQUIEdgeSupport::Guarded(this, &GQUIVariablePickerWindow::ListOfVarsSelectionChanged));
    connect(fVariableList, &QListWidget::itemDoubleClicked, this,
            GQUIEdgeSupport::Guarded(this, &GQUIVariablePickerWindow::ListOfVarsDoubleClicked));
    connect(fOffsetEntry, &QLineEdit::textChanged, this,
            GQUIEdgeSupport::Guarded(this, &GQUIVariablePickerWindow::PageNumberOffsetEditorTextChanged));
    connect(fDigitsEntry, &QLineEdit::textChanged, this,
            GQUIEdgeSupport::Guarded(this, &GQUIVariablePickerWindow::PaddingDigitsEditorTextChanged));
    connect(fPageBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            GQUIEdgeSupport::Guarded(this, &GQUIVariablePickerWindow::PageBoxPopupSelectionChanged));

    updateGeometry();
    // No option row has been hidden yet, so the minimum size has room for all three. Taken after
    // the first selection, it would leave out the rows hidden by then.
    setMinimumSize(sizeHint());
    // Comes after the connections, since the change from no row to row 0 runs
    // ListOfVarsSelectionChanged, which fills the entries and hides the rows that do not apply.
    fVariableList->setCurrentRow(0);
}

GQUIVariablePickerWindow::~GQUIVariablePickerWindow() = default;

// Label and control share one widget, so hiding the row hides both, and its visibility tells
// StoreOptions whether the option applies.
QWidget* GQUIVariablePickerWindow::MakeOptionRow(int32_t inLabelID, QWidget* inControl)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(GQStringSupport::StringIDToQString(inLabelID)));
    layout->addWidget(inControl);
    layout->addStretch(1);
    return row;
}

GString GQUIVariablePickerWindow::CurrentVariable() const
{
    const int row = fVariableList->currentRow();
    return row >= 0 && row < fVariables.GetCount() ? fVariables[row] : GString();
}

void GQUIVariablePickerWindow::ListOfVarsSelectionChanged(int /*inIndex*/)
{
    GBuffer name;
    GDict<GBuffer, GString> options(7);
    fSource->ParseVariable(CurrentVariable(), name, options);
    const bool pageNumber = name == GBuffer(cPageNumberVariable);
    const bool pageCount = name == GBuffer(cPageCountVariable);
    const bool pageBox = name == GBuffer(cPageBoxVariable);
    // The page number shows offset and digits, the page count the digits alone, the page box its
    // list; other variables hide even the heading.
    fSettingsLabel->setVisible(pageNumber || pageCount || pageBox);
    fOffsetRow->setVisible(pageNumber);
    fDigitsRow->setVisible(pageNumber || pageCount);
    fPageBoxRow->setVisible(pageBox);
    // Showing the stored options must not store them back.
    {
        GBQCSignalBlocker offsetBlocker(fOffsetEntry);
        GBQCSignalBlocker digitsBlocker(fDigitsEntry);
        GBQCSignalBlocker boxBlocker(fPageBox);
        fOffsetEntry->setText(OptionNumberText(options, cOffsetKey));
        fDigitsEntry->setText(OptionNumberText(options, cPaddingKey));
        const GString* box = options.Find(GBuffer(cPageBoxKey));
        const QString boxValue = box != nullptr ? GQStringSupport::ToQString(*box) : QStringLiteral("Media");
        fPageBox->setCurrentIndex(fPageBox->findData(boxValue, Qt::UserRole, Qt::MatchFixedString));
    }
    ShowPresentValue();
}

void GQUIVariablePickerWindow::StoreOptions(int inRow)
{
    if (inRow < 0 || inRow >= fVariables.GetCount())
        return;
    GBuffer name;
    GDict<GBuffer, GString> parsed(7);
    fSource->ParseVariable(fVariables[inRow], name, parsed);
    // Started empty instead of from the parsed options, so that clearing an entry removes its
    // option. With offset 2 and digits 0, only the offset reaches ComposeVariable.
    GDict<GBuffer, GString> options(7);
    // isVisible() is also false while the whole window is hidden, so this must run before the
    // dialog closes, or the options would be dropped.
    if (fOffsetRow->isVisible())
        StoreNumber(fOffsetEntry, cOffsetKey, options);
    if (fDigitsRow->isVisible())
        StoreNumber(fDigitsEntry, cPaddingKey, options);
    if (fPageBoxRow->isVisible())
        options.Set(GBuffer(cPageBoxKey), GQStringSupport::ToGString(fPageBox->currentData().toString(), false));
    fSource->ComposeVariable(name, options, fVariables[inRow]);
}

void GQUIVariablePickerWindow::ShowPresentValue()
{
    if (fVariableList->currentRow() < 0 || fVariableList->currentRow() >= fVariables.GetCount()) {
        fPresentValue->clear();
        return;
    }
    // GetPresentValue overwrites what it is given, so it gets a local text and the row's own stays
    // intact.
    GString value = CurrentVariable();
    fSource->GetPresentValue(value);
    fPresentValue->setText(GQStringSupport::ToQString(value));
}

void GQUIVariablePickerWindow::PageNumberOffsetEditorTextChanged(QString /*inText*/)
{
    // The row's text is composed first because the preview is made from it; the other way round it
    // would show the value for the former offset.
    StoreOptions(fVariableList->currentRow());
    ShowPresentValue();
}

void GQUIVariablePickerWindow::PaddingDigitsEditorTextChanged(QString /*inText*/)
{
    StoreOptions(fVariableList->currentRow());
    ShowPresentValue();
}

void GQUIVariablePickerWindow::PageBoxPopupSelectionChanged(int /*inIndex*/)
{
    StoreOptions(fVariableList->currentRow());
    ShowPresentValue();
}

// inRow must be a valid index; both callers check it. Setting fInsertedText is also what makes
// PickVariable return true.
void GQUIVariablePickerWindow::Insert(int inRow)
{
    fInsertedText = fVariables[inRow];
    const QString text = GQStringSupport::ToQString(fInsertedText);
    if (fTargetTextEdit != nullptr)
        fTargetTextEdit->insertPlainText(text);
    if (fTargetLineEdit != nullptr) {
        QString t = fTargetLineEdit->text();
        // A selection is replaced, otherwise the text goes in at the cursor: "Page X" with X
        // selected (start 5, length 1) becomes "Page %Page Number%".
        if (fTargetLineEdit->hasSelectedText())
            t.replace(fTargetLineEdit->selectionStart(), fTargetLineEdit->selectedText().length(), text);
        else
            t.insert(fTargetLineEdit->cursorPosition(), text);
        fTargetLineEdit->setText(t);
    }
}

void GQUIVariablePickerWindow::DoSaveAndCloseDialog()
{
    const int row = fVariableList->currentRow();
    if (row >= 0 && row < fVariables.GetCount()) {
        StoreOptions(row);
        Insert(row);
    }
    accept();
}

void GQUIVariablePickerWindow::ListOfVarsDoubleClicked(QListWidgetItem* inItem)
{
    const int row = inItem != nullptr ? fVariableList->row(inItem) : -1;
    // A separator's item is disabled, so a double click on it neither inserts its empty text nor
    // closes the dialog.
    if (row < 0 || row >= fVariables.GetCount() || !(inItem->flags() & Qt::ItemIsEnabled))
        return;
    StoreOptions(row);
    Insert(row);
    accept();
}

bool GQUISupport::PickVariable(GQUIVariablePickerSource* inSource, QTextEdit* inTarget, bool inPageVariablesAllowed)
{
    GQUIVariablePickerWindow window(inSource, inTarget, nullptr, inPageVariablesAllowed);
    window.exec();
    // The result of exec() is not needed: Cancel leaves the inserted text empty, and option edits
    // made before it go with the window.
    return !window.GetInsertedText().IsEmpty();
}

bool GQUISupport::PickVariable(GQUIVariablePickerSource* inSource, QLineEdit* inTarget, bool inPageVariablesAllowed)
{
    GQUIVariablePickerWindow window(inSource, nullptr, inTarget, inPageVariablesAllowed);
    window.exec();
    return !window.GetInsertedText().IsEmpty();
}
