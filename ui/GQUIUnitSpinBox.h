// GQUIUnitSpinBox: the entry field for lengths. The value is held in points
// and shown in the framework's default unit with its symbol; the user may
// type up to ten terms of numbers with optional units (pt, p, in, cm, mm, in
// any case) joined by +, -, * and /, which are evaluated into points. The box
// follows a change of the default unit at once (message 105) and can hold a
// free text instead of a number (a mixed or empty state). Its size hint
// leaves room for the widest text it can show: either end of its range with
// every fraction digit, in any unit, with the unit's symbol.
#pragma once

#include <QDoubleSpinBox>
#include <QRegExp>

#include "core/GEmptyMessage.h"
#include "core/GReceiver.h"
#include "core/GUnitSupport.h"

class QRegExpValidator;

class GQUIUnitSpinBox : public QDoubleSpinBox, public GReceiver<GEmptyMessage> {
    Q_OBJECT
public:
    enum : int32_t { cPreferencesChanged = 105, cTermCount = 10 };

    explicit GQUIUnitSpinBox(QWidget* inParent = nullptr);
    ~GQUIUnitSpinBox() override;

    // 4 when the unit's factor is at most 3 points or at least an inch's,
    // else 3.
    static int GetDecimalsForUnit(GUnitSupport::Unit inUnit);
    // The same for the default unit.
    static int GetDecimalsForDefaultUnit();
    // The expression pattern: ten terms of operator, number and unit.
    static QString MakeExpressionPattern();

    bool IsFreeText() const { return fFreeText; }

    QValidator::State validate(QString& ioText, int& ioPosition) const override;
    double valueFromText(const QString& inText) const override;
    QString textFromValue(double inValue) const override;
    // At least as wide as the spin box's own hint, and wide enough that the
    // edit field shows the widest text whole.
    QSize sizeHint() const override;

Q_SIGNALS:
    // The new value in points, after each change.
    void ValueChanged(double inValue);

public Q_SLOTS:
    // Value 0, shown as an empty free text.
    void clear() override;
    // NaN shows as free text; any other value leaves free-text mode.
    void forceValue(double inValue);
    // A number (points) becomes the value; any other text is shown as free text.
    void forceText(QString inValue);

protected:
    void timerEvent(QTimerEvent* inEvent) override;
    StepEnabled stepEnabled() const override;
    void Receive(int32_t inSignalID, const GEmptyMessage& inMessage) override;

private Q_SLOTS:
    void Editing(double inValue);

private:
    void ShowFreeText(const QString& inText);
    // The width, in the box's font, of the widest text it shows for a value
    // of its range in any unit.
    int GetWidestTextWidth() const;

    QRegExpValidator* fValidator;
    bool fEmitting;
    mutable bool fFreeText;
    QString fText;
    QRegExp fExpression;
};
