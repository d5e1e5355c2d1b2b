// A check box and a radio button whose texts wrap onto several lines: a bare
// button beside a word-wrapping label of fixed width, where a click on the
// label acts on the button.
#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QRadioButton;

class GQUIMultilinedCheckBox : public QWidget {
    Q_OBJECT
public:
    explicit GQUIMultilinedCheckBox(QWidget* inParent = nullptr);
    GQUIMultilinedCheckBox(int inLabelWidth, const QString& inText, QWidget* inParent = nullptr);

    void SetText(const QString& inText);
    void SetChecked(bool inChecked);
    void SetLabelWidth(int inWidth);

    QCheckBox* GetCheckBox() const { return fCheckBox; }
    QLabel* GetLabel() const { return fLabel; }

Q_SIGNALS:
    void stateChanged(int inState);
    void toggled(bool inChecked);

protected:
    // A press on the label clicks the check box.
    void mousePressEvent(QMouseEvent* inEvent) override;

private:
    QCheckBox* fCheckBox;
    QLabel* fLabel;
};

class GQUIMultilinedRadioButton : public QWidget {
    Q_OBJECT
public:
    GQUIMultilinedRadioButton(int inLabelWidth, const QString& inText, QWidget* inParent = nullptr);

    // Sets the text and fixes the label's height to fit it.
    void SetText(const QString& inText);
    void SetChecked(bool inChecked);

    QRadioButton* GetRadioButton() const { return fRadioButton; }
    QLabel* GetLabel() const { return fLabel; }

Q_SIGNALS:
    void toggled(bool inChecked);

protected:
    // A press on the label inverts the radio button (Qt keeps an exclusive
    // button that is on, on).
    void mousePressEvent(QMouseEvent* inEvent) override;

private:
    QRadioButton* fRadioButton;
    QLabel* fLabel;
};
