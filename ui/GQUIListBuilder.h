// GQUIListBuilder: an ordered list of texts built from a list of available
// texts. The source list stands on the left, the destination on the right,
// with buttons between them to add, remove and swap the current items and,
// when ordering is allowed, buttons under the destination to move its
// current item up and down (it can also be reordered by dragging). Every
// change made by the user reports the destination's texts in order. A text
// lives in one list at a time: a moved item is taken out of one list and put
// into the other.
#pragma once

#include <QStringList>
#include <QWidget>

class QListWidget;
class QPushButton;

class GQUIListBuilder : public QWidget {
    Q_OBJECT
public:
    // Ids of the button tooltips in the library's string table.
    enum : int32_t {
        cAddToolTip = 11010140,     // "Add ->"
        cRemoveToolTip = 11010141,  // "<- Remove"
        cSwapToolTip = 11010142,    // "<- Swap ->"
        cUpToolTip = 11010143,      // "Move Up"
        cDownToolTip = 11010144     // "Move Down"
    };

    GQUIListBuilder(QWidget* inParent, const QString& inSourceTitle, const QString& inDestinationTitle,
                    bool inOrderingAllowed);
    ~GQUIListBuilder() override;

    // Fills the source and drops the same texts from the destination; the
    // first item becomes current. Emits nothing.
    void SetSourceItems(const QStringList& inTexts);
    // The mirror image for the destination.
    void SetDestinationItems(const QStringList& inTexts);
    QStringList GetDestinationItems() const;
    // Empty without a current item.
    QString GetCurrentSourceText() const;
    QString GetCurrentDestinationText() const;
    // Only a text that exactly one item of the list has becomes current.
    void SetCurrentSourceItem(const QString& inText);
    void SetCurrentDestinationItem(const QString& inText);
    // The remove button is enabled only while the destination holds more
    // items; double-click and Delete remove regardless. Takes effect at the
    // next change.
    void SetMinimumDestinationCount(int inCount) { fMinimumDestinationCount = inCount; }
    // Empties both lists and reports the empty destination.
    void Clear();

    QListWidget* GetSourceList() const { return fSourceList; }
    QListWidget* GetDestinationList() const { return fDestinationList; }
    QPushButton* GetAddButton() const { return fAddButton; }
    QPushButton* GetSwapButton() const { return fSwapButton; }
    QPushButton* GetRemoveButton() const { return fRemoveButton; }
    QPushButton* GetUpButton() const { return fUpButton; }
    QPushButton* GetDownButton() const { return fDownButton; }

Q_SIGNALS:
    // The destination's texts in order after a change.
    void ValueChanged(QStringList& outDestinationItems);

protected:
    // Delete (without modifiers) in the destination list removes its current
    // item; the key still reaches the list.
    bool eventFilter(QObject* inWatched, QEvent* inEvent) override;

private Q_SLOTS:
    void Add();
    void Remove();
    void Swap();
    void Up();
    void Down();
    void UpdateButtons();
    void DestinationReordered();

private:
    void ReportChange();
    // The destination's current item moved by inStep rows, if it can be.
    void MoveCurrentDestinationItem(int inStep);

    QListWidget* fSourceList;
    QListWidget* fDestinationList;
    QPushButton* fAddButton;
    QPushButton* fSwapButton;
    QPushButton* fRemoveButton;
    QPushButton* fUpButton;
    QPushButton* fDownButton;
    int fMinimumDestinationCount;
};
