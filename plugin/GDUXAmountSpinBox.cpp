#include "plugin/GDUXAmountSpinBox.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <cmath>

GDUXAmountSpinBox::GDUXAmountSpinBox(bool inZeroTaken, QWidget* inParent)
    : GQUIUnitSpinBox(inParent), fZeroTaken(inZeroTaken)
{
    setRange(0.0, cLargestAmount);
}

GDUXAmountSpinBox::~GDUXAmountSpinBox() = default;

bool GDUXAmountSpinBox::HasRefusedText() const
{
    QString text = lineEdit()->displayText();
    if (text == textFromValue(value()))
        return false;
    int position = 0;
    if (validate(text, position) != QValidator::Acceptable)
        return true;
    const double points = valueFromText(text);
    return !std::isfinite(points) || points > cLargestAmount || points < 0.0 || (points == 0.0 && !fZeroTaken);
}

void GDUXAmountSpinBox::keyPressEvent(QKeyEvent* inEvent)
{
    // The spin box would put the previous value back and pass Return on to
    // the dialog, whose OK would send that value.
    if ((inEvent->key() == Qt::Key_Return || inEvent->key() == Qt::Key_Enter) && HasRefusedText()) {
        inEvent->accept();
        return;
    }
    GQUIUnitSpinBox::keyPressEvent(inEvent);
}

void GDUXAmountSpinBox::focusOutEvent(QFocusEvent* inEvent)
{
    if (!HasRefusedText()) {
        GQUIUnitSpinBox::focusOutEvent(inEvent);
        return;
    }
    // The spin box's own handling would replace the text by the previous
    // value: only its line edit hears of the focus leaving (its cursor
    // stops), and the text stays for the user to mend.
    QCoreApplication::sendEvent(lineEdit(), inEvent);
    QWidget::focusOutEvent(inEvent);
}
