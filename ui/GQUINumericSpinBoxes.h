// Numeric entry that takes a comma as decimal separator, clamps into a range
// and shows numbers without trailing zeros: spin boxes with their own
// validation and fix-up (prefix and suffix aware) and validators for plain
// line edits, all built on four shared text functions.
#pragma once

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QValidator>

// A comma becomes a point in ioText; invalid unless the text looks like a
// signed decimal number; acceptable when the fixed-up copy equals the text.
QValidator::State ValidateDoubleText(QString& ioText, int& ioPosition, int inDecimals, double inBottom,
                                     double inTop);
// Reads the text (0 when unreadable), clamps it and writes it back with at
// most inDecimals decimals and no trailing zeros.
void FixupDoubleText(QString& ioText, int inDecimals, double inBottom, double inTop);
// Invalid unless the text looks like a signed number (a decimal point or
// comma allowed); acceptable when the fixed-up copy equals the text.
QValidator::State ValidateIntText(QString& ioText, int& ioPosition, int inBottom, int inTop);
// Reads an integer, or a double (point or comma) rounded half away from
// zero, clamped.
void FixupIntText(QString& ioText, int inBottom, int inTop);

class GQUIDoubleSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit GQUIDoubleSpinBox(QWidget* inParent = nullptr);
    ~GQUIDoubleSpinBox() override;

    // The numeric entry of the colour, opacity and slider grids: no buttons,
    // no keyboard tracking (a value counts once typed), and exactly as wide
    // as its widest value needs in its font (the width follows later changes
    // of range and decimals).
    static GQUIDoubleSpinBox* CreateCompactEntry(double inMinimum, double inMaximum, int inDecimals);
    // Makes a spin box as wide as its widest value needs, whatever its range.
    static void FitWidthToRange(QAbstractSpinBox* ioEntry);

    QValidator::State validate(QString& ioText, int& ioPosition) const override;
    // Fixes up the number between the prefix and the suffix.
    void fixup(QString& ioText) const override;
    // Reads a point, a comma or the decimal separator of the box's locale.
    double valueFromText(const QString& inText) const override;
    // Empties the field but keeps the value, which comes back at focus-in.
    // The first value the user then commits into the field (Return on a
    // number it shows, or leaving it after typing) is new to the field: it
    // emits valueChanged even when it equals the number kept behind the
    // empty text. Return while the field still shows nothing commits nothing.
    void clear() override;

protected:
    void focusInEvent(QFocusEvent* inEvent) override;
    void keyPressEvent(QKeyEvent* inEvent) override;

private:
    void FinishEntryIntoEmptyField();

    bool fCleared;
    // From clear(), or from a focus-in on the field it emptied, to the
    // user's first commit or change of the value.
    bool fEnteringEmptyField;
    bool fTypedIntoEmptyField;
    bool fReturnPressed;
};

class GQUIIntSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit GQUIIntSpinBox(QWidget* inParent = nullptr);
    ~GQUIIntSpinBox() override;

    QValidator::State validate(QString& ioText, int& ioPosition) const override;
    // Fixes up the number between the prefix and the suffix.
    void fixup(QString& ioText) const override;
};

class GQUIDoubleValidator : public QValidator {
    Q_OBJECT
public:
    explicit GQUIDoubleValidator(QObject* inParent = nullptr);
    GQUIDoubleValidator(double inBottom, double inTop, int inDecimals, QObject* inParent = nullptr);
    ~GQUIDoubleValidator() override;

    double GetBottom() const { return fBottom; }
    void SetBottom(double inBottom) { fBottom = inBottom; }
    double GetTop() const { return fTop; }
    void SetTop(double inTop) { fTop = inTop; }
    void SetRange(double inBottom, double inTop)
    {
        fBottom = inBottom;
        fTop = inTop;
    }
    int GetDecimals() const { return fDecimals; }
    void SetDecimals(int inDecimals) { fDecimals = inDecimals; }

    State validate(QString& ioText, int& ioPosition) const override;
    void fixup(QString& ioText) const override;

private:
    double fBottom;
    double fTop;
    int fDecimals;
};

class GQUIIntValidator : public QValidator {
    Q_OBJECT
public:
    explicit GQUIIntValidator(QObject* inParent = nullptr);
    GQUIIntValidator(int inBottom, int inTop, QObject* inParent = nullptr);
    ~GQUIIntValidator() override;

    int GetBottom() const { return fBottom; }
    void SetBottom(int inBottom) { fBottom = inBottom; }
    int GetTop() const { return fTop; }
    void SetTop(int inTop) { fTop = inTop; }
    void SetRange(int inBottom, int inTop)
    {
        fBottom = inBottom;
        fTop = inTop;
    }

    State validate(QString& ioText, int& ioPosition) const override;
    void fixup(QString& ioText) const override;

private:
    int fBottom;
    int fTop;
};
