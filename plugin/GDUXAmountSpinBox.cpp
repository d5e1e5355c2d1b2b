#include "plugin/GDUXAmountSpinBox.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "geometry/GMathLib.h"
#include "io/GLngString.h"
#include "io/GStringPoolSupport.h"
#include "plugin/host/GIDDQPEdgeSupport.h"
#include "qtbridge/GQStringSupport.h"

namespace GDUXAmountSpinBoxLocal {

// The texts told for a refused amount, registered as defaults that a string
// file of the language keeps precedence over.
enum {
    cAmountRefused = 30060102,  // the box, the text typed, the reason
    cNotAnAmountText = 30060103,
    cBelowZeroText = 30060104,
    cAboveLargestText = 30060105  // the largest amount in the user's unit
};
const GStringPoolDataStruct cAmountTexts[] = {
    {cAmountRefused, "The %1 amount \"%2\" cannot be used. %3"},
    {cNotAnAmountText, "Type a number, followed by one of the units pt, p, in, cm or mm."},
    {cBelowZeroText, "An amount cannot be below 0."},
    {cAboveLargestText, "The largest amount is %1."},
};

}  // namespace GDUXAmountSpinBoxLocal

GDUXAmountSpinBox::GDUXAmountSpinBox(QWidget* inParent) : GQUIUnitSpinBox(inParent)
{
    setRange(0.0, cLargestAmount);
}

GDUXAmountSpinBox::~GDUXAmountSpinBox() = default;

GDUXAmountSpinBox::Refusal GDUXAmountSpinBox::GetRefusal() const
{
    QString text = lineEdit()->displayText();
    if (text == textFromValue(value()))
        return cTaken;
    int position = 0;
    if (validate(text, position) != QValidator::Acceptable)
        return cNotAnAmount;
    const double points = valueFromText(text);
    if (points < 0.0)
        return cBelowZero;
    // The largest amount typed in another unit ("152.4 mm") is read a hair
    // above it through rounding; what overflows is above it too.
    if (!(points <= cLargestAmount + GMathLib::RoundingOf(cLargestAmount)))
        return cAboveLargest;
    return cTaken;
}

GString GDUXAmountSpinBox::DescribeRefusal(const GString& inBoxName) const
{
    namespace Local = GDUXAmountSpinBoxLocal;
    const Refusal refusal = GetRefusal();
    if (refusal == cTaken)
        return GString();
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", Local::cAmountTexts,
                                          int32_t(sizeof(Local::cAmountTexts) / sizeof(Local::cAmountTexts[0])),
                                          false);
    GLngString reason(refusal == cNotAnAmount  ? Local::cNotAnAmountText
                      : refusal == cBelowZero ? Local::cBelowZeroText
                                              : Local::cAboveLargestText);
    if (refusal == cAboveLargest)
        reason.AddMeasurement(cLargestAmount);
    GLngString message(Local::cAmountRefused);
    message.AddString(inBoxName);
    message.AddString(GQStringSupport::ToGString(lineEdit()->displayText(), false));
    message.AddLngString(reason);
    return message.GetReadableString();
}

void GDUXAmountSpinBox::keyPressEvent(QKeyEvent* inEvent)
{
    GIDDQPEdgeSupport::Guard([&] {
        // The spin box would put the previous value back and pass Return on to
        // the dialog, whose OK would send that value: Return goes on with the
        // text kept, for OK to refuse and tell.
        if ((inEvent->key() == Qt::Key_Return || inEvent->key() == Qt::Key_Enter) && HasRefusedText()) {
            inEvent->ignore();
            return;
        }
        GQUIUnitSpinBox::keyPressEvent(inEvent);
    });
}

void GDUXAmountSpinBox::focusOutEvent(QFocusEvent* inEvent)
{
    GIDDQPEdgeSupport::Guard([&] {
        if (!HasRefusedText()) {
            GQUIUnitSpinBox::focusOutEvent(inEvent);
            return;
        }
        // The spin box's own handling would replace the text by the previous
        // value: only its line edit hears of the focus leaving (its cursor
        // stops), and the text stays for the user to mend.
        QCoreApplication::sendEvent(lineEdit(), inEvent);
        QWidget::focusOutEvent(inEvent);
    });
}
