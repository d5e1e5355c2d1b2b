/*
 * Translates between an int counted in the smallest unit and a text such as "90 min". One pattern,
 * built from the unit names by MakePattern, serves three uses: the validator judges typing with
 * it, valueFromText reads amount and unit from its two groups, and stepBy finds its step through
 * it. Names and factors are parallel lists joined by index, so both need the same order.
 */
#include "ui/GQUIMeasurementUnitSpinBox.h"

#include <QRegExpValidator>
#include <limits>

GQUIMeasurementUnitSpinBox::GQUIMeasurementUnitSpinBox(const QStringList& inUnitNames,
                                                       const QList<int>& inUnitFactors,
                                                       Qt::CaseSensitivity inCaseSensitivity, QWidget* inParent)
    : QSpinBox(inParent),
      fUnitNames(inUnitNames),
      fUnitFactors(inUnitFactors),
      fValidator(new QRegExpValidator(this)),
      fCaseSensitivity(inCaseSensitivity),
      fFirstUnitIsOne(false)
{
    // Without tracking, valueChanged waits until editing ends, so typing 15 does not first report
    // 1.
    setKeyboardTracking(false);
    // The last usable factor; a factor of 0 or below stands for no unit size.
    int largest = 1;
    for (int i = fUnitFactors.size() - 1; i >= 0; --i) {
        if (fUnitFactors.at(i) > 0) {
            largest = fUnitFactors.at(i);
            break;
        }
    }
    const int top = std::numeric_limits<int>::max();
    // The maximum is the greatest multiple of the largest factor that fits an int, so it shows in
    // that unit: with 3600 it is 2147483647 - 847 = 2147482800.
    setRange(0, top - top % largest);
    fValidator->setRegExp(MakePattern());
    fFirstUnitIsOne = !fUnitFactors.isEmpty() && fUnitFactors.first() == 1;
}

GQUIMeasurementUnitSpinBox::~GQUIMeasurementUnitSpinBox() = default;

QRegExp GQUIMeasurementUnitSpinBox::MakePattern() const
{
    // The amount may have a decimal point or comma, so that a typed point is
    // not refused (which would make 1.5 h read as 15 h).
    return QRegExp(QStringLiteral("\\s*(\\d+(?:[.,]\\d*)?|[.,]\\d+)(?:\\s*)(") + fUnitNames.join(QLatin1Char('|')) +
                       QStringLiteral(")?"),
                   fCaseSensitivity);
}

int GQUIMeasurementUnitSpinBox::FindUnit(const QString& inName) const
{
    for (int i = 0; i < fUnitNames.size(); ++i)
        if (fUnitNames.at(i).compare(inName, fCaseSensitivity) == 0)
            return i;
    return -1;
}

QValidator::State GQUIMeasurementUnitSpinBox::validate(QString& ioText, int& ioPosition) const
{
    return fValidator->validate(ioText, ioPosition);
}

QString GQUIMeasurementUnitSpinBox::textFromValue(int inValue) const
{
    int index = -1;
    // Any positive factor divides 0, so the search would show it in the largest unit; it gets the
    // first unit instead, if that factor is 1.
    if (inValue != 0) {
        // Searching from the end finds the largest unit: with factors 1, 60 and 3600, 5400 leaves
        // 1800 for 3600 but nothing for 60, and shows as 90 of the second unit.
        for (int i = fUnitFactors.size() - 1; i >= 0; --i) {
            if (fUnitFactors.at(i) > 0 && inValue % fUnitFactors.at(i) == 0) {
                index = i;
                break;
            }
        }
    } else if (fFirstUnitIsOne) {
        index = 0;
    }
    if (index >= 0 && index < fUnitNames.size())
        return QString::number(inValue / fUnitFactors.at(index)) + QLatin1Char(' ') + fUnitNames.at(index);
    return fFirstUnitIsOne ? QString() : QString::number(inValue);
}

int GQUIMeasurementUnitSpinBox::valueFromText(const QString& inText) const
{
    QRegExp pattern = MakePattern();
    if (!pattern.exactMatch(inText))
        return 0;
    // The amount times the unit's factor, rounded half away from zero and
    // clamped to the range, so that a large amount never wraps.
    const double top = maximum();
    bool ok = false;
    const double amount = pattern.cap(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok)
        return static_cast<int>(top);
    double factor = 1;
    if (!pattern.cap(2).isEmpty()) {
        const int unit = FindUnit(pattern.cap(2));
        if (unit < 0 || unit >= fUnitFactors.size())
            return 0;
        factor = fUnitFactors.at(unit);
    }
    // Compared as a double, because a product beyond int cannot be converted. With factor 3600,
    // 1.5 gives 5400.
    const double product = amount * factor;
    if (product >= top)
        return static_cast<int>(top);
    return product > 0 ? static_cast<int>(product + 0.5) : 0;
}

int GQUIMeasurementUnitSpinBox::GetStepForText(const QString& inText) const
{
    QRegExp pattern = MakePattern();
    if (pattern.exactMatch(inText) && !pattern.cap(2).isEmpty()) {
        const int unit = FindUnit(pattern.cap(2));
        if (unit >= 0 && unit < fUnitFactors.size() && fUnitFactors.at(unit) > 0)
            return fUnitFactors.at(unit);
    }
    return 1;
}

void GQUIMeasurementUnitSpinBox::stepBy(int inSteps)
{
    // One step up from 2 units of 3600 goes from 7200 to 10800; the base class clamps the result
    // to the range.
    QSpinBox::stepBy(inSteps * GetStepForText(text()));
}
