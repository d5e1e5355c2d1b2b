/*
 * Couples a slider and a line edit in both directions, converting between slider position and text
 * through a power curve. A change on one side writes the other, and fBusy stops that write from
 * coming back as a new change. Live changes emit valueChanged at once. The timer, the slider's
 * release and the end of editing all lead to CheckFinished, which decides whether valueFinished is
 * due.
 */
#include "ui/GQUISliderSynchronizer.h"

#include <QAbstractSlider>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "ui/GQUINumericSpinBoxes.h"

namespace {

// Sets the flag for the life of the scope and restores its old value.
class BusyScope {
public:
    explicit BusyScope(bool& ioFlag) : fFlag(ioFlag), fOld(ioFlag) { fFlag = true; }
    // Restoring the old value instead of false keeps an outer scope's flag set when scopes nest.
    ~BusyScope() { fFlag = fOld; }

private:
    bool& fFlag;
    bool fOld;
};

}  // namespace

// The slider becomes the parent, so the synchronizer dies with it; the line edit is only
// referenced. The timer is both member and child: as a member it is destroyed first and leaves the
// child list, so QObject does not delete it again.
GQUISliderSynchronizer::GQUISliderSynchronizer(QAbstractSlider* inSlider, QLineEdit* inEdit)
    : QObject(inSlider), fSlider(inSlider), fEdit(inEdit), fMinimum(0.0), fMaximum(255.0), fDecimals(0),
      fPower(1.0), fBusy(false)
{
    fSlider->setRange(0, cSliderMaximum);
    if (auto* ticks = qobject_cast<QSlider*>(fSlider))
        ticks->setTickInterval(1);
    const QValidator* old = fEdit->validator();
    fEdit->setValidator(new GQUIDoubleValidator(fMinimum, fMaximum, fDecimals, fEdit));
    // A line edit does not own its validator, so the previous one is deleted here, once its
    // replacement is installed. It must not be in use by another widget.
    delete old;
    // A child of the synchronizer (a member still), so that a pending finish
    // can be found.
    fFinishTimer.setParent(this);
    fFinishTimer.setInterval(cFinishDelay);
    fFinishTimer.setSingleShot(true);
    connect(&fFinishTimer, &QTimer::timeout, this, &GQUISliderSynchronizer::CheckFinished);
    connect(fSlider, &QAbstractSlider::valueChanged, this, &GQUISliderSynchronizer::SliderChanged);
    connect(fSlider, &QAbstractSlider::sliderReleased, this, &GQUISliderSynchronizer::CheckFinished);
    connect(fEdit, &QLineEdit::textChanged, this, &GQUISliderSynchronizer::EntryChanged);
    connect(fEdit, &QLineEdit::editingFinished, this, &GQUISliderSynchronizer::CheckFinished);
    fEdit->installEventFilter(this);
}

// Moves neither slider nor text; the new limits count from the next conversion on. If the line
// edit has been given another kind of validator, that one is left alone.
void GQUISliderSynchronizer::SetRange(double inMin, double inMax)
{
    fMinimum = inMin;
    fMaximum = inMax;
    if (auto* validator = qobject_cast<GQUIDoubleValidator*>(const_cast<QValidator*>(fEdit->validator())))
        validator->SetRange(inMin, inMax);
}

void GQUISliderSynchronizer::SetPower(double inPower)
{
    if (inPower > 0)
        fPower = inPower;
}

void GQUISliderSynchronizer::SetDecimals(int inDecimals)
{
    fDecimals = inDecimals;
    if (auto* validator = qobject_cast<GQUIDoubleValidator*>(const_cast<QValidator*>(fEdit->validator())))
        validator->SetDecimals(inDecimals);
}

// With range 0..100, power 2 and no decimals, position 500 is ratio 0.5, squared to 0.25, giving
// "25". GetEntryPosition inverts this: 0.25 to the power 1/2 is 0.5, which is position 500.
QString GQUISliderSynchronizer::GetSliderText() const
{
    const double ratio = static_cast<double>(fSlider->value()) / cSliderMaximum;
    const double value = std::pow(ratio, fPower) * (fMaximum - fMinimum) + fMinimum;
    return QString::number(value, 'f', fDecimals);
}

int GQUISliderSynchronizer::GetEntryPosition() const
{
    // Text that is no number reads as 0 and is then clamped like any other value, so in a range of
    // 10..20 it gives position 0.
    const double v = fEdit->text().toDouble();
    double ratio = 0.0;
    if (fMaximum != fMinimum)
        ratio = std::min(1.0, std::max(0.0, (v - fMinimum) / (fMaximum - fMinimum)));
    return static_cast<int>(std::trunc(std::pow(ratio, 1.0 / fPower) * cSliderMaximum + 0.5));
}

bool GQUISliderSynchronizer::IsEntryValid() const
{
    const QValidator* validator = fEdit->validator();
    if (!validator)
        return true;
    QString text = fEdit->text();
    int position = 0;
    // validate may rewrite the text it is given, so a text that is acceptable only after such a
    // change counts as invalid.
    return validator->validate(text, position) == QValidator::Acceptable && text == fEdit->text();
}

void GQUISliderSynchronizer::SliderChanged()
{
    const QString text = GetSliderText();
    // Neighbouring positions can share a text: in 0..255 without decimals, positions 0 and 1 both
    // show "0", so moving between them reports nothing.
    if (text == fEdit->text() || fBusy)
        return;
    // setText runs EntryChanged at once. Without the flag the rounded text would move the slider:
    // position 3 in 0..255 shows "1", which converts back to position 4.
    BusyScope busy(fBusy);
    fEdit->setText(text);
    Q_EMIT valueChanged();
}

void GQUISliderSynchronizer::EntryChanged()
{
    const int position = GetEntryPosition();
    if (position == fSlider->value() || fBusy)
        return;
    // Here the flag keeps SliderChanged from replacing the text while the user is still typing it.
    BusyScope busy(fBusy);
    fSlider->setValue(position);
    Q_EMIT valueChanged();
    // Starting a running timer restarts it, so the delay counts from the latest change.
    fFinishTimer.start();
}

void GQUISliderSynchronizer::CheckFinished()
{
    // Several triggers can come for one edit, such as the timer and then the end of editing;
    // comparing with the last reported text lets only the first through.
    if (!IsEntryValid() || fEdit->text() == fLastFinished)
        return;
    fLastFinished = fEdit->text();
    Q_EMIT valueFinished();
}

bool GQUISliderSynchronizer::eventFilter(QObject*, QEvent* inEvent)
{
    if (inEvent->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(inEvent);
        if (key->modifiers() == Qt::NoModifier) {
            if (key->key() == Qt::Key_Up)
                fSlider->setValue(fSlider->value() + fSlider->singleStep());
            else if (key->key() == Qt::Key_Down)
                fSlider->setValue(fSlider->value() - fSlider->singleStep());
        }
    }
    // The event is passed on, so the line edit still handles the key itself.
    return false;
}
