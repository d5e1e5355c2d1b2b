#pragma once
// A text of a card fitted into its rectangle over as many lines as fit, with an
// ellipsis when it is cut; search words are marked with grey boxes.
#include <QString>

#include "widgets/cardview/ViewWidgetBase.h"

class QFontMetrics;
class QStringList;

class TextString : public ViewWidgetBase {
    Q_OBJECT

public:
    explicit TextString(QWidget* inHost);

    void setText(const QString& inText, bool inBold = false);
    void clearText() { fFullText.clear(); }
    void fitToText();
    void setAlignment(int inAlignment) { fAlignment = inAlignment; }

    QString fullText() const { return fFullText; }
    QString displayText() const { return fDisplayText; }

    bool setHighlightWords(QStringList* inWords) override;
    void paint(QPainter* inPainter) override;

    // The display text for a drawing font with metrics inMetrics: the words
    // filled greedily into as many lines as fit, the last ending in an
    // ellipsis when words are left.
    QString fittedText(const QFontMetrics& inMetrics) const;
    // The full text broken into tool-tip lines, each ending with the first word
    // that makes it wider than the item.
    QString toolTipText(const QFontMetrics& inMetrics) const;

signals:
    void toolTipStr(QString text);

public slots:
    void toolTip(int x, int y);

private:
    QStringList* fMarkWords = nullptr;  // borrowed
    QString fDisplayText;
    QString fFullText;
    bool fBold = false;
    int fAlignment = 2;
};
