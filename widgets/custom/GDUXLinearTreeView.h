// GDUXLinearTreeView: a breadcrumb of dropdown buttons walking down a tree
// model one level per button. Choosing a row in any button cuts the path
// after it and opens a new button for the chosen row's children.
#pragma once

#include <QList>
#include <QModelIndex>
#include <QStringList>
#include <QWidget>

#include "widgets/custom/GDUXTextTreeNode.h"

class GDUXDropdownButton;
class QAbstractItemModel;
class QHBoxLayout;

class GDUXLinearTreeView : public QWidget {
    Q_OBJECT
public:
    explicit GDUXLinearTreeView(QWidget* inParent = nullptr);
    // The model is filled from the root node's children.
    explicit GDUXLinearTreeView(const GDUXTextTreeNode& inRoot, QWidget* inParent = nullptr);
    ~GDUXLinearTreeView() override;

    void GetPath(QStringList& outPath) const;
    QModelIndex GetCurrentIndex() const;
    // A null model is ignored; the previous one is not deleted.
    void SetModel(QAbstractItemModel* inModel);
    void ResetPath(int inUnused);
    QAbstractItemModel* GetModel() const { return fModel; }
    const QList<GDUXDropdownButton*>& GetButtons() const { return fPath; }

signals:
    void PathChanged();

public slots:
    void OnChildSelected(int inIndex);

private:
    void InitPath();
    void AppendButton(GDUXDropdownButton* inButton);
    void RemoveAllButtons();
    void FillModel(const GDUXTextTreeNode& inNode, const QModelIndex& inParent);

    QList<GDUXDropdownButton*> fPath;
    QAbstractItemModel* fModel;
    QHBoxLayout* fLayout;
};
