// A navigator over a range of whole numbers (pages of a document, items of
// a list): first, previous, next and last buttons around an entry for the
// current position and "of <maximum>". Every change of position is reported
// by ValueChanged; the position itself is the entry's text.
#pragma once

#include <QWidget>

class GQUIIntValidator;
class QLabel;
class QLineEdit;
class QToolButton;

class GQUIArrowButtonView : public QWidget {
    Q_OBJECT
public:
    GQUIArrowButtonView(QWidget* inParent, int inMinimum, int inMaximum);
    ~GQUIArrowButtonView() override;

    // The entry's number (0 when it is none), clamped to the range.
    int GetPosition() const;
    // Shows the value (not clamped) and emits ValueChanged.
    void SetPosition(int inPosition);
    // Moves the end of the range; a position beyond the new end follows it.
    void SetMaximum(int inMaximum);

    int GetMinimum() const { return fMinimum; }
    int GetMaximum() const { return fMaximum; }
    QLineEdit* GetPositionEntry() const { return fPositionEntry; }
    QToolButton* GetFirstButton() const { return fFirstButton; }
    QToolButton* GetPreviousButton() const { return fPreviousButton; }
    QToolButton* GetNextButton() const { return fNextButton; }
    QToolButton* GetLastButton() const { return fLastButton; }

Q_SIGNALS:
    void ValueChanged();

protected:
    // Return and Enter in the entry report the position and are consumed.
    bool eventFilter(QObject* inWatched, QEvent* inEvent) override;

private Q_SLOTS:
    void FirstButtonClicked();
    void LastButtonClicked();
    void NextButtonClicked();
    void PrevButtonClicked();
    void PositionChanged();

private:
    int EntryNumber() const;
    void UpdateButtons(int inPosition);
    void ShowMaximum();

    int fMaximum;
    int fMinimum;
    QToolButton* fFirstButton;
    QToolButton* fPreviousButton;
    QToolButton* fNextButton;
    QToolButton* fLastButton;
    QLabel* fOfLabel;
    QLabel* fMaximumLabel;
    QLineEdit* fPositionEntry;
    GQUIIntValidator* fValidator;
};
