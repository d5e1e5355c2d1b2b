/*
 * Keeps fPath and the horizontal layout in step, with one button per level, all reading the same
 * model. Each button's root index is the row chosen in the button before it, so the last root is
 * the current position. A ChildSelected signal drives the change: OnChildSelected trims the path
 * after the sender, then appends a button rooted at the chosen row.
 */
#include "widgets/custom/GDUXLinearTreeView.h"

#include <QHBoxLayout>
#include <QStandardItemModel>

#include "widgets/custom/GDUXDropdownButton.h"

GDUXLinearTreeView::GDUXLinearTreeView(QWidget* inParent)
    : QWidget(inParent), fModel(new QStandardItemModel(this)), fLayout(new QHBoxLayout)
{
    InitPath();
}

GDUXLinearTreeView::GDUXLinearTreeView(const GDUXTextTreeNode& inRoot, QWidget* inParent)
    : QWidget(inParent), fModel(new QStandardItemModel(this)), fLayout(new QHBoxLayout)
{
    // The model is filled first because a button reads it when it is set.
    FillModel(inRoot, QModelIndex());
    InitPath();
}

GDUXLinearTreeView::~GDUXLinearTreeView() = default;

void GDUXLinearTreeView::AppendButton(GDUXDropdownButton* inButton)
{
    connect(inButton, &GDUXDropdownButton::ChildSelected, this, &GDUXLinearTreeView::OnChildSelected);
    fPath.append(inButton);
    fLayout->addWidget(inButton);
}

void GDUXLinearTreeView::InitPath()
{
    auto* button = new GDUXDropdownButton;
    button->SetModel(fModel);
    // The stretch comes before the buttons, so spare width collects ahead of the first one.
    fLayout->addStretch();
    AppendButton(button);
    fLayout->setSpacing(0);
    fLayout->setContentsMargins(0, 0, 0, 0);
    setLayout(fLayout);
}

void GDUXLinearTreeView::GetPath(QStringList& outPath) const
{
    outPath.clear();
    for (const GDUXDropdownButton* button : fPath)
        outPath << button->GetText();
}

// The result is invalid while only the top level button exists, as its root is the model's own.
QModelIndex GDUXLinearTreeView::GetCurrentIndex() const
{
    return fPath.isEmpty() ? QModelIndex() : fPath.last()->GetRootIndex();
}

void GDUXLinearTreeView::SetModel(QAbstractItemModel* inModel)
{
    if (inModel == nullptr)
        return;
    fModel = inModel;
    RemoveAllButtons();
    auto* button = new GDUXDropdownButton;
    button->SetModel(fModel);
    AppendButton(button);
}

void GDUXLinearTreeView::ResetPath(int) { RemoveAllButtons(); }

void GDUXLinearTreeView::OnChildSelected(int inIndex)
{
    auto* sender = qobject_cast<GDUXDropdownButton*>(this->sender());
    if (sender == nullptr || inIndex < 0)
        return;
    const int position = fPath.indexOf(sender);
    if (position >= 0) {
        // With buttons A, B and C, a choice in A removes C and then B, and the new button follows
        // A.
        while (fPath.size() > position + 1) {
            GDUXDropdownButton* last = fPath.takeLast();
            fLayout->removeWidget(last);
            // Deletion waits for the event loop, so the button is hidden to vanish at once.
            last->hide();
            last->deleteLater();
        }
    }
    // The reported number counts rows under the sender's root, so that root must be the parent
    // here.
    const QModelIndex index = fModel->index(inIndex, 0, sender->GetRootIndex());
    auto* button = new GDUXDropdownButton;
    button->SetModel(fModel);
    button->SetRootIndex(index);
    AppendButton(button);
    // Emitted last, so that receivers calling GetPath or GetCurrentIndex see the finished path.
    emit PathChanged();
}

void GDUXLinearTreeView::RemoveAllButtons()
{
    for (GDUXDropdownButton* button : fPath) {
        fLayout->removeWidget(button);
        // A button awaiting deletion could otherwise still report a choice and extend the new
        // path.
        disconnect(button, &GDUXDropdownButton::ChildSelected, this, &GDUXLinearTreeView::OnChildSelected);
        button->hide();
        button->deleteLater();
    }
    fPath.clear();
}

void GDUXLinearTreeView::FillModel(const GDUXTextTreeNode& inNode, const QModelIndex& inParent)
{
    // A new parent has no columns, and without one index() would be invalid for each inserted row.
    // The recursion repeats this for every child, depth first.
    if (!fModel->insertColumn(0, inParent))
        return;
    for (int i = 0; i < inNode.Children.size(); ++i) {
        if (!fModel->insertRow(i, inParent))
            continue;
        const QModelIndex index = fModel->index(i, 0, inParent);
        if (!index.isValid())
            continue;
        fModel->setData(index, inNode.Children[i].Text, Qt::DisplayRole);
        FillModel(inNode.Children[i], index);
    }
}
