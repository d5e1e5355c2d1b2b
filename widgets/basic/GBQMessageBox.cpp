#include "widgets/basic/GBQMessageBox.h"

#include <QFontMetrics>
#include <QGridLayout>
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
    if (widest > 0)
        setMinimumTextWidth(widest + cFitMargin);
}

void GBQMessageBox::setMinimumTextWidth(int inWidth)
{
    if (fSpacer == nullptr) {
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (grid == nullptr)
            return;
        fSpacer = new QSpacerItem(inWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
        grid->addItem(fSpacer, grid->rowCount(), 1, 1, 1);
    } else if (fSpacer->sizeHint().width() < inWidth) {
        fSpacer->changeSize(inWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
        if (layout() != nullptr)
            layout()->invalidate();
    }
}

int GBQMessageBox::minimumTextWidth() const
{
    return fSpacer == nullptr ? 0 : fSpacer->sizeHint().width();
}
