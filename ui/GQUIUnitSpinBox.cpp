#include "ui/GQUIUnitSpinBox.h"

#include <QLineEdit>
#include <QRegExpValidator>
#include <QTimerEvent>
#include <cmath>

#include "core/GUnitSupport.h"
#include "qtbridge/GQStringSupport.h"

namespace {

const double cRangeLimit = 999999999999.0;

double FactorOf(int32_t inCode)
{
    return GUnitSupport::GetFactorForUnitCode(GUnitSupport::Unit(inCode));
}

// The unit code of a term's unit text (lower case); the default unit for none.
int32_t UnitCodeOf(const QString& inUnit)
{
    if (inUnit.isEmpty())
        return GUnitSupport::GetDefaultUnitCode();
    return GUnitSupport::GetUnitCodeForSymbol(GQStringSupport::ToGString(inUnit, true));
}

// Restores the flag when the scope ends, also by an exception.
class FlagScope {
public:
    explicit FlagScope(bool& ioFlag) : fFlag(ioFlag), fSaved(ioFlag) { fFlag = true; }
    ~FlagScope() { fFlag = fSaved; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& fFlag;
    bool fSaved;
};

}  // namespace

GQUIUnitSpinBox::GQUIUnitSpinBox(QWidget* inParent)
    : QDoubleSpinBox(inParent), fValidator(new QRegExpValidator(this)), fEmitting(false), fFreeText(false)
{
    setRange(-cRangeLimit, cRangeLimit);
    setDecimals(GetDecimalsForDefaultUnit());
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setKeyboardTracking(false);
    fExpression = QRegExp(MakeExpressionPattern(), Qt::CaseInsensitive);
    fValidator->setRegExp(fExpression);
    Subscribe(cPreferencesChanged);
    connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &GQUIUnitSpinBox::Editing);
    setSingleStep(GUnitSupport::GetDefaultUnitFactor());
}

GQUIUnitSpinBox::~GQUIUnitSpinBox()
{
    UnSubscribe(cPreferencesChanged);
}

int GQUIUnitSpinBox::GetDecimalsForDefaultUnit()
{
    double factor = GUnitSupport::GetDefaultUnitFactor();
    return factor <= 3.0 || factor >= GUnitSupport::GetFactorForUnitCode(GUnitSupport::cInches) ? 4 : 3;
}

QString GQUIUnitSpinBox::MakeExpressionPattern()
{
    QStringList symbols;
    for (int32_t code = 0; code < GUnitSupport::cUnitCount; ++code)
        symbols << GQStringSupport::ToQString(GUnitSupport::GetSymbolForUnitCode(GUnitSupport::Unit(code)));
    QString term = QStringLiteral("([+\\-*/])?\\s*([+-]?[0-9]*[.,]?[0-9]*)\\s*(") + symbols.join(QLatin1Char('|')) +
                   QStringLiteral(")?\\s*");
    return term.repeated(cTermCount);
}

QValidator::State GQUIUnitSpinBox::validate(QString& ioText, int& ioPosition) const
{
    QValidator::State state = fValidator->validate(ioText, ioPosition);
    if (fFreeText && state != QValidator::Invalid && ioText != fText)
        fFreeText = false;
    return state;
}

double GQUIUnitSpinBox::valueFromText(const QString& inText) const
{
    if (fFreeText)
        return 0.0;
    QRegExp expression(fExpression);
    if (expression.indexIn(inText, 0, QRegExp::CaretAtZero) != 0)
        return 0.0;
    const int32_t defaultUnit = GUnitSupport::GetDefaultUnitCode();
    const double defaultFactor = FactorOf(defaultUnit);
    auto numberOf = [&expression](int inTerm) {
        return expression.cap(3 * inTerm - 1).replace(QLatin1Char(','), QLatin1Char('.'));
    };
    auto readNumber = [](const QString& inNumber) { return GQStringSupport::ToGString(inNumber, true).GetReal(); };

    double value = 0.0;
    int32_t firstUnit = -1;
    bool length = false;
    int term = 1;
    QString op = expression.cap(1).toLower();
    QString number = numberOf(1);
    while (!number.isEmpty()) {
        double n = readNumber(number);
        QString unitText = expression.cap(3 * term).toLower();
        int32_t unit = UnitCodeOf(unitText);
        if (!unitText.isEmpty() && firstUnit < 0)
            firstUnit = unit;
        if (op.isEmpty() && number == QLatin1String("-")) {
            // A lone minus negates the next term.
            ++term;
            if (term <= cTermCount) {
                QString next = numberOf(term);
                if (!next.isEmpty())
                    value = -(readNumber(next) * FactorOf(UnitCodeOf(expression.cap(3 * term).toLower())));
            }
            if (firstUnit >= 0)
                length = true;
        }
        else if (op.isEmpty() || op == QLatin1String("+")) {
            value += n * FactorOf(unit);
            if (firstUnit >= 0)
                length = true;
        }
        else if (op == QLatin1String("-")) {
            value -= n * FactorOf(unit);
            if (firstUnit >= 0)
                length = true;
        }
        else if (op == QLatin1String("*")) {
            if (!length && firstUnit >= 0) {
                value = (value / defaultFactor) * n * FactorOf(unit);
                length = true;
            }
            else
                value *= n;
        }
        else if (op == QLatin1String("/") && n != 0.0) {
            if (!length && firstUnit >= 0) {
                value = FactorOf(unit) * ((value / defaultFactor) / n);
                length = true;
            }
            else
                value /= n;
        }
        ++term;
        if (term > cTermCount)
            break;
        op = expression.cap(3 * term - 2).toLower();
        number = numberOf(term);
    }
    return value;
}

QString GQUIUnitSpinBox::textFromValue(double inValue) const
{
    if (fFreeText)
        return lineEdit()->text();
    return GQStringSupport::ToQString(GUnitSupport::FormatValueWithUnit(inValue, decimals()));
}

void GQUIUnitSpinBox::ShowFreeText(const QString& inText)
{
    fFreeText = true;
    fText = inText;
    lineEdit()->setText(inText);
}

void GQUIUnitSpinBox::clear()
{
    setValue(0.0);
    ShowFreeText(QString());
}

void GQUIUnitSpinBox::forceValue(double inValue)
{
    if (std::isnan(inValue)) {
        ShowFreeText(QString::number(inValue, 'g', 6));
        return;
    }
    fFreeText = false;
    setValue(inValue);
    // An unchanged value does not refresh the text by itself.
    lineEdit()->setText(textFromValue(value()));
}

void GQUIUnitSpinBox::forceText(QString inValue)
{
    bool isNumber = false;
    double number = inValue.toDouble(&isNumber);
    if (isNumber && !std::isnan(number))
        forceValue(number);
    else
        ShowFreeText(inValue);
}

void GQUIUnitSpinBox::timerEvent(QTimerEvent* inEvent)
{
    if (fEmitting) {
        inEvent->accept();
        return;
    }
    QDoubleSpinBox::timerEvent(inEvent);
}

QAbstractSpinBox::StepEnabled GQUIUnitSpinBox::stepEnabled() const
{
    if (buttonSymbols() == QAbstractSpinBox::NoButtons)
        return StepNone;
    return StepUpEnabled | StepDownEnabled;
}

void GQUIUnitSpinBox::Receive(int32_t, const GEmptyMessage&)
{
    setSingleStep(GUnitSupport::GetDefaultUnitFactor());
    setDecimals(GetDecimalsForDefaultUnit());
    setValue(value());
    if (!fFreeText)
        lineEdit()->setText(textFromValue(value()));
}

void GQUIUnitSpinBox::Editing(double)
{
    if (fFreeText) {
        // The value changed while a free text was shown (setValue from the
        // program): the spin box wrote the text before the change reached
        // here, still in free-text mode, so the value is shown now.
        fFreeText = false;
        lineEdit()->setText(textFromValue(value()));
    }
    FlagScope emitting(fEmitting);
    emit ValueChanged(value());
}
