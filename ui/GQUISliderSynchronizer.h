// GQUISliderSynchronizer: keeps an existing slider (0..1000, mapped onto a
// value range through a power curve) and an existing line edit showing the
// value in step. It reports live changes (valueChanged) and, once per text,
// finished edits (valueFinished): a second after the last typed change, at
// the slider's release or at the end of editing. Up and Down in the line
// edit step the slider.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QAbstractSlider;
class QLineEdit;

class GQUISliderSynchronizer : public QObject {
    Q_OBJECT
public:
    enum : int { cSliderMaximum = 1000, cFinishDelay = 1000 };

    GQUISliderSynchronizer(QAbstractSlider* inSlider, QLineEdit* inEdit);

    void SetRange(double inMin, double inMax);
    void SetDecimals(int inDecimals);
    // The exponent of the slider curve; one of 0 or below (or NaN) is refused
    // and the curve stays as it was.
    void SetPower(double inPower);

    // The text for the slider's position.
    QString GetSliderText() const;
    // The slider position for the line edit's text: the ratio of the value
    // in the range is clamped to 0..1 (values outside the range, or an empty
    // range, never make an undefined position).
    int GetEntryPosition() const;
    bool IsEntryValid() const;

    bool eventFilter(QObject* inWatched, QEvent* inEvent) override;

Q_SIGNALS:
    void valueChanged();
    void valueFinished();

private Q_SLOTS:
    void SliderChanged();
    void EntryChanged();
    void CheckFinished();

private:
    QAbstractSlider* fSlider;
    QLineEdit* fEdit;
    double fMinimum;
    double fMaximum;
    int fDecimals;
    double fPower;
    bool fBusy;
    QString fLastFinished;
    QTimer fFinishTimer;
};
