/*
 * Keeps the text column of a message box at a requested minimum width by putting an invisible
 * spacer into the box's own grid. fitText measures a text and passes the width to
 * setMinimumTextWidth, which adds or widens the spacer. fTextWidth outlives the grid, so showEvent
 * can add a new spacer when the layout has been replaced.
 */
#include "widgets/basic/GBQMessageBox.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>

namespace {
const int cFitMargin = 50;
}

GBQMessageBox::GBQMessageBox(QWidget* inParent) : QMessageBox(inParent) {}

GBQMessageBox::GBQMessageBox(Icon inIcon, const QString& inTitle, const QString& inText, StandardButtons inButtons,
                             QWidget* inParent, Qt::WindowFlags inFlags)
    : QMessageBox(inIcon, inTitle, inText, inButtons, inParent, inFlags)
{
}

GBQMessageBox::~GBQMessageBox() = default;

void GBQMessageBox::fitText(const QString& inText)
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString& line : inText.split('\n'))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    // Text without any visible width asks for nothing. Otherwise a widest line of 300 pixels
    // requests 350.
    if (widest > 0)
        setMinimumTextWidth(widest + cFitMargin);
}

void GBQMessageBox::setMinimumTextWidth(int inWidth)
{
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (grid == nullptr)
        return;
    // fSpacerLayout turns null when its layout is deleted, so this comparison also catches a freed
    // spacer before the pointer is used.
    if (fSpacerLayout != grid)
        fSpacer = nullptr;  // gone with the layout it was added to
    // After a request for 350, one for 250 still yields 350.
    const int width = qMax(inWidth, fTextWidth);
    if (fSpacer == nullptr) {
        fSpacer = new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
        // rowCount() is the first row past the existing ones, so the spacer shares no cell with
        // the box's own items.
        grid->addItem(fSpacer, grid->rowCount(), TextColumn(*grid), 1, 1);
        fSpacerLayout = grid;
    } else if (fSpacer->sizeHint().width() < width) {
        fSpacer->changeSize(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
        // The grid caches its size hints, so changeSize has no effect until it is invalidated.
        grid->invalidate();
    }
    fTextWidth = width;
}

int GBQMessageBox::minimumTextWidth() const
{
    return fTextWidth;
}

void GBQMessageBox::showEvent(QShowEvent* inEvent)
{
    if (fTextWidth > 0 && fSpacerLayout != layout())
        setMinimumTextWidth(fTextWidth);
    QMessageBox::showEvent(inEvent);
}

int GBQMessageBox::TextColumn(const QGridLayout& inGrid) const
{
    // The text label's own column: the one beside the icon is the indent.
    const auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const int index = label == nullptr ? -1 : inGrid.indexOf(const_cast<QLabel*>(label));
    // Without a label in the grid, column 1 is used.
    if (index < 0)
        return 1;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    inGrid.getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return column;
}
