/*
 * Shows stored groups as tree items, each holding its store key under Qt::UserRole, and turns
 * button clicks and in-place edits into calls of the storage hooks. New and copied groups get a
 * free name, are created in the store, then appended and opened for editing; the finished edit
 * arrives in OnItemChanged, which stores or reverts it. Two guards hold this together: signal
 * blockers keep the dialog's own item changes from looking like user edits, and the busy flag
 * makes UpdateUI skip a rebuild while a handler still holds item pointers.
 */
#include "widgets/custom/GDUXDatabaseGroupListDlg.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/GQUIEdgeSupport.h"
#include "widgets/custom/GDUXLayer.h"
#include "widgets/custom/GDUXMessageBox.h"

namespace {
const QColor cReadOnlyColor(112, 112, 112);

// Sets the busy flag for a scope and restores the saved value at its end.
class BusyScope {
public:
    explicit BusyScope(bool& ioBusy) : fBusy(ioBusy), fSaved(ioBusy) { fBusy = true; }
    ~BusyScope() { fBusy = fSaved; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& fBusy;
    // Restoring the saved value rather than false lets scopes nest: when an inner scope ends, the
    // outer one still counts as busy.
    bool fSaved;
};

// Yields an empty string for a null item, which callers treat as having no group.
QString ItemKey(const QTreeWidgetItem* inItem, int inColumn = 0)
{
    return inItem == nullptr ? QString() : inItem->data(inColumn, Qt::UserRole).toString();
}
}  // namespace

// The list starts empty, since the storage hooks are pure virtual and cannot be called from this
// constructor. RefreshUI or UpdateUI has to run once the derived object exists.
GDUXDatabaseGroupListDlg::GDUXDatabaseGroupListDlg(const QString& inTitle, const QString& inPresetKind,
                                                   QWidget* inParent)
    : GDUXDialog(inParent),
      fAddButton(new QToolButton),
      fRemoveButton(new QToolButton),
      fActionsButton(new QToolButton),
      fRenameAction(nullptr),
      fMessageBox(nullptr),
      fTitle(inTitle),
      fPresetKind(inPresetKind),
      fList(new QTreeWidget),
      fBusy(false)
{
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowMinimizeButtonHint
                   & ~Qt::WindowMaximizeButtonHint);
    fList->setHeaderLabel(inTitle);
    // itemChanged also fires for changes made by code, not just by the user, hence the signal
    // blockers around the dialog's own edits.
    connect(fList, &QTreeWidget::itemChanged, this,
            GQUIEdgeSupport::Guarded(this, &GDUXDatabaseGroupListDlg::OnItemChanged));
    connect(fList, &QTreeWidget::currentItemChanged, this,
            GQUIEdgeSupport::Guarded(this, &GDUXDatabaseGroupListDlg::OnCurrentItemChanged));

    // The pictures come from the embedding application's resources.
    fAddButton->setIcon(QIcon(":/Icons/Images/add.png"));
    fRemoveButton->setIcon(QIcon(":/Icons/Images/del.png"));
    fActionsButton->setIcon(QIcon(":/Icons/Images/applications.png"));
    connect(fAddButton, &QToolButton::clicked, this,
            GQUIEdgeSupport::Guarded(this, &GDUXDatabaseGroupListDlg::AddGroup));
    connect(fRemoveButton, &QToolButton::clicked, this,
            GQUIEdgeSupport::Guarded(this, &GDUXDatabaseGroupListDlg::RemoveGroup));
    auto* menu = new QMenu(this);
    connect(menu->addAction(tr("Duplicate")), &QAction::triggered, this,
            GQUIEdgeSupport::Guarded(this, &GDUXDatabaseGroupListDlg::AddDuplicate));
    fRenameAction = menu->addAction(tr("Rename"));
    connect(fRenameAction, &QAction::triggered, this,
            GQUIEdgeSupport::Guarded(this, &GDUXDatabaseGroupListDlg::RenameGroup));
    fActionsButton->setMenu(menu);
    fActionsButton->setPopupMode(QToolButton::InstantPopup);
    auto* done = new QPushButton(tr("Done"));
    connect(done, &QPushButton::clicked, this, &QDialog::accept);

    auto* column = new QVBoxLayout(this);
    column->addWidget(fList);
    auto* tools = new QHBoxLayout;
    tools->addWidget(fAddButton);
    tools->addWidget(fRemoveButton);
    tools->addWidget(fActionsButton);
    tools->addStretch();
    column->addLayout(tools);
    auto* closing = new QHBoxLayout;
    closing->addStretch();
    closing->addWidget(done);
    column->addLayout(closing);
    resize(sizeHint());
    fMessageBox = new GDUXMessageBox(this);
}

GDUXDatabaseGroupListDlg::~GDUXDatabaseGroupListDlg() = default;

QString GDUXDatabaseGroupListDlg::GetCurrentGroupKey() const { return ItemKey(fList->currentItem()); }

// An unknown key leaves the current item as it was, and the returned count is the same whether or
// not the key was found.
int GDUXDatabaseGroupListDlg::SelectGroup(const QString& inKey)
{
    for (int i = 0; i < fList->topLevelItemCount(); ++i) {
        if (ItemKey(fList->topLevelItem(i)) == inKey) {
            fList->setCurrentItem(fList->topLevelItem(i));
            break;
        }
    }
    return fList->topLevelItemCount();
}

void GDUXDatabaseGroupListDlg::DuplicateGroupByName(const QString& inName, QString& outCopyName)
{
    const QList<QTreeWidgetItem*> found = fList->findItems(inName, Qt::MatchExactly | Qt::MatchCaseSensitive, 0);
    // The name must match exactly one item; otherwise nothing is copied and outCopyName is left
    // untouched.
    if (found.size() != 1)
        return;
    fList->setCurrentItem(found.first());
    // AddDuplicate works on the current item and makes the copy current, which is why the source
    // is selected first and the name is read from the current item afterwards.
    AddDuplicate();
    if (fList->currentItem() != nullptr)
        outCopyName = fList->currentItem()->text(0);
}

void GDUXDatabaseGroupListDlg::SetCurrentGroupName(const QString& inName)
{
    if (QTreeWidgetItem* item = fList->currentItem())
        item->setText(0, inName);
}

int GDUXDatabaseGroupListDlg::CountNameShown(const QString& inName) const
{
    // Compares whole names with case, so "Web" and "web" are two different names.
    return fList->findItems(inName, Qt::MatchExactly | Qt::MatchCaseSensitive, 0).size();
}

bool GDUXDatabaseGroupListDlg::IsNameShown(const QString& inName) const { return CountNameShown(inName) > 0; }

void GDUXDatabaseGroupListDlg::MakeUniqueName(QString& ioName) const
{
    // The cast is needed because the GetCopyBaseName hook is not const. With the default hook,
    // copying "Web" while "Web" and "Web (1)" are shown gives "Web (2)", and copying "Web (1)"
    // gives "Web (1) (1)".
    const QString base = ioName.isEmpty() ? tr("Untitled")
                                          : const_cast<GDUXDatabaseGroupListDlg*>(this)->GetCopyBaseName(ioName);
    if (!IsNameShown(base)) {
        ioName = base;
        return;
    }
    // The number goes into the suffix alone: the user's name is no format,
    // and a "%1" or "50%" in it stays as typed.
    for (int n = 1;; ++n) {
        const QString candidate = base + QStringLiteral(" (%1)").arg(n);
        if (!IsNameShown(candidate)) {
            ioName = candidate;
            return;
        }
    }
}

QString GDUXDatabaseGroupListDlg::GetCopyBaseName(const QString& inName) { return inName; }

void GDUXDatabaseGroupListDlg::SelectedGroupChanged(QString) {}

void GDUXDatabaseGroupListDlg::UpdateUI()
{
    // A rebuild deletes every item, so a store notification that arrives during a hook call must
    // not trigger one while the calling handler still uses its item.
    if (!fBusy)
        RefreshUI();
}

void GDUXDatabaseGroupListDlg::RefreshUI()
{
    // The key is saved as a string because clear() destroys the items; the selection is found
    // again by key after the rebuild.
    const QString current = GetCurrentGroupKey();
    {
        // Keeps the slots from running on a half-filled list. The block ends before SelectGroup,
        // so OnCurrentItemChanged still runs for the restored selection.
        const QSignalBlocker blocker(fList);
        fList->clear();
        QStringList keys;
        GetGroupKeys(keys);
        int readOnlyCount = 0;
        int writableCount = 0;
        for (const QString& key : keys) {
            auto* item = new QTreeWidgetItem(QStringList(GetGroupName(key)));
            item->setData(0, Qt::UserRole, key);
            if (IsGroupReadOnly(key)) {
                item->setToolTip(0, tr("Read only"));
                item->setForeground(0, cReadOnlyColor);
                fList->insertTopLevelItem(readOnlyCount++, item);
            } else {
                item->setFlags(item->flags() | Qt::ItemIsEditable);
                // Writable groups go after the read-only ones, and both kinds keep the store's
                // order. Keys W1, R1, W2, R2 are inserted at 0, 0, 2 and 1, giving R1, R2, W1, W2.
                fList->insertTopLevelItem(readOnlyCount + writableCount++, item);
            }
        }
    }
    if (!current.isEmpty())
        SelectGroup(current);
}

QTreeWidgetItem* GDUXDatabaseGroupListDlg::AppendEditableItem(const QString& inKey)
{
    QTreeWidgetItem* item;
    {
        const QSignalBlocker blocker(fList);
        // The text is read back from the store, which may have kept a different name from the one
        // proposed.
        item = new QTreeWidgetItem(QStringList(GetGroupName(inKey)));
        item->setData(0, Qt::UserRole, inKey);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        fList->addTopLevelItem(item);
    }
    // Done outside the blocker so that OnCurrentItemChanged updates the buttons for the new group.
    fList->setCurrentItem(item);
    return item;
}

void GDUXDatabaseGroupListDlg::AddGroup()
{
    const BusyScope busy(fBusy);
    QString name;
    MakeUniqueName(name);
    QString key;
    // A refused creation or an empty key leaves the list as it was.
    if (!CreateGroup(name, key) || key.isEmpty())
        return;
    QTreeWidgetItem* item = AppendEditableItem(key);
    // The editor opens only when the store kept the proposed name. editItem returns at once, so
    // the user's edit is handled later by OnItemChanged, after the busy scope has ended.
    if (item->text(0) == name)
        fList->editItem(item, 0);
    emit DataChanged();
}

void GDUXDatabaseGroupListDlg::AddDuplicate()
{
    const BusyScope busy(fBusy);
    QTreeWidgetItem* current = fList->currentItem();
    if (current == nullptr)
        return;
    QString name = current->text(0);
    MakeUniqueName(name);
    const QString key = ItemKey(current);
    if (key.isEmpty())
        return;
    QString copyKey;
    if (!DuplicateGroup(key, name, copyKey))
        return;
    // The copy is already stored under its proposed name, so abandoning the edit still leaves a
    // valid group.
    fList->editItem(AppendEditableItem(copyKey), 0);
    emit DataChanged();
}

void GDUXDatabaseGroupListDlg::RemoveGroup()
{
    // Stays busy while the message box is open, so UpdateUI cannot delete the item being asked
    // about.
    const BusyScope busy(fBusy);
    QTreeWidgetItem* current = fList->currentItem();
    const QString key = ItemKey(current);
    if (current == nullptr || key.isEmpty() || IsGroupReadOnly(key))
        return;
    const QString text = tr("The %1 preset '%2' will be permanently deleted. Any use of this preset will be "
                            "affected.\n\nAre you sure you want to delete it?")
                             .arg(fPresetKind, current->text(0));
    const int answer = fMessageBox->ShowText(kDUXWarning, fTitle, text,
                                             QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The store is asked first, and the item goes only if it agrees. takeTopLevelItem hands the
    // item over to the caller, which must delete it.
    if (answer == QDialogButtonBox::Ok && DeleteGroup(key))
        delete fList->takeTopLevelItem(fList->indexOfTopLevelItem(current));
}

void GDUXDatabaseGroupListDlg::RenameGroup()
{
    const BusyScope busy(fBusy);
    QTreeWidgetItem* current = fList->currentItem();
    // Only opens the editor; the name is checked and stored in OnItemChanged.
    if (current != nullptr && !IsGroupReadOnly(ItemKey(current)))
        fList->editItem(current, 0);
}

void GDUXDatabaseGroupListDlg::RestoreItemName(QTreeWidgetItem* ioItem, const QString& inKey)
{
    // Without the blocker, putting the old name back would enter OnItemChanged again.
    const QSignalBlocker blocker(fList);
    ioItem->setText(0, GetGroupName(inKey));
}

void GDUXDatabaseGroupListDlg::OnItemChanged(QTreeWidgetItem* inItem, int inColumn)
{
    const QString newName = inItem->text(inColumn);
    const QString key = ItemKey(inItem, inColumn);
    // The edited item already shows the new name and counts once itself, so only a count above 1
    // means that another group has it.
    if (CountNameShown(newName) > 1) {
        static const QString sMessage = tr("The name \"%1\" is already taken. Please choose a different name.");
        fMessageBox->ShowText(kDUXCritical, fTitle, sMessage.arg(newName), QDialogButtonBox::Ok,
                              GDUXConstants::cNameAlreadyTakenId);
        RestoreItemName(inItem, key);
        return;
    }
    QString newKey;
    bool renamed;
    {
        // Busy only during the store call: UpdateUI works again by the time DataChanged goes out.
        const BusyScope busy(fBusy);
        renamed = SetGroupName(key, newName, newKey);
    }
    if (renamed) {
        {
            const QSignalBlocker blocker(fList);
            // The store may give a renamed group a new key; later calls need that one.
            inItem->setData(0, Qt::UserRole, newKey);
        }
        // Nothing touches the item after this, as a listener that calls UpdateUI deletes it.
        emit DataChanged();
    } else {
        RestoreItemName(inItem, key);
    }
}

void GDUXDatabaseGroupListDlg::OnCurrentItemChanged(QTreeWidgetItem* inCurr, QTreeWidgetItem*)
{
    const QString key = ItemKey(inCurr);
    // With no current item the store is not asked, the buttons are disabled and the hook receives
    // an empty key.
    const bool readOnly = inCurr == nullptr || IsGroupReadOnly(key);
    fRemoveButton->setEnabled(!readOnly);
    fRenameAction->setEnabled(!readOnly);
    SelectedGroupChanged(key);
}
