// GBQMessageBox: a message box that widens its text column so that the
// longest line of a text fits; the column is never narrowed again.
#pragma once

#include <QLayout>
#include <QMessageBox>
#include <QPointer>

class QGridLayout;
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
    // The width the text column is held to; 0 when none was asked for.
    int minimumTextWidth() const;

protected:
    // Puts the spacer back when the box rebuilt its layout since it was added.
    void showEvent(QShowEvent* inEvent) override;

private:
    // The column of the box's text label in its grid (beside the icon).
    int TextColumn(const QGridLayout& inGrid) const;

    QSpacerItem* fSpacer = nullptr;  // owned by the layout it was added to
    // The layout holding the spacer: the box builds a new layout when its
    // icon or informative text changes, which deletes the old spacer with it.
    QPointer<QLayout> fSpacerLayout;
    int fTextWidth = 0;
};
