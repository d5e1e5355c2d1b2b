/*
 * Pairs a styled list with a stack of pages, joined by the row number. AddTab appends to both, so
 * that item i and page i belong together, and a change of the list's current row switches the
 * stack. The list holds the selection as well as each tab's label, icon, data, enabled flag and
 * tool tip; the stack holds only the pages.
 */
#include "widgets/custom/GDUXVerticalTabWidget.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QStackedWidget>
#include <QStyleOptionViewItem>

namespace {
const int cTabHeight = 36;
const char* const cTabStyle =
    "QListView { border-style: none; outline: none; background-color: #A9A9A9; }"
    "QListView::item:selected {    border: 0px;    background-color: #898989;    border-left: 3px solid #FFA500;"
    "    color: white;}"
    "QListView::item::hover:!selected { background-color: #C9C9C9; }"
    "QListView::item { background: #A9A9A9; color: #DDDDDD; }";
}  // namespace

GDUXVerticalTabWidget::GDUXVerticalTabWidget(QWidget* inParent)
    : QWidget(inParent), fList(new QListWidget(this)), fStack(new QStackedWidget(this))
{
    fList->setSelectionMode(QAbstractItemView::SingleSelection);
    fList->setSelectionBehavior(QAbstractItemView::SelectRows);
    fList->setAttribute(Qt::WA_MacShowFocusRect, false);
    fList->setStyleSheet(cTabStyle);
    auto* layout = new QHBoxLayout(this);
    // The stretch factors 1 and 2 give the list about a third of the width.
    layout->addWidget(fList, 1);
    layout->addWidget(fStack, 2);
    layout->setContentsMargins(0, 0, 0, 0);
    // Row -1, meaning no current tab, leaves the stack as it is, since QStackedWidget ignores an
    // index without a page.
    connect(fList, &QListWidget::currentRowChanged, fStack, &QStackedWidget::setCurrentIndex);
}

GDUXVerticalTabWidget::~GDUXVerticalTabWidget() = default;

int GDUXVerticalTabWidget::AddTab(QWidget* inPage, const QString& inLabel)
{
    return AddTab(inPage, QIcon(), inLabel);
}

int GDUXVerticalTabWidget::AddTab(QWidget* inPage, const QIcon& inIcon, const QString& inLabel)
{
    // Creating the item with the list as its parent appends it there.
    auto* item = new QListWidgetItem(inIcon, inLabel, fList);
    // The delegate's natural width (an invalid width would drop the hint).
    const int width = fList->itemDelegate()->sizeHint(QStyleOptionViewItem(), fList->model()->index(fList->row(item), 0)).width();
    item->setSizeHint(QSize(width, cTabHeight));
    fStack->addWidget(inPage);
    // Selected only after the page is in the stack, so that the row change finds page 0. Later
    // tabs leave the selection alone.
    if (fList->count() == 1)
        fList->setCurrentRow(0);
    // The new tab's index is one less than the result: the third tab returns 3 and has index 2.
    return fList->count();
}

void GDUXVerticalTabWidget::RemoveAllTabs()
{
    fList->clear();
    // From the end, so the remaining indexes stay valid. A removed page is hidden but remains a
    // child of the stack, and is destroyed with it unless the caller gives it another parent.
    for (int i = fStack->count() - 1; i >= 0; --i)
        fStack->removeWidget(fStack->widget(i));
}

int GDUXVerticalTabWidget::GetTabCount() const { return fList->count(); }

int GDUXVerticalTabWidget::GetCurrentIndex() const { return fList->currentRow(); }

void GDUXVerticalTabWidget::SetCurrentIndex(int inIndex) { fList->setCurrentRow(inIndex); }

QWidget* GDUXVerticalTabWidget::GetCurrentWidget() const
{
    const int row = fList->currentRow();
    // Gives a page only when list and stack agree; without a current row the result is null, even
    // if the stack still shows a page.
    return row >= 0 && row == fStack->currentIndex() ? fStack->currentWidget() : nullptr;
}

QListWidgetItem* GDUXVerticalTabWidget::TabItem(int inIndex) const
{
    // With three pages, 0 to 2 pass while -1 and 3 give null. The tab getters then return an empty
    // value or false, and the setters do nothing.
    return inIndex < 0 || inIndex >= fStack->count() ? nullptr : fList->item(inIndex);
}

QVariant GDUXVerticalTabWidget::GetTabData(int inIndex, int inRole) const
{
    QListWidgetItem* item = TabItem(inIndex);
    return item == nullptr ? QVariant() : item->data(inRole);
}

void GDUXVerticalTabWidget::SetTabData(int inIndex, int inRole, const QVariant& inValue)
{
    if (QListWidgetItem* item = TabItem(inIndex))
        item->setData(inRole, inValue);
}

bool GDUXVerticalTabWidget::IsTabEnabled(int inIndex) const
{
    QListWidgetItem* item = TabItem(inIndex);
    return item != nullptr && (item->flags() & Qt::ItemIsEnabled);
}

void GDUXVerticalTabWidget::SetTabEnabled(int inIndex, bool inEnabled)
{
    if (QListWidgetItem* item = TabItem(inIndex))
        item->setFlags(inEnabled ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
}

QString GDUXVerticalTabWidget::GetTabToolTip(int inIndex) const
{
    QListWidgetItem* item = TabItem(inIndex);
    return item == nullptr ? QString() : item->toolTip();
}

void GDUXVerticalTabWidget::SetTabToolTip(int inIndex, const QString& inText)
{
    if (QListWidgetItem* item = TabItem(inIndex))
        item->setToolTip(inText);
}

void GDUXVerticalTabWidget::SetTabBarMinimumWidth(int inWidth) { fList->setMinimumWidth(inWidth); }
