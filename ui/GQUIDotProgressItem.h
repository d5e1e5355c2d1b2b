// GQUIDotProgressItem: one stage of a dot progressor, a circular dot (or a
// picture) by state with a symbol in the middle and the stage's label under
// it or as tooltip. The current state (1) blinks every 500 ms.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QWidget>

class GQUIDotProgressItem : public QWidget {
    Q_OBJECT
public:
    enum State : int { cWaiting = 0, cCurrent = 1, cWarning = 2, cFailed = 3, cDone = 4, cStateCount = 5 };
    enum : int { cMinimumDotSize = 32, cLabelGap = 4, cOutlineWidth = 3, cBlinkMilliseconds = 500 };

    // Colour mode.
    GQUIDotProgressItem(const QChar& inSymbol, const QString& inLabel, QWidget* inParent = nullptr);
    // Picture mode: five pictures by state.
    GQUIDotProgressItem(const QList<QImage>& inPictures, const QString& inLabel, QWidget* inParent = nullptr);
    ~GQUIDotProgressItem() override;

    // States outside 0..4 are ignored. Setting 1 starts the blinking;
    // setting 1 again, or any other state, stops it.
    void SetState(int inState);
    int GetState() const { return fState; }
    bool IsBlinking() const { return fBlinkTimer != 0; }
    // Each side at least 32.
    void SetDotSize(int inHeight, int inWidth);
    QSize GetDotSize() const { return fDotSize; }
    void SetShowLabel(bool inShow);
    bool GetShowLabel() const { return fShowLabel; }
    const QString& GetLabel() const { return fLabel; }
    // The colour of a state in colour mode; invalid in picture mode.
    QColor GetColour(int inState) const;

    QSize sizeHint() const override;

protected:
    void timerEvent(QTimerEvent* inEvent) override;
    void paintEvent(QPaintEvent* inEvent) override;

private:
    QChar fSymbol;
    QString fLabel;
    int fState;
    QList<QColor> fColours;
    QList<QImage> fPictures;
    QSize fDotSize;
    int fBlinkTimer;
    bool fBlinkPhase;
    bool fShowLabel;
};
