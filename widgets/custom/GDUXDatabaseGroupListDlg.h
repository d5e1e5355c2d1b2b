// GDUXDatabaseGroupListDlg: an abstract dialog in which the user manages a
// list of named groups of stored settings: add, duplicate, rename in place
// and remove after a confirmation. A derived class ties it to its store
// through the pure storage hooks; the dialog keeps names unique and leaves
// read-only groups untouched (they are listed first).
#pragma once

#include <QStringList>

#include "widgets/custom/GDUXDialog.h"

class GDUXMessageBox;
class QAction;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class GDUXDatabaseGroupListDlg : public GDUXDialog {
    Q_OBJECT
public:
    GDUXDatabaseGroupListDlg(const QString& inTitle, const QString& inPresetKind, QWidget* inParent = nullptr);
    ~GDUXDatabaseGroupListDlg() override;

    // The key of the current item, empty when there is none.
    QString GetCurrentGroupKey() const;
    // Makes the first item with the key current; returns the number of groups.
    int SelectGroup(const QString& inKey);
    void DuplicateGroupByName(const QString& inName, QString& outCopyName);
    void SetCurrentGroupName(const QString& inName);
    // Replaces the name by a name no item shows: the base, else the base
    // followed by " (1)", " (2)", ...
    void MakeUniqueName(QString& ioName) const;

    QTreeWidget* GetList() const { return fList; }
    QToolButton* GetAddButton() const { return fAddButton; }
    QToolButton* GetRemoveButton() const { return fRemoveButton; }
    QToolButton* GetActionsButton() const { return fActionsButton; }
    QAction* GetRenameAction() const { return fRenameAction; }
    GDUXMessageBox* GetMessageBox() const { return fMessageBox; }

signals:
    void DataChanged();

public slots:
    void UpdateUI();
    virtual void AddGroup();
    virtual void RemoveGroup();
    virtual void AddDuplicate();
    virtual void RenameGroup();
    void RefreshUI();
    void OnItemChanged(QTreeWidgetItem* inItem, int inColumn);
    void OnCurrentItemChanged(QTreeWidgetItem* inCurr, QTreeWidgetItem* inPrev);

protected:
    virtual void GetGroupKeys(QStringList& outKeys) = 0;
    virtual QString GetGroupName(QString inKey) = 0;
    virtual bool IsGroupReadOnly(const QString& inKey) = 0;
    virtual bool CreateGroup(const QString& inName, QString& outKey) = 0;
    virtual bool DeleteGroup(const QString& inKey) = 0;
    virtual bool DuplicateGroup(const QString& inKey, const QString& inNewName, QString& outKey) = 0;
    virtual bool SetGroupName(const QString& inKey, const QString& inNewName, QString& outKey) = 0;
    // Base of the name proposed for a copy; the name itself by default.
    virtual QString GetCopyBaseName(const QString& inName);
    // Told the key of the new current group (empty for none).
    virtual void SelectedGroupChanged(QString inKey);

private:
    bool IsNameShown(const QString& inName) const;
    int CountNameShown(const QString& inName) const;
    QTreeWidgetItem* AppendEditableItem(const QString& inKey);
    void RestoreItemName(QTreeWidgetItem* ioItem, const QString& inKey);

    QToolButton* fAddButton;
    QToolButton* fRemoveButton;
    QToolButton* fActionsButton;
    QAction* fRenameAction;
    GDUXMessageBox* fMessageBox;
    QString fTitle;
    QString fPresetKind;
    QTreeWidget* fList;
    bool fBusy;
};
