/*
 * Runs one reusable modal box for plain texts and for trees of details. Each show fills one of two
 * stacked pages and goes on to ShowCommon, which checks suppression, rebuilds the buttons, refits
 * the size and blocks in exec(). Meanwhile OnButtonClicked or reject() stores the answer in
 * fResult, which ShowCommon returns. The details tree is filled before the show and emptied after
 * it, so the clipboard text can be read from the widgets while the box is open.
 */
#include "widgets/custom/GDUXMessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/GQUISupport.h"
#include "ui/GQUIWrappingLabel.h"
#include "widgets/custom/GDUXLayer.h"

namespace {
const int cMinimumWidth = 360;
const int cIconSide = 64;
const int cDetailsMinimumHeight = 100;
const int cDetailsMinimumWidth = 400;
const QString cIndent("    ");

// Room a text line may take: the width of the screen that holds the mouse
// cursor, less the box's margins, its icon and the window's frame.
int TextRoomOnScreen(const QLayout* inLayout)
{
    // A layout may report -1 as its spacing, which counts as none here. With a spacing of 6,
    // beside is 64 + 12 = 76 and the last argument 360 - 76 = 284.
    const int beside = cIconSide + 2 * qMax(0, inLayout->spacing());
    return GQUISupport::GetTextRoomOnCursorScreen(inLayout, beside, cMinimumWidth - beside);
}

// Writes an item before its children, one line each, indented by four spaces per level: an item at
// depth 2 starts with eight spaces.
void AppendItemText(const QTreeWidgetItem* inItem, int inDepth, QString& ioText)
{
    QString indent;
    for (int i = 0; i < inDepth; ++i)
        indent += cIndent;
    ioText += indent + inItem->text(0) + GDUXConstants::cLineFeed;
    for (int i = 0; i < inItem->childCount(); ++i)
        AppendItemText(inItem->child(i), inDepth + 1, ioText);
}
}  // namespace

// The widgets are created without a parent; the stacked widget and the layouts installed on this
// dialog adopt them, and Qt then deletes them with it.
GDUXMessageBox::GDUXMessageBox(QWidget* inParent)
    : GDUXDialog(inParent),
      fCopyWanted(false),
      fTree(new QTreeWidget),
      fTextLabel(new GQUIWrappingLabel),
      fIconLabel(new QLabel),
      fPages(new QStackedWidget),
      fCheckBox(new QCheckBox(tr("Don't show this message again"))),
      fButtons(new QDialogButtonBox),
      fResult(0)
{
    // CustomizeWindowHint makes Qt take the title bar hints as given, so that the cleared maximize
    // flag counts.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowMaximizeButtonHint);
    fTree->setHeaderHidden(true);
    fTree->setSelectionMode(QAbstractItemView::NoSelection);
    QPalette treePalette = fTree->palette();
    // Paints the tree's background in the window colour, so the details look like part of the box.
    treePalette.setBrush(QPalette::All, QPalette::Base, QBrush(palette().color(QPalette::Window)));
    fTree->setPalette(treePalette);
    // The order fixes the page numbers, 0 for text and 1 for details, on which the show methods
    // and GetClipboardText rely.
    fPages->addWidget(fTextLabel);
    fPages->addWidget(fTree);

    auto* grid = new QGridLayout;
    grid->addWidget(fIconLabel, 0, 0, Qt::AlignTop);
    grid->addWidget(fPages, 0, 1, Qt::AlignTop);
    grid->addWidget(fCheckBox, 1, 1, Qt::AlignTop);
    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addWidget(fButtons, 3, Qt::AlignRight | Qt::AlignBottom);
    column->addStretch();

    connect(fCheckBox, &QCheckBox::stateChanged, this, &GDUXMessageBox::OnDontShowCheckChanged);
    // QDialogButtonBox emits clicked before accepted or rejected, so fResult is already set when
    // accept() or reject() closes the box.
    connect(fButtons, &QDialogButtonBox::clicked, this, &GDUXMessageBox::OnButtonClicked);
    connect(fButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(fButtons, &QDialogButtonBox::rejected, this, &GDUXMessageBox::reject);
    setMinimumWidth(cMinimumWidth);
}

GDUXMessageBox::~GDUXMessageBox() = default;

int GDUXMessageBox::ShowText(int inKind, const QString& inTitle, const QString& inText,
                             QDialogButtonBox::StandardButtons inButtons, const QString& inKey)
{
    // Every line is shown whole: as wide as it is while it fits the screen,
    // wrapped at the screen's width beyond that (a word wider than the
    // screen inside the word).
    fTextLabel->setText(inText);
    fPages->setCurrentIndex(0);
    const int room = TextRoomOnScreen(layout());
    // In a room of 900, a text 500 wide gets 500 and one 1500 wide gets 900 and wraps.
    const int width = qMin(fTextLabel->GetNaturalWidth(), room);
    fTextLabel->setMaximumWidth(room);
    fTextLabel->setMinimumWidth(width);
    // The pages may still have the minimum width of 400 from an earlier details show; a text 200
    // wide is then measured at 400, the width it will really get.
    fPages->setFixedHeight(fTextLabel->heightForWidth(qMax(width, fPages->minimumWidth())));
    return ShowCommon(inKind, inTitle, inButtons, inKey, QDialogButtonBox::NoButton);
}

int GDUXMessageBox::ShowDetails(int inKind, const QString& inTitle, const QMap<QString, QStringList>& inDetails,
                                QDialogButtonBox::StandardButtons inButtons,
                                QDialogButtonBox::StandardButton inDisabled, const QString& inKey)
{
    // Filling only appends; the tree is empty here because RunDetails clears it after each show.
    FillDetailsFromMap(inDetails, fTree);
    return RunDetails(inKind, inTitle, inButtons, inDisabled, inKey);
}

int GDUXMessageBox::ShowDetailsTree(int inKind, const QString& inTitle, const GDUXTextTreeNode& inRoot,
                                    QDialogButtonBox::StandardButtons inButtons,
                                    QDialogButtonBox::StandardButton inDisabled, const QString& inKey)
{
    FillDetailsFromTree(inRoot, fTree);
    return RunDetails(inKind, inTitle, inButtons, inDisabled, inKey);
}

int GDUXMessageBox::RunDetails(int inKind, const QString& inTitle, QDialogButtonBox::StandardButtons inButtons,
                               QDialogButtonBox::StandardButton inDisabled, const QString& inKey)
{
    // Expanded before the columns are measured, since resizeColumnToContents does not count items
    // in collapsed branches.
    fTree->expandAll();
    fTextLabel->setMinimumWidth(0);  // an earlier text's width does not widen the details
    fPages->setCurrentIndex(1);
    // ShowText fixes the height of the pages, so both limits must be set again to let the tree
    // grow.
    fPages->setMinimumHeight(cDetailsMinimumHeight);
    fPages->setMaximumHeight(QWIDGETSIZE_MAX);
    for (int c = 0; c < fTree->columnCount(); ++c)
        fTree->resizeColumnToContents(c);
    fPages->setMinimumWidth(cDetailsMinimumWidth);
    const int result = ShowCommon(inKind, inTitle, inButtons, inKey, inDisabled);
    // Only now, because copying reads the tree while the box is open. A suppressed show returns at
    // once and is cleared here as well.
    ClearDetails(fTree);
    return result;
}

int GDUXMessageBox::ShowCommon(int inKind, const QString& inTitle, QDialogButtonBox::StandardButtons inButtons,
                               const QString& inKey, QDialogButtonBox::StandardButton inDisabled)
{
    // Zero means "no button yet": reject() tests for it, and a suppressed show returns it.
    fResult = 0;
    // Must be set before the check box is reset below. If "A" was ticked and "B" is shown next,
    // setChecked(false) triggers OnDontShowCheckChanged; with the key already "B", it writes false
    // for "B" and "A" stays suppressed.
    fCurrentKey = inKey;
    if (!inKey.isEmpty()) {
        const auto found = fSuppressed.constFind(inKey);
        if (found != fSuppressed.constEnd() && found.value())
            return 0;
        // A new key is entered as false, because OnDontShowCheckChanged changes only keys it finds
        // in the map.
        if (found == fSuppressed.constEnd())
            fSuppressed.insert(inKey, false);
    }
    fCheckBox->setVisible(!inKey.isEmpty());
    fCheckBox->setChecked(false);
    setWindowTitle(inTitle);

    QIcon icon;
    // A kind outside 0 to 3 leaves the icon null, which clears the label's picture.
    GetKindIcon(this, inKind, icon);
    const QSize size = icon.actualSize(QSize(cIconSide, cIconSide), QIcon::Normal, QIcon::Off);
    fIconLabel->setPixmap(icon.pixmap(size, QIcon::Normal, QIcon::Off));

    // setStandardButtons replaces only the standard buttons; without clear(), the copy button
    // would be added again at each show.
    fButtons->clear();
    fButtons->setStandardButtons(inButtons);
    if (inDisabled != QDialogButtonBox::NoButton) {
        // Null when the button to disable is not among inButtons.
        if (QPushButton* disabled = fButtons->button(inDisabled))
            disabled->setEnabled(false);
    }
    // The reset role leads to neither accepted nor rejected, so a click on this button leaves the
    // box open.
    if (fCopyWanted)
        fButtons->addButton(tr("Copy to Clipboard"), QDialogButtonBox::ResetRole);
    // One box serves many shows: fit each one's text and buttons, measured
    // afresh (the layouts keep the sizes of the last show until they are
    // invalidated). The box's own minimum width would switch off the
    // layout's, so the larger of the two holds.
    for (QLayout* inner : findChildren<QLayout*>())
        inner->invalidate();
    layout()->invalidate();
    // A layout needing 520 gives 520, one needing 300 gives 360; replacing the old value also lets
    // the box shrink after a wide show.
    setMinimumWidth(qMax(cMinimumWidth, layout()->totalMinimumSize().width()));
    adjustSize();
    exec();
    return fResult;
}

// Reads what the current page holds. A heading "A" with the lines "x" and "y" gives "A", the two
// lines indented, then an empty line that closes the group.
QString GDUXMessageBox::GetClipboardText() const
{
    if (fPages->currentIndex() == 0)
        return fTextLabel->text();
    QString text;
    for (int i = 0; i < fTree->topLevelItemCount(); ++i) {
        AppendItemText(fTree->topLevelItem(i), 0, text);
        text += GDUXConstants::cLineFeed;
    }
    return text;
}

void GDUXMessageBox::OnButtonClicked(QAbstractButton* inButton)
{
    // The copy button is not a standard button, so this yields NoButton, which is 0: closing the
    // box after a copy still counts as closing without an answer.
    fResult = fButtons->standardButton(inButton);
    // Recognised by its label, so this text must stay the same as in ShowCommon.
    if (inButton->text() == tr("Copy to Clipboard")) {
        QApplication::clipboard()->setText(GetClipboardText(), QClipboard::Clipboard);
        return;
    }
    emit ButtonClicked(static_cast<QDialogButtonBox::StandardButton>(fResult));
}

// Also reached by Escape and the window's close button, where no click has set fResult. It then
// picks the answer that best means "no": Cancel, else the sole button, else the first with the
// reject role, else the first with the no role. Yes and No give No, a lone Ok gives Ok, and Save
// with Discard stays 0. An answer already set is kept.
void GDUXMessageBox::reject()
{
    if (fResult == 0) {
        const QList<QAbstractButton*> buttons = fButtons->buttons();
        if (fButtons->button(QDialogButtonBox::Cancel) != nullptr) {
            fResult = QDialogButtonBox::Cancel;
        } else if (buttons.size() == 1) {
            fResult = fButtons->standardButton(buttons.first());
        } else {
            QAbstractButton* chosen = nullptr;
            // Roles form the outer loop, so a reject button wins over a no button wherever they
            // stand in the box.
            for (QDialogButtonBox::ButtonRole role : {QDialogButtonBox::RejectRole, QDialogButtonBox::NoRole}) {
                for (QAbstractButton* button : buttons) {
                    if (chosen == nullptr && fButtons->buttonRole(button) == role)
                        chosen = button;
                }
            }
            if (chosen != nullptr)
                fResult = fButtons->standardButton(chosen);
        }
    }
    GDUXDialog::reject();
}

void GDUXMessageBox::OnDontShowCheckChanged(int inState)
{
    // Takes effect as soon as the box is ticked, however the show ends; a show without a key has
    // no entry and changes nothing.
    if (fSuppressed.contains(fCurrentKey))
        fSuppressed[fCurrentKey] = inState == Qt::Checked;
}

void GetKindIcon(const QWidget* inWidget, int inKind, QIcon& outIcon)
{
    // Indexed by GDUXMessageKind, so the order must match the enum; a further kind needs an entry
    // here and a higher limit below.
    static const QStyle::StandardPixmap cIcons[] = {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxWarning,
                                                    QStyle::SP_MessageBoxInformation,
                                                    QStyle::SP_MessageBoxQuestion};
    if (inKind >= 0 && inKind < 4)
        outIcon = inWidget->style()->standardIcon(cIcons[inKind], nullptr, inWidget);
}

void FillDetailsFromMap(const QMap<QString, QStringList>& inDetails, QTreeWidget* ioTree)
{
    for (auto it = inDetails.constBegin(); it != inDetails.constEnd(); ++it) {
        if (it.value().isEmpty())
            continue;
        // The item's constructor appends it to its parent, which then owns it, so no pointer needs
        // to be kept.
        auto* heading = new QTreeWidgetItem(ioTree, QStringList(it.key()));
        for (const QString& line : it.value())
            new QTreeWidgetItem(heading, QStringList(line));
    }
}

// The root's own text is not shown; each level below it is added by AddDetailChildren, which calls
// itself for the children.
void FillDetailsFromTree(const GDUXTextTreeNode& inRoot, QTreeWidget* ioTree)
{
    for (const GDUXTextTreeNode& child : inRoot.Children) {
        auto* item = new QTreeWidgetItem(ioTree, QStringList(child.Text));
        AddDetailChildren(child, item);
    }
}

void AddDetailChildren(const GDUXTextTreeNode& inNode, QTreeWidgetItem* ioItem)
{
    for (const GDUXTextTreeNode& child : inNode.Children) {
        auto* item = new QTreeWidgetItem(ioItem, QStringList(child.Text));
        AddDetailChildren(child, item);
    }
}

void ClearDetails(QTreeWidget* ioTree)
{
    // A taken item belongs to the caller; deleting it deletes its children too.
    while (ioTree->topLevelItemCount() > 0)
        delete ioTree->takeTopLevelItem(0);
}
