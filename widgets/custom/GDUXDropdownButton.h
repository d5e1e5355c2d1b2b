// GDUXDropdownButton: one level of an item model: a bordered label naming
// the level and a narrow arrow button whose menu lists the rows under that
// level; choosing a row reports its number. The button follows the row and
// data signals of its own internal model; a model given through SetModel is
// read when set and at each later SetRootIndex, SetColumn or ReadFromModel.
#pragma once

#include <QList>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWidget>

class QAbstractItemModel;
class QAction;
class QLabel;
class QMenu;
class QToolButton;

class GDUXDropdownButton : public QWidget {
    Q_OBJECT
public:
    explicit GDUXDropdownButton(QWidget* inParent = nullptr);
    GDUXDropdownButton(const QString& inLabel, const QStringList& inTexts, QWidget* inParent = nullptr);
    ~GDUXDropdownButton() override;

    QString GetText() const;
    void SetText(const QString& inText);
    void AddItem(const QString& inText, const QVariant& inData = QVariant());
    int GetItemCount() const { return fActions.size(); }
    int GetSelectedIndex() const { return fSelectedIndex; }
    void SetSelectedIndex(int inIndex) { fSelectedIndex = inIndex; }
    QVariant GetItemData(int inRow, int inRole = Qt::UserRole) const;
    bool SetItemData(int inRow, const QVariant& inValue, int inRole = Qt::UserRole);
    bool RemoveItem(int inRow);
    QAbstractItemModel* GetModel() const { return fModel; }
    // Takes ownership; a null model is ignored.
    void SetModel(QAbstractItemModel* inModel);
    int GetColumn() const { return fColumn; }
    void SetColumn(int inColumn);
    QModelIndex GetRootIndex() const { return fRoot; }
    void SetRootIndex(const QModelIndex& inIndex);

    QMenu* GetMenu() const { return fMenu; }
    QToolButton* GetArrowButton() const { return fArrowButton; }
    const QList<QAction*>& GetActions() const { return fActions; }

signals:
    void ChildSelected(int inIndex);

public slots:
    void OnMenuTriggered(QAction* inAction);
    void OnDropdownClicked(bool inChecked);
    void OnDataChanged(const QModelIndex& inTopLeft, const QModelIndex& inBottomRight,
                       const QVector<int>& inRoles = QVector<int>());
    void OnRowsInserted(const QModelIndex& inParent, int inFirst, int inLast);
    void OnRowsRemoved(const QModelIndex& inParent, int inFirst, int inLast);
    void ReadFromModel();

private:
    void Init(const QStringList& inTexts);
    QAction* MakeAction(int inRow);
    void UpdateArrowVisibility();

    QLabel* fLabel;
    QToolButton* fArrowButton;
    QMenu* fMenu;  // owned by the button
    QList<QAction*> fActions;
    int fSelectedIndex;
    QAbstractItemModel* fModel;
    QPersistentModelIndex fRoot;
    int fColumn;
};
