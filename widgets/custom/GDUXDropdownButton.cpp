/*
 * Mirrors the rows of an item model, below one root index and in one column, as the actions of a
 * popup menu next to a label. fActions is the link between them: the action at position r stands
 * for row r, and every handler must keep that order. ReadFromModel rebuilds everything, while the
 * row and data handlers connected in Init apply single changes. Choosing an action turns its
 * position back into a row number and emits ChildSelected.
 */
#include "widgets/custom/GDUXDropdownButton.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStandardItemModel>
#include <QToolButton>

namespace {
const int cLabelMinimumHeight = 26;
const int cArrowButtonWidth = 13;
}  // namespace

GDUXDropdownButton::GDUXDropdownButton(QWidget* inParent) : QWidget(inParent) { Init(QStringList()); }

GDUXDropdownButton::GDUXDropdownButton(const QString& inLabel, const QStringList& inTexts, QWidget* inParent)
    : QWidget(inParent)
{
    Init(inTexts);
    fLabel->setText(inLabel);
}

// The menu has no parent and is deleted here; the actions belong to the arrow button and the
// initial model to this widget.
GDUXDropdownButton::~GDUXDropdownButton() { delete fMenu; }

void GDUXDropdownButton::Init(const QStringList& inTexts)
{
    fColumn = 0;
    fSelectedIndex = -1;
    fLabel = new QLabel;
    fLabel->setMinimumHeight(cLabelMinimumHeight);
    fLabel->setStyleSheet("border: 1px solid gray");
    fArrowButton = new QToolButton(this);
    fArrowButton->setFixedWidth(cArrowButtonWidth);
    // Stays hidden until UpdateArrowVisibility finds at least one row.
    fArrowButton->hide();
    fMenu = new QMenu;
    fArrowButton->setMenu(fMenu);
    fArrowButton->setPopupMode(QToolButton::MenuButtonPopup);
    auto* layout = new QHBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(fLabel, 1);
    layout->addWidget(fArrowButton, 0);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    // One column of items, so that every role a caller sets on a row (the
    // data under Qt::UserRole too) is kept and reaches the row's action.
    auto* model = new QStandardItemModel(0, 1, this);
    for (const QString& text : inTexts)
        model->appendRow(new QStandardItem(text));
    fModel = model;
    connect(fMenu, &QMenu::triggered, this, &GDUXDropdownButton::OnMenuTriggered);
    connect(fArrowButton, &QToolButton::clicked, this, &GDUXDropdownButton::OnDropdownClicked);
    connect(model, &QAbstractItemModel::dataChanged, this, &GDUXDropdownButton::OnDataChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &GDUXDropdownButton::ReadFromModel);
    connect(model, &QAbstractItemModel::rowsInserted, this, &GDUXDropdownButton::OnRowsInserted);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &GDUXDropdownButton::OnRowsRemoved);
    // Comes last, as it needs the menu, the arrow button and the model.
    ReadFromModel();
}

QString GDUXDropdownButton::GetText() const { return fLabel->text(); }

void GDUXDropdownButton::SetText(const QString& inText) { fLabel->setText(inText); }

void GDUXDropdownButton::AddItem(const QString& inText, const QVariant& inData)
{
    const int row = fModel->rowCount(fRoot);
    // The model's rowsInserted signal makes an action for the still empty row; the setData calls
    // below then fill it through OnDataChanged.
    if (!fModel->insertRow(row, fRoot))
        return;
    const QModelIndex index = fModel->index(row, 0, fRoot);
    if (!index.isValid())
        return;
    fModel->setData(index, inText, Qt::DisplayRole);
    if (inData.isValid())
        fModel->setData(index, inData, Qt::UserRole);
}

QVariant GDUXDropdownButton::GetItemData(int inRow, int inRole) const
{
    const QModelIndex index = fModel->index(inRow, 0, fRoot);
    // A row out of range gives an invalid index and so an empty variant.
    return index.isValid() ? index.data(inRole) : QVariant();
}

bool GDUXDropdownButton::SetItemData(int inRow, const QVariant& inValue, int inRole)
{
    const QModelIndex index = fModel->index(inRow, 0, fRoot);
    return index.isValid() && fModel->setData(index, inValue, inRole);
}

bool GDUXDropdownButton::RemoveItem(int inRow) { return fModel->removeRow(inRow, fRoot); }

void GDUXDropdownButton::SetModel(QAbstractItemModel* inModel)
{
    if (inModel == nullptr)
        return;
    if (inModel != fModel)
        fModel->deleteLater();
    fModel = inModel;
    // An index belongs to its own model, so the old root is dropped before the new model is read
    // at its top level.
    fRoot = QPersistentModelIndex();
    fLabel->setText(tr("Root"));
    ReadFromModel();
}

void GDUXDropdownButton::SetColumn(int inColumn)
{
    if (inColumn < 0)
        return;
    fColumn = inColumn;
    ReadFromModel();
}

void GDUXDropdownButton::SetRootIndex(const QModelIndex& inIndex)
{
    // Kept as a persistent index, so it follows its row when rows are added or removed above it.
    // An invalid index means the top level.
    fRoot = inIndex;
    fLabel->setText(inIndex.isValid() ? inIndex.data(Qt::DisplayRole).toString() : tr("Root"));
    ReadFromModel();
}

// The new action is in neither fActions nor the menu yet; the caller must insert it into both at
// matching positions.
QAction* GDUXDropdownButton::MakeAction(int inRow)
{
    const QModelIndex index = fModel->index(inRow, fColumn, fRoot);
    auto* action = new QAction(index.data(Qt::DisplayRole).toString(), fArrowButton);
    const QVariant data = index.data(Qt::UserRole);
    if (data.isValid())
        action->setData(data);
    return action;
}

void GDUXDropdownButton::UpdateArrowVisibility() { fArrowButton->setVisible(!fActions.isEmpty()); }

void GDUXDropdownButton::ReadFromModel()
{
    // Deleting an action also takes it out of the menu, so no dangling entries remain.
    qDeleteAll(fActions);
    fActions.clear();
    fMenu->clear();
    const int rows = fModel->rowCount(fRoot);
    for (int r = 0; r < rows; ++r) {
        QAction* action = MakeAction(r);
        fActions.insert(r, action);
        fMenu->addAction(action);
    }
    UpdateArrowVisibility();
}

void GDUXDropdownButton::OnMenuTriggered(QAction* inAction)
{
    // The position in fActions is the row below the root; an action that is not listed is ignored.
    const int position = fActions.indexOf(inAction);
    if (position < 0)
        return;
    fSelectedIndex = position;
    emit ChildSelected(position);
}

void GDUXDropdownButton::OnDropdownClicked(bool) { fArrowButton->setArrowType(Qt::DownArrow); }

void GDUXDropdownButton::OnDataChanged(const QModelIndex& inTopLeft, const QModelIndex& inBottomRight,
                                       const QVector<int>& inRoles)
{
    // Changes below another parent, or starting in another column, do not concern the menu.
    if (!inTopLeft.isValid() || !inBottomRight.isValid() || inTopLeft.parent() != inBottomRight.parent()
        || inTopLeft.parent() != QModelIndex(fRoot) || inTopLeft.column() != fColumn)
        return;
    if (inTopLeft.row() >= fActions.size() || inRoles.isEmpty())
        return;
    QAction* action = fActions[inTopLeft.row()];
    // Text and data are handled as separate changes, matching the separate setData calls in
    // AddItem.
    if (inRoles.contains(Qt::DisplayRole)) {
        action->setText(inTopLeft.data(Qt::DisplayRole).toString());
    } else if (inRoles.contains(Qt::UserRole)) {
        const QVariant data = inTopLeft.data(Qt::UserRole);
        if (data.isValid())
            action->setData(data);
    }
}

void GDUXDropdownButton::OnRowsInserted(const QModelIndex& inParent, int inFirst, int inLast)
{
    if (inParent != QModelIndex(fRoot))
        return;
    // The menu lists the rows in their order: a new row's action goes before
    // the action of the row that now follows it.
    QAction* following = inFirst < fActions.size() ? fActions[inFirst] : nullptr;
    for (int r = inFirst; r <= inLast; ++r) {
        QAction* action = MakeAction(r);
        fActions.insert(r, action);
        fMenu->insertAction(following, action);
    }
    UpdateArrowVisibility();
}

void GDUXDropdownButton::OnRowsRemoved(const QModelIndex& inParent, int inFirst, int inLast)
{
    if (inParent != QModelIndex(fRoot))
        return;
    for (int r = inFirst; r <= inLast && inFirst < fActions.size(); ++r) {
        // Takes from the same position each time because the later actions move up: removing rows
        // 1 to 2 of A, B, C, D takes B, then C.
        QAction* action = fActions.takeAt(inFirst);
        fMenu->removeAction(action);
        // Deferred, because a ChildSelected listener may remove the row while its action is still
        // emitting triggered.
        action->deleteLater();
    }
    UpdateArrowVisibility();
}
