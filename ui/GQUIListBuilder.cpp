/*
 * Splits texts between a source list and a destination list, whose texts from top to bottom are
 * the widget's value. User actions move, swap or reorder the items at the current rows, do nothing
 * without one, and end in ReportChange, which sets the buttons and emits ValueChanged once the
 * lists are complete. Filling a list from code takes the same texts out of the other, so that none
 * stands in both, and emits nothing.
 */
#include "ui/GQUIListBuilder.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "qtbridge/GQStringSupport.h"
#include "ui/GQUISupport.h"

namespace {

QPushButton* MakeBuilderButton(const char* inPicture, int32_t inToolTip, QWidget* inParent)
{
    auto* button = new QPushButton(inParent);
    button->setIcon(GQUISupport::LoadIcon(QString::fromLatin1(inPicture)));
    button->setToolTip(GQStringSupport::StringIDToToolTipQString(inToolTip));
    return button;
}

QListWidget* MakeBuilderList(QWidget* inParent)
{
    auto* list = new QListWidget(inParent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// Takes out and deletes every item of the list whose text is one of the texts.
void DeleteBuilderItemsWithTexts(QListWidget* ioList, const QStringList& inTexts)
{
    // Runs from the last row up, since taking a row shifts the ones below it. takeItem hands the
    // item over to the caller, which has to delete it.
    for (int row = ioList->count() - 1; row >= 0; --row) {
        if (inTexts.contains(ioList->item(row)->text()))
            delete ioList->takeItem(row);
    }
}

// The old items of the filled list are deleted, not passed to the other one. With A and B in the
// destination, setting the source to B and C leaves only A there, and B becomes the current source
// item.
void FillBuilderList(QListWidget* ioList, QListWidget* ioOther, const QStringList& inTexts)
{
    ioList->clear();
    ioList->addItems(inTexts);
    DeleteBuilderItemsWithTexts(ioOther, inTexts);
    if (ioList->count() > 0)
        ioList->setCurrentRow(0);
}

QString CurrentBuilderText(const QListWidget* inList)
{
    const QListWidgetItem* item = inList->currentItem();
    return item != nullptr ? item->text() : QString();
}

// Acts only on exactly one match; with none or with duplicates the current item stays as it was.
bool MakeUniqueBuilderItemCurrent(QListWidget* ioList, const QString& inText)
{
    const QList<QListWidgetItem*> found = ioList->findItems(inText, Qt::MatchExactly);
    if (found.size() != 1)
        return false;
    ioList->setCurrentItem(found.first());
    return true;
}

// The current item of one list moved to the end of the other, where it
// becomes current.
bool MoveCurrentBuilderItem(QListWidget* ioFrom, QListWidget* ioTo)
{
    const int row = ioFrom->currentRow();
    if (row < 0)
        return false;
    // Between takeItem and addItem the item belongs to no list. The same object is moved, so
    // whatever else is stored in it goes along.
    QListWidgetItem* item = ioFrom->takeItem(row);
    ioTo->addItem(item);
    ioTo->setCurrentItem(item);
    return true;
}

}  // namespace

GQUIListBuilder::GQUIListBuilder(QWidget* inParent, const QString& inSourceTitle, const QString& inDestinationTitle,
                                 bool inOrderingAllowed)
    : QWidget(inParent), fMinimumDestinationCount(0)
{
    auto* sourceTitle = new QLabel(inSourceTitle, this);
    auto* destinationTitle = new QLabel(inDestinationTitle, this);
    fSourceList = MakeBuilderList(this);
    fDestinationList = MakeBuilderList(this);
    if (inOrderingAllowed) {
        fDestinationList->setDragEnabled(true);
        fDestinationList->viewport()->setAcceptDrops(true);
        fDestinationList->setDropIndicatorShown(true);
        fDestinationList->setDefaultDropAction(Qt::MoveAction);
        // Off, so that a dropped item goes between rows instead of overwriting one.
        fDestinationList->setDragDropOverwriteMode(false);
    }

    fAddButton = MakeBuilderButton("Tix_Right.png", cAddToolTip, this);
    fSwapButton = MakeBuilderButton("Tix_Swap.png", cSwapToolTip, this);
    fRemoveButton = MakeBuilderButton("Tix_Left.png", cRemoveToolTip, this);
    fUpButton = MakeBuilderButton("Tix_Up.png", cUpToolTip, this);
    fDownButton = MakeBuilderButton("Tix_down.png", cDownToolTip, this);

    auto* layout = new QGridLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sourceTitle, 0, 0);
    layout->addWidget(destinationTitle, 0, 2);
    layout->addWidget(fSourceList, 1, 0);
    layout->addWidget(fDestinationList, 1, 2);
    auto* moveButtons = new QVBoxLayout;
    moveButtons->addWidget(fAddButton);
    moveButtons->addWidget(fSwapButton);
    moveButtons->addWidget(fRemoveButton);
    moveButtons->addStretch(0);
    layout->addLayout(moveButtons, 1, 1);
    auto* orderButtons = new QHBoxLayout;
    orderButtons->addWidget(fUpButton);
    orderButtons->addWidget(fDownButton);
    orderButtons->addStretch(0);
    layout->addLayout(orderButtons, 2, 2);
    layout->setRowStretch(1, 1);
    setLayout(layout);

    // All five buttons are made in either case, since UpdateButtons sets them without a null
    // check; without ordering, these two are just hidden.
    if (!inOrderingAllowed) {
        fUpButton->setVisible(false);
        fDownButton->setVisible(false);
    }
    // Needs both lists and all the buttons to exist. The lists are still empty, so every button
    // starts disabled.
    UpdateButtons();

    connect(fAddButton, &QPushButton::clicked, this, &GQUIListBuilder::Add);
    connect(fRemoveButton, &QPushButton::clicked, this, &GQUIListBuilder::Remove);
    connect(fSwapButton, &QPushButton::clicked, this, &GQUIListBuilder::Swap);
    connect(fUpButton, &QPushButton::clicked, this, &GQUIListBuilder::Up);
    connect(fDownButton, &QPushButton::clicked, this, &GQUIListBuilder::Down);
    connect(fSourceList, &QListWidget::currentRowChanged, this, &GQUIListBuilder::UpdateButtons);
    connect(fDestinationList, &QListWidget::currentRowChanged, this, &GQUIListBuilder::UpdateButtons);
    connect(fSourceList, &QListWidget::itemDoubleClicked, this, &GQUIListBuilder::Add);
    connect(fDestinationList, &QListWidget::itemDoubleClicked, this, &GQUIListBuilder::Remove);
    // Up and Down take and insert rows, which the model does not signal as rowsMoved, so they
    // report their change themselves and it is not reported twice.
    connect(fDestinationList->model(), &QAbstractItemModel::rowsMoved, this, &GQUIListBuilder::DestinationReordered);
    // eventFilter does not look at its object, so it must be installed on this list alone.
    fDestinationList->installEventFilter(this);
}

GQUIListBuilder::~GQUIListBuilder() = default;

void GQUIListBuilder::SetSourceItems(const QStringList& inTexts)
{
    FillBuilderList(fSourceList, fDestinationList, inTexts);
    UpdateButtons();
}

void GQUIListBuilder::SetDestinationItems(const QStringList& inTexts)
{
    FillBuilderList(fDestinationList, fSourceList, inTexts);
    UpdateButtons();
}

QStringList GQUIListBuilder::GetDestinationItems() const
{
    QStringList texts;
    for (int row = 0; row < fDestinationList->count(); ++row)
        texts << fDestinationList->item(row)->text();
    return texts;
}

QString GQUIListBuilder::GetCurrentSourceText() const
{
    return CurrentBuilderText(fSourceList);
}

QString GQUIListBuilder::GetCurrentDestinationText() const
{
    return CurrentBuilderText(fDestinationList);
}

void GQUIListBuilder::SetCurrentSourceItem(const QString& inText)
{
    if (MakeUniqueBuilderItemCurrent(fSourceList, inText))
        UpdateButtons();
}

void GQUIListBuilder::SetCurrentDestinationItem(const QString& inText)
{
    if (MakeUniqueBuilderItemCurrent(fDestinationList, inText))
        UpdateButtons();
}

// The items are deleted, not returned to the source, and ValueChanged is emitted even when both
// lists were already empty.
void GQUIListBuilder::Clear()
{
    fSourceList->clear();
    fDestinationList->clear();
    UpdateButtons();
    QStringList empty;
    emit ValueChanged(empty);
}

// Only a plain Delete acts; the one on the keypad carries KeypadModifier and fails the test.
// Returning false lets the list handle the key too.
bool GQUIListBuilder::eventFilter(QObject*, QEvent* inEvent)
{
    if (inEvent->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(inEvent);
        if (key->modifiers() == Qt::NoModifier && key->key() == Qt::Key_Delete)
            Remove();
    }
    return false;
}

void GQUIListBuilder::Add()
{
    if (MoveCurrentBuilderItem(fSourceList, fDestinationList))
        ReportChange();
}

void GQUIListBuilder::Remove()
{
    if (MoveCurrentBuilderItem(fDestinationList, fSourceList))
        ReportChange();
}

void GQUIListBuilder::Swap()
{
    const int sourceRow = fSourceList->currentRow();
    const int destinationRow = fDestinationList->currentRow();
    if (sourceRow < 0 || destinationRow < 0)
        return;
    // Both rows were read beforehand, since takeItem can change the current row. Each item lands
    // in the other's former place: with source row 2 and destination row 0, the source item goes
    // to destination row 0 and the destination item to source row 2.
    QListWidgetItem* sourceItem = fSourceList->takeItem(sourceRow);
    QListWidgetItem* destinationItem = fDestinationList->takeItem(destinationRow);
    fSourceList->insertItem(sourceRow, destinationItem);
    fDestinationList->insertItem(destinationRow, sourceItem);
    fSourceList->setCurrentRow(sourceRow);
    fDestinationList->setCurrentRow(destinationRow);
    ReportChange();
}

void GQUIListBuilder::Up()
{
    MoveCurrentDestinationItem(-1);
}

void GQUIListBuilder::Down()
{
    MoveCurrentDestinationItem(1);
}

void GQUIListBuilder::MoveCurrentDestinationItem(int inStep)
{
    const int row = fDestinationList->currentRow();
    const int target = row + inStep;
    if (row < 0 || target < 0 || target >= fDestinationList->count())
        return;
    // The target still fits after the take: moving B down in A, B, C first leaves A, C, then
    // inserts B at 2 and gives A, C, B.
    QListWidgetItem* item = fDestinationList->takeItem(row);
    fDestinationList->insertItem(target, item);
    fDestinationList->setCurrentItem(item);
    ReportChange();
}

void GQUIListBuilder::UpdateButtons()
{
    const bool hasSource = fSourceList->currentRow() >= 0;
    const int destinationRow = fDestinationList->currentRow();
    const int destinationCount = fDestinationList->count();
    const bool hasDestination = destinationRow >= 0;
    fAddButton->setEnabled(hasSource);
    fRemoveButton->setEnabled(hasDestination && destinationCount > fMinimumDestinationCount);
    fSwapButton->setEnabled(hasSource && hasDestination);
    // With three rows and the last one current, Up is enabled and Down is not, as 2 < 2 fails.
    fUpButton->setEnabled(destinationCount > 1 && hasDestination && destinationRow > 0);
    fDownButton->setEnabled(destinationCount > 1 && hasDestination && destinationRow < destinationCount - 1);
}

void GQUIListBuilder::DestinationReordered()
{
    ReportChange();
}

// To be called after the last change to the lists. The buttons are set before the signal, so a
// listener finds them up to date.
void GQUIListBuilder::ReportChange()
{
    UpdateButtons();
    QStringList texts = GetDestinationItems();
    emit ValueChanged(texts);
}
