/*
 * Ties a check button to the controls beside it by watching their mouse presses. eventFilter sees
 * a press before the control does, notes the button's state and turns it on; if the control
 * ignores the press, Qt hands it on to the row's mousePressEvent, which sets the opposite of the
 * noted state.
 */
#include "ui/GQUICustomCheckableWidget.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>

GQUICustomCheckableWidget::GQUICustomCheckableWidget(QWidget* inParent)
    : QWidget(inParent), fButton(nullptr), fLayout(new QHBoxLayout), fPriorState(false)
{
    fLayout->addStretch(0);
    fLayout->setContentsMargins(0, 0, 0, 0);
    setLayout(fLayout);
}

GQUICustomCheckableWidget::~GQUICustomCheckableWidget() = default;

void GQUICustomCheckableWidget::SetButton(QAbstractButton* inButton)
{
    if (fButton != nullptr || inButton == nullptr)
        return;
    fButton = inButton;
    // Inserting at count() - 1 keeps the stretch last, with the button at 0 and the controls after
    // it.
    fLayout->insertWidget(fLayout->count() - 1, inButton);
}

void GQUICustomCheckableWidget::AddControl(QWidget* inControl)
{
    if (fButton == nullptr || inControl == nullptr)
        return;
    inControl->installEventFilter(this);
    fLayout->insertWidget(fLayout->count() - 1, inControl);
}

bool GQUICustomCheckableWidget::eventFilter(QObject* inObject, QEvent* inEvent)
{
    if (inEvent->type() == QEvent::MouseButtonPress && fButton != nullptr) {
        fPriorState = fButton->isChecked();
        fButton->setChecked(true);
    }
    return QWidget::eventFilter(inObject, inEvent);
}

void GQUICustomCheckableWidget::mousePressEvent(QMouseEvent* inEvent)
{
    // After a filtered press the button is already on, so the noted state must decide: off before
    // gives on, on before gives off.
    if (fButton != nullptr)
        fButton->setChecked(!fPriorState);
    inEvent->ignore();
}
