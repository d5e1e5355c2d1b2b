/*
 * Shows message boxes whose plain texts wrap and whose final size and place are settled as they
 * show. Run builds a box on the stack and blocks in exec, which leads to showEvent. That first
 * swaps the text labels through WrapLabel, then lets QMessageBox compute its size, then narrows
 * and places the window. The order matters because each step works from the result of the one
 * before.
 */
#include "ui/GQUIMessageBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QTextDocument>

#include "core/GException.h"
#include "ui/GQUIRoom.h"
#include "ui/GQUISupport.h"
#include "ui/GQUIWrappingLabel.h"

GQUIMessageBox::GQUIMessageBox(QWidget* inParent) : QMessageBox(inParent) {}

GQUIMessageBox::~GQUIMessageBox() = default;

QMessageBox::StandardButton GQUIMessageBox::Run(QWidget* inParent, Icon inIcon, const QString& inTitle,
                                                const QString& inText, StandardButtons inButtons,
                                                StandardButton inDefault)
{
    if (!GQUIRoom::Has(GQUIRoom::cMessageBox))
        throw GMemoryException();
    GQUIMessageBox box(inParent);
    box.setWindowTitle(inTitle);
    box.setText(inText);
    box.setIcon(inIcon);
    box.setStandardButtons(inButtons);
    if (inDefault != NoButton)
        box.setDefaultButton(inDefault);
    return StandardButton(box.exec());
}

void GQUIMessageBox::WrapLabel(const QString& inName)
{
    auto* grid = qobject_cast<QGridLayout*>(layout());
    QLabel* label = findChild<QLabel*>(inName, Qt::FindDirectChildrenOnly);
    // On a second show the name already belongs to the wrapping label, and the inherits check
    // keeps it from being replaced again.
    if (grid == nullptr || label == nullptr || label->inherits("GQUIWrappingLabel") || label->isHidden())
        return;
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    const int index = grid->indexOf(label);
    if (rich || index < 0)
        return;
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    // Position and alignment are read while the label is still in the grid; after removeWidget the
    // index no longer refers to it.
    const Qt::Alignment alignment = grid->itemAt(index)->alignment();
    auto* wrapping = new GQUIWrappingLabel(label->text(), this);
    wrapping->setAlignment(label->alignment());
    wrapping->setContentsMargins(label->contentsMargins());
    wrapping->setTextInteractionFlags(label->textInteractionFlags());
    // QMessageBox widens a box up to about half the screen before it wraps
    // its text; the wrapping label asks for no more than that either.
    if (const QScreen* screen = GQUISupport::GetCursorScreen())
        wrapping->setMinimumWidth(qMin(wrapping->sizeHint().width(), qMin(screen->availableGeometry().width() / 2, 500)));
    // The old label is hidden, not deleted, since QMessageBox keeps its own pointer to it. Its
    // name is cleared so that a lookup by name finds only the replacement.
    grid->removeWidget(label);
    label->hide();
    label->setObjectName(QString());
    wrapping->setObjectName(inName);
    grid->addWidget(wrapping, row, column, rows, columns, alignment);
    // The box's children have been shown by now: the new one shows itself.
    wrapping->show();
}

void GQUIMessageBox::showEvent(QShowEvent* inEvent)
{
    WrapLabel(QStringLiteral("qt_msgbox_label"));
    WrapLabel(QStringLiteral("qt_msgbox_informativelabel"));
    // The box fixes its size here, at most as wide as the screen; the
    // window's frame comes on top of that.
    QMessageBox::showEvent(inEvent);
    if (const QScreen* screen = GQUISupport::GetCursorScreen()) {
        // With an available width of 1024 and 16 pixels of frame, the content may take 1008.
        const int frameExtra = frameGeometry().width() - width();
        const int room = screen->availableGeometry().width() - frameExtra;
        if (width() > room) {
            const int height = layout() != nullptr && layout()->hasHeightForWidth()
                                   ? layout()->totalHeightForWidth(room)
                                   : this->height();
            // The size is fixed anew because the box already has a fixed size, which a plain
            // resize could not change; the height is the one the narrower text needs.
            setFixedSize(room, height);
        }
    }
    GQUISupport::CenterOnCursorScreen(this);
    GQUISupport::KeepOnScreen(this);
}
