#include "ui/GQUINumericSpinBoxes.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegExp>
#include <limits>

#include "qtbridge/GBQCSignalBlocker.h"

namespace {

const double cDoubleLimit = 999999999999.0;
const int cDefaultDecimals = 14;

bool MatchesDouble(const QString& inText)
{
    static const QRegExp cPattern(QStringLiteral("^\\s*[+-]?[0-9]*[.]?[0-9]*\\s*$"));
    return inText.contains(cPattern);
}

// An integer may be typed with decimals, which the fix-up rounds: a refused
// point would silently make 2.6 read as 26.
bool MatchesInt(const QString& inText)
{
    static const QRegExp cPattern(QStringLiteral("^\\s*[+-]?[0-9]*[.,]?[0-9]*\\s*$"));
    return inText.contains(cPattern);
}

// The text without a present prefix and suffix.
QString WithoutAffixes(const QString& inText, const QString& inPrefix, const QString& inSuffix)
{
    QString rest = inText;
    if (!inPrefix.isEmpty() && rest.startsWith(inPrefix, Qt::CaseSensitive))
        rest = rest.mid(inPrefix.size());
    if (!inSuffix.isEmpty() && rest.endsWith(inSuffix, Qt::CaseSensitive))
        rest.chop(inSuffix.size());
    return rest;
}

// Cuts a present prefix and suffix off a copy of the text, validates the
// rest and puts both back, also when the typed text lacked them.
template <typename Validate>
QValidator::State ValidateWithAffixes(QString& ioText, const QString& inPrefix, const QString& inSuffix,
                                      Validate inValidate)
{
    QString rest = WithoutAffixes(ioText, inPrefix, inSuffix);
    const QValidator::State state = inValidate(rest);
    ioText = inPrefix + rest + inSuffix;
    return state;
}

// Fixes up the text without its prefix and suffix (a suffix would make any
// text unreadable, and so the bottom of the range) and puts both back.
template <typename Fixup>
void FixupWithAffixes(QString& ioText, const QString& inPrefix, const QString& inSuffix, Fixup inFixup)
{
    QString rest = WithoutAffixes(ioText, inPrefix, inSuffix);
    inFixup(rest);
    ioText = inPrefix + rest + inSuffix;
}

}  // namespace

void FixupDoubleText(QString& ioText, int inDecimals, double inBottom, double inTop)
{
    ioText.replace(QLatin1Char(','), QLatin1Char('.'));
    double v = ioText.toDouble();
    if (inBottom > v)
        v = inBottom;
    else
        v = qMin(inTop, v);
    ioText = QString::number(v, 'f', inDecimals);
    ioText.replace(QLatin1Char(','), QLatin1Char('.'));
    if (ioText.contains(QLatin1Char('.'))) {
        while (ioText.endsWith(QLatin1Char('0')))
            ioText.chop(1);
        if (ioText.endsWith(QLatin1Char('.')))
            ioText.chop(1);
    }
}

QValidator::State ValidateDoubleText(QString& ioText, int& /*ioPosition*/, int inDecimals, double inBottom,
                                     double inTop)
{
    ioText.replace(QLatin1Char(','), QLatin1Char('.'));
    if (!MatchesDouble(ioText))
        return QValidator::Invalid;
    QString copy = ioText;
    FixupDoubleText(copy, inDecimals, inBottom, inTop);
    return copy == ioText ? QValidator::Acceptable : QValidator::Intermediate;
}

void FixupIntText(QString& ioText, int inBottom, int inTop)
{
    bool ok = false;
    int a = ioText.toInt(&ok, 10);
    if (!ok) {
        const double d = QString(ioText).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            a = 0;
        else if (d >= inTop)
            a = inTop;
        else if (d <= inBottom)
            a = inBottom;
        else
            a = static_cast<int>(d >= 0 ? d + 0.5 : d - 0.5);
    }
    ioText = QString::number(qBound(inBottom, a, inTop));
}

QValidator::State ValidateIntText(QString& ioText, int& /*ioPosition*/, int inBottom, int inTop)
{
    if (!MatchesInt(ioText))
        return QValidator::Invalid;
    QString copy = ioText;
    FixupIntText(copy, inBottom, inTop);
    return copy == ioText ? QValidator::Acceptable : QValidator::Intermediate;
}

// ---------------------------------------------------------------------------

GQUIDoubleSpinBox::GQUIDoubleSpinBox(QWidget* inParent)
    : QDoubleSpinBox(inParent), fCleared(false), fEnteringEmptyField(false), fTypedIntoEmptyField(false),
      fReturnPressed(false)
{
    setRange(-cDoubleLimit, cDoubleLimit);
    // Made first, these connections run before any caller's.
    connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this] { fEnteringEmptyField = false; });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { fTypedIntoEmptyField = true; });
    connect(this, &QAbstractSpinBox::editingFinished, this, &GQUIDoubleSpinBox::FinishEntryIntoEmptyField);
}

GQUIDoubleSpinBox::~GQUIDoubleSpinBox() = default;

GQUIDoubleSpinBox* GQUIDoubleSpinBox::CreateCompactEntry(double inMinimum, double inMaximum, int inDecimals)
{
    GQUIDoubleSpinBox* entry = new GQUIDoubleSpinBox;
    entry->setKeyboardTracking(false);
    entry->setRange(inMinimum, inMaximum);
    entry->setDecimals(inDecimals);
    entry->setButtonSymbols(QAbstractSpinBox::NoButtons);
    FitWidthToRange(entry);
    return entry;
}

void GQUIDoubleSpinBox::FitWidthToRange(QAbstractSpinBox* ioEntry)
{
    // A spin box's size hint measures the texts of its minimum and maximum
    // (and is renewed when they change); a fixed policy holds it to that.
    QSizePolicy policy = ioEntry->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Fixed);
    ioEntry->setSizePolicy(policy);
}

QValidator::State GQUIDoubleSpinBox::validate(QString& ioText, int& ioPosition) const
{
    return ValidateWithAffixes(ioText, prefix(), suffix(), [&](QString& ioRest) {
        return ValidateDoubleText(ioRest, ioPosition, decimals(), minimum(), maximum());
    });
}

void GQUIDoubleSpinBox::fixup(QString& ioText) const
{
    FixupWithAffixes(ioText, prefix(), suffix(),
                     [this](QString& ioRest) { FixupDoubleText(ioRest, decimals(), minimum(), maximum()); });
}

double GQUIDoubleSpinBox::valueFromText(const QString& inText) const
{
    // Validation has turned a comma into a point; the box's own text is in
    // its locale's form. Both are read with the point as decimal separator,
    // never with the locale's rules, in which a point may group thousands.
    QString number = WithoutAffixes(inText, prefix(), suffix()).trimmed();
    number.replace(locale().decimalPoint(), QLatin1Char('.'));
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double read = number.toDouble(&ok);
    return ok ? read : value();
}

void GQUIDoubleSpinBox::clear()
{
    QAbstractSpinBox::clear();
    fCleared = true;
    // Also for a box that has the focus now, whose user types on in it.
    fEnteringEmptyField = true;
    fTypedIntoEmptyField = false;
}

void GQUIDoubleSpinBox::focusInEvent(QFocusEvent* inEvent)
{
    // Entering the field while it shows no number: still empty unless the
    // owner has shown a number in it since the clear.
    fEnteringEmptyField = fCleared && cleanText().isEmpty();
    fTypedIntoEmptyField = false;
    if (fCleared) {
        GBQCSignalBlocker blocker(this);
        setValue(value());
        fCleared = false;
    }
    QDoubleSpinBox::focusInEvent(inEvent);
}

void GQUIDoubleSpinBox::keyPressEvent(QKeyEvent* inEvent)
{
    // Return commits what the field shows; the base class then reports a
    // changed value and finishes the editing. In a field that still shows no
    // number it commits nothing: the number kept behind the empty text is
    // not the user's.
    fReturnPressed = (inEvent->key() == Qt::Key_Return || inEvent->key() == Qt::Key_Enter) && !cleanText().isEmpty();
    QDoubleSpinBox::keyPressEvent(inEvent);
    fReturnPressed = false;
}

// The user's first commit into a field that showed no number counts as a
// change: when the base class found the number unchanged (it equals the one
// kept behind the empty text), the box reports it as its own commit does.
// Leaving the field commits only what was typed; without a commit the field
// keeps the number the focus brought back, and the next focus-in finds it
// no longer empty.
void GQUIDoubleSpinBox::FinishEntryIntoEmptyField()
{
    if (!fEnteringEmptyField || !(fReturnPressed || fTypedIntoEmptyField))
        return;
    fEnteringEmptyField = false;
    Q_EMIT textChanged(lineEdit()->displayText());
    Q_EMIT valueChanged(value());
}

GQUIIntSpinBox::GQUIIntSpinBox(QWidget* inParent) : QSpinBox(inParent)
{
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

GQUIIntSpinBox::~GQUIIntSpinBox() = default;

QValidator::State GQUIIntSpinBox::validate(QString& ioText, int& ioPosition) const
{
    return ValidateWithAffixes(ioText, prefix(), suffix(), [&](QString& ioRest) {
        return ValidateIntText(ioRest, ioPosition, minimum(), maximum());
    });
}

void GQUIIntSpinBox::fixup(QString& ioText) const
{
    FixupWithAffixes(ioText, prefix(), suffix(),
                     [this](QString& ioRest) { FixupIntText(ioRest, minimum(), maximum()); });
}

// ---------------------------------------------------------------------------

GQUIDoubleValidator::GQUIDoubleValidator(QObject* inParent)
    : GQUIDoubleValidator(-cDoubleLimit, cDoubleLimit, cDefaultDecimals, inParent)
{
}

GQUIDoubleValidator::GQUIDoubleValidator(double inBottom, double inTop, int inDecimals, QObject* inParent)
    : QValidator(inParent), fBottom(inBottom), fTop(inTop), fDecimals(inDecimals)
{
}

GQUIDoubleValidator::~GQUIDoubleValidator() = default;

QValidator::State GQUIDoubleValidator::validate(QString& ioText, int& ioPosition) const
{
    return ValidateDoubleText(ioText, ioPosition, fDecimals, fBottom, fTop);
}

void GQUIDoubleValidator::fixup(QString& ioText) const
{
    FixupDoubleText(ioText, fDecimals, fBottom, fTop);
}

GQUIIntValidator::GQUIIntValidator(QObject* inParent)
    : GQUIIntValidator(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), inParent)
{
}

GQUIIntValidator::GQUIIntValidator(int inBottom, int inTop, QObject* inParent)
    : QValidator(inParent), fBottom(inBottom), fTop(inTop)
{
}

GQUIIntValidator::~GQUIIntValidator() = default;

QValidator::State GQUIIntValidator::validate(QString& ioText, int& ioPosition) const
{
    return ValidateIntText(ioText, ioPosition, fBottom, fTop);
}

void GQUIIntValidator::fixup(QString& ioText) const
{
    FixupIntText(ioText, fBottom, fTop);
}
