/*
 * Builds check and radio buttons with wrapping text from a textless Qt button and a separate
 * label. Presses that neither child consumes reach the wrapper's mousePressEvent, which acts only
 * while the pointer is over the label. The change goes through the inner button, whose signals are
 * forwarded, so clicks on either part and calls to SetChecked report alike.
 */
#include "ui/GQUIMultilinedButtons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>

namespace {

// Button and label top-aligned side by side, then a stretch.
void LayOut(QWidget* ioWidget, QWidget* inButton, QLabel* inLabel)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(inButton, 0, Qt::AlignTop);
    layout->addWidget(inLabel, 0, Qt::AlignTop);
    layout->addStretch(0);
    // Setting the layout makes ioWidget the parent of both, which gives the check box and its
    // label, created without a parent, their owner.
    ioWidget->setLayout(layout);
}

bool IsLabelClick(const QWidget* inWidget, const QWidget* inButton, const QLabel* inLabel)
{
    return inWidget->isEnabled() && inButton->isEnabled() && inLabel->underMouse();
}

}  // namespace

GQUIMultilinedCheckBox::GQUIMultilinedCheckBox(QWidget* inParent)
    : QWidget(inParent), fCheckBox(new QCheckBox), fLabel(new QLabel)
{
    fLabel->setWordWrap(true);
    LayOut(this, fCheckBox, fLabel);
    connect(fCheckBox, &QCheckBox::stateChanged, this, &GQUIMultilinedCheckBox::stateChanged);
    connect(fCheckBox, &QCheckBox::toggled, this, &GQUIMultilinedCheckBox::toggled);
}

GQUIMultilinedCheckBox::GQUIMultilinedCheckBox(int inLabelWidth, const QString& inText, QWidget* inParent)
    : GQUIMultilinedCheckBox(inParent)
{
    fLabel->setText(inText);
    fLabel->setFixedWidth(inLabelWidth);
}

void GQUIMultilinedCheckBox::SetText(const QString& inText)
{
    fLabel->setText(inText);
}

void GQUIMultilinedCheckBox::SetChecked(bool inChecked)
{
    fCheckBox->setChecked(inChecked);
}

void GQUIMultilinedCheckBox::SetLabelWidth(int inWidth)
{
    fLabel->setFixedWidth(inWidth);
}

void GQUIMultilinedCheckBox::mousePressEvent(QMouseEvent* inEvent)
{
    if (!IsLabelClick(this, fCheckBox, fLabel))
        return;
    inEvent->accept();
    // click() also emits the check box's clicked signal, as a direct click does; the radio
    // button's handler uses setChecked, which emits toggled but not clicked.
    fCheckBox->click();
}

// Qt excludes radio buttons automatically only among siblings, and each one here has its own
// wrapper as parent, so several exclude one another only in a QButtonGroup.
GQUIMultilinedRadioButton::GQUIMultilinedRadioButton(int inLabelWidth, const QString& inText, QWidget* inParent)
    : QWidget(inParent), fRadioButton(new QRadioButton(this)), fLabel(new QLabel(inText, this))
{
    fLabel->setWordWrap(true);
    fLabel->setFixedWidth(inLabelWidth);
    // The width is fixed first, as a wrapping label's height hint depends on it.
    fLabel->setFixedHeight(fLabel->sizeHint().height());
    LayOut(this, fRadioButton, fLabel);
    connect(fRadioButton, &QRadioButton::toggled, this, &GQUIMultilinedRadioButton::toggled);
}

void GQUIMultilinedRadioButton::SetText(const QString& inText)
{
    fLabel->setText(inText);
    fLabel->setFixedHeight(fLabel->sizeHint().height());
}

void GQUIMultilinedRadioButton::SetChecked(bool inChecked)
{
    fRadioButton->setChecked(inChecked);
}

void GQUIMultilinedRadioButton::mousePressEvent(QMouseEvent* inEvent)
{
    if (!IsLabelClick(this, fRadioButton, fLabel))
        return;
    inEvent->accept();
    fRadioButton->setChecked(!fRadioButton->isChecked());
}
