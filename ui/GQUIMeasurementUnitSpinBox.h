// GQUIMeasurementUnitSpinBox: an integer spin box for amounts with a unit
// from a caller-given list of names and factors (ascending). The value is
// held in the smallest unit, shown in the largest listed unit that divides
// it exactly, typed as a number (with decimals, rounded to the smallest unit)
// with an optional unit name, and the arrows step by the unit that is typed.
// Factors of 0 or below are never used to show or step a value.
#pragma once

#include <QList>
#include <QSpinBox>
#include <QStringList>

class QRegExpValidator;

class GQUIMeasurementUnitSpinBox : public QSpinBox {
    Q_OBJECT
public:
    // At least one unit name is required.
    GQUIMeasurementUnitSpinBox(const QStringList& inUnitNames, const QList<int>& inUnitFactors,
                               Qt::CaseSensitivity inCaseSensitivity, QWidget* inParent = nullptr);
    ~GQUIMeasurementUnitSpinBox() override;

    QValidator::State validate(QString& ioText, int& ioPosition) const override;
    void stepBy(int inSteps) override;
    // The factor of the unit named in the text, or 1 (also for a factor of 0
    // or below).
    int GetStepForText(const QString& inText) const;

protected:
    int valueFromText(const QString& inText) const override;
    QString textFromValue(int inValue) const override;

private:
    // The position of the unit name in the list, or -1.
    int FindUnit(const QString& inName) const;
    QRegExp MakePattern() const;

    QStringList fUnitNames;
    QList<int> fUnitFactors;
    QRegExpValidator* fValidator;
    Qt::CaseSensitivity fCaseSensitivity;
    bool fFirstUnitIsOne;
};
