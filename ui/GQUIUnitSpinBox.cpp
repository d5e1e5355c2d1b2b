#include "ui/GQUIUnitSpinBox.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QRegExpValidator>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTimerEvent>
#include <cmath>

#include "qtbridge/GQStringSupport.h"
#include "ui/GQUIEdgeSupport.h"

namespace {

const double cRangeLimit = 999999999999.0;

// The pixels a line edit keeps between its contents rectangle and its text,
// on either side.
const int cLineEditTextMargin = 2;

// The font's widest digit.
QChar WidestDigit(const QFontMetrics& inMetrics)
{
    QChar widest = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (inMetrics.horizontalAdvance(QLatin1Char(digit)) > inMetrics.horizontalAdvance(widest))
            widest = QLatin1Char(digit);
    }
    return widest;
}

// The text with every digit replaced by the widest one: at least as wide as
// any number written with as many digits.
QString WithWidestDigits(const QString& inText, QChar inWidest)
{
    QString text = inText;
    for (QChar& c : text) {
        if (c.isDigit())
            c = inWidest;
    }
    return text;
}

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
    // The value's text is the framework's.
    connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            GQUIEdgeSupport::Guarded(this, &GQUIUnitSpinBox::Editing));
    setSingleStep(GUnitSupport::GetDefaultUnitFactor());
}

GQUIUnitSpinBox::~GQUIUnitSpinBox()
{
    UnSubscribe(cPreferencesChanged);
}

int GQUIUnitSpinBox::GetDecimalsForUnit(GUnitSupport::Unit inUnit)
{
    const double factor = GUnitSupport::GetFactorForUnitCode(inUnit);
    return factor <= 3.0 || factor >= GUnitSupport::GetFactorForUnitCode(GUnitSupport::cInches) ? 4 : 3;
}

int GQUIUnitSpinBox::GetDecimalsForDefaultUnit()
{
    return GetDecimalsForUnit(GUnitSupport::GetDefaultUnitCode());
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

int GQUIUnitSpinBox::GetWidestTextWidth() const
{
    // The box follows a change of the default unit at once, so every unit
    // counts, each with the decimals the box takes on for it.
    const QFontMetrics metrics = fontMetrics();
    const QChar widestDigit = WidestDigit(metrics);
    const GUnitSupport::Unit shown = GUnitSupport::GetDefaultUnitCode();
    int widest = 0;
    for (int32_t code = 0; code < GUnitSupport::cUnitCount; ++code) {
        const GUnitSupport::Unit unit = GUnitSupport::Unit(code);
        const int digits = GUnitSupport::GetFractionDigits(unit, unit == shown ? decimals() : GetDecimalsForUnit(unit));
        const QString symbol = QLatin1Char(' ') + GQStringSupport::ToQString(GUnitSupport::GetSymbolForUnitCode(unit));
        for (const double end : {minimum(), maximum()}) {
            const QString number = QString::number(end / GUnitSupport::GetFactorForUnitCode(unit), 'f', digits);
            widest = qMax(widest, metrics.horizontalAdvance(WithWidestDigits(number, widestDigit) + symbol));
        }
    }
    return widest;
}

QSize GQUIUnitSpinBox::sizeHint() const
{
    // The spin box's own hint allows for the texts of its range's ends as
    // textFromValue writes them, which drops the trailing zeros: "432 pt",
    // never "8.5039 pt".
    const QSize hint = QDoubleSpinBox::sizeHint();
    const QLineEdit* edit = lineEdit();
    const QMargins textMargins = edit->textMargins();
    const QMargins margins = edit->contentsMargins();
    const int fieldWidth = GetWidestTextWidth() + 2 * cLineEditTextMargin +
                           style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, edit) + textMargins.left() +
                           textMargins.right() + margins.left() + margins.right();
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    int width = style()->sizeFromContents(QStyle::CT_SpinBox, &option, QSize(fieldWidth, hint.height()), this).width();
    // The edit field is where the style puts it in a box of that width.
    option.rect = QRect(0, 0, width, hint.height());
    const QRect field = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, this);
    width += qMax(0, fieldWidth - field.width());
    return hint.expandedTo(QSize(width, 0));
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
