#pragma once
// A segmented progress bar of a card with its percentage at the right, or a
// plain text in the frame instead of the bar.
#include <QString>

#include "widgets/cardview/ViewWidgetBase.h"

class ViewProgressBar : public ViewWidgetBase {
    Q_OBJECT

public:
    explicit ViewProgressBar(QWidget* inHost);

    // A percentage; value(50.0) shows half the bar.
    void value(double inPercent);
    // Shows the text in the frame instead of the bar.
    void setText(const QString& inText);

    QString text() const { return fText; }
    float fraction() const { return fFraction; }
    bool isBarShown() const { return fBarShown; }

    void paint(QPainter* inPainter) override;

public slots:
    // A percentage, not limited: above 100 only the frame is drawn.
    void value(int val);
    // A fraction, limited to 0 to 1.
    void value(float val);

private:
    bool fBarShown = true;
    float fFraction = 0;
    QString fText;
};
