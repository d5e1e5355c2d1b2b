// GDUXMessageBox: the custom widget set's modal message box. It shows a
// text or a tree of details, offers "Don't show this message again" for
// messages with a suppression key (remembered for the box's lifetime) and,
// when wanted, "Copy to Clipboard", which copies the text or the details
// without closing the box. Each show returns the standard button that ended
// it, 0 for none (also for a suppressed message).
#pragma once

#include <QDialogButtonBox>
#include <QIcon>
#include <QMap>
#include <QStringList>

#include "ui/GQUIWrappingLabel.h"
#include "widgets/custom/GDUXDialog.h"
#include "widgets/custom/GDUXTextTreeNode.h"

class QCheckBox;
class QLabel;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// Message kinds: the icon shown.
enum GDUXMessageKind { kDUXCritical = 0, kDUXWarning = 1, kDUXInformation = 2, kDUXQuestion = 3 };

class GDUXMessageBox : public GDUXDialog {
    Q_OBJECT
public:
    explicit GDUXMessageBox(QWidget* inParent = nullptr);
    ~GDUXMessageBox() override;

    void SetCopyToClipboardVisible(bool inVisible) { fCopyWanted = inVisible; }

    int ShowText(int inKind, const QString& inTitle, const QString& inText,
                 QDialogButtonBox::StandardButtons inButtons, const QString& inKey = QString());
    int ShowDetails(int inKind, const QString& inTitle, const QMap<QString, QStringList>& inDetails,
                    QDialogButtonBox::StandardButtons inButtons,
                    QDialogButtonBox::StandardButton inDisabled = QDialogButtonBox::NoButton,
                    const QString& inKey = QString());
    int ShowDetailsTree(int inKind, const QString& inTitle, const GDUXTextTreeNode& inRoot,
                        QDialogButtonBox::StandardButtons inButtons,
                        QDialogButtonBox::StandardButton inDisabled = QDialogButtonBox::NoButton,
                        const QString& inKey = QString());

    // The text "Copy to Clipboard" would copy now.
    QString GetClipboardText() const;
    QDialogButtonBox* GetButtonBox() const { return fButtons; }
    QCheckBox* GetCheckBox() const { return fCheckBox; }
    QTreeWidget* GetDetailsTree() const { return fTree; }
    QStackedWidget* GetPages() const { return fPages; }
    QLabel* GetTextLabel() const { return fTextLabel; }
    QLabel* GetIconLabel() const { return fIconLabel; }

signals:
    void ButtonClicked(QDialogButtonBox::StandardButton inButton);

public slots:
    void reject() override;
    void OnButtonClicked(QAbstractButton* inButton);
    void OnDontShowCheckChanged(int inState);

private:
    int ShowCommon(int inKind, const QString& inTitle, QDialogButtonBox::StandardButtons inButtons,
                   const QString& inKey, QDialogButtonBox::StandardButton inDisabled);
    int RunDetails(int inKind, const QString& inTitle, QDialogButtonBox::StandardButtons inButtons,
                   QDialogButtonBox::StandardButton inDisabled, const QString& inKey);

    bool fCopyWanted;
    QMap<QString, bool> fSuppressed;
    QTreeWidget* fTree;
    GQUIWrappingLabel* fTextLabel;
    QLabel* fIconLabel;
    QStackedWidget* fPages;
    QCheckBox* fCheckBox;
    QDialogButtonBox* fButtons;
    QString fCurrentKey;
    int fResult;
};

// Helpers shared with other dialogs of the set.
// Sets the icon of kinds 0 to 3 from the widget's style; leaves it otherwise.
void GetKindIcon(const QWidget* inWidget, int inKind, QIcon& outIcon);
// One top-level item per heading with lines, in key order, one child per line.
void FillDetailsFromMap(const QMap<QString, QStringList>& inDetails, QTreeWidget* ioTree);
// The root's children become the top-level items, with all their descendants.
void FillDetailsFromTree(const GDUXTextTreeNode& inRoot, QTreeWidget* ioTree);
void AddDetailChildren(const GDUXTextTreeNode& inNode, QTreeWidgetItem* ioItem);
// Takes and deletes the top-level items.
void ClearDetails(QTreeWidget* ioTree);
