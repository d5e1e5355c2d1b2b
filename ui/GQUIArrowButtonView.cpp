/*
 * Keeps a number entry and four step buttons in agreement. The entry's text is the only store of
 * the position: the handlers read it through EntryNumber, and SetPosition writes it. Each path
 * that takes a new position also calls UpdateButtons, which enables the buttons that can still
 * move, and then emits ValueChanged. The range lives in two members and, for typed input, in the
 * validator, so SetMaximum has to change both.
 */
#include "ui/GQUIArrowButtonView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "qtbridge/GQStringSupport.h"
#include "ui/GQUINumericSpinBoxes.h"
#include "ui/GQUISupport.h"

namespace {

const int32_t cOfStringID = 18;

QToolButton* MakeArrowButton(const char* inPicture)
{
    QToolButton* button = GQUISupport::CreateToolButton(QString::fromLatin1(inPicture), nullptr);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none }"));
    return button;
}

}  // namespace

GQUIArrowButtonView::GQUIArrowButtonView(QWidget* inParent, int inMinimum, int inMaximum)
    : QWidget(inParent),
      fMaximum(inMaximum),
      fMinimum(inMinimum),
      fFirstButton(MakeArrowButton("Tix_first.png")),
      fPreviousButton(MakeArrowButton("Tix_prev.png")),
      fNextButton(MakeArrowButton("Tix_next.png")),
      fLastButton(MakeArrowButton("Tix_last.png")),
      fOfLabel(new QLabel(GQStringSupport::StringIDToQString(cOfStringID))),
      fMaximumLabel(new QLabel),
      fPositionEntry(new QLineEdit),
      fValidator(new GQUIIntValidator(inMinimum, inMaximum, this))
{
    ShowMaximum();
    fPositionEntry->setValidator(fValidator);
    // The text is set directly and not through SetPosition, so construction emits no ValueChanged.
    fPositionEntry->setText(QString::number(fMinimum));
    UpdateButtons(fMinimum);

    // The buttons, labels and entry were created without a parent; adding them to this widget's
    // layout makes the widget their owner.
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fFirstButton);
    layout->addWidget(fPreviousButton);
    layout->addWidget(fPositionEntry, 1);
    layout->addWidget(fOfLabel);
    layout->addWidget(fMaximumLabel);
    layout->addWidget(fNextButton);
    layout->addWidget(fLastButton);

    fPositionEntry->installEventFilter(this);
    connect(fFirstButton, &QToolButton::clicked, this, &GQUIArrowButtonView::FirstButtonClicked);
    connect(fPreviousButton, &QToolButton::clicked, this, &GQUIArrowButtonView::PrevButtonClicked);
    connect(fNextButton, &QToolButton::clicked, this, &GQUIArrowButtonView::NextButtonClicked);
    connect(fLastButton, &QToolButton::clicked, this, &GQUIArrowButtonView::LastButtonClicked);
    connect(fPositionEntry, &QLineEdit::editingFinished, this, &GQUIArrowButtonView::PositionChanged);
}

GQUIArrowButtonView::~GQUIArrowButtonView()
{
    // A focused entry finishes its editing while the base class destroys it:
    // that must not reach this object any more.
    disconnect(fPositionEntry, nullptr, this, nullptr);
}

// Not clamped; an empty or unreadable text counts as 0.
int GQUIArrowButtonView::EntryNumber() const
{
    return fPositionEntry->text().toInt();
}

// In a range of 1 to 5, an entry of 9 gives 5 and an empty one, read as 0, gives 1. The text
// itself stays as it is.
int GQUIArrowButtonView::GetPosition() const
{
    const int number = EntryNumber();
    if (number > fMaximum)
        return fMaximum;
    if (number < fMinimum)
        return fMinimum;
    return number;
}

void GQUIArrowButtonView::SetPosition(int inPosition)
{
    UpdateButtons(inPosition);
    fPositionEntry->setText(QString::number(inPosition));
    // Setting the text from code does not make the entry emit editingFinished, so the change is
    // reported here, once.
    Q_EMIT ValueChanged();
}

void GQUIArrowButtonView::SetMaximum(int inMaximum)
{
    // Must be read before fMaximum changes, because GetPosition clamps to it. With position 8 of
    // 10 and a new maximum of 5, current is 8, so SetPosition(5) runs and reports the move.
    const int current = GetPosition();
    fMaximum = inMaximum;
    fValidator->SetTop(inMaximum);
    ShowMaximum();
    updateGeometry();
    if (inMaximum < current) {
        // The range has become empty, as with 1 to 0: no number fits, so the entry is blanked,
        // without a ValueChanged.
        if (inMaximum < fMinimum)
            fPositionEntry->clear();
        else
            SetPosition(inMaximum);
    }
    // Needed when the position stays: at 5 of 5, a new maximum of 8 enables next and last. After a
    // move to the new end, the old position gives the same button states.
    UpdateButtons(current);
}

bool GQUIArrowButtonView::eventFilter(QObject* inWatched, QEvent* inEvent)
{
    if (inWatched == fPositionEntry && inEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(inEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            UpdateButtons(EntryNumber());
            Q_EMIT ValueChanged();
            // Consuming the key keeps it from the line edit and from a dialog's default button.
            // The number is reported without asking the validator.
            return true;
        }
    }
    return QWidget::eventFilter(inWatched, inEvent);
}

void GQUIArrowButtonView::UpdateButtons(int inPosition)
{
    // With a single position, or an empty range, all four buttons are disabled.
    const bool range = fMinimum < fMaximum;
    fFirstButton->setEnabled(range && inPosition > fMinimum);
    fPreviousButton->setEnabled(range && inPosition > fMinimum);
    fNextButton->setEnabled(range && inPosition < fMaximum);
    fLastButton->setEnabled(range && inPosition < fMaximum);
}

void GQUIArrowButtonView::ShowMaximum()
{
    const QString text = QString::number(fMaximum);
    fMaximumLabel->setText(text);
    // Room for the longest position and one more character.
    fPositionEntry->setFixedWidth((text.size() + 1) * 10);
}

void GQUIArrowButtonView::FirstButtonClicked()
{
    SetPosition(fMinimum);
}

void GQUIArrowButtonView::LastButtonClicked()
{
    SetPosition(fMaximum);
}

void GQUIArrowButtonView::NextButtonClicked()
{
    // Neither this step nor SetPosition clamps; UpdateButtons disables the button once the
    // position reaches the maximum.
    SetPosition(EntryNumber() + 1);
}

void GQUIArrowButtonView::PrevButtonClicked()
{
    SetPosition(EntryNumber() - 1);
}

void GQUIArrowButtonView::PositionChanged()
{
    // The entry already shows the typed text, so only the buttons have to follow.
    UpdateButtons(EntryNumber());
    Q_EMIT ValueChanged();
}
