// GQUICrossListBox: a one-level list whose entries can be marked with a
// cross ("+") in a narrow first column, toggled by double-click.
#pragma once

#include <QTreeWidget>

#include "core/GString.h"

class GQUICrossListBox : public QTreeWidget {
    Q_OBJECT
public:
    enum : int { cMarkColumnWidth = 20 };

    explicit GQUICrossListBox(QWidget* inParent = nullptr);
    ~GQUICrossListBox() override;

    void AddEntry(const GString& inText, bool inMarked);
    void SetCurrentIndex(int inIndex);
    // -1 without a current entry.
    int GetCurrentIndex() const;
    // False without a current entry.
    bool IsCurrentMarked() const;
    // Does nothing while not crossable or without a current entry.
    void SetCurrentMarked(bool inMarked);
    void SetCrossable(bool inCrossable) { fCrossable = inCrossable; }
    bool IsCrossable() const { return fCrossable; }

Q_SIGNALS:
    void CrossStateChanged();

private Q_SLOTS:
    void ItemDoubleClicked();

private:
    bool fCrossable;
};
