// GBQMessageBox: a message box that widens its text column so that the
// longest line of a text fits; the column is never narrowed again.
#pragma once

#include <QMessageBox>

class QSpacerItem;

class GBQMessageBox : public QMessageBox {
public:
    explicit GBQMessageBox(QWidget* inParent = nullptr);
    GBQMessageBox(Icon inIcon, const QString& inTitle, const QString& inText,
                  StandardButtons inButtons = NoButton, QWidget* inParent = nullptr,
                  Qt::WindowFlags inFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    ~GBQMessageBox() override;

    // Raises the minimum text width to the widest line (at each line feed) + 50.
    void fitText(const QString& inText);
    // Adds or widens the spacer in the text column; never narrows it.
    void setMinimumTextWidth(int inWidth);
    // Width of the spacer's size hint; 0 when there is none.
    int minimumTextWidth() const;

private:
    QSpacerItem* fSpacer = nullptr;  // owned by the layout once added
};
