/*
 * Keeps the mark of an entry as the text of its first column: an empty text means unmarked, and
 * there is no separate flag. SetCurrentMarked and the double-click slot change the current item
 * and then emit CrossStateChanged, whereas AddEntry sets the first mark without a signal and
 * regardless of fCrossable.
 */
#include "ui/GQUICrossListBox.h"

#include <QHeaderView>

#include "qtbridge/GQStringSupport.h"

namespace {

const QString cCross = QStringLiteral("+");

}  // namespace

GQUICrossListBox::GQUICrossListBox(QWidget* inParent) : QTreeWidget(inParent), fCrossable(true)
{
    setColumnCount(2);
    setIndentation(0);
    // The style's minimum section size would widen the narrow mark column.
    header()->setMinimumSectionSize(qMin(header()->minimumSectionSize(), static_cast<int>(cMarkColumnWidth)));
    setColumnWidth(0, cMarkColumnWidth);
    // Hides the header, whose section sizes still set the column widths.
    header()->close();
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &GQUICrossListBox::ItemDoubleClicked);
}

GQUICrossListBox::~GQUICrossListBox() = default;

void GQUICrossListBox::AddEntry(const GString& inText, bool inMarked)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, inMarked ? cCross : QString());
    item->setText(1, GQStringSupport::ToQString(inText));
    item->setTextAlignment(0, Qt::AlignHCenter);
    addTopLevelItem(item);
}

void GQUICrossListBox::SetCurrentIndex(int inIndex)
{
    // An index out of range gives a null item, which leaves the list without a current entry.
    setCurrentItem(topLevelItem(inIndex));
}

int GQUICrossListBox::GetCurrentIndex() const
{
    return currentItem() != nullptr ? indexOfTopLevelItem(currentItem()) : -1;
}

bool GQUICrossListBox::IsCurrentMarked() const
{
    return currentItem() != nullptr && !currentItem()->text(0).isEmpty();
}

void GQUICrossListBox::SetCurrentMarked(bool inMarked)
{
    if (!fCrossable || currentItem() == nullptr)
        return;
    currentItem()->setText(0, inMarked ? cCross : QString());
    // Emitted even when the mark was already as asked.
    emit CrossStateChanged();
}

void GQUICrossListBox::ItemDoubleClicked()
{
    if (!fCrossable || currentItem() == nullptr)
        return;
    // The slot takes no item from the signal and relies on the click having made its item current.
    QTreeWidgetItem* item = currentItem();
    item->setText(0, item->text(0).isEmpty() ? cCross : QString());
    emit CrossStateChanged();
}
