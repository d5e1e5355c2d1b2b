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
    setKeyboardTracking(false);
    const int largest = fUnitFactors.isEmpty() ? 1 : fUnitFactors.last();
    const int top = std::numeric_limits<int>::max();
    setRange(0, top - top % largest);
    fValidator->setRegExp(MakePattern());
    fFirstUnitIsOne = !fUnitFactors.isEmpty() && fUnitFactors.first() == 1;
}

GQUIMeasurementUnitSpinBox::~GQUIMeasurementUnitSpinBox() = default;

QRegExp GQUIMeasurementUnitSpinBox::MakePattern() const
{
    return QRegExp(QStringLiteral("\\s*(\\d+)(?:\\s*)(") + fUnitNames.join(QLatin1Char('|')) + QStringLiteral(")?"),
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
    if (inValue != 0) {
        for (int i = fUnitFactors.size() - 1; i >= 0; --i) {
            if (fUnitFactors.at(i) != 0 && inValue % fUnitFactors.at(i) == 0) {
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
    // The amount is any run of digits: read it in 64 bits and clamp the
    // product to the maximum so that a large amount never wraps.
    const qint64 top = maximum();
    bool ok = false;
    const qulonglong amount = pattern.cap(1).toULongLong(&ok, 10);
    if (!ok)
        return static_cast<int>(top);
    qint64 factor = 1;
    if (!pattern.cap(2).isEmpty()) {
        const int unit = FindUnit(pattern.cap(2));
        if (unit < 0 || unit >= fUnitFactors.size())
            return 0;
        factor = fUnitFactors.at(unit);
    }
    if (factor > 0 && amount > static_cast<qulonglong>(top / factor))
        return static_cast<int>(top);
    return static_cast<int>(qMin<qint64>(static_cast<qint64>(amount) * factor, top));
}

int GQUIMeasurementUnitSpinBox::GetStepForText(const QString& inText) const
{
    QRegExp pattern = MakePattern();
    if (pattern.exactMatch(inText) && !pattern.cap(2).isEmpty()) {
        const int unit = FindUnit(pattern.cap(2));
        if (unit >= 0 && unit < fUnitFactors.size())
            return fUnitFactors.at(unit);
    }
    return 1;
}

void GQUIMeasurementUnitSpinBox::stepBy(int inSteps)
{
    QSpinBox::stepBy(inSteps * GetStepForText(text()));
}
