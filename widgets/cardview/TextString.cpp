/*
 * Fits one text into a rectangle, breaking it at spaces into as many lines as width and height
 * allow, and draws it over the marks of the search words. paint computes the fitted text anew for
 * the painter's font and keeps it. toolTip compares that kept text with the full one and sends an
 * empty tip when they are equal, otherwise the full text broken into lines.
 */
#include "widgets/cardview/TextString.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include <algorithm>

#include "widgets/cardview/CardTextSupport.h"

namespace {

QStringList WordsOf(const QString& inText)
{
    // Runs of spaces produce no empty words.
    return inText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool Fits(const QFontMetrics& inMetrics, const QString& inLine, int inWidth)
{
    // elidedText returns the line unchanged exactly when it needs no cut.
    return inMetrics.elidedText(inLine, Qt::ElideRight, inWidth) == inLine;
}

}  // namespace

TextString::TextString(QWidget* inHost) : ViewWidgetBase(inHost)
{
    setSize(240, 18);
}

void TextString::setText(const QString& inText, bool inBold)
{
    if (fSizeMode == kSizeFitText) {
        // Measured in the application's default font with the weight the text will be drawn in, as
        // bold letters can be wider.
        const QFontMetrics metrics(CardTextSupport::WithWeight(QFont(), inBold));
        setWidth(metrics.horizontalAdvance(inText));
        setHeight(metrics.height());
    }
    fBold = inBold;
    fFullText = inText;
}

void TextString::fitToText()
{
    const QFontMetrics metrics{QFont()};
    setWidth(metrics.horizontalAdvance(fFullText));
    setHeight(metrics.height());
}

bool TextString::setHighlightWords(QStringList* inWords)
{
    fMarkWords = inWords;
    return true;
}

QString TextString::fittedText(const QFontMetrics& inMetrics) const
{
    // Both values are divisors below.
    if (fWidth <= 0 || inMetrics.height() <= 0)
        return QString();
    const int w = int(fWidth);
    const QStringList words = WordsOf(fFullText);
    const int lines = std::min(int(inMetrics.horizontalAdvance(fFullText) / fWidth) + 1,
                               int(fHeight / inMetrics.height()));
    if (lines < 1)
        return QString();
    if (lines == 1)
        return inMetrics.elidedText(fFullText, Qt::ElideRight, w);

    QStringList fitted;
    int next = 0;
    for (int k = 0; k < lines; ++k) {
        QString line;
        while (next < words.size()) {
            // Each word brings its own leading space, so the lines can be joined without a
            // separator and their words still stay apart.
            const QString candidate = line + QLatin1Char(' ') + words.at(next);
            // A word wider than the item fits on no line: the remaining lines stay empty and the
            // word appears only through the elision below.
            if (!Fits(inMetrics, candidate, w))
                break;
            line = candidate;
            ++next;
        }
        fitted.append(line);
    }
    // The last line plus the next word is the very candidate that failed to fit, so eliding it is
    // sure to produce the ellipsis.
    if (next < words.size())
        fitted.last() = inMetrics.elidedText(fitted.last() + QLatin1Char(' ') + words.at(next),
                                             Qt::ElideRight, w);
    return fitted.join(QString());
}

QString TextString::toolTipText(const QFontMetrics& inMetrics) const
{
    if (fWidth <= 0 || int(inMetrics.horizontalAdvance(fFullText) / fWidth) == 0)
        return fFullText;
    const int w = int(fWidth);
    const QStringList words = WordsOf(fFullText);
    QString result;
    QString line;
    for (int i = 0; i < words.size(); ++i) {
        line += words.at(i) + QLatin1Char(' ');
        result += words.at(i) + QLatin1Char(' ');
        // The break comes after the word that made the line too wide, and none follows the last
        // word.
        if (i + 1 < words.size() && !Fits(inMetrics, line, w)) {
            line.clear();
            result += QLatin1Char('\n');
        }
    }
    return result;
}

void TextString::toolTip(int x, int y)
{
    if (!contains(x, y))
        return;
    if (fDisplayText == fFullText)
        emit toolTipStr(QString());
    else
        emit toolTipStr(toolTipText(QFontMetrics(QFont())));
}

void TextString::paint(QPainter* inPainter)
{
    if (inPainter == nullptr || !isVisible())
        return;
    const QRect r = itemRect();
    inPainter->setFont(CardTextSupport::WithWeight(inPainter->font(), fBold));
    const QFontMetrics metrics = inPainter->fontMetrics();
    fDisplayText = fittedText(metrics);

    int flags = 0;
    if (CardTextSupport::TextFlags(fAlignment, flags)) {
        if (fMarkWords != nullptr) {
            const int textWidth = metrics.horizontalAdvance(fDisplayText);
            for (const QString& word : *fMarkWords) {
                int at = 0;
                int length = 0;
                if (!CardTextSupport::FindMark(fDisplayText, word, at, length))
                    continue;
                const int prefix = metrics.horizontalAdvance(fDisplayText.left(at));
                const int match = metrics.horizontalAdvance(fDisplayText.mid(at, length));
                int x0 = prefix;
                // The box has to follow the alignment of the drawn text. For a single line with
                // width 240, text 100 and prefix 20, x0 is 90 when centred and 160 when
                // right-aligned.
                if (fAlignment == CardTextSupport::kAlignCentre)
                    x0 = int((fWidth - textWidth) * 0.5f + prefix);
                else if (fAlignment == CardTextSupport::kAlignRight)
                    x0 = int(fWidth - textWidth + prefix);
                inPainter->fillRect(QRect(r.x() + x0 - 1, r.y(), match + 1, metrics.height() + 2),
                                    CardTextSupport::MarkColor());
            }
        }
        inPainter->drawText(QRect(r.x(), r.y(), int(fWidth), int(fHeight)), flags, fDisplayText);
    }
    // The painter is not saved here, so the weight goes back to normal to keep bold from reaching
    // whatever is painted next.
    inPainter->setFont(CardTextSupport::WithWeight(inPainter->font(), false));
}
